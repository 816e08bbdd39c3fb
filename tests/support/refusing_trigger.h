#pragma once

#include <QString>

#include "support/test_backend.h"  // refusingTrigger()

// Drops the trigger refusingTrigger() made on table.
inline QString dropRefusingTrigger(const QString& table) {
    return testOnPostgres() ? "drop trigger refuse on " + table
                            : QStringLiteral("drop trigger refuse");
}
