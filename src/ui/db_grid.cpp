#include "ui/db_grid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "store/sql_list.h"
#include "ui/action.h"
#include "ui/column_fit.h"
#include "ui/prompts.h"

namespace {

// Characters of a UTF-8 text: every byte that does not continue a sequence.
int utf8Chars(QByteArrayView text) {
    int chars = 0;
    for (const char byte : text) chars += (byte & 0xC0) != 0x80;
    return chars;
}

}  // namespace

DbGrid::DbGrid(const QString& name, SqlList& list, const QVector<GridColumn>& columns,
               QWidget* parent)
    : QTableView(parent), m_model(new ListModel(list, columns, this)) {
    setObjectName(name);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);

    connect(&list, &SqlList::currentRowChanged, this, &DbGrid::showCurrent);
    // The model is reset also when the list is counted: the row stays selected.
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { showCurrent(this->list().currentRow()); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_syncing || !current.isValid()) return;
                m_syncing = true;
                this->list().setCurrentRow(current.row());
                m_syncing = false;
            });
    connect(this, &QAbstractItemView::clicked, this, [this] { Q_EMIT cellClick(); });

    // The model has taken the change by the time these run (it connected first).
    connect(&list, &SqlList::changed, this, &DbGrid::fitColumns);
    const auto measure = [this](int first, int last) {
        const QVector<int> before = m_natural;
        measureRows(first, last);
        if (m_natural != before) layoutColumns();
    };
    connect(&list, &SqlList::rowsAppended, this, measure);
    connect(&list, &SqlList::rowsRead, this, measure);
    connect(&list, &SqlList::readFailed, this,
            [this](const QString& message) { prompts().error(window(), message); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!m_layingOut && column < m_userSized.size()) m_userSized[column] = true;
    });
}

void DbGrid::showCurrent(int row) {
    if (m_syncing) return;
    m_syncing = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const int column = qMax(0, currentIndex().column());
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_syncing = false;
}

void DbGrid::fitColumns() {
    const int columns = m_model->columnCount();
    m_natural.fill(0, columns);
    m_longest.fill(-1, columns);
    m_userSized.fill(false, columns);
    for (int c = 0; c < columns; ++c)
        m_natural[c] = std::min(horizontalHeader()->sectionSizeHint(c), kMaxColumnWidth);
    measureRows(0, list().rowsShown() - 1);
    layoutColumns();
}

// A model of the window's own in place of the grid's (the composition's edits) shows the
// list's rows in order only: the list then reads no rows ahead of them.
void DbGrid::setModel(QAbstractItemModel* model) {
    list().setReadAhead(model == m_model);
    QTableView::setModel(model);
}

// Widens the natural widths by rows first … last of the list. Only the longest text of a
// column is measured, so a million rows cost one pass over their bytes.
void DbGrid::measureRows(int first, int last) {
    const SqlList& rows = list();
    for (int c = 0; c < m_natural.size(); ++c) {
        const int field = m_model->listColumn(c);
        if (field < 0 || m_natural[c] >= kMaxColumnWidth) continue;
        int longestRow = -1;
        for (int row = rows.nextReadRow(first); row <= last; row = rows.nextReadRow(row + 1)) {
            const QByteArrayView text = rows.utf8(row, field);
            if (text.size() <= m_longest[c]) continue;  // never more characters than bytes
            const int chars = utf8Chars(text);
            if (chars <= m_longest[c]) continue;
            m_longest[c] = chars;
            longestRow = row;
        }
        if (longestRow < 0) continue;
        // A column shown through a delegate of its own (money to the kopeck, grouped) is as
        // wide as what it shows.
        QString text = rows.value(longestRow, field);
        if (const auto* shown = qobject_cast<QStyledItemDelegate*>(itemDelegateForColumn(c)))
            text = shown->displayText(text, locale());
        const int width = column_fit::textWidth(this, text);
        m_natural[c] = std::min(std::max(m_natural[c], width), kMaxColumnWidth);
    }
}

void DbGrid::layoutColumns() {
    const int columns = int(m_natural.size());
    if (columns == 0) return;
    QVector<int> wanted = m_natural;
    for (int c = 0; c < columns; ++c)
        if (m_userSized[c]) wanted[c] = columnWidth(c);
    const QVector<int> widths =
        column_fit::share(wanted, m_userSized, viewport()->width(), kMinSharedWidth);
    m_layingOut = true;
    for (int c = 0; c < columns; ++c)
        if (columnWidth(c) != widths[c]) setColumnWidth(c, widths[c]);
    m_layingOut = false;
}

void DbGrid::openAndFit() {
    list().open();
    fitColumns();
}

// Qt's keyboard search (case-insensitive, from the next row, in the current column)
// would move the row after ours has; the window's type-ahead is the grid's only search.
void DbGrid::keyboardSearch(const QString&) {}

void DbGrid::keyPressEvent(QKeyEvent* event) {
    QString typed;
    switch (event->key()) {
        case Qt::Key_Escape:
            typed = QStringLiteral("\x1b");
            break;
        case Qt::Key_Backspace:
            typed = QStringLiteral("\b");
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            typed = QStringLiteral("\r");
            break;
        default:
            if (!event->text().isEmpty() && event->text().at(0).isPrint()) typed = event->text();
    }
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    // Ctrl+End goes to the true last row, even while the rows are still being read.
    if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier) &&
        !runAction(window(), [this] { list().countAndReadEnd(); }))
        return;
    if (!typed.isEmpty() && !command) Q_EMIT utf8KeyPress(typed);
    if (!typed.isEmpty() && typed.at(0).isPrint() && !command) {
        event->accept();  // a letter searches, and does nothing else
        return;
    }
    QTableView::keyPressEvent(event);
}

bool DbGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        const bool handled = QTableView::viewportEvent(event);
        layoutColumns();
        return handled;
    }
    if (event->type() == QEvent::ToolTip && showToolTip(event)) return true;
    return QTableView::viewportEvent(event);
}

QString DbGrid::cutText(const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    return column_fit::textWidth(this, text) > visualRect(index).width() ? text : QString();
}

bool DbGrid::showToolTip(QEvent* event) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (!index.isValid()) return false;
    const QString text = cutText(index);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Rich text wraps, so a long name stays on the screen.
    QToolTip::showText(help->globalPos(), "<qt>" + text.toHtmlEscaped() + "</qt>", viewport(),
                       visualRect(index));
    return true;
}
