#pragma once

#include <QString>

// Whether the kit-assembly window fetches the day's exchange rates. Set at
// start-up from the settings file, changed by the settings window.
extern bool MyKurs;

// The settings file, read from and written to the current working directory.
inline const QString kSettingsFile = QStringLiteral("zelmo.ini");
inline const QString kSettingsSection = QStringLiteral("forms");
