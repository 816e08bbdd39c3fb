#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

class Database;

namespace sources {
class TableSource;
}

// Loading a supplier's price list (DBF, CSV or a workbook sheet) into tcomponents, and the
// supplier's column profile (tfirms.fnumcols). Plain code: the window hands over the texts of its
// mapping grid and the chosen range and currency.
namespace pricelist {

// Column 1 of the mapping grid, rows 0 to 4, exactly as they stand.
struct MappingCells {
    QString name;     // source column of the item name, counted from 1
    QString price;    // source column of the price
    QString article;  // source column of the article
    QString group;    // _id of the group the items go to
    QString firm;     // _id of the supplier the items go to
};

// The mapping read as numbers and checked against the file's columns.
struct ImportPlan {
    int nameField = 0;  // counted from 0, as the reader counts fields
    int priceField = 0;
    int articleField = 0;
    qint64 group = 0;
    qint64 firm = 0;
};

// Throws AppError naming the row of the mapping grid whose cell is not a whole
// number or names a column the source does not have.
ImportPlan planImport(const MappingCells& cells, int columnCount);

// Called now and then with the records looked at so far and their total; false
// stops the load, which then leaves nothing behind.
using Progress = std::function<bool(int done, int total)>;

// One record of the source as the load takes it.
struct SourceRecord {
    int number = 0;       // counted from 1
    QByteArrayView name;  // trimmed, never empty
    QByteArray price;     // every "-" turned into ","
    QByteArray article;   // as read
};

// Which records without a price (supplier category rows, titles) readRecords hands on,
// and how many it met.
struct WithoutPrice {
    bool keep = true;
    int count = 0;  // records with a name and a blank price
};

// The one way records leave the source for the price list, shared by the load and the
// refresh: records first..last (counted from 1, both included; numbers below 1 or past
// the last record are passed over), names trimmed and blank ones skipped, each handed
// to take in file order; with withoutPrice given, records whose price is blank are
// counted there and handed on only if it says keep. progress is asked as the load
// describes; returns false when it said stop. A record that cannot be read throws
// AppError naming it.
bool readRecords(const sources::TableSource& table, const ImportPlan& plan, int first, int last,
                 const Progress& progress, const std::function<void(const SourceRecord&)>& take,
                 WithoutPrice* withoutPrice = nullptr);

// Loads records first..last (counted from 1, both included) of table into
// tcomponents, as one unit through one prepared statement, and commits. Numbers
// below 1 or past the last record are no records and are passed over; an empty
// range (last < first) only commits. Names are trimmed and blank ones skipped,
// every "-" of a price becomes ",", articles stay as read. table may be null
// (no file chosen): then only an empty range is accepted. A failure at any
// record rolls the whole load back and throws AppError. Returns the rows added.
int importPriceList(Database& db, const sources::TableSource* table, const MappingCells& cells,
                    int first, int last, const QString& currency, const Progress& progress = {});

struct LoadResult {
    int first = 0;  // the records looked at: the range as given, within the file
    int last = 0;
    int added = 0;
    WithoutPrice withoutPrice;  // left out unless kept, and then among those added
};
// importPriceList(), leaving out records with a blank price unless keepWithoutPrice.
LoadResult loadPriceList(Database& db, const sources::TableSource* table, const MappingCells& cells,
                         int first, int last, const QString& currency, bool keepWithoutPrice,
                         const Progress& progress = {});

// What the window says when a load is done: the items added, the records looked at, and
// what was left out.
QString loadSummary(const LoadResult& result);

// The supplier's column profile: the three column cells joined by commas, as they
// stand ("2,5," when the article cell is empty).
QString profileText(const QString& name, const QString& price, const QString& article);

struct ProfileCells {
    QString name;
    QString price;
    QString article;
};
// The profile read back into the three cells: trimmed as a whole, then split at
// its first comma (name before it) and the rest at its next comma (price before,
// article after). A part without a comma goes to the later cell whole: "2,5"
// gives 2, empty, 5 and "3" gives empty, empty, 3.
ProfileCells parseProfile(const QString& fnumcols);

}  // namespace pricelist
