/*
 * Keeps the documentation import's column mapping in tpro_profiles and finds it again, either by
 * project or by a text that describes a file's layout. layoutOf builds that text from the column
 * names and, for sources other than DBF, the texts of row 1. projectProfile and layoutProfile read
 * rows newest first. keepProfile deletes the project's row before it inserts one, so each project
 * keeps a single row. The mapping cells are stored joined by commas and are split again when read
 * back.
 */
#include "projects/composition_profile.h"

#include "sources/table_source.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "store/textnum.h"

namespace composition {

namespace {

// Splitting is on bare commas, so a stored empty mapping comes back as one empty cell, not as an
// empty list.
QStringList cellsOf(const QString& fnumcols) { return fnumcols.split(QLatin1Char(',')); }

}  // namespace

QString layoutOf(const sources::TableSource& table) {
    QStringList names;
    for (int c = 0; c < table.columnCount(); ++c) names << table.columnName(c);
    QString layout = names.join(QLatin1Char('\t'));
    // DBF field names already tell layouts apart; sheets and delimited text get row 1 added. A
    // file with no records gets only the names.
    if (sources::formatOf(table.path()) != sources::Format::Dbf && table.recordCount() > 0) {
        QStringList first;
        for (int c = 0; c < table.columnCount(); ++c) {
            // A cell that cannot be read adds an empty entry, so every column keeps its tab slot
            // and two files still compare position by position.
            try {
                first << textnum::trimmed(table.text(1, c));
            } catch (const sources::Error&) {
                first << QString();
            }
        }
        // Names and first-row texts are split by a newline. Example: columns A and B with first
        // row "Pipe" and "2" give "A\tB\nPipe\t2".
        layout += QLatin1Char('\n') + first.join(QLatin1Char('\t'));
    }
    return layout;
}

std::optional<Profile> projectProfile(Database& db, qint64 project) {
    SqlList list(db, QStringLiteral("SQL_pro_profile"),
                 "select flayout, fnumcols from tpro_profiles where fproject=" +
                     QString::number(project) + " order by _id desc");
    list.open();
    // If the project has no kept mapping, the result is empty and the caller leaves the grid as it
    // is.
    if (list.isEmpty()) return std::nullopt;
    return Profile{list.value(0, 0), cellsOf(list.value(0, 1))};
}

std::optional<Profile> layoutProfile(Database& db, const QString& layout, qint64 project) {
    // Few rows, one per project: compared here rather than by a statement.
    SqlList list(db, QStringLiteral("SQL_pro_profiles"),
                 "select fproject, flayout, fnumcols from tpro_profiles order by _id desc");
    list.open();
    list.fetchAll();
    std::optional<Profile> found;
    for (int r = 0; r < list.rowCount(); ++r) {
        // Rows come newest first. A row of the asked project returns at once. Otherwise the newest
        // row with the same layout is held as the fallback. Example: rows (5, L) then (3, L),
        // asked for L and project 3: row (5, L) is held, then (3, L) is returned. With project -1
        // no row matches, so the newest row for L is returned.
        if (list.value(r, 1) != layout) continue;
        if (list.value(r, 0).toLongLong() == project)
            return Profile{layout, cellsOf(list.value(r, 2))};
        if (!found) found = Profile{layout, cellsOf(list.value(r, 2))};
    }
    return found;
}

void keepProfile(Database& db, qint64 project, const Profile& profile) {
    // Deleting first is what keeps one row per project. The caller's transaction makes the delete
    // and the insert commit together.
    deleteProfile(db, project);
    QStringList cells;
    // Cells are trimmed before joining, so a stray space typed in the grid is not stored.
    for (const QString& cell : profile.cells) cells << textnum::trimmed(cell);
    db.exec("insert into tpro_profiles (fproject, flayout, fnumcols) values (" +
                QString::number(project) + ", ?, ?)",
            {profile.layout, cells.join(QLatin1Char(','))});
}

void deleteProfile(Database& db, qint64 project) {
    db.exec("delete from tpro_profiles where fproject=" + QString::number(project));
}

}  // namespace composition
