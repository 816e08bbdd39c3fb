#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

class SqlList;

// One column of a grid bound to a list: its fixed title and the field it shows.
struct GridColumn {
    QString title;
    QString field;
};

// Table model over a list; rows appear as the list reads them, or all at once when the
// list has counted them (a search, the last row or a kept row far past the rows read),
// a row not read yet being read when it is painted.
class ListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    ListModel(SqlList& list, QVector<GridColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    SqlList& list() const { return m_list; }
    const QVector<GridColumn>& columns() const { return m_columns; }
    // The list's column shown in grid column column; -1 when the list has no such field.
    int listColumn(int column) const { return m_fieldIndex.value(column, -1); }

  private:
    void resolveFields();
    void rowsArrived(int first, int last);

    SqlList& m_list;
    QVector<GridColumn> m_columns;
    QVector<int> m_fieldIndex;  // list column of each grid column, resolved at open
    int m_rows = 0;             // rows the views were told of
};
