/*
 * Records and reads price changes of a component in tprice_history. A HistoryWriter prepares one
 * insert and binds its date once, so all the rows it adds share that moment. priceHistory reads a
 * component's rows back, newest first. Dates are stored as text in kStoredFormat, which both
 * writing and reading use.
 */
#include "pricelists/price_history.h"

#include "store/sql_list.h"

namespace pricelist {

namespace {
const QString kStoredFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

// The date is formatted once: formatting a local time costs more than the insert.
HistoryWriter::HistoryWriter(Database& db, const QDateTime& when)
    : m_insert(db.prepare("insert into tprice_history (fcomponent, fdate, fcena_old, "
                          "fvaluta_old, fcena, fvaluta) values (?, ?, ?, ?, ?, ?)")) {
    // add() never binds parameter 2, so every row it inserts takes this date.
    m_insert.bind(2, storedDate(when));
}

void HistoryWriter::add(qint64 item, const QString& oldPrice, const QString& oldCurrency,
                        const QString& price, const QString& currency) {
    m_insert.bind(1, item)
        .bind(3, oldPrice)
        .bind(4, oldCurrency)
        .bind(5, price)
        .bind(6, currency)
        .run();
}

std::vector<HistoryEntry> priceHistory(Database& db, qint64 item) {
    // The id is a number formatted into the query. Rows of the same second are ordered by _id, the
    // later insert first.
    SqlList list(db, "price_history",
                 "select fdate, fcena_old, fvaluta_old, fcena, fvaluta from tprice_history "
                 "where fcomponent=" +
                     QString::number(item) + " order by fdate desc, _id desc");
    list.open();
    list.fetchAll();
    std::vector<HistoryEntry> entries;
    entries.reserve(list.rowCount());
    for (int row = 0; row < list.rowCount(); ++row)
        entries.push_back({QDateTime::fromString(list.value(row, 0), kStoredFormat),
                           list.value(row, 1), list.value(row, 2), list.value(row, 3),
                           list.value(row, 4)});
    return entries;
}

QString storedDate(const QDateTime& when) { return when.toString(kStoredFormat); }

QString shownDate(const QDateTime& when) {
    // Seconds are dropped for display, unlike the stored form.
    return when.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

}  // namespace pricelist
