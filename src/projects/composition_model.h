#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>
#include <vector>

#include "ui/list_model.h"

class SqlList;

// The composition grid's model: the rows of a list with the user's unsaved edits laid
// over them (changed cells, rows added after the last row, rows removed). Nothing here
// touches the database; "Записать в БД" takes rows() and writes them. Any re-reading
// of the list (open, close) discards the edits, as the list then shows stored data.
//
// The first editableColumns columns can be edited; the rest (the keys) only show.
// Before the first edit the list is read to its end, so that rows added by the user
// stay after the list's last row.
class CompositionModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    CompositionModel(SqlList& list, QVector<GridColumn> columns, int editableColumns,
                     QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // A new empty row after the last one; returns its row.
    int appendRow();
    void removeRow(int row);
    bool hasEdits() const;

    // The list row shown in `row`, -1 for a row the user added.
    int listRow(int row) const;
    // The row showing list row `listRow`, -1 when the user removed it.
    int rowOfListRow(int listRow) const;
    // Texts of every column of `row`, edits included.
    QStringList rowTexts(int row) const;

    // The edits, to put back after the list was read again with the same rows
    // (a failed write rolls back and re-reads the lists).
    struct Edits {
        std::vector<int> removed;
        QHash<qint64, QString> cells;
        QVector<QStringList> added;
    };
    Edits edits() const;
    void restore(const Edits& edits);

  private:
    void beginEditing();
    void resolveFields();
    int shownListRows() const;
    qint64 cellKey(int listRow, int column) const;

    SqlList& m_list;
    QVector<GridColumn> m_columns;
    QVector<int> m_fieldIndex;
    int m_editable;
    Edits m_edits;
};
