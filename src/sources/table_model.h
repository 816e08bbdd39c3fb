#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "sources/table_source.h"

namespace sources {

// The records of one source file for the view of an import window. Values are read from
// the source only when the view asks for them, so a large file shows at once.
class TableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit TableModel(QObject* parent = nullptr);

    // Replaces the table shown (the view is reset); clear() shows none.
    void setTable(std::unique_ptr<TableSource> table);
    void clear();
    const TableSource* table() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::unique_ptr<TableSource> table_;
};

}  // namespace sources
