#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/startup.h"
#include "scripted_prompts.h"

class Database;

// The whole program as start-up builds it, without the event loop, over a fresh
// temporary folder that is both the executable's folder (zelmo.db) and the
// working folder (zelmo.ini). Prompts are scripted.
class TestProgram {
  public:
    // ini: the settings file's text to start with; null for no file. By default
    // rates fetching is off so no test reaches the network by accident.
    explicit TestProgram(const QString& ini = QStringLiteral("[forms]\nkurs=0\n"));
    ~TestProgram();

    void start();  // creates the six windows
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString dir() const { return m_dir.path(); }
    Database& db() const;

    // Runs SQL straight on the database file through a second connection,
    // for setting up and checking; returns the rows joined by '|' per row.
    QStringList query(const QString& sql) const;
    void execute(const QString& sql) const;

    ScriptedPrompts prompts;
    Program program;

  private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
};
