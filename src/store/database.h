#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "store/backups.h"
#include "store/connection_settings.h"

class Database;
class SqlList;
namespace store {
class Backend;
class BackendStatement;
class SqliteBackend;
}  // namespace store

// A prepared statement of the one connection: bind values, run, run again.
// Text values always travel as bound parameters, never inside the SQL text; a ? marks
// each one, on either engine.
class Statement {
  public:
    explicit Statement(std::unique_ptr<store::BackendStatement> engine);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(int index, const QString& text);  // 1-based
    Statement& bind(int index, qint64 value);
    Statement& bindUtf8(int index, QByteArrayView utf8);
    Statement& bindAll(const QStringList& texts);
    void run();  // runs to completion and resets, keeping the bindings
    // The rows the last run changed (inserted, updated, deleted); not for a batched run.
    qint64 changedRows() const;

    // For many runs in a row (loading a price list): the engine may queue them and send
    // them together, one round trip to a PostgreSQL server for a thousand rows rather than
    // one a row. A failure of a queued run is thrown, with the same text, by the next call
    // that takes their answers: a later run (every thousand), flush(), the commit, or any
    // other statement, list or lock of the connection, which all wait for the queue
    // first. Call flush() (it waits for every queued run of the connection) before the
    // unit's body ends. SQLite runs each at once anyway.
    Statement& setBatched(bool batched = true);
    void flush();

  private:
    std::unique_ptr<store::BackendStatement> m_engine;
};

// The program's one database connection and its one transaction. The database (an
// SQLite file, or a PostgreSQL database the firm's estimators share) is opened, and
// the tables a new one lacks are created, on first use; the transaction begins by
// itself when a list opens or a statement runs. A commit closes every list bound to
// the connection.
//
// On PostgreSQL a transaction that has only read ends as soon as no list is still
// reading, so that a user browsing for hours holds no snapshot open on the server; a
// lost connection fails the action (rolled back by the server) and the next action
// connects again. See docs/ARCHITECTURE.md for how two estimators' changes meet.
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

    void setFileName(const QString& path);  // an SQLite file
    void setConnection(const ConnectionSettings& settings);
    const ConnectionSettings& connection() const { return m_settings; }
    // The SQLite file; on PostgreSQL the file the program would use otherwise (its folder
    // holds the report template), or empty.
    const QString& fileName() const { return m_settings.fileName; }
    bool isPostgres() const { return m_settings.isPostgres(); }
    bool isConnected() const;
    // The settings named no usable database: every action fails with this message.
    void refuse(const QString& message) { m_refusal = message; }

    // Copies the SQLite file into "backups" beside it (store/backups.h), before an action
    // that deletes in bulk; call it before the unit's first write. Does nothing on
    // PostgreSQL, whose administrator backs the server up. Throws AppError: the action must
    // not go on without its copy.
    void backUp(backups::Reason reason);
    // With daily backups on (the program's main window turns them on; the tools and the
    // store's own tests leave them off), the file is copied before the first write of each
    // day, the program's earlier runs that day included.
    void setDailyBackups(bool on) { m_dailyBackups = on; }

    // Runs one statement that returns no rows.
    void exec(const QString& sql, const QStringList& texts = {});
    Statement prepare(const QString& sql);

    // Makes another estimator's action on the same thing (named by key, e.g. a kit's
    // project and object) wait until this unit ends, so that two read-and-rewrite
    // actions never interleave. On PostgreSQL a lock held to the end of the transaction;
    // SQLite lets one writer at a time anyway.
    void lockFor(const QString& key);

    // Runs body as one unit: commits when it returns, rolls everything back when
    // it throws (the database is then as it was before) and rethrows.
    void transact(const std::function<void()>& body);
    void commit();
    void rollback();

    // Closes the connection (the lists first; an open transaction is rolled back), runs
    // whileClosed, then opens again the lists that were open, whether whileClosed
    // succeeded or not, and rethrows its failure. For putting another file in place of
    // the database (a restore from a backup).
    void closedWhile(const std::function<void()>& whileClosed);

    // Re-reading of the working windows' lists after a commit; the main window
    // registers what it re-reads.
    void setDataOpen(std::function<void()> dataOpen) { m_dataOpen = std::move(dataOpen); }
    void dataOpen1() const;

    // For the lists and the store's own readers.
    store::Backend& backend();  // connects and begins the transaction if needed
    void attach(SqlList* list) { m_lists.push_back(list); }
    void detach(SqlList* list);
    void listClosed(SqlList* list);  // a rollback reads it again
    // A list read its last row: on PostgreSQL a unit that has written nothing and has no
    // list still reading ends here.
    void readingDone();

    // A PostgreSQL server that keeps an action waiting (slow, paused, or another
    // estimator's lock): after a second the prompt's waiting() is called every 50 ms with
    // the time waited, and false stops the action (libpq's cancel request); done() when the
    // wait ends. The program installs one that shows «Ожидание сервера… N с» with
    // «Прервать»; without one the action waits up to the limit. The limit (zelmo.ini
    // [database] server_wait, 60 s) ends a stalled action with a message.
    struct ServerWaitPrompt {
        std::function<bool(qint64 waitedMs)> waiting;
        std::function<void()> done;
    };
    static void setServerWaitPrompt(ServerWaitPrompt prompt);
    bool serverWaiting(qint64 waitedMs);
    void serverWaitDone();
    qint64 serverWaitLimitMs() const { return qint64(m_settings.serverWaitSeconds) * 1000; }

    // Other estimators' changes. The tables they changed since the lists were read come
    // from PostgreSQL's notifications (pollOthersChanged, and at the start of each unit)
    // or, on SQLite, from the file's change counter at the start of each unit ("" for any
    // table). The lists showing them are read again by rereadLists when the window is idle
    // or on «Обновить» (F5).
    void pollOthersChanged();
    bool othersChanged() const { return !m_othersChanged.isEmpty(); }
    QStringList takeOthersChanged() { return std::exchange(m_othersChanged, {}); }
    // Reads again every open list that shows one of the tables (every open list for none
    // or for ""), each keeping its current row; a list that fails keeps its rows, and the
    // first failure is thrown once all were tried.
    void rereadLists(const QStringList& tables = {});
    // A transact() is running.
    bool inUnit() const { return m_transactDepth > 0; }

    // The error box of an action: a failure that came after one of the action's units was
    // committed (re-reading the lists, a later step) did not undo what that unit stored,
    // and the box must not say it did. mark is unitMark() taken when the action began.
    static quint64 unitMark();
    static QString failureTextSince(quint64 mark, const std::exception& e);

    // True from a given-up lock wait until the unit ends (commit or rollback).
    bool lockWaitGivenUp() const { return m_lockGivenUp; }
    // True while a watcher runs: it may let the event loop run, and nothing may then
    // step a statement of this connection (SQLite's busy handler is not re-entrant).
    bool inLockWait() const { return m_inLockWait; }

  private:
    friend class store::SqliteBackend;
    void closeAllLists();
    void backUpForTheDay();
    void noteOthers(const QStringList& tables);

    ConnectionSettings m_settings;
    std::unique_ptr<store::Backend> m_backend;
    QString m_refusal;
    bool m_wrote = false;
    int m_transactDepth =
        0;  // transact() calls running  // a statement ran in the transaction now open
    QStringList m_written;         // tables the open unit wrote, announced at its commit
    QStringList m_othersChanged;  // tables other programs changed, not yet re-read
    std::vector<SqlList*> m_lists;
    std::vector<SqlList*> m_closedSinceCommit;
    std::function<void()> m_dataOpen;
    LockWatcher m_lockWatcher;
    QElapsedTimer m_lockWait;
    qint64 m_lastLockPoll = 0;
    bool m_lockGivenUp = false;
    bool m_inLockWait = false;
    bool m_dailyBackups = false;
    QDate m_backedUpOn;  // the day the daily copy is known to exist
};

// What an SQLite failure means for the user, in Russian, with the engine's own text
// in brackets: a lock, a read-only or foreign file, a full disk, ... extendedCode is
// SQLite's (extended) result code, fileName the database file.
QString databaseErrorText(int extendedCode, const QString& engineText, const QString& fileName);

// The same for a PostgreSQL failure: sqlState is the server's five-character code (empty
// when the connection itself failed), where names the database as the caption does,
// rootCert the file a server's certificate is checked against (named in such a fault).
QString postgresErrorText(const QString& sqlState, const QString& engineText, const QString& where,
                          const QString& rootCert = {});
