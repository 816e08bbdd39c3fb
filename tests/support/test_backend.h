#pragma once

#include <QString>
#include <QStringList>

#include "store/connection_settings.h"

class Database;

// Which engine the tests run on. CTest runs the store, import and window tests twice:
// as they are on SQLite, and as <name>_pg with ZELMO_TEST_BACKEND=postgres and
// ZELMO_TEST_POSTGRES holding the maintenance connection (libpq text) of a throwaway
// cluster (scripts/pg-test-cluster.sh).
bool testOnPostgres();
QString testPostgresMaintenance();  // ZELMO_TEST_POSTGRES; empty on SQLite

// The database one test works on. On SQLite it is zelmo.db in the given folder; on
// PostgreSQL a fresh, empty database with a name no other test uses, created on the
// cluster when the object is made and dropped (closing whatever is still connected)
// when it goes.
class TestDatabaseTarget {
  public:
    explicit TestDatabaseTarget(const QString& folder);
    ~TestDatabaseTarget();
    TestDatabaseTarget(const TestDatabaseTarget&) = delete;
    TestDatabaseTarget& operator=(const TestDatabaseTarget&) = delete;

    bool isPostgres() const { return m_settings.isPostgres(); }
    const ConnectionSettings& settings() const { return m_settings; }
    // The [database] section that points the program at this database (ending in a line
    // feed); empty on SQLite, where the program uses zelmo.db beside itself.
    QString iniSection() const { return m_iniSection; }
    QString databaseName() const { return m_name; }

    // Points db at this database.
    void connect(Database& db) const;

    // Runs SQL straight on the database over a connection of its own, for setting up
    // and checking: the rows, their cells joined by '|' (NULL as an empty cell).
    QStringList query(const QString& sql) const;
    // Runs statements separated by ";\n", each in its own transaction.
    void execute(const QString& sql) const;

  private:
    ConnectionSettings m_settings;
    QString m_name;
    QString m_iniSection;
};

// SQL counting the tables named table (0 or 1) in the engine's catalogue.
QString tableCountSql(const QString& table);

// A trigger that makes the database turn away an insert into table (when the SQL
// condition on new holds; always when it is empty) with message, in the engine's words:
// the statements, to be run in order (joined by ";\n" for TestProgram::execute).
QStringList refusingTrigger(const QString& table, const QString& condition, const QString& message);

// Runs SQL on a PostgreSQL database through libpq, throwing std::runtime_error with
// the server's message on a failure; the rows as TestDatabaseTarget::query gives them.
QStringList postgresQuery(const QString& conninfo, const QString& sql);
