#pragma once

#include <QAbstractTableModel>
#include <optional>

#include "dbf/dbf_table.h"

namespace dbf {

// The records of one DBF table for the view of an import window. Values are read from
// the table only when the view asks for them, so a large file shows at once.
class TableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit TableModel(QObject* parent = nullptr);

    // Replaces the table shown (the view is reset); clear() shows none.
    void setTable(Table table);
    void clear();
    const Table* table() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::optional<Table> table_;
};

}  // namespace dbf
