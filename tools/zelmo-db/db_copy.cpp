/*
 * Copies the tables listed in kTables between two databases, each an SQLite file or a PostgreSQL
 * connection, through the abstract Side with SqliteSide and PostgresSide behind it. copy opens
 * both sides. copyTables then starts a read transaction on the source and a write transaction on
 * the target, refuses a non-empty target unless replace is set, and runs the schema statements. It
 * empties the tables when replacing, streams each table in key order through beginRows, put and
 * endRows, and sets the target's counter. Failures are thrown as CopyError; the target commits
 * only at the end, and a SQLite file this copy created is removed after a failure.
 */
#include "tools/zelmo-db/db_copy.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "store/app_error.h"
#include "store/backups.h"
#include "store/kept_rates.h"
#include "store/schema.h"

namespace dbcopy {

// Tables are checked, emptied and copied in this order. tfirm_sources is the only table whose key
// is not a generated counter, so it is the one table whose counter is never set after the copy;
// its rows are still read ordered by ffirm.
const TableInfo kTables[13] = {
    {"tfirms", "_id", true},         {"tgroups", "_id", true},
    {"tcomponents", "_id", true},    {"tprojects", "_id", true},
    {"tobjects", "_id", true},       {"tpro_complects", "_id", true},
    {"tmy_complects", "_id", true},  {"tfirm_sources", "ffirm", false},
    {"tprice_history", "_id", true}, {"trates", "_id", true},
    {"tpro_profiles", "_id", true},  {"tmatch_memory", "_id", true},
    {"tmy_offers", "_id", true},
};

namespace {

using Value = std::optional<QByteArray>;  // UTF-8 text, or NULL
using Row = std::vector<Value>;

// Each failure found by this file's code is raised through here as a CopyError that carries both
// the exit outcome and the full message shown to the user.
[[noreturn]] void fail(Outcome outcome, const QString& message) {
    throw CopyError{outcome, message};
}

// Appended to messages of failures that happen before the commit, while the target's transaction
// is still open and is dropped.
const QString kUnchanged = QStringLiteral(" В базе-приёмнике ничего не изменено.");

// A failure the engine reported: our words, then the engine's own in brackets.
QString engineFailure(const QString& shown, const QString& why) {
    // For example, shown "zelmo.db" and why "disk full\n" give the sentence naming zelmo.db, then
    // kUnchanged, then " (disk full)" with the trailing newline trimmed away.
    return QStringLiteral("Копирование не выполнено: ошибка базы «%1».").arg(shown) + kUnchanged +
           QStringLiteral(" (%1)").arg(why.trimmed());
}

// Double quotes inside the name are doubled, as SQL identifiers require: my"col becomes "my""col".
// Quoting keeps a column name that is a keyword or holds unusual characters usable in the insert
// and COPY statements.
QString quoted(const QString& identifier) {
    QString q = identifier;
    q.replace('"', QLatin1String("\"\""));
    return '"' + q + '"';
}

// One end of the copy.
class Side {
  public:
    // Sides are held and destroyed through unique_ptr<Side>, so the destructor must be virtual for
    // SqliteSide and PostgresSide to close their connections.
    virtual ~Side() = default;
    virtual DatabaseDriver driver() const = 0;
    virtual QString shown() const = 0;  // how messages name it
    // Runs a statement whose rows, if any, are not wanted; a failure throws CopyError.
    virtual void exec(const QString& sql) = 0;
    // Runs sql; each row in turn.
    virtual void read(const QString& sql, const std::function<void(const Row&)>& row) = 0;
    virtual bool hasTable(const QString& table) = 0;
    virtual QStringList columns(const QString& table) = 0;
    // The table's columns that hold numbers (an empty text cannot go there); none where
    // the engine keeps any text in any column.
    virtual QStringList numberColumns(const QString&) { return {}; }
    // The largest key the table's counter has given (0 when none).
    virtual qint64 counter(const TableInfo& t) = 0;
    // Makes the table's counter continue after value; a value of 0 makes it start over.
    virtual void setCounter(const TableInfo& t, qint64 value) = 0;
    // Writes rows into table's columns.
    virtual void beginRows(const QString& table, const QStringList& columns) = 0;
    // Valid only between beginRows and endRows; each row has one value per column given to
    // beginRows, in the same order.
    virtual void put(const Row& row) = 0;
    virtual void endRows() = 0;
    // A copy of the database as it is before --replace empties it: its path, or empty
    // when the side keeps no copies (a server's administrator backs it up).
    virtual QString backUp() { return {}; }

    // Reads a one-value query as an integer: the first column of the last row read, or 0 when
    // there are no rows or the value is NULL, as max() over an empty table gives.
    qint64 number(const QString& sql) {
        qint64 n = 0;
        read(sql, [&](const Row& r) {
            if (!r.empty() && r[0]) n = r[0]->toLongLong();
        });
        return n;
    }
};

// ---- SQLite ----

class SqliteSide : public Side {
  public:
    // backups::make reports problems as AppError; they become a CopyError with outcome Failed, so
    // the copy stops before anything in the target is emptied.
    QString backUp() override {
        try {
            return backups::make(m_file, backups::Reason::Replace);
        } catch (const AppError& e) {
            fail(Outcome::Failed, e.message() + kUnchanged);
        }
    }

    // A source must already be a file. A target may be missing and is then created by
    // SQLITE_OPEN_CREATE, which m_created records so that removeIfCreated can take the file away
    // after a failure.
    SqliteSide(const QString& file, bool forWriting) : m_file(file) {
        if (!forWriting && !QFileInfo(file).isFile())
            fail(Outcome::CannotOpen, QStringLiteral("Файл базы «%1» не найден.").arg(file));
        m_created = forWriting && !QFileInfo::exists(file);
        const int flags =
            forWriting ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
        // sqlite3_open_v2 can leave a handle even when it fails, and the error text is read from
        // that handle; with no handle the reason stays empty.
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
            fail(Outcome::CannotOpen,
                 QStringLiteral("Не удалось открыть файл базы «%1»: %2").arg(file, why));
        }
        // Waits up to 5000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(m_db, 5000);
        // A file that is not a database says so at its first read.
        try {
            // A failure here arrives through failHere as Failed; it is rethrown as CannotOpen so
            // that the exit code says the database could not be opened.
            number(QStringLiteral("select count(*) from sqlite_master"));
        } catch (const CopyError& e) {
            fail(Outcome::CannotOpen, e.message);
        }
    }
    // m_insert is finalized first because an unfinalized prepared statement keeps sqlite3_close
    // from closing the database; finalizing a null statement does nothing.
    ~SqliteSide() override {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    // Removes the file when this copy created it (called after a failure, once closed).
    static void removeIfCreated(std::unique_ptr<SqliteSide> side) {
        // Does nothing for a file that existed before the copy.
        if (!side || !side->m_created) return;
        const QString file = side->m_file;
        // Resetting runs the destructor, which closes the database, so the files are removed only
        // after the connection has let go of them.
        side.reset();
        QFile::remove(file);
        // Also removes the rollback journal that SQLite keeps beside the file during a write
        // transaction.
        QFile::remove(file + "-journal");
    }

    DatabaseDriver driver() const override { return DatabaseDriver::Sqlite; }
    QString shown() const override { return m_file; }

    void exec(const QString& sql) override {
        char* error = nullptr;
        // sqlite3_exec allocates its own message, which is freed with sqlite3_free once copied;
        // when it gives none, the connection's last error is used.
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString why = QString::fromUtf8(error ? error : sqlite3_errmsg(m_db));
            sqlite3_free(error);
            failHere(why);
        }
    }

    void read(const QString& sql, const std::function<void(const Row&)>& each) override {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            failHere(QString::fromUtf8(sqlite3_errmsg(m_db)));
        // The guard finalizes the statement on every exit, including a throw from failHere or from
        // the callback.
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(stmt, &sqlite3_finalize);
        const int n = sqlite3_column_count(stmt);
        // One Row is reused for all rows, so the callback gets the same vector refilled at each
        // step and must copy anything it keeps.
        Row row(n);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                // The type is checked before sqlite3_column_text, which gives a null pointer for
                // NULL. Every other value, numbers included, is read as its text form with its
                // byte length.
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
                    row[i].reset();
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                    row[i] = QByteArray(text, sqlite3_column_bytes(stmt, i));
                }
            }
            each(row);
        }
        // The loop also ends on an error such as SQLITE_BUSY; only SQLITE_DONE means that every
        // row was read.
        if (rc != SQLITE_DONE) failHere(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    bool hasTable(const QString& table) override {
        return number(QStringLiteral("select count(*) from sqlite_master where type='table' and "
                                     "name='%1'")
                          .arg(table)) > 0;
    }

    QStringList columns(const QString& table) override {
        QStringList names;
        read(QStringLiteral("pragma table_info(%1)").arg(table),
             [&](const Row& r) { names << QString::fromUtf8(*r[1]); });
        return names;
    }

    qint64 counter(const TableInfo& t) override {
        // Takes the larger of the table's current largest key and its sqlite_sequence entry: with
        // keys up to 40 and 45 given before the last rows were deleted, the result is 45.
        // sqlite_sequence exists only once some table uses AUTOINCREMENT, which is why its
        // presence is checked.
        qint64 largest = number(QStringLiteral("select max(%1) from %2").arg(t.key, t.name));
        if (hasTable(QStringLiteral("sqlite_sequence")))
            largest = std::max(largest, number(QStringLiteral("select seq from sqlite_sequence "
                                                              "where name='%1'")
                                                   .arg(t.name)));
        return largest;
    }

    void setCounter(const TableInfo& t, qint64 value) override {
        // The old entry is removed first, so the table is left with at most one sqlite_sequence
        // row; with a value of 0 none is left and keys start over.
        exec(QStringLiteral("delete from sqlite_sequence where name='%1'").arg(t.name));
        if (value > 0)
            exec(QStringLiteral("insert into sqlite_sequence (name, seq) values ('%1', %2)")
                     .arg(t.name)
                     .arg(value));
    }

    // Prepares one insert with a ? per column and keeps it in m_insert for put. Table names are
    // written unquoted and column names quoted.
    void beginRows(const QString& table, const QStringList& columns) override {
        QStringList names, marks;
        for (const QString& c : columns) {
            names << quoted(c);
            marks << QStringLiteral("?");
        }
        const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(table, names.join(", "), marks.join(", "));
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &m_insert, nullptr) != SQLITE_OK)
            failHere(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    void put(const Row& row) override {
        for (int i = 0; i < int(row.size()); ++i) {
            if (row[i])
                sqlite3_bind_text(m_insert, i + 1, row[i]->constData(), int(row[i]->size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(m_insert, i + 1);
        }
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            failHere(QString::fromUtf8(sqlite3_errmsg(m_db)));
        // Readies the same statement for the next row; put binds every column again each time.
        sqlite3_reset(m_insert);
    }

    void endRows() override {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
    }

  private:
    [[noreturn]] void failHere(const QString& why) {
        fail(Outcome::Failed, engineFailure(m_file, why));
    }

    QString m_file;
    bool m_created = false;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

// ---- PostgreSQL ----

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

class PostgresSide : public Side {
  public:
    explicit PostgresSide(const ConnectionSettings& s) : m_shown(s.caption()) {
        // PQconnectdb returns a connection object even on failure, so the status decides, and the
        // connection's error text goes into the message.
        m_conn = PQconnectdb(s.conninfo.toUtf8().constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            fail(Outcome::CannotOpen,
                 QStringLiteral("Не удалось подключиться к базе «%1»: %2").arg(m_shown, error()));
        // Values are then exchanged as UTF-8, matching the QByteArray texts that are read and
        // written here.
        PQsetClientEncoding(m_conn, "UTF8");
        // "already exists, skipping" and the like are not for the administrator's eyes.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
    }
    ~PostgresSide() override { PQfinish(m_conn); }

    DatabaseDriver driver() const override { return DatabaseDriver::Postgres; }
    QString shown() const override { return m_shown; }

    // check owns the result and turns any status other than command OK or tuples OK into a
    // failure.
    void exec(const QString& sql) override { check(PQexec(m_conn, sql.toUtf8().constData())); }

    void read(const QString& sql, const std::function<void(const Row&)>& each) override {
        // Row by row, so that a table of millions is never held whole.
        if (!PQsendQuery(m_conn, sql.toUtf8().constData()) || !PQsetSingleRowMode(m_conn))
            failHere(error());
        // One Row is refilled for each single-row result, so the callback must copy what it keeps.
        Row row;
        QString failure;
        // libpq needs every result read up to the null one before the connection takes another
        // command, so the loop always drains the answer, even after a failure.
        while (PGresult* raw = PQgetResult(m_conn)) {
            Result r(raw);
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_SINGLE_TUPLE) {
                // Once a failure is recorded, the remaining rows are read and dropped without
                // calling the callback again.
                if (!failure.isEmpty()) continue;
                const int n = PQnfields(r.get());
                row.resize(n);
                for (int i = 0; i < n; ++i) {
                    if (PQgetisnull(r.get(), 0, i))
                        row[i].reset();
                    else
                        row[i] = QByteArray(PQgetvalue(r.get(), 0, i), PQgetlength(r.get(), 0, i));
                }
                try {
                    // A CopyError from the callback, such as a failed put on the target, is kept
                    // whole in m_pending so that it, and not a message of this side, is what
                    // finally propagates.
                    each(row);
                } catch (const CopyError& e) {
                    // Read the rest of the answer away before the failure goes on.
                    failure = e.message;
                    m_pending = e;
                }
            } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK &&
                       failure.isEmpty()) {
                // Only the first error is kept: once failure is set, later server errors do not
                // replace it.
                failure = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
                m_pending.reset();
            }
        }
        // A callback's CopyError is rethrown with its own outcome and message; otherwise a server
        // error becomes this side's failure.
        if (m_pending) {
            const CopyError e = *m_pending;
            m_pending.reset();
            throw e;
        }
        if (!failure.isEmpty()) failHere(failure);
    }

    bool hasTable(const QString& table) override {
        // Looks only in current_schema(), the schema where unqualified names are created.
        return number(QStringLiteral("select count(*) from pg_catalog.pg_tables where "
                                     "schemaname = current_schema() and tablename = '%1'")
                          .arg(table)) > 0;
    }

    QStringList columns(const QString& table) override {
        QStringList names;
        read(QStringLiteral("select column_name from information_schema.columns where "
                            "table_schema = current_schema() and table_name = '%1' "
                            "order by ordinal_position")
                 .arg(table),
             [&](const Row& r) { names << QString::fromUtf8(*r[0]); });
        return names;
    }

    // Only the listed data types count as numbers. An empty text cannot be written into one of
    // them, so copyTables sends NULL there instead.
    QStringList numberColumns(const QString& table) override {
        QStringList names;
        read(QStringLiteral("select column_name from information_schema.columns where "
                            "table_schema = current_schema() and table_name = '%1' and "
                            "data_type in ('smallint', 'integer', 'bigint', 'numeric', 'real', "
                            "'double precision')")
                 .arg(table),
             [&](const Row& r) { names << QString::fromUtf8(*r[0]); });
        return names;
    }

    // pg_get_serial_sequence gives NULL for a column with no sequence, and pg_sequence_last_value
    // gives NULL before any value was given; coalesce turns these and an empty table into 0. With
    // a largest key of 40 and a last value of 45, the result is 45.
    qint64 counter(const TableInfo& t) override {
        // The sequence's last value, when it has given one (a deleted last row stays
        // given), or the largest key.
        return number(QStringLiteral("select greatest(coalesce(max(%1), 0), coalesce("
                                     "pg_sequence_last_value(pg_get_serial_sequence('%2', "
                                     "'%1')), 0)) from %2")
                          .arg(t.key, t.name));
    }

    void setCounter(const TableInfo& t, qint64 value) override {
        // With is_called true, the next value is value+1, so 45 gives 46; with 1 and false, the
        // next value is 1.
        if (value > 0)
            exec(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), %3, true)")
                     .arg(t.name, t.key)
                     .arg(value));
        else
            exec(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), 1, false)")
                     .arg(t.name, t.key));
    }

    // After this the connection is in copy-in mode and, until endRows, takes only the data that
    // put sends.
    void beginRows(const QString& table, const QStringList& columns) override {
        QStringList names;
        for (const QString& c : columns) names << quoted(c);
        const QString sql =
            QStringLiteral("copy %1 (%2) from stdin").arg(table, names.join(QStringLiteral(", ")));
        Result r(PQexec(m_conn, sql.toUtf8().constData()));
        if (PQresultStatus(r.get()) != PGRES_COPY_IN)
            failHere(QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed());
        m_buffer.clear();
    }

    void put(const Row& row) override {
        // COPY's text form: tab between values, \N for NULL, backslash escapes.
        for (size_t i = 0; i < row.size(); ++i) {
            // For example, text x<TAB>y is sent as x\ty, and a NULL is sent as \N; each row ends
            // with a newline.
            if (i) m_buffer += '\t';
            if (!row[i]) {
                m_buffer += "\\N";
                continue;
            }
            for (char c : *row[i]) {
                switch (c) {
                    case '\\':
                        m_buffer += "\\\\";
                        break;
                    case '\t':
                        m_buffer += "\\t";
                        break;
                    case '\n':
                        m_buffer += "\\n";
                        break;
                    case '\r':
                        m_buffer += "\\r";
                        break;
                    default:
                        m_buffer += c;
                }
            }
        }
        m_buffer += '\n';
        // Rows gather in m_buffer and are sent once it passes 1<<18 = 262144 bytes, so a large
        // table goes to the server in blocks rather than row by row.
        if (m_buffer.size() > (1 << 18)) flush();
    }

    void endRows() override {
        // Sends the rows still buffered before ending the copy; a row the server rejects shows up
        // in the results read below.
        flush();
        if (PQputCopyEnd(m_conn, nullptr) != 1) failHere(error());
        QString failure;
        // Drains every result so the connection is ready for the next command; the first error is
        // kept.
        while (PGresult* raw = PQgetResult(m_conn)) {
            Result r(raw);
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && failure.isEmpty())
                failure = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
        }
        if (!failure.isEmpty()) failHere(failure);
    }

  private:
    // Returns the connection's last message without the trailing newline that libpq adds.
    QString error() const { return QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(); }

    void flush() {
        if (m_buffer.isEmpty()) return;
        // PQputCopyData returns 1 when the data was queued; any other result is treated as a
        // failure.
        if (PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
            failHere(error());
        m_buffer.clear();
    }

    void check(PGresult* raw) {
        Result r(raw);
        const ExecStatusType status = PQresultStatus(r.get());
        // PQexec may return null, for instance when memory runs out; the connection's message is
        // then used, and PQresultStatus of null reports a fatal error, so the check still fails.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failHere(r ? QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed() : error());
    }

    [[noreturn]] void failHere(const QString& why) {
        // A lost connection is reported as CannotOpen, and any other error as Failed.
        const Outcome o = PQstatus(m_conn) == CONNECTION_OK ? Outcome::Failed : Outcome::CannotOpen;
        fail(o, engineFailure(m_shown, why));
    }

    QString m_shown;
    PGconn* m_conn = nullptr;
    // COPY text waiting to be sent by flush.
    QByteArray m_buffer;
    // Holds the callback's CopyError while read drains the rest of the answer.
    std::optional<CopyError> m_pending;
};

// Only these two kinds of side exist, and copy relies on that when it casts a side with the Sqlite
// driver back to SqliteSide.
std::unique_ptr<Side> openSide(const ConnectionSettings& s, bool forWriting) {
    if (s.isPostgres()) return std::make_unique<PostgresSide>(s);
    return std::make_unique<SqliteSide>(s.fileName, forWriting);
}

QString records(qint64 n) { return QStringLiteral("записей: %1").arg(n); }

void copyTables(Side& from, Side& to, const Options& options,
                const std::function<void(const QString&)>& progress) {
    // A consistent picture of the source for the whole copy.
    from.exec(from.driver() == DatabaseDriver::Postgres
                  ? QStringLiteral("begin transaction isolation level repeatable read, read only")
                  : QStringLiteral("begin"));
    // begin immediate takes SQLite's write lock at once, so nothing else can write between the
    // emptiness check and the inserts.
    to.exec(to.driver() == DatabaseDriver::Postgres ? QStringLiteral("begin")
                                                    : QStringLiteral("begin immediate"));

    // A database that already holds work is not overwritten by mistake.
    QStringList occupied;
    // Counts the rows in each listed table that the target already has; tables it lacks count as
    // empty.
    for (const TableInfo& t : kTables) {
        if (!to.hasTable(t.name)) continue;
        const qint64 n = to.number(QStringLiteral("select count(*) from %1").arg(t.name));
        if (n > 0) occupied << QStringLiteral("%1 (%2)").arg(t.name, records(n));
    }
    if (!occupied.isEmpty() && !options.replace)
        fail(Outcome::TargetNotEmpty,
             QStringLiteral("В базе-приёмнике «%1» уже есть записи: %2. Чтобы заменить их "
                            "копией, повторите команду с ключом --replace.")
                     .arg(to.shown(), occupied.join(QStringLiteral(", "))) +
                 kUnchanged);

    // The backup is made only when there are rows to lose, and before any statement below changes
    // the target.
    if (options.replace && !occupied.isEmpty()) {
        const QString saved = to.backUp();
        if (!saved.isEmpty())
            progress(QStringLiteral("Резервная копия базы-приёмника: %1").arg(saved));
    }

    // These run inside the open transaction, before the deletes and before the target's columns
    // are read, so a failure takes them back along with everything else.
    for (const QString& sql : schemaStatements(to.driver())) to.exec(sql);
    to.exec(ratesTableStatement(to.driver()));
    // With --replace, a delete runs on every listed table, including tables that were already
    // empty.
    if (options.replace)
        for (const TableInfo& t : kTables) to.exec(QStringLiteral("delete from %1").arg(t.name));

    for (const TableInfo& t : kTables) {
        if (!from.hasTable(t.name)) {
            progress(QStringLiteral("%1: нет в исходной базе, пропущена").arg(t.name));
            // With no source table, the target's counter starts over, so new keys begin from the
            // start.
            if (t.generatedKey) to.setCounter(t, 0);
            continue;
        }
        // The source's columns, written to the target's columns of the same name (the
        // case may differ: PostgreSQL folds unquoted names to lower case).
        const QStringList targetColumns = to.columns(t.name);
        QStringList sourceColumns, written;
        for (const QString& c : from.columns(t.name)) {
            const auto match = std::find_if(
                targetColumns.begin(), targetColumns.end(),
                [&](const QString& tc) { return tc.compare(c, Qt::CaseInsensitive) == 0; });
            // A target column with no source column is simply left out of the insert. A source
            // column with no target column stops the copy, since its values would be lost.
            if (match == targetColumns.end())
                fail(Outcome::Failed,
                     QStringLiteral("В исходной базе у таблицы %1 есть столбец «%2», которого нет "
                                    "в базе-приёмнике: копия была бы неполной.")
                             .arg(t.name, c) +
                         kUnchanged);
            // sourceColumns keeps the source's spelling for the select and written keeps the
            // target's spelling for the insert, pair by pair in the same order.
            sourceColumns << quoted(c);
            written << *match;
        }
        const qint64 total = from.number(QStringLiteral("select count(*) from %1").arg(t.name));
        progress(QStringLiteral("%1: %2").arg(t.name, records(total)));
        // SQLite keeps an empty text in a number column (the program binds an empty field
        // so); a number column elsewhere takes no text, and the program reads it as empty
        // either way: it goes as NULL, counted for the summary.
        const QStringList numbers = to.numberColumns(t.name);
        // Positions in written, which are also positions in each source row. A SQLite target
        // reports no number columns, so numberAt stays empty and every row goes as read.
        std::vector<int> numberAt;
        for (int i = 0; i < written.size(); ++i)
            if (numbers.contains(written[i], Qt::CaseInsensitive)) numberAt.push_back(i);
        std::vector<qint64> emptied(written.size(), 0);
        qint64 done = 0;
        to.beginRows(t.name, written);
        // Rows are read in key order.
        from.read(QStringLiteral("select %1 from %2 order by %3")
                      .arg(sourceColumns.join(QStringLiteral(", ")), t.name, t.key),
                  [&](const Row& row) {
                      // Values made only of spaces count as blank too: "  " in an integer column
                      // is sent as NULL and adds 1 to that column's emptied count. A row is copied
                      // only when it has such a value.
                      const bool blank = std::any_of(numberAt.begin(), numberAt.end(), [&](int i) {
                          return row[i] && row[i]->trimmed().isEmpty();
                      });
                      if (!blank) {
                          to.put(row);
                      } else {
                          Row fixed = row;
                          for (int i : numberAt)
                              if (fixed[i] && fixed[i]->trimmed().isEmpty()) {
                                  fixed[i].reset();
                                  ++emptied[i];
                              }
                          to.put(fixed);
                      }
                      // With 120000 rows, progress is reported at 50000 and at 100000.
                      if (++done % 50000 == 0)
                          progress(QStringLiteral("%1: %2 из %3").arg(t.name).arg(done).arg(total));
                  });
        // endRows runs before the counter is touched, because a PostgreSQL target stays in copy
        // mode until then.
        to.endRows();
        QStringList emptiedColumns;
        for (int i = 0; i < written.size(); ++i)
            if (emptied[i])
                emptiedColumns << QStringLiteral("%1 — %2").arg(written[i]).arg(emptied[i]);
        if (!emptiedColumns.isEmpty())
            progress(QStringLiteral("%1: пустой текст в числовом столбце записан как пустое "
                                    "значение (NULL), как его читает программа: %2")
                         .arg(t.name, emptiedColumns.join(QStringLiteral(", "))));
        // Uses the source's counter rather than the row count, so keys that were given and later
        // deleted in the source stay used in the target too.
        if (t.generatedKey) to.setCounter(t, from.counter(t));
    }
    // Only this commit makes the target's changes last; the source's read transaction ends when
    // its connection closes.
    to.exec(QStringLiteral("commit"));
}

}  // namespace

void copy(const ConnectionSettings& source, const ConnectionSettings& target,
          const Options& options, const std::function<void(const QString&)>& progress) {
    // The source is opened first, read-only; if it cannot be opened, the exception leaves before
    // the target is opened.
    std::unique_ptr<Side> from = openSide(source, false);
    std::unique_ptr<Side> to = openSide(target, true);
    try {
        copyTables(*from, *to, options, progress);
    } catch (...) {
        // Closing the target without a commit takes everything back; a file this copy
        // created goes with it.
        if (to->driver() == DatabaseDriver::Sqlite)
            SqliteSide::removeIfCreated(
                std::unique_ptr<SqliteSide>(static_cast<SqliteSide*>(to.release())));
        // The original exception goes on unchanged after cleanup; a PostgreSQL target is rolled
        // back when its connection closes as to is destroyed.
        throw;
    }
}

}  // namespace dbcopy
