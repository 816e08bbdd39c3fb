#pragma once

// The database engines behind Database, Statement and SqlList; only the store includes
// this. Each engine lives in its own file: sqlite_backend.cpp, postgres_backend.cpp.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Database;
struct ConnectionSettings;

namespace store {

// A prepared statement: parameters bound as text (or integers), run to completion.
class BackendStatement {
  public:
    virtual ~BackendStatement() = default;
    virtual void bindText(int index, QByteArrayView utf8) = 0;  // 1-based
    virtual void bindInt(int index, qint64 value) = 0;
    virtual void run() = 0;  // keeps the bindings; throws AppError
    // The rows the last run (not a batched one) inserted, changed or deleted.
    virtual qint64 changedRows() const = 0;
    // Lets run() queue the run and send many together (see Statement::setBatched); an
    // engine that cannot runs each at once.
    virtual void setBatched(bool) {}
    // Waits for the answers of the queued runs; throws AppError with a failure of one.
    virtual void flush() {}
};

// The rows of a query, read forward once. The engine may read them in chunks.
class RowCursor {
  public:
    virtual ~RowCursor() = default;
    virtual const QStringList& columns() const = 0;
    // Moves to the next row; false at the end. wanted is how many rows the caller means
    // to read now (the size of a chunk fetched from the server). Throws AppError with
    // the engine's failure in Russian.
    virtual bool next(int wanted) = 0;
    // The current row's cell as UTF-8; a NULL reads as empty.
    virtual QByteArrayView cell(int column) const = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;
    virtual bool isConnected() const = 0;
    virtual void connect() = 0;  // creates the tables a new database lacks
    virtual bool inTransaction() = 0;
    // A failed statement spoilt the transaction: only a rollback ends it (PostgreSQL).
    virtual bool transactionFailed() { return false; }
    // A statement found the connection gone (a server restarted, a network cut).
    virtual bool connectionLost() const { return false; }
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    virtual std::unique_ptr<BackendStatement> prepare(const QString& sql) = 0;
    virtual std::unique_ptr<RowCursor> query(const QString& sql, const QStringList& texts) = 0;
    // Whether a query returns any row; nullopt when it cannot be run (the transaction
    // goes on as if it had not been asked).
    virtual std::optional<bool> probe(const QString& sql, const QStringList& texts,
                                      std::optional<qint64> lastParameter) = 0;
    virtual bool tableExists(const QString& table) = 0;
    // A consistent copy of the database into a new file (SQLite's online backup), waiting
    // for another program's lock as a statement does. Engines whose databases the program
    // does not copy (a server's, backed up by its administrator) do nothing.
    virtual void copyTo(const QString& /*file*/) {}

    // The tables other programs changed since last asked: PostgreSQL's notifications
    // (the tables named), SQLite's data_version ("" for "something changed"). Called
    // between units; never throws.
    virtual QStringList othersChanged() { return {}; }
    // Tells the other programs that the unit about to be committed changed these tables.
    virtual void announce(const QStringList&) {}
};

std::unique_ptr<Backend> makeSqliteBackend(Database& owner, const QString& fileName);
std::unique_ptr<Backend> makePostgresBackend(Database& owner, const QString& conninfo);

}  // namespace store
