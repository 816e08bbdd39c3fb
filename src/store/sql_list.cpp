#include "store/sql_list.h"

#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "store/app_error.h"
#include "store/backend.h"
#include "store/database.h"

SqlList::SqlList(Database& db, const QString& name, const QString& queryText, QObject* parent)
    : QObject(parent), m_db(db), m_query(queryText), m_rowStart{0} {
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

void SqlList::open() {
    if (m_open) return;
    openWith(query());
}

void SqlList::reread() {
    if (!m_open) return;
    // The query runs before the rows go; when it or its first rows fail (SQLite says so
    // only at the first row), the rows read before are put back.
    std::unique_ptr<store::RowCursor> cursor = query();
    const bool wasWhole = atEnd() && m_readError.isEmpty();
    const std::optional<qint64> id = m_current >= 0 ? currentId() : m_keptId;
    Q_EMIT aboutToChange();
    finalize();
    QStringList columns = std::exchange(m_columns, {});
    QByteArray text = std::exchange(m_text, {});
    std::vector<quint32> cellEnd = std::exchange(m_cellEnd, {});
    std::vector<quint32> rowStart = std::exchange(m_rowStart, {0});
    const int current = std::exchange(m_current, -1);
    m_keptId = id;
    m_cursor = std::move(cursor);
    m_columns = m_cursor->columns();
    m_readError.clear();
    try {
        readRows(kFirstChunk);
        m_current = isEmpty() ? -1 : std::max(0, rowOfKeptId());
    } catch (const AppError& e) {
        finalize();
        m_columns = std::move(columns);
        m_text = std::move(text);
        m_cellEnd = std::move(cellEnd);
        m_rowStart = std::move(rowStart);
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
    try {
        readRows(kFirstChunk);
        m_current = isEmpty() ? -1 : std::max(0, rowOfKeptId());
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
    m_text = QByteArray();
    m_cellEnd = {};
    m_rowStart = {0};
    m_current = -1;
    m_readError.clear();
    Q_EMIT changed();
    Q_EMIT currentRowChanged(-1);
}

void SqlList::finalize() { m_cursor.reset(); }

void SqlList::fetchMore(int rows) {
    const int first = rowCount();
    readRows(rows);
    if (rowCount() > first) Q_EMIT rowsAppended(first, rowCount() - 1);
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
        for (int c = 0; c < columns; ++c) {
            const QByteArrayView text = m_cursor->cell(c);
            if (qint64(m_text.size()) + text.size() > std::numeric_limits<quint32>::max()) {
                // Keep whole rows only, and read no further.
                m_cellEnd.resize(m_rowStart.back());
                m_text.truncate(m_cellEnd.empty() ? 0 : m_cellEnd.back());
                finalize();
                m_readError = tr("Список %1 слишком велик для показа").arg(objectName());
                throw AppError(m_readError);
            }
            m_text.append(text.data(), text.size());
            m_cellEnd.push_back(quint32(m_text.size()));
        }
        m_rowStart.push_back(quint32(m_cellEnd.size()));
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

// The row whose _id is the one kept at closing, reading further rows as far as needed;
// -1 when there is none.
int SqlList::rowOfKeptId() {
    const int column = columnIndex(u"_id");
    if (!m_keptId || column < 0) return -1;
    const QByteArray wanted = QByteArray::number(*m_keptId);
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
            fetchMore(kChunk);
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
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    const size_t cell = m_rowStart[row] + column;
    const quint32 begin = cell == 0 ? 0 : m_cellEnd[cell - 1];
    return QByteArrayView(m_text.constData() + begin, m_cellEnd[cell] - begin);
}

QString SqlList::value(int row, int column) const { return QString::fromUtf8(utf8(row, column)); }

QString SqlList::value(int row, QStringView field) const { return value(row, columnIndex(field)); }

void SqlList::setCurrentRow(int row) {
    if (row < 0 || row >= rowCount() || row == m_current) return;
    m_current = row;
    Q_EMIT currentRowChanged(row);
}

QString SqlList::field(QStringView name) const { return value(m_current, name); }

std::optional<qint64> SqlList::currentId() const {
    bool ok = false;
    const qint64 id = field(u"_id").toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

int SqlList::findPrefix(QStringView field, const QString& prefix) {
    const int column = columnIndex(field);
    if (column < 0) return -1;
    const QByteArray wanted = prefix.toUtf8();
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
