#pragma once

#include <QString>

// Whether the kit-assembly window fetches the day's exchange rates. Set at
// start-up from the settings file, changed by the settings window.
extern bool MyKurs;

// The settings file: "zelmo.ini" in the current working directory unless start-up chose
// the user's settings folder (an installed program, app/data_places.h).
const QString& settingsFile();
void setSettingsFile(const QString& path);
inline const QString kSettingsSection = QStringLiteral("forms");
