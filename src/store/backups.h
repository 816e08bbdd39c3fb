#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

struct sqlite3;

// Copies of an SQLite database file kept in the folder "backups" beside it, made through
// SQLite's online backup (a consistent picture even while the program or another one has
// the file open), the newest kKept kept.
//
// A copy is made before the first write of each day and before every action that deletes
// in bulk; a user who deleted too much goes back to one from «Настройки». A copy is
// written under a temporary name and renamed when whole, so a copy that failed halfway
// (disk full) never shows in the list. A PostgreSQL database is not copied by the program:
// its administrator backs it up with pg_dump.
//
// A copy is named after the database, the moment and the reason:
// zelmo-2026-12-17-165003-daily.db. Only files named so are listed and pruned; anything
// else a user puts into the folder is left alone.
namespace backups {

inline constexpr int kKept = 14;

enum class Reason {
    Daily,         // before the first write of the day
    ItemsDeleted,  // before the items of a supplier or a group are deleted
    Refresh,       // before a price-list refresh removes the items missing from the list
    Replace,       // before zelmo-db copy --replace empties the tables
    Restore,       // before another copy is restored over the database
};

struct Backup {
    QString path;
    QDateTime made;
    Reason reason = Reason::Daily;
    qint64 size = 0;
};

QString folderFor(const QString& databaseFile);

// The copies of the database, newest first.
std::vector<Backup> list(const QString& databaseFile);

// Whether a copy for the reason was made on that day.
bool madeOn(const QString& databaseFile, QDate day, Reason reason);

// The name a new copy gets (a second copy within the same second gets "-2", ...).
QString newPath(const QString& databaseFile, Reason reason, const QDateTime& now);

// Where a new copy goes, its folder made; empty when there is nothing to copy (no file, or
// an empty one). Throws AppError when the folder cannot be made.
QString placeFor(const QString& databaseFile, Reason reason, const QDateTime& now);

// Copies the open database of source (its "main") into target through the online backup,
// then renames it into place. Throws AppError in Russian; no file is left behind then.
// SQLite calls the source connection's busy handler while another program holds a lock.
void copyDatabase(sqlite3* source, const QString& target);

// Makes a copy of the file with its own connection (for tools and before a restore): the
// path of the copy, or empty when there is nothing to copy (no file, or an empty one).
// Prunes the folder afterwards. Throws AppError.
QString make(const QString& databaseFile, Reason reason,
             const QDateTime& now = QDateTime::currentDateTime());

// Removes all but the newest kKept copies.
void prune(const QString& databaseFile);

// Puts the copy in place of the database file, which no connection of this program may
// hold open: the copy is checked first (an SQLite database that passes SQLite's quick
// check), then the current file is copied (Reason::Restore), then the copy is written
// over it through the online backup. Throws AppError; the database file is as before
// then. Returns the path of the copy made of the current file.
QString restore(const QString& backupFile, const QString& databaseFile,
                const QDateTime& now = QDateTime::currentDateTime());

// «17.12.2026 16:50:03 — перед первым изменением за день, 1,2 МБ»
QString describe(const Backup& backup);

}  // namespace backups
