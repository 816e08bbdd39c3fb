#include "ui/list_model.h"

#include "store/app_error.h"
#include "store/sql_list.h"
#include "ui/action.h"

ListModel::ListModel(SqlList& list, QVector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_columns(std::move(columns)) {
    connect(&m_list, &SqlList::aboutToChange, this, [this] { beginResetModel(); });
    connect(&m_list, &SqlList::changed, this, [this] {
        resolveFields();
        endResetModel();
    });
    connect(&m_list, &SqlList::rowsAppended, this, [this](int first, int last) {
        beginInsertRows({}, first, last);
        endInsertRows();
    });
    resolveFields();
}

void ListModel::resolveFields() {
    m_fieldIndex.clear();
    for (const GridColumn& c : m_columns) m_fieldIndex << m_list.columnIndex(c.field);
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_list.rowCount();
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return m_list.value(index.row(), m_fieldIndex.value(index.column(), -1));
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return m_columns.value(section).title;
    return {};
}

bool ListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_list.isOpen() && !m_list.atEnd();
}

void ListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    runAction(nullptr, [this] { m_list.fetchMore(SqlList::kChunk); });
}
