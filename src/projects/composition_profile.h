#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Database;

namespace sources {
class TableSource;
}

// The column mapping of the documentation import, kept per project as the price list
// keeps a profile per supplier (table tpro_profiles, one row per project): the mapping
// grid's source-column cells joined by commas, and the layout of the file they were
// made for. Choosing the project brings its mapping back; opening a file laid out as
// one already mapped brings that mapping back, so the next object of the same design
// needs no mapping at all.
namespace composition {

// What tells one file layout from another: the columns' names, and for sheets and
// delimited text (whose columns are only letters) the texts of the first row too.
QString layoutOf(const sources::TableSource& table);

struct Profile {
    QString layout;
    QStringList cells;
};

std::optional<Profile> projectProfile(Database& db, qint64 project);
// The profile of this layout: the project's own if it was made for the layout, else
// the one kept last for it.
std::optional<Profile> layoutProfile(Database& db, const QString& layout, qint64 project);

// Runs inside the caller's transaction; replaces the project's profile.
void keepProfile(Database& db, qint64 project, const Profile& profile);
void deleteProfile(Database& db, qint64 project);

}  // namespace composition
