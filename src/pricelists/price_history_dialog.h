#pragma once

#include <QDialog>
#include <vector>

#include "pricelists/price_history.h"

class QTableWidget;

// "История цен": the changes of one item's price, newest first, under its name and
// its price now. A snapshot: it is not read again while open.
class Tf_price_history : public QDialog {
    Q_OBJECT
  public:
    Tf_price_history(const QString& name, const QString& price, const QString& currency,
                     std::vector<pricelist::HistoryEntry> entries, QWidget* parent = nullptr);

    QTableWidget* grid_history;
};
