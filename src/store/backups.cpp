/*
 * Keeps timestamped copies of an SQLite database file in a "backups" folder beside it, and can
 * list, name, make, prune and restore them. Each copy is written through SQLite's online backup
 * into a ".part" file, which is renamed into place only once it is whole. list turns the file
 * names back into Backup records, newest first; madeOn and prune build on it. make goes placeFor
 * (folder and name), then a read-only connection of its own, then copyDatabase, then prune.
 * restore checks the copy, saves the current file without pruning, writes the copy over the
 * database, and only then prunes.
 */
#include "store/backups.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "store/app_error.h"
#include "store/database.h"

namespace backups {

namespace {

// Ties each Reason to the tag used in copy file names and to the words describe shows. Tags must
// be distinct lowercase letters, since list matches them with [a-z]+.
struct ReasonName {
    Reason reason;
    const char* tag;
    const char* words;
};

constexpr ReasonName kReasons[] = {
    {Reason::Daily, "daily", "перед первым изменением за день"},
    {Reason::ItemsDeleted, "items", "перед удалением позиций прайса"},
    {Reason::Refresh, "refresh", "перед обновлением прайса с удалением позиций"},
    {Reason::Replace, "replace", "перед заменой данных (zelmo-db copy --replace)"},
    {Reason::Restore, "restore", "перед восстановлением из резервной копии"},
};

// Every Reason value needs a row in kReasons, because the row found is dereferenced as it is.
const ReasonName& nameOf(Reason reason) {
    return *std::find_if(std::begin(kReasons), std::end(kReasons),
                         [&](const ReasonName& n) { return n.reason == reason; });
}

// Must agree with the \d{4}-\d\d-\d\d-\d{6} part of list's pattern; a time of 16:50:03 gives
// "-165003".
const QString kStampFormat = QStringLiteral("yyyy-MM-dd-HHmmss");

// completeBaseName drops only the last suffix, so "a.b.db" gives the stem "a.b".
QString stemOf(const QString& databaseFile) { return QFileInfo(databaseFile).completeBaseName(); }

// A connection of our own, closed when it goes.
struct Connection {
    // sqlite3_close does nothing on a null handle, so a Connection whose open never produced one
    // can still be destroyed.
    sqlite3* handle = nullptr;
    ~Connection() { sqlite3_close(handle); }
};

// Without a handle the failure is reported as SQLITE_CANTOPEN with no engine text.
[[noreturn]] void failOn(sqlite3* handle, const QString& file, const QString& before) {
    const int code = handle ? sqlite3_extended_errcode(handle) : SQLITE_CANTOPEN;
    const QString engine = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
    throw AppError(before + databaseErrorText(code, engine, file));
}

// sqlite3_open_v2 may leave a handle even when it fails; failOn reads that handle's error, and the
// Connection's destructor closes it.
void open(Connection& c, const QString& file, int flags, const QString& before) {
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &c.handle, flags, nullptr) !=
        SQLITE_OK)
        failOn(c.handle, file, before);
    // The copy waits for another program's lock as long as the program's own statements do.
    sqlite3_busy_timeout(c.handle, Database::kLockWaitMs);
}

// Runs the online backup of source's main database into target's; false with target's or
// source's error left in their handles.
bool runBackup(sqlite3* target, sqlite3* source) {
    // Stepping with -1 copies all remaining pages in one step; the loop stops at SQLITE_DONE or at
    // any error, and finish releases the backup before the result is judged.
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) return false;
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(backup, -1);
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE;
}

// Gives an empty string when SQLite reports no file name, so the message simply names no file.
QString sourceName(sqlite3* source) {
    const char* name = sqlite3_db_filename(source, "main");
    return name ? QString::fromUtf8(name) : QString();
}

}  // namespace

QString folderFor(const QString& databaseFile) {
    return QFileInfo(databaseFile).absoluteDir().filePath(QStringLiteral("backups"));
}

std::vector<Backup> list(const QString& databaseFile) {
    const QString stem = stemOf(databaseFile);
    // For the stem "shop", this matches both "shop-<stamp>-daily.db" and
    // "shop-<stamp>-daily-2.db". escape keeps dots in the stem literal. When the number is absent,
    // capture 3 is empty and toInt gives 0.
    const QRegularExpression pattern(
        QStringLiteral("^%1-(\\d{4}-\\d\\d-\\d\\d-\\d{6})-([a-z]+)(?:-(\\d+))?\\.db$")
            .arg(QRegularExpression::escape(stem)));
    std::vector<std::pair<int, Backup>> found;
    // The wildcard only narrows the candidates; the regular expression decides which files count.
    const QFileInfoList files =
        QDir(folderFor(databaseFile)).entryInfoList({stem + "-*.db"}, QDir::Files);
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch m = pattern.match(file.fileName());
        if (!m.hasMatch()) continue;
        const auto reason = std::find_if(
            std::begin(kReasons), std::end(kReasons),
            [&](const ReasonName& n) { return m.captured(2) == QLatin1String(n.tag); });
        const QDateTime made = QDateTime::fromString(m.captured(1), kStampFormat);
        // Files with an unknown tag or an impossible time (month 13) are skipped, so they are
        // neither listed nor pruned.
        if (reason == std::end(kReasons) || !made.isValid()) continue;
        found.push_back(
            {m.captured(3).toInt(), {file.absoluteFilePath(), made, reason->reason, file.size()}});
    }
    // Newest first. Within one second the higher number comes first, so "-2" sorts before the
    // unnumbered copy (0).
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.second.made != b.second.made ? a.second.made > b.second.made : a.first > b.first;
    });
    std::vector<Backup> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

bool madeOn(const QString& databaseFile, QDate day, Reason reason) {
    const auto all = list(databaseFile);
    return std::any_of(all.begin(), all.end(),
                       [&](const Backup& b) { return b.reason == reason && b.made.date() == day; });
}

QString newPath(const QString& databaseFile, Reason reason, const QDateTime& now) {
    const QDir folder(folderFor(databaseFile));
    const QString stamped = stemOf(databaseFile) + '-' + now.toString(kStampFormat) + '-';
    const QString base = stamped + QLatin1String(nameOf(reason).tag);
    // Copies of one second, whatever their reasons, are numbered in the order made.
    const qsizetype sameSecond = folder.entryList({stamped + "*"}, QDir::Files).size();
    QString path = folder.filePath(base + ".db");
    // Example: a "daily" copy exists in this second and an "items" copy is asked for. sameSecond
    // is 1, n starts at 2, and the loop yields "...-items-2.db", moving past any number already
    // taken by a copy or a ".part" file. With no copy in that second, n is 1 and the loop runs
    // only if base.db exists.
    for (qsizetype n = sameSecond + 1; n > 1 || QFileInfo::exists(path); ++n) {
        path = folder.filePath(base + '-' + QString::number(n) + ".db");
        if (!QFileInfo::exists(path) && !QFileInfo::exists(path + ".part")) break;
    }
    return path;
}

void copyDatabase(sqlite3* source, const QString& target) {
    const QString before =
        QStringLiteral("Резервная копия базы данных не сделана, действие не выполнено. ");
    // The ".part" suffix keeps a half-written copy out of list, whose pattern requires ".db" at
    // the end.
    const QString part = target + ".part";
    QFile::remove(part);
    {
        Connection copy;
        open(copy, part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, before);
        if (!runBackup(copy.handle, source)) {
            // A lock or a read failure is the database's; anything else is the copy's
            // (its folder, a full disk).
            const int sourceCode = sqlite3_errcode(source) & 0xFF;
            const bool sourceSide = sourceCode == SQLITE_BUSY || sourceCode == SQLITE_LOCKED ||
                                    sourceCode == SQLITE_CORRUPT || sourceCode == SQLITE_NOTADB ||
                                    sourceCode == SQLITE_IOERR;
            const int copyCode = sqlite3_errcode(copy.handle);
            // When the copy's handle shows no error, the source's error is reported instead.
            const QString why =
                sourceSide || copyCode == SQLITE_OK
                    ? databaseErrorText(sqlite3_extended_errcode(source),
                                        QString::fromUtf8(sqlite3_errmsg(source)),
                                        sourceName(source))
                    : databaseErrorText(sqlite3_extended_errcode(copy.handle),
                                        QString::fromUtf8(sqlite3_errmsg(copy.handle)), target);
            // The copy's connection is closed first, so the ".part" file is no longer open when it
            // is removed.
            sqlite3_close(copy.handle);
            copy.handle = nullptr;
            QFile::remove(part);
            // Another program's lock reads as it does for any action that meets it.
            const bool locked = sourceCode == SQLITE_BUSY || sourceCode == SQLITE_LOCKED;
            // A lock gets the engine's usual wording without the "copy not made" preface.
            throw AppError(locked ? why : before + why);
        }
    }
    // QFile::rename does not overwrite an existing file; newPath picks a name no file has.
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw AppError(before + QStringLiteral("Не удалось записать файл «%1».").arg(target));
    }
}

namespace {

// Makes a copy without pruning afterwards; restore needs this, because the copy being restored
// must survive until the restore is done.
QString makeUnpruned(const QString& databaseFile, Reason reason, const QDateTime& now) {
    // An empty path means a missing or zero-byte file, and then no connection is opened.
    const QString path = placeFor(databaseFile, reason, now);
    if (path.isEmpty()) return {};
    Connection source;
    open(source, databaseFile, SQLITE_OPEN_READONLY,
         QStringLiteral("Резервная копия базы данных не сделана, действие не выполнено. "));
    copyDatabase(source.handle, path);
    return path;
}

}  // namespace

QString placeFor(const QString& databaseFile, Reason reason, const QDateTime& now) {
    const QFileInfo info(databaseFile);
    // A missing file or a zero-byte one has nothing to copy, so the caller gets an empty path.
    if (!info.exists() || info.size() == 0) return {};
    const QString folder = folderFor(databaseFile);
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("Резервная копия базы данных не сделана, действие не "
                                      "выполнено: не удалось создать папку «%1». Проверьте "
                                      "права на запись в папку базы данных.")
                           .arg(QDir::toNativeSeparators(folder)));
    return newPath(databaseFile, reason, now);
}

QString make(const QString& databaseFile, Reason reason, const QDateTime& now) {
    const QString path = makeUnpruned(databaseFile, reason, now);
    if (!path.isEmpty()) prune(databaseFile);
    return path;
}

void prune(const QString& databaseFile) {
    const auto all = list(databaseFile);
    // Since list is newest first, the entries from kKept on are the oldest. A failed removal is
    // ignored.
    for (size_t i = kKept; i < all.size(); ++i) QFile::remove(all[i].path);
}

QString restore(const QString& backupFile, const QString& databaseFile, const QDateTime& now) {
    const QString unchanged = QStringLiteral(" База данных не изменена.");
    Connection source;
    open(source, backupFile, SQLITE_OPEN_READONLY,
         QStringLiteral("Не удалось открыть резервную копию. "));
    {
        // A copy that is damaged or is not the program's would replace good data.
        sqlite3_stmt* check = nullptr;
        QString verdict;
        // Asks for the count of tcomponents tables and the first quick_check row. The verdict
        // stays empty, and the copy is refused, if prepare fails, no row comes back, or the table
        // is missing.
        if (sqlite3_prepare_v2(source.handle,
                               "select (select count(*) from sqlite_master where type='table' "
                               "and name='tcomponents'), (select quick_check from "
                               "pragma_quick_check limit 1)",
                               -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW && sqlite3_column_int(check, 0) == 1)
            verdict =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 1)));
        // sqlite3_finalize accepts the null statement left when prepare fails.
        sqlite3_finalize(check);
        if (verdict != QLatin1String("ok"))
            throw AppError(QStringLiteral("Резервная копия «%1» повреждена или не является базой "
                                          "данных программы.")
                               .arg(QDir::toNativeSeparators(backupFile)) +
                           unchanged);
    }
    // The current state first: a restore by mistake is undone from this copy. Not pruned
    // yet: the copy being restored may be the oldest one kept.
    // A file SQLite cannot read (the very reason to restore, often) is kept byte for byte.
    QString saved;
    // If SQLite cannot read the current file, it is copied byte for byte under a fresh name
    // instead. If that also fails, the original AppError is rethrown.
    try {
        saved = makeUnpruned(databaseFile, Reason::Restore, now);
    } catch (const AppError&) {
        saved = newPath(databaseFile, Reason::Restore, now);
        if (!QDir().mkpath(folderFor(databaseFile)) || !QFile::copy(databaseFile, saved)) throw;
    }
    const QString before = QStringLiteral("Не удалось восстановить базу данных из копии. ");
    Connection target;
    open(target, databaseFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, before);
    if (!runBackup(target.handle, source.handle)) {
        // Any failure other than "not a database" is reported through failOn.
        if ((sqlite3_errcode(target.handle) & 0xFF) != SQLITE_NOTADB)
            failOn(target.handle, databaseFile, before);
        // Not a database at all: SQLite will not write into it, so the copy takes its place.
        sqlite3_close(target.handle);
        target.handle = nullptr;
        // The copy goes to ".part" first, so the database file is removed only once a full
        // replacement exists.
        const QString part = databaseFile + ".part";
        QFile::remove(part);
        if (!QFile::copy(backupFile, part) || !QFile::remove(databaseFile) ||
            !QFile::rename(part, databaseFile))
            throw AppError(before + QStringLiteral("Файл «%1» не удалось заменить копией.")
                                        .arg(QDir::toNativeSeparators(databaseFile)));
    }
    sqlite3_close(target.handle);
    target.handle = nullptr;
    // Pruning waits until now, so the restored copy could not have been deleted earlier; the new
    // Restore copy counts among the kKept.
    prune(databaseFile);
    return saved;
}

QString describe(const Backup& backup) {
    // Example: 1,258,291 bytes is 1.2 MB, shown as "1,2 МБ". 50,000 bytes is below 0.1 MB (104,858
    // bytes), so it is shown as (50000+1023)/1024 = 49 КБ, which rounds any part of a kilobyte up.
    const double mb = double(backup.size) / (1024.0 * 1024.0);
    const QString size = mb >= 0.1 ? QString::number(mb, 'f', 1).replace('.', ',') + " МБ"
                                   : QString::number((backup.size + 1023) / 1024) + " КБ";
    return backup.made.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + " — " +
           QString::fromUtf8(nameOf(backup.reason).words) + ", " + size;
}

}  // namespace backups
