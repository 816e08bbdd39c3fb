/*
 * Process-wide state: the exchange-rate flag, off by default, and the settings file's path.
 */
#include "store/shared_state.h"

bool MyKurs = false;

namespace {
QString g_settingsFile = QStringLiteral("zelmo.ini");
}

const QString& settingsFile() { return g_settingsFile; }

void setSettingsFile(const QString& path) { g_settingsFile = path; }
