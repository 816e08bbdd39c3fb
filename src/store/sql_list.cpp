#include "store/sql_list.h"

#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "store/app_error.h"
#include "store/backend.h"
#include "store/database.h"

SqlList::SqlList(Database& db, const QString& name, const QString& queryText, QObject* parent)
    : QObject(parent), m_db(db), m_query(queryText) {
    setObjectName(name);
    m_db.attach(this);
}

SqlList::~SqlList() {
    finalize();
    m_db.detach(this);
}

void SqlList::setQueryText(const QString& sql, const QStringList& parameters) {
    const bool same = sql == m_query && parameters == m_parameters;
    close();
    if (!same) m_keptId.reset();
    m_query = sql;
    m_parameters = parameters;
}

namespace {

constexpr int kWindow = 1000;     // rows read around a row wanted ahead of the head
constexpr int kAheadMax = 20000;  // rows held ahead before a new window replaces them

// A list whose rows come in the order of their _id: a plain query of one table, without
// an order, grouping or join of its own (SQLite reads such a table in key order, and
// PostgreSQL's reading adds "order by _id").
bool inKeyOrder(const QString& sql) {
    static const QRegularExpression plain(
        QStringLiteral("^\\s*select\\s+[^;]*?\\s+from\\s+\\w+(\\s+where\\s+[^;]*)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression other(
        QStringLiteral("\\b(order|group|join|union|intersect|except|limit|offset|distinct|"
                       "having|window|select\\b.*\\bselect)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return plain.match(sql).hasMatch() && !other.match(sql).hasMatch();
}

// The smallest text above every text that begins with prefix, in code point order (the
// order of UTF-8 bytes); empty when there is none.
QString prefixEnd(const QString& prefix) {
    QList<uint> points = prefix.toUcs4();
    while (!points.isEmpty()) {
        uint last = points.takeLast();
        if (last >= 0x10FFFF) continue;
        ++last;
        if (last == 0xD800) last = 0xE000;  // past the surrogates
        points.append(last);
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                                 points.size());
    }
    return {};
}

QString number(qint64 n) { return QString::number(n); }

}  // namespace

QByteArrayView SqlList::Rows::cell(int row, int column) const {
    const size_t at = rowStart[size_t(row)] + size_t(column);
    const quint32 begin = at == 0 ? 0 : cellEnd[at - 1];
    return QByteArrayView(text.constData() + begin, cellEnd[at] - begin);
}

qint64 SqlList::Rows::id(int row, int idColumn) const {
    const QByteArrayView text = cell(row, idColumn);
    return QByteArray::fromRawData(text.data(), text.size()).toLongLong();
}

bool SqlList::Rows::append(const store::RowCursor& cursor, int columns) {
    qint64 size = text.size();
    for (int c = 0; c < columns; ++c) size += cursor.cell(c).size();
    if (size > std::numeric_limits<quint32>::max()) return false;
    for (int c = 0; c < columns; ++c) {
        const QByteArrayView cell = cursor.cell(c);
        text.append(cell.data(), cell.size());
        cellEnd.push_back(quint32(text.size()));
    }
    rowStart.push_back(quint32(cellEnd.size()));
    return true;
}

void SqlList::Rows::appendFrom(const Rows& other, int row) {
    const int columns = int(other.rowStart[size_t(row) + 1] - other.rowStart[size_t(row)]);
    for (int c = 0; c < columns; ++c) {
        const QByteArrayView cell = other.cell(row, c);
        text.append(cell.data(), cell.size());
        cellEnd.push_back(quint32(text.size()));
    }
    rowStart.push_back(quint32(cellEnd.size()));
}

void SqlList::open() {
    if (m_open) return;
    openWith(query());
}

void SqlList::reread() {
    if (!m_open) return;
    // The query runs before the rows go; when it or its first rows fail (SQLite says so
    // only at the first row), the rows read before, in order and ahead, are put back.
    std::unique_ptr<store::RowCursor> cursor = query();
    const bool wasWhole = atEnd() && m_readError.isEmpty();
    const std::optional<qint64> id = m_current >= 0 ? currentId() : m_keptId;
    Q_EMIT aboutToChange();
    finalize();
    QStringList columns = std::exchange(m_columns, {});
    Rows head = std::exchange(m_head, {});
    Rows ahead = std::exchange(m_ahead, {});
    Rows currentCells = std::exchange(m_currentCells, {});
    const int aheadFirst = m_aheadFirst;
    const int total = m_total;
    const qint64 lastId = m_lastId;
    const int current = std::exchange(m_current, -1);
    dropAhead();
    m_wanted = -1;
    m_aheadFailed = false;
    m_keptId = id;
    m_cursor = std::move(cursor);
    m_columns = m_cursor->columns();
    m_readError.clear();
    try {
        readRows(kFirstChunk);
        m_current = isEmpty() ? -1 : std::max(0, rowOfKeptId());
        keepCurrentCells();
    } catch (const AppError& e) {
        finalize();
        m_columns = std::move(columns);
        m_head = std::move(head);
        m_ahead = std::move(ahead);
        m_currentCells = std::move(currentCells);
        m_aheadFirst = aheadFirst;
        m_total = total;
        m_lastId = lastId;
        m_current = current;
        m_keptId.reset();
        // Rows of a list that was still being read are not the whole list.
        m_readError = wasWhole ? QString() : e.message();
        Q_EMIT changed();
        Q_EMIT currentRowChanged(m_current);
        throw;
    }
    m_keptId.reset();
    if (atEnd()) m_db.readingDone();
    Q_EMIT changed();
    Q_EMIT currentRowChanged(m_current);
    scheduleFetch();
}

bool SqlList::shows(const QStringList& tables) const {
    for (const QString& table : tables) {
        const QRegularExpression word(
            QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(table)),
            QRegularExpression::CaseInsensitiveOption);
        if (m_query.contains(word)) return true;
    }
    return false;
}

std::unique_ptr<store::RowCursor> SqlList::query() {
    try {
        return m_db.backend().query(m_query, m_parameters);
    } catch (const AppError&) {
        m_db.readingDone();
        throw;
    }
}

void SqlList::openWith(std::unique_ptr<store::RowCursor> cursor) {
    Q_EMIT aboutToChange();
    m_cursor = std::move(cursor);
    m_columns = m_cursor->columns();
    m_open = true;
    m_readError.clear();
    m_aheadFailed = false;
    m_idColumn = m_columns.count(QStringLiteral("_id")) == 1 && inKeyOrder(m_query)
                     ? int(m_columns.indexOf(QStringLiteral("_id")))
                     : -1;
    try {
        readRows(kFirstChunk);
        m_current = isEmpty() ? -1 : std::max(0, rowOfKeptId());
        keepCurrentCells();
    } catch (const AppError&) {
        close();
        Q_EMIT changed();
        throw;
    }
    m_keptId.reset();
    if (atEnd()) m_db.readingDone();  // the kept row may have been looked for
    Q_EMIT changed();
    Q_EMIT currentRowChanged(m_current);
    scheduleFetch();
}

void SqlList::close() {
    if (!m_open) return;
    if (m_current >= 0) m_keptId = currentId();
    m_db.listClosed(this);
    Q_EMIT aboutToChange();
    finalize();
    m_open = false;
    m_columns.clear();
    m_head.clear();
    dropAhead();
    m_current = -1;
    m_currentCells.clear();
    m_wanted = -1;
    m_idColumn = -1;
    m_readError.clear();
    Q_EMIT changed();
    Q_EMIT currentRowChanged(-1);
}

void SqlList::finalize() { m_cursor.reset(); }

void SqlList::dropAhead() {
    m_total = -1;
    m_lastId = 0;
    m_ahead.clear();
    m_aheadFirst = -1;
}

void SqlList::fetchMore(int rows) {
    const int first = rowCount();
    try {
        readRows(rows);
    } catch (const AppError&) {
        afterHeadGrew(first);
        throw;
    }
    afterHeadGrew(first);
}

// The head has grown from row first on: rows held ahead that it now covers are dropped,
// and once it has reached the end it alone is the list. Should the rows read in order
// disagree with the positions counted (another user's change committed in between, on
// PostgreSQL), the grid is shown afresh from the rows read in order.
void SqlList::afterHeadGrew(int first) {
    const int last = rowCount() - 1;
    if (m_total >= 0 || m_aheadFirst >= 0) {
        const int shown = rowsShown();
        bool agree = true;
        const int aheadEnd = m_aheadFirst + m_ahead.count();
        const int row = std::max(first, m_aheadFirst);
        if (m_aheadFirst >= 0 && row <= last && row < aheadEnd)
            agree = m_head.id(row, m_idColumn) == m_ahead.id(row - m_aheadFirst, m_idColumn);
        if (m_aheadFirst >= 0 && last + 1 >= aheadEnd) {
            m_ahead.clear();
            m_aheadFirst = -1;
        }
        if (!agree || (m_total >= 0 && last + 1 > m_total) || (atEnd() && last + 1 != shown)) {
            const std::optional<qint64> id = currentId();
            Q_EMIT aboutToChange();
            dropAhead();
            int current = std::min(m_current, last);
            for (int r = 0; id && r <= last; ++r)
                if (m_head.id(r, m_idColumn) == *id) current = r;
            m_current = current;
            keepCurrentCells();
            Q_EMIT changed();
            Q_EMIT currentRowChanged(m_current);
            return;
        }
        if (atEnd()) dropAhead();  // the head holds every row: nothing shown changes
    }
    if (last >= first) Q_EMIT rowsAppended(first, last);
    if (m_current >= 0 && m_current <= last) m_currentCells.clear();
}

void SqlList::readRows(int rows) {
    // A chunk due while an action waits for another program's lock comes later.
    if (!m_cursor || m_db.inLockWait()) return;
    const int columns = columnCount();
    bool more = true;
    QString failure;
    for (int n = 0; n < rows; ++n) {
        try {
            more = m_cursor->next(rows - n);
        } catch (const AppError& e) {
            failure = e.message();
            more = false;
        }
        if (!more) break;
        if (!m_head.append(*m_cursor, columns)) {
            // Whole rows only, and no further.
            finalize();
            m_readError = tr("Список %1 слишком велик для показа").arg(objectName());
            throw AppError(m_readError);
        }
    }
    if (!more) {
        finalize();
        if (!failure.isEmpty()) {
            m_readError = tr("Список прочитан не полностью: после %1 строк чтение прервалось.\n%2")
                              .arg(rowCount())
                              .arg(failure);
            m_db.readingDone();
            throw AppError(m_readError);
        }
        m_db.readingDone();
    }
}

void SqlList::fetchAll() {
    while (m_cursor) fetchMore(kChunk);
    if (!m_readError.isEmpty()) throw AppError(m_readError);
}

bool SqlList::readsAhead() const {
    return m_readAhead && m_open && m_cursor && m_idColumn >= 0 && !m_aheadFailed &&
           !m_db.inLockWait();
}

std::optional<qint64> SqlList::scalar(const QString& sql, const QStringList& texts) {
    const std::unique_ptr<store::RowCursor> cursor = m_db.backend().query(sql, texts);
    if (!cursor->next(1)) return std::nullopt;
    const QByteArrayView text = cursor->cell(0);
    bool ok = false;
    const qint64 value = QByteArray(text.data(), text.size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Counts the whole list (once per opening); the grid then shows that many rows.
void SqlList::ensureTotal() {
    if (m_total >= 0) return;
    const QString from = " from (" + m_query + ") as q";
    const qint64 total = scalar("select count(*)" + from, m_parameters).value_or(0);
    if (total <= rowsShown()) return;  // nothing past the rows known
    m_lastId = scalar("select max(_id)" + from, m_parameters).value_or(0);
    const int before = rowsShown();
    m_total = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
    Q_EMIT rowsRead(before, m_total - 1);
}

// The position of the row with this _id, which the list holds past its head: the rows
// between it and the nearest row whose position is known (the head's last, the rows held
// ahead, the end once counted) are counted, the nearest judged by the keys, which a load
// leaves dense.
int SqlList::positionOf(qint64 id) {
    for (int r = 0; r < m_ahead.count(); ++r)
        if (m_ahead.id(r, m_idColumn) == id) return m_aheadFirst + r;
    std::optional<qint64> belowId;
    int belowPos = -1;
    if (m_head.count() > 0) {
        belowId = m_head.id(rowCount() - 1, m_idColumn);
        belowPos = rowCount() - 1;
    }
    std::optional<qint64> aboveId;
    int abovePos = -1;
    std::optional<qint64> aheadFirstId;
    if (m_ahead.count() > 0) {
        const qint64 firstId = m_ahead.id(0, m_idColumn);
        const qint64 lastId = m_ahead.id(m_ahead.count() - 1, m_idColumn);
        if (lastId < id) {
            belowId = lastId;
            belowPos = m_aheadFirst + m_ahead.count() - 1;
        } else if (firstId > id) {
            aheadFirstId = firstId;
        }
    }
    // The end is known cheaply (the largest key; the count through the key's index):
    // counted from there when the row is nearer to it.
    const qint64 lastId = m_total >= 0 ? m_lastId
                                       : scalar("select max(_id) from (" + m_query + ") as q",
                                                m_parameters)
                                             .value_or(id);
    if (aheadFirstId) {
        aboveId = aheadFirstId;
        abovePos = m_aheadFirst;
    } else if (!belowId || lastId - id < id - *belowId) {
        ensureTotal();
        if (m_total >= 0) {
            aboveId = m_lastId + 1;
            abovePos = m_total;
        }
    }
    const QString count = "select count(*) from (" + m_query + ") as q where ";
    const bool fromBelow = !aboveId || (belowId && id - *belowId <= *aboveId - id);
    if (fromBelow) {
        QString where = "_id<=" + number(id);
        if (belowId) where += " and _id>" + number(*belowId);
        return belowPos + int(scalar(count + where, m_parameters).value_or(0));
    }
    return abovePos - int(scalar(count + "_id>=" + number(id) + " and _id<" + number(*aboveId),
                                 m_parameters)
                              .value_or(0));
}

// Rows in key order from the query, past or before a key (where), skipping offset rows;
// in the list's order either way.
SqlList::Rows SqlList::readKeyed(const QString& where, bool descending, int limit, qint64 offset) {
    QString sql = "select * from (" + m_query + ") as q";
    if (!where.isEmpty()) sql += " where " + where;
    sql += descending ? " order by _id desc" : " order by _id";
    sql += " limit " + number(limit);
    if (offset > 0) sql += " offset " + number(offset);
    const std::unique_ptr<store::RowCursor> cursor = m_db.backend().query(sql, m_parameters);
    Rows rows;
    while (rows.count() < limit && cursor->next(limit - rows.count()))
        if (!rows.append(*cursor, columnCount())) break;
    if (!descending) return rows;
    Rows ordered;
    for (int r = rows.count() - 1; r >= 0; --r) ordered.appendFrom(rows, r);
    return ordered;
}

// Reads the rows around row (past the head) into the rows held ahead: next to those
// held, they grow; anywhere else, a window of their own replaces them, read from the
// nearest row whose key is known. A read forward that comes short has met the end: the
// list is then counted.
void SqlList::readAround(int row) {
    if (row < rowCount() || (m_total >= 0 && row >= m_total) || isRead(row)) return;
    const int aheadEnd = m_aheadFirst + m_ahead.count();
    if (m_aheadFirst >= 0 && m_ahead.count() + kWindow <= kAheadMax) {
        if (row >= aheadEnd && row < aheadEnd + kWindow) {
            const qint64 lastId = m_ahead.id(m_ahead.count() - 1, m_idColumn);
            const Rows more = readKeyed("_id>" + number(lastId), false, kWindow, 0);
            for (int r = 0; r < more.count(); ++r) m_ahead.appendFrom(more, r);
            if (more.count() < kWindow) counted(aheadEnd + more.count());
            if (more.count() > 0) Q_EMIT rowsRead(aheadEnd, aheadEnd + more.count() - 1);
            return;
        }
        if (row < m_aheadFirst && row >= m_aheadFirst - kWindow) {
            const qint64 firstId = m_ahead.id(0, m_idColumn);
            Rows before = readKeyed("_id<" + number(firstId), true,
                                    std::min(kWindow, m_aheadFirst - rowCount()), 0);
            for (int r = 0; r < m_ahead.count(); ++r) before.appendFrom(m_ahead, r);
            const int added = before.count() - m_ahead.count();
            m_ahead = std::move(before);
            m_aheadFirst -= added;
            if (added > 0) Q_EMIT rowsRead(m_aheadFirst, m_aheadFirst + added - 1);
            return;
        }
    }
    int first = std::max(rowCount(), row - kWindow / 2);
    if (m_total >= 0) first = std::max(rowCount(), std::min(first, m_total - kWindow));
    const int last = m_total >= 0 ? std::min(m_total - 1, first + kWindow - 1) : first + kWindow - 1;
    std::optional<qint64> belowId;
    int belowPos = -1;
    if (m_head.count() > 0) {
        belowId = m_head.id(rowCount() - 1, m_idColumn);
        belowPos = rowCount() - 1;
    }
    std::optional<qint64> aboveId;
    int abovePos = m_total >= 0 ? m_total : -1;
    if (m_ahead.count() > 0) {
        if (aheadEnd <= first) {
            belowId = m_ahead.id(m_ahead.count() - 1, m_idColumn);
            belowPos = aheadEnd - 1;
        } else if (m_aheadFirst > last) {
            aboveId = m_ahead.id(0, m_idColumn);
            abovePos = m_aheadFirst;
        }
    }
    const int rows = last - first + 1;
    const bool forward = abovePos < 0 || first - belowPos - 1 <= abovePos - last - 1;
    Rows window = forward ? readKeyed(belowId ? "_id>" + number(*belowId) : QString(), false,
                                      rows, first - belowPos - 1)
                          : readKeyed(aboveId ? "_id<" + number(*aboveId) : QString(), true,
                                      rows, abovePos - last - 1);
    m_ahead = std::move(window);
    m_aheadFirst = first;
    if (forward && m_ahead.count() < rows) counted(first + m_ahead.count());
    if (m_ahead.count() > 0) Q_EMIT rowsRead(first, first + m_ahead.count() - 1);
}

// The list was found to end at row total (a read forward came short).
void SqlList::counted(int total) {
    if (m_total >= 0 || total < rowsShown()) return;
    m_total = total;
    m_lastId = m_ahead.count() > 0 ? m_ahead.id(m_ahead.count() - 1, m_idColumn)
                                   : (rowCount() > 0 ? m_head.id(rowCount() - 1, m_idColumn) : 0);
}

bool SqlList::isRead(int row) const {
    if (row < 0) return false;
    if (row < rowCount()) return true;
    if (m_aheadFirst >= 0 && row >= m_aheadFirst && row < m_aheadFirst + m_ahead.count())
        return true;
    return row == m_current && m_currentCells.count() == 1;
}

int SqlList::nextReadRow(int row) const {
    row = std::max(row, 0);
    if (row < rowCount()) return row;
    if (m_aheadFirst >= 0 && row < m_aheadFirst + m_ahead.count())
        return std::max(row, m_aheadFirst);
    return rowsShown();
}

void SqlList::wantRow(int row) {
    if (!readsAhead() || row < 0 || row >= rowsShown() || isRead(row)) return;
    const bool scheduled = m_wanted >= 0;
    m_wanted = row;
    if (scheduled) return;
    QTimer::singleShot(0, this, [this] {
        const int wanted = std::exchange(m_wanted, -1);
        if (wanted < 0 || !readsAhead() || isRead(wanted)) return;
        try {
            readAround(wanted);
        } catch (const AppError& e) {
            // Painting would ask again at once: the rows wait for the reading in order.
            m_aheadFailed = true;
            Q_EMIT readFailed(e.message());
        }
    });
}

void SqlList::fetchMoreShown() {
    if (readsAhead() && m_aheadFirst >= 0)
        readAround(m_aheadFirst + m_ahead.count());
    else
        fetchMore(kChunk);
}

void SqlList::countAndReadEnd() {
    if (!readsAhead()) return;
    ensureTotal();
    if (m_total > 0) readAround(m_total - 1);
}

// The current row's cells are kept aside when only the rows read ahead hold them, so
// that a window read elsewhere does not take them away from the actions on it.
void SqlList::keepCurrentCells() {
    m_currentCells.clear();
    if (m_current < rowCount() || m_aheadFirst < 0 || m_current < m_aheadFirst ||
        m_current >= m_aheadFirst + m_ahead.count())
        return;
    m_currentCells.appendFrom(m_ahead, m_current - m_aheadFirst);
}

// The row whose _id is the one kept at closing; -1 when there is none. A list read ahead
// finds its position by asking the database; any other reads further rows as needed.
int SqlList::rowOfKeptId() {
    const int column = columnIndex(u"_id");
    if (!m_keptId || column < 0) return -1;
    const QByteArray wanted = QByteArray::number(*m_keptId);
    if (readsAhead()) {
        for (int row = 0; row < rowCount(); ++row)
            if (m_head.cell(row, column) == wanted) return row;
        if (atEnd() || !queryHasId(*m_keptId)) return -1;
        const int row = positionOf(*m_keptId);
        if (row >= 0) readAround(row);
        return row >= 0 && utf8(row, column) == wanted ? row : -1;
    }
    bool looked = false;
    for (int row = 0;; ++row) {
        if (row == rowCount()) {
            // A row deleted by the change is not looked for through a million others.
            if (atEnd() || (!looked && !queryHasId(*m_keptId))) return -1;
            looked = true;
            readRows(kChunk);
            if (row == rowCount()) return -1;
        }
        if (utf8(row, column) == wanted) return row;
    }
}

// Whether the list's query returns a row with this _id, asked of the database (which
// finds it by its key) rather than by reading the rows. Unsure means yes.
bool SqlList::queryHasId(qint64 id) {
    // The alias is PostgreSQL's due; SQLite takes it too.
    return m_db.backend()
        .probe("select 1 from (" + m_query + ") as q where _id=?", m_parameters, id)
        .value_or(true);
}

void SqlList::scheduleFetch() {
    if (!m_cursor || m_fetchScheduled) return;
    m_fetchScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_fetchScheduled = false;
        try {
            // Small steps, so that a key pressed meanwhile waits for one of them only.
            fetchMore(kBackgroundChunk);
        } catch (const AppError&) {
            // The rows read so far stay, and whoever shows the list tells the user.
            Q_EMIT readFailed(m_readError);
            return;
        }
        scheduleFetch();
    });
}

int SqlList::columnIndex(QStringView name) const {
    for (int c = 0; c < m_columns.size(); ++c)
        if (QStringView(m_columns[c]).compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

QByteArrayView SqlList::utf8(int row, int column) const {
    if (row < 0 || column < 0 || column >= columnCount()) return {};
    if (row < rowCount()) return m_head.cell(row, column);
    if (m_aheadFirst >= 0 && row >= m_aheadFirst && row < m_aheadFirst + m_ahead.count())
        return m_ahead.cell(row - m_aheadFirst, column);
    if (row == m_current && m_currentCells.count() == 1) return m_currentCells.cell(0, column);
    return {};
}

QString SqlList::value(int row, int column) const { return QString::fromUtf8(utf8(row, column)); }

QString SqlList::value(int row, QStringView field) const { return value(row, columnIndex(field)); }

void SqlList::setCurrentRow(int row) {
    if (row < 0 || row >= rowsShown() || row == m_current) return;
    if (!isRead(row)) {
        try {
            readAround(row);
        } catch (const AppError& e) {
            Q_EMIT readFailed(e.message());
            return;
        }
        if (!isRead(row)) return;
    }
    m_current = row;
    keepCurrentCells();
    Q_EMIT currentRowChanged(row);
}

QString SqlList::field(QStringView name) const { return value(m_current, name); }

std::optional<qint64> SqlList::currentId() const {
    bool ok = false;
    const qint64 id = field(u"_id").toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The first row past the head whose field begins with prefix, asked of the database: its
// _id, or nothing.
std::optional<qint64> SqlList::firstMatchPastHead(int column, const QString& prefix) {
    const QString name = m_columns[column];  // a column name the database gave
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch()) throw AppError(tr("Поиск по полю %1 невозможен").arg(name));
    QStringList texts = m_parameters;
    QString where;
    if (rowCount() > 0) where = "_id>" + number(m_head.id(rowCount() - 1, m_idColumn)) + " and ";
    const QString end = prefixEnd(prefix);
    if (end.isEmpty()) {
        where += "substr(" + name + ",1," + number(prefix.toUcs4().size()) + ")=?";
        texts << prefix;
    } else {
        // Byte order, as the search in the rows read compares: SQLite compares texts
        // byte by byte; PostgreSQL does under the "C" collation (its index on the name
        // is made with it), where its default would follow the language's rules.
        const QString compared = m_db.isPostgres() ? name + " collate \"C\"" : name;
        where += compared + ">=? and " + compared + "<?";
        texts << prefix << end;
    }
    const QString select = "select _id from (" + m_query + ") as q where " + where;
    // SQLite walks the rows in key order to the first match.
    if (!m_db.isPostgres()) return scalar(select + " order by _id limit 1", texts);
    // Walking the rows in key order finds a common beginning at once and a rare one only
    // after every row; PostgreSQL's index of the name (tcomponents_fdescr) finds a rare one
    // at once and sorts every match of a common one. So the rows just past the head are
    // walked, the rest searched through the index (ordered by an expression, which keeps
    // the walk in key order out of it).
    const qint64 near = (rowCount() > 0 ? m_head.id(rowCount() - 1, m_idColumn) : 0) + kChunk;
    if (const auto id = scalar(select + " and _id<=" + number(near) + " order by _id limit 1", texts))
        return id;
    return scalar(select + " and _id>" + number(near) + " order by _id+0 limit 1", texts);
}

int SqlList::findPrefix(QStringView field, const QString& prefix) {
    const int column = columnIndex(field);
    if (column < 0) return -1;
    const QByteArray wanted = prefix.toUtf8();
    if (readsAhead()) {
        for (int row = 0; row < rowCount(); ++row)
            if (m_head.cell(row, column).startsWith(wanted)) return row;
        const std::optional<qint64> id = firstMatchPastHead(column, prefix);
        if (!id) return -1;
        const int row = positionOf(*id);
        if (row >= 0) readAround(row);
        if (row >= 0 && utf8(row, m_idColumn) == QByteArray::number(*id))
            return row;
        // Counted otherwise than the rows show (a change committed meanwhile): read on.
    }
    for (int row = 0;; ++row) {
        if (row == rowCount()) {
            if (atEnd()) return -1;
            fetchMore(kChunk);
            if (row == rowCount()) return -1;
        }
        if (utf8(row, column).startsWith(wanted)) return row;
    }
}

qint64 requireId(const SqlList& list, const QString& whenMissing) {
    const std::optional<qint64> id = list.currentId();
    if (!id) throw AppError(whenMissing);
    return *id;
}
