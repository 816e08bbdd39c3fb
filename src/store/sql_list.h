#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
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
//
// A list shown in a grid may also be read out of order (setReadAhead): a search, the
// last row, a kept row or a row scrolled to far past the rows read so far is found by
// asking the database instead of reading every row before it. Such a list is in the
// order of its _id (a plain query of one table without its own order), so a row's
// position is the number of rows with a smaller _id: the list counts its rows
// (rowsShown), counts the rows between a known row and the one wanted, and reads a
// window of rows around it by the key ("_id > n order by _id limit ..."). That window
// is held beside the rows read in order, which go on growing from the event loop as
// before; once they reach it, it is dropped. rowCount() stays the rows read in order,
// so a caller walking the rows with value() never meets a row not read.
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

    int rowCount() const { return m_head.count(); }  // rows read in order, from the first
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

    // Lets the list read rows ahead of those read in order (see above); for a list
    // shown in a grid, which asks for the rows it paints (wantRow).
    void setReadAhead(bool on) { m_readAhead = on; }
    // The rows a grid shows: the list's whole count once it is known, else as far as
    // rows are known (read in order or ahead).
    int rowsShown() const {
        return m_total >= 0 ? m_total : std::max(rowCount(), m_aheadFirst + m_ahead.count());
    }
    bool isCounted() const { return m_total >= 0; }
    // The grid scrolled to its last row: the rows held ahead grow by a window, or, without
    // them, the next chunk is read in order. Throws AppError.
    void fetchMoreShown();
    // Whether value() has the row's cells; a row of rowsShown() may not be read yet.
    bool isRead(int row) const;
    // The first row from row on that is read; rowsShown() when none.
    int nextReadRow(int row) const;
    // A row the grid is about to paint and has not got: read soon, from the event loop
    // (rowsRead says when).
    void wantRow(int row);
    // Counts the whole list (rowsShown() becomes that count) and reads its last rows,
    // so that the grid can go to the true last row while the rest is still being read.
    // Throws AppError.
    void countAndReadEnd();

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
    static constexpr int kBackgroundChunk = 2000;  // read from the event loop at a time

  Q_SIGNALS:
    void aboutToChange();  // before a reset: opened or closed
    void changed();
    void rowsAppended(int first, int last);
    void currentRowChanged(int row);
    // Reading the rest of the rows from the event loop failed; the rows read so far stay.
    void readFailed(const QString& message);
    // Rows first … last of rowsShown() were read, or rows were counted: a grid repaints
    // them (rowsAppended still tells of the rows read in order).
    void rowsRead(int first, int last);

  private:
    // Rows in one buffer: the cell texts one after another and where each ends.
    struct Rows {
        QByteArray text;
        std::vector<quint32> cellEnd;   // end offset of every cell, row by row
        std::vector<quint32> rowStart{0};  // index into cellEnd where each row starts; one extra
        int count() const { return int(rowStart.size()) - 1; }
        QByteArrayView cell(int row, int column) const;
        qint64 id(int row, int idColumn) const;
        // Appends the cursor's current row; false (nothing appended) when the buffer is full.
        bool append(const store::RowCursor& cursor, int columns);
        void appendFrom(const Rows& other, int row);
        void clear() { *this = Rows(); }
    };

    bool readsAhead() const;
    std::optional<qint64> scalar(const QString& sql, const QStringList& texts);
    void ensureTotal();
    int positionOf(qint64 id);
    void readAround(int row);
    Rows readKeyed(const QString& where, bool descending, int limit, qint64 offset);
    std::optional<qint64> firstMatchPastHead(int column, const QString& prefix);
    void afterHeadGrew(int first);
    void dropAhead();
    void counted(int total);
    void keepCurrentCells();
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
    Rows m_head;  // rows 0 … rowCount()-1, read in order
    int m_current = -1;
    bool m_readAhead = false;
    int m_total = -1;       // rows of the whole list once counted, else -1
    qint64 m_lastId = 0;    // the largest _id of the list, with m_total
    Rows m_ahead;           // rows m_aheadFirst … read ahead of the head by their key
    int m_aheadFirst = -1;
    Rows m_currentCells;    // the current row's cells when neither block holds it
    int m_wanted = -1;      // a row wanted by the grid, read from the event loop
    int m_idColumn = -1;    // the _id column of a list in key order, else -1
    bool m_aheadFailed = false;  // reading ahead failed: the rows wait for the head
    std::optional<qint64> m_keptId;  // the current row's _id when the list was closed
    QString m_readError;
};

// The _id of the list's current row, for writing into a statement's fixed text.
// Without a current row the action cannot go on: throws AppError(whenMissing).
qint64 requireId(const SqlList& list, const QString& whenMissing);
