#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "store/database.h"

// The price history of price-list items: one row of tprice_history per change of an
// item's price or currency, whoever made it (a refresh from the supplier's new list
// or a price typed by hand). Rows are only added; deleting an item leaves its history.
//   fcomponent  _id of the item in tcomponents
//   fdate       local time of the change, "yyyy-MM-dd hh:mm:ss" (sorts as text)
//   fcena_old, fvaluta_old   price and currency before
//   fcena, fvaluta           price and currency after
namespace pricelist {

struct HistoryEntry {
    QDateTime when;
    QString oldPrice;
    QString oldCurrency;
    QString price;
    QString currency;
};

// Adds history rows of one moment through one prepared statement, inside the
// caller's unit.
class HistoryWriter {
  public:
    HistoryWriter(Database& db, const QDateTime& when);
    void add(qint64 item, const QString& oldPrice, const QString& oldCurrency, const QString& price,
             const QString& currency);
    // For many rows: see Statement::setBatched; flush() before the unit's body ends.
    void setBatched() { m_insert.setBatched(); }
    void flush() { m_insert.flush(); }

  private:
    Statement m_insert;
};

// The item's history, newest first (changes of one moment in the order made, last first).
std::vector<HistoryEntry> priceHistory(Database& db, qint64 item);

// A moment as the history stores it and as it shows it ("17.12.2026 05:44").
QString storedDate(const QDateTime& when);
QString shownDate(const QDateTime& when);

}  // namespace pricelist
