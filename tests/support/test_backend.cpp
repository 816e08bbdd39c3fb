/*
 * Chooses SQLite or PostgreSQL for the tests from the environment and gives each test its own
 * database: a zelmo.db path on SQLite, or on PostgreSQL a freshly created database whose
 * connection settings come from an ini section parsed the way the program parses it. query() and
 * execute() open a separate connection for each call, and rows come back as '|'-joined cells. The
 * free helpers produce engine-specific SQL for checking the catalogue and for triggers that refuse
 * inserts.
 */
#include "test_backend.h"

#include <libpq-fe.h>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>
#include <memory>
#include <stdexcept>

#include "store/database.h"
#include "store/ini_file.h"
#include "store/schema.h"

namespace {

// Lets unique_ptr call PQfinish, so a connection is closed on every path, including when run()
// throws.
struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;

Connection open(const QString& conninfo) {
    Connection c(PQconnectdb(conninfo.toUtf8().constData()));
    // PQconnectdb returns an object even on failure; throwing here still frees it through the
    // Connection.
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error("test database: cannot connect (" + conninfo.toStdString() +
                                 "): " + PQerrorMessage(c.get()));
    // UTF8 on the wire matches the toUtf8/fromUtf8 conversions in run(). The no-op notice
    // processor keeps server notices from being printed to stderr.
    PQsetClientEncoding(c.get(), "UTF8");
    PQsetNoticeProcessor(
        c.get(), [](void*, const char*) {}, nullptr);
    return c;
}

QStringList run(PGconn* c, const QString& sql) {
    // PQexec accepts several statements in one string and returns the last result; PQclear frees
    // it on every path.
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c, sql.toUtf8().constData()), &PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("test database: " + std::string(PQerrorMessage(c)) +
                                 " in: " + sql.toStdString());
    QStringList rows;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        QStringList cells;
        for (int col = 0; col < PQnfields(r.get()); ++col)
            cells << QString::fromUtf8(PQgetvalue(r.get(), row, col));
        rows << cells.join('|');
    }
    return rows;
}

// libpq's keys of a connection text and their values, in order.
QList<QPair<QString, QString>> keysOf(const QString& conninfo) {
    // Accepts both keyword=value text and URI form; on a parse failure the error may be null, so
    // the reason can be empty.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const std::string why = error ? error : "";
        PQfreemem(error);
        throw std::runtime_error("ZELMO_TEST_POSTGRES cannot be read: " + why);
    }
    QList<QPair<QString, QString>> keys;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val) keys.append({QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)});
    PQconninfoFree(options);
    return keys;
}

// The process id, a per-process counter and a random part keep names apart between concurrent test
// processes and within one. Only lowercase letters, digits and underscores appear, so the name
// works unquoted in CREATE DATABASE.
QString uniqueName() {
    static QAtomicInt counter;
    return QStringLiteral("zelmo_test_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(QRandomGenerator::global()->bounded(1000000));
}

template <class F>
void withSqlite(const QString& file, F&& body) {
    // A fresh connection name keeps this connection apart from the program's own QSqlDatabase
    // connections.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        if (!db.open()) throw std::runtime_error("cannot open test database");
        body(db);
        db.close();
    }
    // Runs only after the QSqlDatabase handle has left its block, so Qt does not see the
    // connection as still in use.
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

bool testOnPostgres() {
    // Comparison ignores case; an unset or different value means SQLite.
    return qEnvironmentVariable("ZELMO_TEST_BACKEND")
               .compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0;
}

QString testPostgresMaintenance() {
    return testOnPostgres() ? qEnvironmentVariable("ZELMO_TEST_POSTGRES") : QString();
}

QString tableCountSql(const QString& table) {
    return testOnPostgres() ? QStringLiteral(
                                  "select count(*) from pg_tables where schemaname = "
                                  "current_schema() and tablename = '%1'")
                                  .arg(table)
                            : QStringLiteral(
                                  "select count(*) from sqlite_master where type = 'table' and "
                                  "name = '%1'")
                                  .arg(table);
}

QStringList refusingTrigger(const QString& table, const QString& condition,
                            const QString& message) {
    // SQLite produces one statement; with an empty condition the WHEN clause is left out, and
    // raise(abort) fails the insert with message.
    if (!testOnPostgres())
        return {QStringLiteral("create trigger refuse before insert on %1 %2 begin select "
                               "raise(abort, '%3'); end")
                    .arg(table, condition.isEmpty() ? QString() : "when " + condition, message)};
    // PostgreSQL needs two statements: a function named refuse_<table>, whose condition defaults
    // to true and which returns new so other rows go in, and then a row-level trigger named refuse
    // that calls it.
    return {QStringLiteral("create function refuse_%1() returns trigger language plpgsql as $$ "
                           "begin if %2 then raise exception '%3'; end if; return new; end $$")
                .arg(table, condition.isEmpty() ? QStringLiteral("true") : condition, message),
            QStringLiteral("create trigger refuse before insert on %1 for each row execute "
                           "function refuse_%1()")
                .arg(table)};
}

QStringList postgresQuery(const QString& conninfo, const QString& sql) {
    Connection c = open(conninfo);
    return run(c.get(), sql);
}

TestDatabaseTarget::TestDatabaseTarget(const QString& folder) {
    if (!testOnPostgres()) {
        m_settings.fileName = QDir(folder).filePath(QStringLiteral("zelmo.db"));
        return;
    }
    const QString maintenance = testPostgresMaintenance();
    if (maintenance.isEmpty())
        throw std::runtime_error("ZELMO_TEST_BACKEND=postgres needs ZELMO_TEST_POSTGRES");
    m_name = uniqueName();
    postgresQuery(maintenance, QStringLiteral("create database %1").arg(m_name));

    // The section as an administrator writes it, read back the way the program reads it.
    m_iniSection = QStringLiteral("[database]\ndriver=postgres\n");
    // Every key the maintenance text sets is copied except dbname, which is replaced: "host=/tmp
    // port=5433 dbname=postgres" gives host=/tmp, port=5433, dbname=zelmo_test_….
    for (const auto& [key, value] : keysOf(maintenance)) {
        if (key == QLatin1String("dbname")) continue;
        m_iniSection += key + '=' + value + '\n';
    }
    m_iniSection += QStringLiteral("dbname=") + m_name + '\n';
    const QString iniPath = QDir(folder).filePath(QStringLiteral(".test_database.ini"));
    {
        QFile f(iniPath);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write test ini");
        f.write(m_iniSection.toUtf8());
    }
    // Parsing the written file through connectionFromIni makes m_settings whatever the program
    // itself would derive from the section; the file is removed afterwards.
    m_settings = connectionFromIni(IniFile(iniPath), QString());
    QFile::remove(iniPath);
}

TestDatabaseTarget::~TestDatabaseTarget() {
    if (!isPostgres()) return;
    // A destructor must not throw, so a failed drop only logs a warning; WITH (FORCE) ends
    // sessions still attached.
    try {
        postgresQuery(testPostgresMaintenance(),
                      QStringLiteral("drop database if exists %1 with (force)").arg(m_name));
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}

void TestDatabaseTarget::connect(Database& db) const { db.setConnection(m_settings); }

QStringList TestDatabaseTarget::query(const QString& sql) const {
    // On PostgreSQL the connection uses m_settings.conninfo, the parsed settings, rather than the
    // maintenance text.
    if (isPostgres()) return postgresQuery(m_settings.conninfo, sql);
    QStringList rows;
    withSqlite(m_settings.fileName, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql)) throw std::runtime_error(q.lastError().text().toStdString());
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) cells << q.value(i).toString();
            rows << cells.join('|');
        }
    });
    return rows;
}

void TestDatabaseTarget::execute(const QString& sql) const {
    // "a;\nb;\n" splits into {"a", "b"}; a semicolon that is not followed by a line feed stays
    // inside its statement.
    const QStringList statements = sql.split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
    if (isPostgres()) {
        Connection c = open(m_settings.conninfo);
        // The schema statements run before the caller's SQL, so a new, empty database has its
        // tables first.
        for (const QString& s : schemaStatements(DatabaseDriver::Postgres)) run(c.get(), s);
        for (const QString& s : statements)
            if (!s.trimmed().isEmpty()) run(c.get(), s);
        return;
    }
    withSqlite(m_settings.fileName, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // On SQLite, failures of the schema statements are not checked; only the caller's
        // statements throw.
        for (const QString& s : schemaStatements()) q.exec(s);
        for (const QString& statement : statements)
            if (!q.exec(statement)) throw std::runtime_error(q.lastError().text().toStdString());
    });
}
