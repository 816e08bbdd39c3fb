#pragma once

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class Database;
class SqlList;

// A prepared statement of the one connection: bind values, run, run again.
// Text values always travel as bound parameters, never inside the SQL text.
class Statement {
  public:
    // owner, when given, makes run() fail once the unit gave up waiting for a lock.
    Statement(sqlite3* db, const QString& sql, const Database* owner = nullptr);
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
    const Database* m_owner;
    sqlite3_stmt* m_stmt = nullptr;
};

// The program's one database connection and its one transaction. The file is
// opened, and the tables a new file lacks are created, on first use; the
// transaction begins by itself when a list opens or a statement runs. A commit
// closes every list bound to the connection.
//
// Another program's lock on the file (a database browser, a backup, a second
// copy of this program) makes SQLite wait. The wait never freezes the program for
// good: without a watcher it gives up after kLockWaitMs; an action with a progress
// dialog sets a LockWatch that keeps the dialog alive and lets the user stop. Once
// a wait is given up, the unit fails at its next statement with a message that
// says why; it does not wait again at each write that meets the lock (SQLite
// retries a blocked cache spill at every further page).
class Database {
  public:
    // Called while SQLite waits for a lock, every kLockPollMs, with the time waited so
    // far; false gives the wait up.
    using LockWatcher = std::function<bool(qint64 waitedMs)>;
    static constexpr int kLockWaitMs = 5000;
    static constexpr int kLockPollMs = 50;

    // Puts a watcher in force for its lifetime.
    class LockWatch {
      public:
        LockWatch(Database& db, LockWatcher watcher);
        ~LockWatch();
        LockWatch(const LockWatch&) = delete;
        LockWatch& operator=(const LockWatch&) = delete;

      private:
        Database& m_db;
        LockWatcher m_previous;
    };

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

    // True from a given-up lock wait until the unit ends (commit or rollback).
    bool lockWaitGivenUp() const { return m_lockGivenUp; }
    // True while a watcher runs: it may let the event loop run, and nothing may then
    // step a statement of this connection (SQLite's busy handler is not re-entrant).
    bool inLockWait() const { return m_inLockWait; }

  private:
    static int onBusy(void* self, int count);
    void connect();
    void beginIfNeeded();
    void closeAllLists();

    QString m_fileName;
    QString m_connectionName;
    sqlite3* m_handle = nullptr;
    std::vector<SqlList*> m_lists;
    std::vector<SqlList*> m_closedSinceCommit;
    std::function<void()> m_dataOpen;
    LockWatcher m_lockWatcher;
    QElapsedTimer m_lockWait;
    qint64 m_lastLockPoll = 0;
    bool m_lockGivenUp = false;
    bool m_inLockWait = false;
};

// The connection's last failure as the error box shows it.
QString sqliteError(sqlite3* db);

// What an SQLite failure means for the user, in Russian, with the engine's own text
// in brackets: a lock, a read-only or foreign file, a full disk, ... extendedCode is
// SQLite's (extended) result code, fileName the database file.
QString databaseErrorText(int extendedCode, const QString& engineText, const QString& fileName);
