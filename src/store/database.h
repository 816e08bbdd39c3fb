#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class SqlList;

// A prepared statement of the one connection: bind values, run, run again.
// Text values always travel as bound parameters, never inside the SQL text.
class Statement {
  public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(int index, const QString& text);  // 1-based, as SQLite counts
    Statement& bind(int index, qint64 value);
    Statement& bindUtf8(int index, QByteArrayView utf8);
    Statement& bindAll(const QStringList& texts);
    void run();  // runs to completion and resets, keeping the bindings

  private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// The program's one database connection and its one transaction. The file is
// opened, and the tables a new file lacks are created, on first use; the
// transaction begins by itself when a list opens or a statement runs. A commit
// closes every list bound to the connection.
class Database {
  public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setFileName(const QString& path);
    const QString& fileName() const { return m_fileName; }
    bool isConnected() const { return m_handle != nullptr; }

    // Runs one statement that returns no rows.
    void exec(const QString& sql, const QStringList& texts = {});
    Statement prepare(const QString& sql);

    // Runs body as one unit: commits when it returns, rolls everything back when
    // it throws (the database is then as it was before) and rethrows.
    void transact(const std::function<void()>& body);
    void commit();
    void rollback();

    // Re-reading of the working windows' lists after a commit; the main window
    // registers what it re-reads.
    void setDataOpen(std::function<void()> dataOpen) { m_dataOpen = std::move(dataOpen); }
    void dataOpen1() const;

    // For the lists.
    sqlite3* handle();  // opens the connection and begins the transaction if needed
    void attach(SqlList* list) { m_lists.push_back(list); }
    void detach(SqlList* list);
    void listClosed(SqlList* list);  // a rollback reads it again

  private:
    void connect();
    void beginIfNeeded();
    void closeAllLists();

    QString m_fileName;
    QString m_connectionName;
    sqlite3* m_handle = nullptr;
    std::vector<SqlList*> m_lists;
    std::vector<SqlList*> m_closedSinceCommit;
    std::function<void()> m_dataOpen;
};

QString sqliteError(sqlite3* db);
