/*
 * SourcePreview wraps BoundedText: it greys, italicises and gives a tooltip to records that are
 * blank in a required column, and it prefixes each horizontal header with its 1-based number.
 * SourceColumnChoice is a delegate. It offers the header titles of the model it was given as a
 * drop-down list for a mapping cell, and it writes back only the column number. Given a
 * SourcePreview, the list therefore shows the same numbered titles as the grid.
 */
#include "ui/source_preview.h"

#include <QColor>
#include <QComboBox>
#include <QFont>

#include "store/textnum.h"

void SourcePreview::setRequired(const QList<Required>& required) {
    m_required = required;
    const int rows = rowCount();
    const int columns = columnCount();
    // Marks the whole table changed so views ask again for colour, font and tooltip. An empty
    // model has no valid range to name.
    if (rows > 0 && columns > 0) Q_EMIT dataChanged(index(0, 0), index(rows - 1, columns - 1));
}

QString SourcePreview::leftOutWhy(int row) const {
    const QAbstractItemModel* source = sourceModel();
    if (!source) return {};
    for (const Required& r : m_required) {
        // A column outside the source model is skipped, so -1 or a number past the file's width
        // marks nothing.
        if (r.column < 0 || r.column >= source->columnCount()) continue;
        const QString text = source->index(row, r.column).data().toString();
        // The first blank required column in list order supplies the reason, so the order of
        // m_required decides which tooltip shows.
        if (textnum::trimmedView(text).isEmpty()) return r.why;
    }
    return {};
}

QVariant SourcePreview::data(const QModelIndex& index, int role) const {
    // Only colour, tooltip and font are altered; every other role, display text included, comes
    // straight from BoundedText.
    if (role != Qt::ForegroundRole && role != Qt::ToolTipRole && role != Qt::FontRole)
        return BoundedText::data(index, role);
    const QString why = m_required.isEmpty() ? QString() : leftOutWhy(index.row());
    if (why.isEmpty()) return BoundedText::data(index, role);
    if (role == Qt::ForegroundRole) return QColor(Qt::gray);
    if (role == Qt::FontRole) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    return why;
}

QVariant SourcePreview::headerData(int section, Qt::Orientation orientation, int role) const {
    const QVariant title = BoundedText::headerData(section, orientation, role);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return title;
    // Example: section 0 titled NAME reads "1 · NAME", the number a mapping cell holds for that
    // column.
    return QStringLiteral("%1 · %2").arg(section + 1).arg(title.toString());
}

SourceColumnChoice::SourceColumnChoice(const QAbstractItemModel* preview, QObject* parent)
    : QStyledItemDelegate(parent), m_preview(preview) {}

// With no file open there is nothing to choose from: the number is typed.
QWidget* SourceColumnChoice::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    if (m_preview->columnCount() == 0)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setObjectName("cb_source_column");
    // Index 0 is the empty choice, so combo index c+1 is source column c, and the index equals the
    // number a cell holds.
    combo->addItem(QString());
    for (int c = 0; c < m_preview->columnCount(); ++c)
        combo->addItem(m_preview->headerData(c, Qt::Horizontal).toString());
    combo->setMaxVisibleItems(20);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

void SourceColumnChoice::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) return QStyledItemDelegate::setEditorData(editor, index);
    bool ok = false;
    const int number = textnum::trimmed(index.data().toString()).toInt(&ok);
    // Example: with five columns the combo has six entries, so the cell "3" selects index 3. A
    // non-number, 0, or any number above 5 selects the empty choice.
    combo->setCurrentIndex(ok && number >= 1 && number < combo->count() ? number : 0);
}

void SourceColumnChoice::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    const auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) return QStyledItemDelegate::setModelData(editor, model, index);
    const int chosen = combo->currentIndex();
    // Index 0 writes an empty string, clearing the cell; any other index is written as its decimal
    // number, e.g. 3 as "3".
    model->setData(index, chosen > 0 ? QString::number(chosen) : QString());
}
