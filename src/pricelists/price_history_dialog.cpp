/*
 * Builds a read-only view of an item's price history. A heading gives the name and the price now,
 * a four-column table is filled once from the entries in the order passed, and a Close button
 * rejects the dialog.
 */
#include "pricelists/price_history_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "store/textnum.h"

Tf_price_history::Tf_price_history(const QString& name, const QString& price,
                                   const QString& currency,
                                   std::vector<pricelist::HistoryEntry> entries, QWidget* parent)
    : QDialog(parent) {
    setObjectName("f_price_history");
    setWindowTitle("История цен");
    resize(640, 420);

    auto* heading = new QLabel(
        QStringLiteral("«%1»: цена сейчас %2 %3").arg(name, textnum::trimmed(price), currency));
    heading->setWordWrap(true);

    // The table has one row per entry, so an empty history gives a table with headers only.
    grid_history = new QTableWidget(int(entries.size()), 4);
    grid_history->setObjectName("grid_history");
    grid_history->setHorizontalHeaderLabels({"Дата", "Старая цена", "Новая цена", "Валюта"});
    grid_history->verticalHeader()->hide();
    grid_history->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_history->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < int(entries.size()); ++row) {
        const pricelist::HistoryEntry& e = entries[row];
        // A change of currency shows both codes, so "USD" then "EUR" gives "USD → EUR", while an
        // unchanged currency shows one code.
        const QString currencies =
            e.oldCurrency == e.currency ? e.currency : e.oldCurrency + " → " + e.currency;
        const QStringList cells{pricelist::shownDate(e.when), textnum::trimmed(e.oldPrice),
                                textnum::trimmed(e.price), currencies};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Columns 1 and 2 hold the old and new prices, right-aligned so their digits line up.
            if (column == 1 || column == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_history->setItem(row, column, item);
        }
    }
    // Widths are fitted to the filled cells before the last column is stretched, so the currency
    // column takes the spare width.
    grid_history->resizeColumnsToContents();
    grid_history->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton("Закрыть", QDialogButtonBox::RejectRole);
    close->setObjectName("btn_close");
    // Close has RejectRole, so pressing it ends the dialog with reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(grid_history, 1);
    layout->addWidget(buttons);
}
