/*
 * Shows the candidates found for one kit line in a small tool window and reports the one the user
 * clicks. The constructor builds a seven-column read-only table once; show() refills it for a
 * line, stores that line in m_line, and selects the offer the line holds now. A click emits
 * chosen(m_line, row), and the row stands for the offer index because show() fills row r from
 * offers[r] and does not sort the table.
 */
#include "assembly/match_choices.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

// Qt::Tool gives a tool window over the parent. Columns 1 and 6 are the ones that show() treats
// specially: they get tooltips, and 6 gets a fixed width.
MatchChoices::MatchChoices(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("f_match_choices");
    setWindowTitle("Варианты подбора");
    m_title = new QLabel;
    m_title->setObjectName("l_match_line");
    m_title->setWordWrap(true);
    tbl_match_choices = new QTableWidget(0, 7);
    tbl_match_choices->setObjectName("tbl_match_choices");
    tbl_match_choices->setHorizontalHeaderLabels({"Оценка", "Наименование по прайсу", "Поставщик",
                                                  "Артикул", "Цена", "Валюта",
                                                  "Совпадает / расходится"});
    tbl_match_choices->verticalHeader()->hide();
    tbl_match_choices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbl_match_choices->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbl_match_choices->setSelectionMode(QAbstractItemView::SingleSelection);
    tbl_match_choices->setWordWrap(false);
    tbl_match_choices->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto* hint = new QLabel("Щелчок по варианту заполняет строку так же, как перетаскивание.");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(tbl_match_choices);
    layout->addWidget(hint);
    // m_line is read when the click happens, so the signal names the line of the latest show()
    // call.
    connect(tbl_match_choices, &QTableWidget::cellClicked, this,
            [this](int row, int) { Q_EMIT chosen(m_line, row); });
    resize(1100, 300);
}

void MatchChoices::show(int line, const QString& lineText, const std::vector<Offer>& offers,
                        int current) {
    m_line = line;
    // With no offers the title says nothing was found, and the table is left with zero rows.
    m_title->setText(offers.empty()
                         ? QString("Строка %1: %2 — в прайс-листе ничего похожего не найдено.")
                               .arg(line)
                               .arg(lineText)
                         : QString("Строка %1: %2").arg(line).arg(lineText));
    tbl_match_choices->clearContents();
    tbl_match_choices->setRowCount(int(offers.size()));
    for (int r = 0; r < int(offers.size()); ++r) {
        const Offer& o = offers[size_t(r)];
        const QStringList cells{
            o.remembered ? QStringLiteral("по памяти") : QString::number(o.score),
            o.name,
            o.supplier,
            o.article,
            o.price,
            o.currency,
            o.why};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The whole reason, however narrow the column.
            if (c == 6 || c == 1) item->setToolTip(cells[c]);
            tbl_match_choices->setItem(r, c, item);
        }
    }
    // Column 1 stretches and column 6 is fixed at 260, so only the short columns are fitted to
    // their text. Long reasons are still readable through the tooltips.
    for (int c : {0, 2, 3, 4, 5}) tbl_match_choices->resizeColumnToContents(c);
    tbl_match_choices->setColumnWidth(6, 260);
    tbl_match_choices->clearSelection();
    // An index of -1, or one past the offers (for example 5 with 3 offers), leaves no row
    // selected.
    if (current >= 0 && current < int(offers.size())) tbl_match_choices->selectRow(current);
    // Calls the base show() explicitly because this class's show() hides it. raise() brings an
    // already open window back over the kit window.
    QWidget::show();
    raise();
}
