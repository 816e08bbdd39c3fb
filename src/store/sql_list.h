#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class Database;
namespace store {
class RowCursor;
}

// A list: a query shown in a grid. It has a query text (with its bound text
// parameters), an open or closed state, the rows read so far and a current row.
//
// Rows are read in chunks: opening reads the first screen at once and the rest
// follows from the event loop a chunk at a time (or at once when someone needs
// it, e.g. a search). All cell texts of all rows live in one UTF-8 buffer with
// an offset table, so a million rows are two allocations, not millions.
//
// The rows come in the same order on either engine: a query without its own order is
// read in _id order on PostgreSQL, as SQLite reads a table.
//
// Re-reading (a commit closes every list, the re-reading opens it with the same
// query) keeps the current row: the row with the same _id, where it still exists,
// so that an action taken after a change acts on the row the user had chosen.
// A new query text starts at the first row.
//
// A query that fails while the rest of its rows are read from the event loop
// leaves the rows read so far, says so through readFailed, and the list counts
// as incomplete: fetchAll() then throws, so no total is ever made of part of it.
class SqlList : public QObject {
    Q_OBJECT
  public:
    SqlList(Database& db, const QString& name, const QString& queryText, QObject* parent = nullptr);
    ~SqlList() override;

    const QString& queryText() const { return m_query; }
    const QStringList& parameters() const { return m_parameters; }
    // A new query; an open list is closed first.
    void setQueryText(const QString& sql, const QStringList& parameters = {});

    void open();  // no change when open; on failure it stays closed and throws AppError
    void close();
    // Reads an open list again (another estimator's change), keeping the current row by
    // its _id; a closed one stays closed. When the query fails the rows read so far stay
    // and AppError is thrown.
    void reread();
    // Whether the query names one of the tables.
    bool shows(const QStringList& tables) const;
    bool isOpen() const { return m_open; }

    int rowCount() const { return int(m_rowStart.size()) - 1; }
    bool isEmpty() const { return rowCount() == 0; }
    bool atEnd() const { return m_cursor == nullptr; }
    void fetchMore(int rows);
    // Reads every row; throws AppError when the list could not be read whole.
    void fetchAll();
    // Why the rows stopped before the end of the query; empty while all is well.
    const QString& readError() const { return m_readError; }

    int columnCount() const { return int(m_columns.size()); }
    QString columnName(int column) const { return m_columns.value(column); }
    // Case-insensitive, as SQLite (PostgreSQL gives the names in lower case); -1 when absent.
    int columnIndex(QStringView name) const;

    QString value(int row, int column) const;
    QString value(int row, QStringView field) const;
    QByteArrayView utf8(int row, int column) const;

    int currentRow() const { return m_current; }  // -1 when the list holds no row
    void setCurrentRow(int row);
    QString field(QStringView name) const;  // of the current row; empty without one
    std::optional<qint64> currentId() const;

    // First row, in the list's order, whose field begins with prefix
    // (case-sensitive); reads further rows as needed. -1 when none.
    int findPrefix(QStringView field, const QString& prefix);

    static constexpr int kFirstChunk = 1000;
    static constexpr int kChunk = 20000;

  Q_SIGNALS:
    void aboutToChange();  // before a reset: opened or closed
    void changed();
    void rowsAppended(int first, int last);
    void currentRowChanged(int row);
    // Reading the rest of the rows from the event loop failed; the rows read so far stay.
    void readFailed(const QString& message);

  private:
    std::unique_ptr<store::RowCursor> query();
    void openWith(std::unique_ptr<store::RowCursor> cursor);
    void readRows(int rows);
    void scheduleFetch();
    void finalize();
    int rowOfKeptId();
    bool queryHasId(qint64 id);

    Database& m_db;
    QString m_query;
    QStringList m_parameters;
    bool m_open = false;
    bool m_fetchScheduled = false;
    std::unique_ptr<store::RowCursor> m_cursor;
    QStringList m_columns;
    QByteArray m_text;
    std::vector<quint32> m_cellEnd;   // end offset of every cell, row by row
    std::vector<quint32> m_rowStart;  // index into m_cellEnd where each row starts; one extra
    int m_current = -1;
    std::optional<qint64> m_keptId;  // the current row's _id when the list was closed
    QString m_readError;
};

// The _id of the list's current row, for writing into a statement's fixed text.
// Without a current row the action cannot go on: throws AppError(whenMissing).
qint64 requireId(const SqlList& list, const QString& whenMissing);
