#include "store/shared_state.h"

bool MyKurs = false;
