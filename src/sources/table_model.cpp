/*
 * Adapts one TableSource to Qt's table model. setTable() and clear() swap the owned table inside a
 * model reset, so the view drops its rows before the old table is freed. data() asks the table for
 * each cell only when the view paints it.
 */
#include "sources/table_model.h"

#include "dbf/dbf_table.h"

namespace sources {

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TableModel::setTable(std::unique_ptr<TableSource> table) {
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

void TableModel::clear() {
    beginResetModel();
    table_.reset();
    endResetModel();
}

const TableSource* TableModel::table() const { return table_.get(); }

int TableModel::rowCount(const QModelIndex& parent) const {
    return table_ && !parent.isValid() ? table_->recordCount() : 0;
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return table_ && !parent.isValid() ? table_->columnCount() : 0;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    // Only the display and tooltip roles carry text; any other role, or having no table, gives an
    // empty value.
    if (!table_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    try {
        // Model rows count from 0 and records from 1, so view row 0 is record 1.
        return table_->text(index.row() + 1, index.column());
    } catch (const Error& e) {
        // A damaged memo must not break painting: the cell is marked, its tooltip says why.
        return role == Qt::ToolTipRole ? e.message() : dbf::unreadableMark();
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!table_ || role != Qt::DisplayRole) return {};
    // Row headers show record numbers, so section 0 is shown as 1.
    if (orientation == Qt::Vertical) return section + 1;
    return section >= 0 && section < table_->columnCount() ? QVariant(table_->columnName(section))
                                                           : QVariant();
}

}  // namespace sources
