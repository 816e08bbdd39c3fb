// SQLite, the default engine: the file zelmo.db beside the program.

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>
#include <QVariant>
#include <optional>

#include "store/app_error.h"
#include "store/backend.h"
#include "store/backups.h"
#include "store/database.h"
#include "store/schema.h"

namespace {

// Lets the free functions of this file translate their messages without a class context.
QString tr(const char* text) { return QObject::tr(text); }

// The main database file's path, or an empty string when the handle is null or SQLite gives no
// file name.
QString databasePath(sqlite3* db) {
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

// What the user reads first: the cause in words one can act on.
QString causeText(int code, const QString& engineText, const QString& file) {
    // Masking turns an extended result code into its primary code, so SQLITE_BUSY_SNAPSHOT (517)
    // is handled as SQLITE_BUSY (5).
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return tr("Файл базы данных «%1» занят другой программой. Закройте программу, "
                      "которая с ним работает (или дождитесь конца её работы), и повторите "
                      "действие.")
                .arg(file);
        case SQLITE_READONLY:
            return tr("В файл базы данных «%1» нельзя записать: он или его папка открыты только "
                      "для чтения. Проверьте права на запись и повторите действие.")
                .arg(file);
        case SQLITE_NOTADB:
            return tr("Файл «%1» не является базой данных программы (SQLite) или повреждён. "
                      "Проверьте, тот ли файл лежит рядом с программой.")
                .arg(file);
        case SQLITE_CORRUPT:
            return tr("Файл базы данных «%1» повреждён. Восстановите его из резервной копии.")
                .arg(file);
        case SQLITE_FULL:
            return tr("Для базы данных «%1» не хватило места на диске. Освободите место и "
                      "повторите действие.")
                .arg(file);
        case SQLITE_CANTOPEN:
            return tr("Не удалось открыть файл базы данных «%1». Проверьте, что его папка есть "
                      "и доступна для записи.")
                .arg(file);
        case SQLITE_IOERR:
            return tr("Ошибка чтения или записи файла базы данных «%1» (диск или сеть). "
                      "Повторите действие; если ошибка повторится, проверьте диск.")
                .arg(file);
        case SQLITE_NOMEM:
            return tr(
                "Не хватило памяти для работы с базой данных. Закройте другие программы "
                "и повторите действие.");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return tr("Нет доступа к файлу базы данных «%1».").arg(file);
        case SQLITE_TOOBIG:
            return tr("Значение слишком велико для записи в базу данных.");
        case SQLITE_INTERRUPT:
            return tr("Действие с базой данных прервано.");
        default:
            break;
    }
    // Missing tables and columns come under the generic SQLITE_ERROR code, so only the engine's
    // message tells them apart from other errors.
    if (engineText.startsWith(QLatin1String("no such table")) ||
        engineText.startsWith(QLatin1String("no such column")) ||
        engineText.contains(QLatin1String("has no column named"))) {
        return tr("В базе данных «%1» нет таблицы или колонки, которую ждёт программа: файл от "
                  "другой программы или другой её версии.")
            .arg(file);
    }
    // The engine text is still appended in parentheses by databaseErrorText, so the detail reaches
    // the user.
    return tr("Ошибка базы данных.");
}

// The connection's last failure as the error box shows it.
QString sqliteError(sqlite3* db) {
    return databaseErrorText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)),
                             databasePath(db));
}

sqlite3_stmt* prepared(sqlite3* db, const QString& sql) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        // The message is read before finalizing, so it describes the failed prepare; finalizing a
        // statement that was never made does nothing.
        const QString message = sqliteError(db);
        sqlite3_finalize(stmt);
        throw AppError(message);
    }
    return stmt;
}

void bindTexts(sqlite3_stmt* stmt, const QStringList& texts) {
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray p = texts[i].toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because p dies at the end
        // of each iteration; texts[0] binds parameter 1.
        sqlite3_bind_text(stmt, i + 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
    }
}

}  // namespace

QString databaseErrorText(int extendedCode, const QString& engineText, const QString& fileName) {
    const QString cause = causeText(extendedCode, engineText, QDir::toNativeSeparators(fileName));
    // An engine text of "database is locked" gives the cause followed by " (database is locked)".
    return engineText.isEmpty() ? cause : cause + QStringLiteral(" (") + engineText + ')';
}

namespace store {

namespace {

// Prepares in its constructor, throwing AppError on bad SQL, and finalizes in its destructor; the
// connection and owner it refers to must outlive it.
class SqliteStatement : public BackendStatement {
  public:
    // owner makes run() fail once the unit gave up waiting for a lock.
    SqliteStatement(sqlite3* db, const QString& sql, const Database& owner)
        : m_db(db), m_owner(owner), m_stmt(prepared(db, sql)) {}
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    void bindText(int index, QByteArrayView utf8) override {
        // A null pointer would bind SQL NULL, so a null view is replaced by an empty string to
        // store empty text.
        sqlite3_bind_text(m_stmt, index, utf8.data() ? utf8.data() : "", int(utf8.size()),
                          SQLITE_TRANSIENT);
    }
    void bindInt(int index, qint64 value) override { sqlite3_bind_int64(m_stmt, index, value); }

    void run() override {
        int rc;
        // Any rows the statement yields are stepped past and discarded; only completion matters
        // here.
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
        }
        // Resetting before the check lets the same statement run again with new bindings, even
        // after a failure.
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE) throw AppError(sqliteError(m_db));
        // Rows changed by the last finished insert, update or delete on this connection.
        m_changed = sqlite3_changes64(m_db);
        // A write that met the lock at a cache spill went on in memory; the unit cannot
        // be committed, so it ends here rather than meeting the lock again and again.
        if (m_owner.lockWaitGivenUp())
            throw AppError(databaseErrorText(SQLITE_BUSY, QStringLiteral("database is locked"),
                                             databasePath(m_db)));
    }

    qint64 changedRows() const override { return m_changed; }

  private:
    sqlite3* m_db;
    const Database& m_owner;
    sqlite3_stmt* m_stmt;
    qint64 m_changed = 0;
};

class SqliteCursor : public RowCursor {
  public:
    SqliteCursor(sqlite3* db, const QString& sql, const QStringList& texts)
        : m_db(db), m_stmt(prepared(db, sql)) {
        bindTexts(m_stmt, texts);
        // Column names are taken once here, so they are known before the first next().
        for (int c = 0; c < sqlite3_column_count(m_stmt); ++c)
            m_columns << QString::fromUtf8(sqlite3_column_name(m_stmt, c));
    }
    ~SqliteCursor() override { sqlite3_finalize(m_stmt); }

    const QStringList& columns() const override { return m_columns; }

    // The row count hint is ignored: each call steps exactly one row, returns false at the end and
    // throws AppError on an engine error.
    bool next(int) override {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw AppError(sqliteError(m_db));
        return false;
    }

    QByteArrayView cell(int column) const override {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        // The text is fetched before its byte count so the count matches the text form; SQL NULL
        // gives an empty view, valid only until the next step.
        return text ? QByteArrayView(text, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
    }

  private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    QStringList m_columns;
};

}  // namespace

// Another program's lock on the file makes SQLite call onBusy; Database's lock watch
// decides how long to wait (see Database).
class SqliteBackend : public Backend {
  public:
    SqliteBackend(Database& owner, const QString& fileName)
        : m_owner(owner), m_fileName(fileName), m_connectionName(QUuid::createUuid().toString()) {}

    // An open transaction is rolled back first; the handle belongs to the Qt driver, so it is only
    // forgotten here and freed by closing and removing the named connection.
    ~SqliteBackend() override {
        if (m_handle && !sqlite3_get_autocommit(m_handle))
            sqlite3_exec(m_handle, "rollback", nullptr, nullptr, nullptr);
        m_handle = nullptr;
        if (QSqlDatabase::contains(m_connectionName)) {
            QSqlDatabase::database(m_connectionName, false).close();
            QSqlDatabase::removeDatabase(m_connectionName);
        }
    }

    bool isConnected() const override { return m_handle != nullptr; }

    void connect() override {
        // Each backend has its own UUID connection name, so backends never share a Qt connection,
        // and a second connect() reuses the one it already made.
        QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                              ? QSqlDatabase::database(m_connectionName, false)
                              : QSqlDatabase::addDatabase("QSQLITE", m_connectionName);
        db.setDatabaseName(m_fileName);
        if (!db.open()) {
            const QSqlError error = db.lastError();
            bool known = false;
            // A numeric native code is taken as the SQLite result code; otherwise the failure is
            // reported as SQLITE_CANTOPEN.
            const int code = error.nativeErrorCode().toInt(&known);
            throw AppError(databaseErrorText(known ? code : SQLITE_CANTOPEN, error.text(),
                                             QFileInfo(m_fileName).absoluteFilePath()));
        }
        const QVariant h = db.driver()->handle();
        // The type name is checked before the cast, and a null handle means the driver has no open
        // connection to hand over.
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0 ||
            !*static_cast<sqlite3* const*>(h.constData()))
            throw AppError(
                QObject::tr("Драйвер SQLite не дал соединения с базой %1").arg(m_fileName));
        m_handle = *static_cast<sqlite3* const*>(h.constData());
        // this is passed as the busy handler's context, and onBusy casts it back.
        sqlite3_busy_handler(m_handle, &SqliteBackend::onBusy, this);
        // A new or empty file gets its tables; "if not exists" leaves existing ones alone.
        for (const QString& sql : schemaStatements()) SqliteStatement(m_handle, sql, m_owner).run();
    }

    bool inTransaction() override { return m_handle && !sqlite3_get_autocommit(m_handle); }
    void copyTo(const QString& file) override { backups::copyDatabase(m_handle, file); }
    void begin() override { SqliteStatement(m_handle, "begin", m_owner).run(); }
    void commit() override { SqliteStatement(m_handle, "commit", m_owner).run(); }
    // Uses sqlite3_exec and ignores its result, so it cannot throw, and it does nothing outside a
    // transaction.
    void rollback() noexcept override {
        if (inTransaction()) sqlite3_exec(m_handle, "rollback", nullptr, nullptr, nullptr);
    }

    std::unique_ptr<BackendStatement> prepare(const QString& sql) override {
        return std::make_unique<SqliteStatement>(m_handle, sql, m_owner);
    }

    std::unique_ptr<RowCursor> query(const QString& sql, const QStringList& texts) override {
        return std::make_unique<SqliteCursor>(m_handle, sql, texts);
    }

    // Never throws: a failed prepare or step gives nullopt, a first row gives true and no rows
    // gives false; only one step is taken.
    std::optional<bool> probe(const QString& sql, const QStringList& texts,
                              std::optional<qint64> lastParameter) override {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &stmt, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(stmt);
            return std::nullopt;
        }
        bindTexts(stmt, texts);
        // The texts bind parameters 1 to n, so with two texts lastParameter binds parameter 3.
        if (lastParameter) sqlite3_bind_int64(stmt, int(texts.size()) + 1, *lastParameter);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        return std::nullopt;
    }

    bool tableExists(const QString& table) override {
        // A failed probe counts as the table being absent.
        return probe(QStringLiteral("select 1 from sqlite_master where type='table' and name=?"),
                     {table}, std::nullopt)
            .value_or(false);
    }

    // The file's change counter as this connection sees it moves only with other
    // connections' commits.
    QStringList othersChanged() override {
        sqlite3_stmt* stmt = nullptr;
        if (!m_handle ||
            sqlite3_prepare_v2(m_handle, "pragma data_version", -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return {};
        }
        std::optional<qint64> version;
        if (sqlite3_step(stmt) == SQLITE_ROW) version = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        if (!version) return {};
        // The first successful read only stores a baseline; a change is reported only when an
        // earlier value exists and differs.
        const bool changed = m_dataVersion && *m_dataVersion != *version;
        m_dataVersion = version;
        // One empty name signals a change without saying which tables.
        return changed ? QStringList{QString()} : QStringList{};
    }

  private:
    // Static because SQLite calls a plain function; the context pointer carries the backend.
    static int onBusy(void* self, int count);

    Database& m_owner;
    QString m_fileName;
    QString m_connectionName;
    sqlite3* m_handle = nullptr;
    std::optional<qint64> m_dataVersion;
};

// Returning 0 makes SQLite stop waiting and fail the statement with SQLITE_BUSY; returning 1 makes
// it try the lock again. The wait state lives in the owning Database's fields.
int SqliteBackend::onBusy(void* self, int count) {
    auto* b = static_cast<SqliteBackend*>(self);
    Database* d = &b->m_owner;
    // No waiting once a write has given up, or while the watcher is running, so a database call
    // made from inside the watcher does not start a wait within the wait.
    if (d->m_lockGivenUp || d->m_inLockWait) return 0;
    // SQLite's count does not always start again for the next wait within a statement;
    // a pause since the last call means a new wait.
    if (count == 0 || !d->m_lockWait.isValid() ||
        d->m_lockWait.elapsed() - d->m_lastLockPoll > 4 * Database::kLockPollMs)
        d->m_lockWait.start();
    // Measured from the start of the current wait, not of the statement.
    const qint64 waited = d->m_lockWait.elapsed();
    // Without a watcher the wait simply ends after kLockWaitMs.
    bool goOn = waited < Database::kLockWaitMs;
    if (d->m_lockWatcher) {
        d->m_inLockWait = true;
        try {
            // An exception from the watcher counts as a refusal, so it never propagates out of the
            // callback into SQLite.
            goOn = d->m_lockWatcher(waited);
        } catch (...) {
            goOn = false;
        }
        d->m_inLockWait = false;
    }
    if (!goOn) {
        // Only a write goes on past a refused lock (in memory, at a cache spill); a
        // read fails at once, and the next one may wait again.
        d->m_lockGivenUp = sqlite3_txn_state(b->m_handle, "main") == SQLITE_TXN_WRITE;
        return 0;
    }
    // One poll interval passes before SQLite retries; the time is taken after the sleep, so the
    // next call's gap measures only time spent outside this handler.
    sqlite3_sleep(Database::kLockPollMs);
    d->m_lastLockPoll = d->m_lockWait.elapsed();
    return 1;
}

std::unique_ptr<Backend> makeSqliteBackend(Database& owner, const QString& fileName) {
    return std::make_unique<SqliteBackend>(owner, fileName);
}

}  // namespace store
