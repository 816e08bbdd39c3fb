#include "ui/db_grid.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "store/sql_list.h"

DbGrid::DbGrid(const QString& name, SqlList& list, const QVector<GridColumn>& columns,
               QWidget* parent)
    : QTableView(parent), m_model(new ListModel(list, columns, this)) {
    setObjectName(name);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);

    connect(&list, &SqlList::currentRowChanged, this, &DbGrid::showCurrent);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_syncing || !current.isValid()) return;
                m_syncing = true;
                this->list().setCurrentRow(current.row());
                m_syncing = false;
            });
    connect(this, &QAbstractItemView::clicked, this, [this] { Q_EMIT cellClick(); });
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

void DbGrid::fitColumns() { resizeColumnsToContents(); }

void DbGrid::openAndFit() {
    list().open();
    fitColumns();
}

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
    if (!typed.isEmpty()) Q_EMIT utf8KeyPress(typed);
    QTableView::keyPressEvent(event);
}
