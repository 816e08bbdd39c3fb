/*
 * Shows an SqlList's rows through a Qt table model, overlaid with unsaved edits: changed cells
 * keyed by list row and column, appended rows, and a sorted vector of removed list rows. View rows
 * map to list rows by skipping removed ones, and rows past the shown list rows come from the added
 * vector. Every edit first calls beginEditing, which reads the whole list, so rows appended later
 * from the list cannot interleave with user rows. A reset of the list drops the overlay; edits()
 * and restore() let a caller carry it across a re-read.
 */
#include "projects/composition_model.h"

#include <algorithm>

#include "store/app_error.h"
#include "store/sql_list.h"
#include "ui/action.h"

CompositionModel::CompositionModel(SqlList& list, QVector<GridColumn> columns, int editableColumns,
                                   QObject* parent)
    : QAbstractTableModel(parent),
      m_list(list),
      m_columns(std::move(columns)),
      m_editable(editableColumns) {
    connect(&m_list, &SqlList::aboutToChange, this, [this] { beginResetModel(); });
    // After a re-read the field positions are looked up again by name, because the list's columns
    // may now sit elsewhere.
    connect(&m_list, &SqlList::changed, this, [this] {
        m_edits = {};
        resolveFields();
        endResetModel();
    });
    // Rows arrive only while nothing is edited (editing reads the list to its end),
    // so they always go after the rows shown.
    connect(&m_list, &SqlList::rowsAppended, this, [this](int first, int last) {
        // Maps the first appended list row to a view row. For example, rows 200..299 arriving with
        // no removals insert view rows 200..299.
        const int at = first - int(m_edits.removed.size());
        beginInsertRows({}, at, at + last - first);
        endInsertRows();
    });
    resolveFields();
}

void CompositionModel::resolveFields() {
    m_fieldIndex.clear();
    // Holds one list column index per grid column, in grid order; rowTexts reads through it.
    for (const GridColumn& c : m_columns) m_fieldIndex << m_list.columnIndex(c.field);
}

int CompositionModel::shownListRows() const {
    return m_list.rowCount() - int(m_edits.removed.size());
}

int CompositionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownListRows() + int(m_edits.added.size());
}

int CompositionModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Walks the sorted removed rows, stepping past each one at or before the candidate. For example,
// with removed {2,4}, view row 3 becomes 4 after passing 2, then 5 after passing 4, giving list
// row 5.
int CompositionModel::listRow(int row) const {
    if (row < 0 || row >= shownListRows()) return -1;
    int listRow = row;
    for (const int removed : m_edits.removed) {
        if (removed > listRow) break;
        ++listRow;
    }
    return listRow;
}

// This is the inverse of listRow: lower_bound counts the removed rows below listRow. With removed
// {2,4}, list row 5 gives 5−2=3, and list row 4 gives -1.
int CompositionModel::rowOfListRow(int listRow) const {
    if (listRow < 0 || listRow >= m_list.rowCount()) return -1;
    const auto it = std::lower_bound(m_edits.removed.begin(), m_edits.removed.end(), listRow);
    if (it != m_edits.removed.end() && *it == listRow) return -1;
    return listRow - int(it - m_edits.removed.begin());
}

// A row-major key, unique per list row and column while the column count stays the same; the
// 64-bit product keeps large lists from overflowing.
qint64 CompositionModel::cellKey(int listRow, int column) const {
    return qint64(listRow) * m_columns.size() + column;
}

QVariant CompositionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return rowTexts(index.row()).value(index.column());
}

QStringList CompositionModel::rowTexts(int row) const {
    const int source = listRow(row);
    // Rows past the list rows index the added vector; an out-of-range row gets an empty list from
    // value().
    if (source < 0) return m_edits.added.value(row - shownListRows());
    QStringList texts;
    for (int c = 0; c < m_columns.size(); ++c) {
        const auto edited = m_edits.cells.constFind(cellKey(source, c));
        texts << (edited != m_edits.cells.cend() ? *edited : m_list.value(source, m_fieldIndex[c]));
    }
    return texts;
}

bool CompositionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const QString text = value.toString();
    // Storing the same text records no edit, so opening and leaving an editor changes nothing.
    if (text == data(index, Qt::EditRole).toString()) return false;
    // If beginEditing fails inside runAction, nothing is stored. Its fetchAll can only append rows
    // after the shown ones, so index stays valid.
    if (!runAction(nullptr, [this] { beginEditing(); })) return false;
    const int source = listRow(index.row());
    if (source < 0)
        m_edits.added[index.row() - shownListRows()][index.column()] = text;
    else
        m_edits.cells[cellKey(source, index.column())] = text;
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags CompositionModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < m_editable) f |= Qt::ItemIsEditable;
    return f;
}

QVariant CompositionModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return m_columns.value(section).title;
}

bool CompositionModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_list.isOpen() && !m_list.atEnd();
}

void CompositionModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    // The rows read here reach the view through the rowsAppended connection.
    runAction(nullptr, [this] { m_list.fetchMore(SqlList::kChunk); });
}

void CompositionModel::beginEditing() {
    if (!m_list.isOpen()) throw AppError(tr("Список комплектации закрыт: править нечего"));
    m_list.fetchAll();
}

int CompositionModel::appendRow() {
    // This may throw before any row is inserted. The new row goes after every list row and every
    // earlier added row.
    beginEditing();
    const int row = rowCount();
    beginInsertRows({}, row, row);
    QStringList empty;
    for (int c = 0; c < m_columns.size(); ++c) empty << QString();
    m_edits.added << empty;
    endInsertRows();
    return row;
}

void CompositionModel::removeRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginEditing();
    beginRemoveRows({}, row, row);
    // The list row is resolved before the overlay changes. Added rows are dropped outright, while
    // list rows are inserted in sorted order so that the walk in listRow stays correct.
    const int source = listRow(row);
    if (source < 0) {
        m_edits.added.removeAt(row - shownListRows());
    } else {
        m_edits.removed.insert(
            std::lower_bound(m_edits.removed.begin(), m_edits.removed.end(), source), source);
    }
    endRemoveRows();
}

bool CompositionModel::hasEdits() const {
    return !m_edits.removed.empty() || !m_edits.cells.isEmpty() || !m_edits.added.isEmpty();
}

CompositionModel::Edits CompositionModel::edits() const { return m_edits; }

void CompositionModel::restore(const Edits& edits) {
    // The list is read to its end first, as beginEditing would do, so the restored indexes refer
    // to loaded rows.
    m_list.fetchAll();
    beginResetModel();
    m_edits = edits;
    endResetModel();
}
