#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps the database (zelmo.db), the report template (form1.lrf), the
// backups and its settings (zelmo.ini).
//
// Installed (in /usr/bin, a folder neither writable nor one user's), each user has
// their own: the database and the template in $XDG_DATA_HOME/zelmo (by default
// ~/.local/share/zelmo), the settings in $XDG_CONFIG_HOME/zelmo/zelmo.ini (by default
// ~/.config/zelmo). The template that ships is copied there at the first start, so the
// user edits their own copy.
//
// Run from a build folder, with --portable, or with a zelmo.db beside the executable,
// the program keeps the places it always had: the database and the template beside the
// executable, the settings in the working folder. Existing users' files are found where
// they are.
struct DataPlaces {
    QString dataDir;       // the database, the template and the backups folder
    QString settingsFile;  // zelmo.ini
    bool portable = false;
};

// What the choice depends on, taken from the running process by ofThisProcess().
struct PlacesInput {
    QString executableDir;
    QStringList arguments;  // without the program's name
    QString currentDir;
    QString home;
    QString xdgDataHome;  // as the environment has it, possibly empty
    QString xdgConfigHome;

    static PlacesInput ofThisProcess();
};

inline const QString kPortableOption = QStringLiteral("--portable");

DataPlaces chooseDataPlaces(const PlacesInput& input);

// Makes the folders the places need and copies the shipped template into the data folder
// when none is there. Empty when all is ready, otherwise what stands in the way, in Russian.
QString prepareDataPlaces(const DataPlaces& places, const QString& shippedTemplate);

// The template an installed program ships: share/zelmo/form1.lrf beside its bin folder.
QString shippedTemplate(const QString& executableDir);
