#pragma once

#include <QList>
#include <QStyledItemDelegate>

#include "ui/bounded_text.h"

// The view of a source file in an import window, made to map its columns by looking:
// each column title carries the column's number as the mapping grid takes it
// ("1 · NAME"), and the records the import will leave out as they stand (no name, no
// quantity, no price) are greyed, their tooltip saying why.
class SourcePreview : public BoundedText {
    Q_OBJECT
  public:
    using BoundedText::BoundedText;

    struct Required {
        int column = -1;  // from 0; -1 checks nothing
        QString why;      // the tooltip of a record left out for a blank text there
    };
    // Records whose text is blank in one of these columns are marked, the first
    // such column giving the tooltip.
    void setRequired(const QList<Required>& required);
    // Why the record shown on row `row` (from 0) is left out; empty when it is loaded.
    QString leftOutWhy(int row) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    QList<Required> m_required;
};

// The editor of a mapping cell that holds a source-column number: a list of the
// preview's column titles to choose from ("3 · PRICE"), plus an empty choice; what is
// written into the cell stays the number, as if typed.
class SourceColumnChoice : public QStyledItemDelegate {
    Q_OBJECT
  public:
    SourceColumnChoice(const QAbstractItemModel* preview, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

  private:
    const QAbstractItemModel* m_preview;
};
