#include "ui/list_model.h"

#include <algorithm>

namespace {
constexpr int kResetRows = 100000;
}

#include "store/app_error.h"
#include "store/sql_list.h"
#include "ui/action.h"

ListModel::ListModel(SqlList& list, QVector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_columns(std::move(columns)) {
    connect(&m_list, &SqlList::aboutToChange, this, [this] { beginResetModel(); });
    connect(&m_list, &SqlList::changed, this, [this] {
        resolveFields();
        m_rows = m_list.rowsShown();
        endResetModel();
    });
    connect(&m_list, &SqlList::rowsAppended, this, &ListModel::rowsArrived);
    connect(&m_list, &SqlList::rowsRead, this, &ListModel::rowsArrived);
    m_list.setReadAhead(true);
    resolveFields();
    m_rows = m_list.rowsShown();
}

// Rows first … last were read or counted: rows the grid did not have yet are inserted,
// the others (counted before, read only now) repainted.
void ListModel::rowsArrived(int first, int last) {
    const int shown = m_list.rowsShown();
    if (first < m_rows && last >= first)
        Q_EMIT dataChanged(index(first, 0), index(std::min(last, m_rows - 1), columnCount() - 1));
    if (shown - m_rows > kResetRows) {
        // A view takes a million rows in one reset faster than as one insertion.
        beginResetModel();
        m_rows = shown;
        endResetModel();
    } else if (shown > m_rows) {
        beginInsertRows({}, m_rows, shown - 1);
        m_rows = shown;
        endInsertRows();
    }
}

void ListModel::resolveFields() {
    m_fieldIndex.clear();
    for (const GridColumn& c : m_columns) m_fieldIndex << m_list.columnIndex(c.field);
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // A row counted and not read yet shows empty until the list has read it.
    if (!m_list.isRead(index.row())) m_list.wantRow(index.row());
    return m_list.value(index.row(), m_fieldIndex.value(index.column(), -1));
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return m_columns.value(section).title;
    return {};
}

bool ListModel::canFetchMore(const QModelIndex& parent) const {
    // Once counted, every row is there (the rest is read from the event loop as it
    // comes); before, the grid at its last row asks for more.
    return !parent.isValid() && m_list.isOpen() && !m_list.atEnd() && !m_list.isCounted();
}

void ListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    runAction(nullptr, [this] { m_list.fetchMoreShown(); });
}
