#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/startup.h"
#include "scripted_prompts.h"
#include "test_backend.h"

class Database;

// Holds the test's database for the whole life of the program over it: made before the
// program, dropped after it has closed its connection.
struct TestProgramDatabase {
    std::unique_ptr<TestDatabaseTarget> target;
    bool namedInIni = false;  // zelmo.ini names the target (PostgreSQL only)
};

// The whole program as start-up builds it, without the event loop, over a fresh
// temporary folder that is both the executable's folder (zelmo.db) and the
// working folder (zelmo.ini). Prompts are scripted. When the tests run on PostgreSQL
// (testOnPostgres()), the program works on a fresh database of the test cluster
// instead: zelmo.ini gets the [database] section that names it.
class TestProgram : private TestProgramDatabase {
  public:
    // ini: the settings file's text to start with; null for no file. By default
    // rates fetching is off so no test reaches the network by accident.
    explicit TestProgram(const QString& ini = QStringLiteral("[forms]\nkurs=0\n"));
    ~TestProgram();

    void start();  // creates the six windows
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString dir() const { return m_dir.path(); }
    Database& db() const;

    // The database the program works on.
    const TestDatabaseTarget& database() const { return *target; }

    // Runs SQL straight on the database through a second connection, for setting up
    // and checking; returns the rows joined by '|' per row. execute() creates the
    // tables a new database lacks first.
    QStringList query(const QString& sql) const;
    void execute(const QString& sql) const;

    ScriptedPrompts prompts;
    Program program;

  private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
};
