/*
 * Shows one dbf::Table in a Qt view. The model owns at most one table and resets the view whenever
 * the table is replaced or cleared. A cell's text is asked of the table only when the view paints
 * it or wants its tooltip. A cell the table cannot read becomes a marker instead of an exception.
 */
#include "dbf/dbf_model.h"

namespace dbf {

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TableModel::setTable(Table table) {
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

void TableModel::clear() {
    beginResetModel();
    table_.reset();
    endResetModel();
}

const Table* TableModel::table() const { return table_ ? &*table_ : nullptr; }

int TableModel::rowCount(const QModelIndex& parent) const {
    return table_ && !parent.isValid() ? table_->recordCount() : 0;
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return table_ && !parent.isValid() ? int(table_->fields().size()) : 0;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!table_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    try {
        // Views count rows from zero and Table::text counts records from one, so view row 0 is
        // record 1.
        return table_->text(index.row() + 1, index.column());
    } catch (const Error& e) {
        // A damaged memo must not break painting: the cell is marked, its tooltip says why.
        return role == Qt::ToolTipRole ? e.message() : unreadableMark();
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!table_ || role != Qt::DisplayRole) return {};
    // Row headers number records from 1; column headers give the field names.
    if (orientation == Qt::Vertical) return section + 1;
    const auto& fields = table_->fields();
    return section >= 0 && section < fields.size() ? QVariant(fields[section].name) : QVariant();
}

}  // namespace dbf
