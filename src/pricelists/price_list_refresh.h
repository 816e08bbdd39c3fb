#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "pricelists/price_list_import.h"
#include "store/app_error.h"

class Database;

namespace sources {
class TableSource;
}

// Refreshing a supplier's items from the supplier's new price list, instead of
// loading it beside the old one. Plain code in two steps, so that the user sees
// what would change before anything is written:
//
//   planRefresh  reads the records exactly as the load does (same mapping, range,
//                currency, trimming and dash rule, through readRecords) and the
//                items of the mapping's supplier and group, matches them and
//                returns the plan. It writes nothing.
//   applyRefresh writes a plan as one unit and commits; on any failure it rolls the
//                whole unit back (the database is as before) and throws AppError.
//
// Matching. Every record and every item gets one key: its article when the article
// holds anything but blanks, dots and dashes (compared with letter case, blanks,
// dots and dashes ignored: "AB-1.2", "ab 12" and " Ab12 " are one key); otherwise
// its trimmed name, compared exactly. A record with an article is never matched by
// name, nor the other way round. Only items of the chosen supplier and group take
// part; every other item is left alone and listed nowhere.
//
//   changed    one item and one record share a key and the price differs (compared
//              as numbers when both read as numbers, "10" and "10,00" being equal;
//              as trimmed texts otherwise) or the currency differs. The item keeps
//              its _id and its name and article; its price and currency become the
//              record's, and the change is kept in the price history.
//   unchanged  one item and one record share a key, same price and currency: untouched.
//   new        a record whose key no item has (and no other record): added as the
//              load adds it.
//   missing    an item whose key no record has: listed; deleted only when asked.
//   ambiguous  a key shared by two or more items or by two or more records: not
//              guessed at. Those items and records are listed and left alone (such
//              items are not missing, such records not new).
//
// Every record read falls in exactly one of changed, unchanged, new and ambiguous.
namespace pricelist {

struct RefreshRecord {
    int number = 0;  // record number in the source, counted from 1
    QString name;    // trimmed
    QString article;
    QString price;
};

struct RefreshItem {
    qint64 id = 0;
    QString name;
    QString article;
    QString price;
    QString currency;
};

struct PriceChange {
    RefreshItem item;  // as it stands now
    int record = 0;    // the record that changes it
    QString price;     // new price and currency
    QString currency;
    // Change of the price in percent, when both prices are numbers in one currency
    // and the old one is not zero.
    std::optional<double> percent;
};

// One key that matches more than one item or more than one record.
struct Ambiguity {
    QString key;  // the article or the name, as the first of them shows it
    std::vector<RefreshItem> items;
    std::vector<RefreshRecord> records;
};

struct RefreshPlan {
    qint64 firm = 0;
    qint64 group = 0;
    QString firmName;
    QString groupName;
    QString currency;  // of the new records
    std::vector<PriceChange> changed;
    std::vector<RefreshRecord> added;
    int unchanged = 0;
    std::vector<RefreshItem> missing;  // in _id order
    std::vector<Ambiguity> ambiguous;
    // Every item of the supplier and group as the plan read it: _id and a digest of its
    // name, article, price and currency, in _id order. Applying checks against it that
    // nobody changed them meanwhile.
    std::vector<std::pair<qint64, quint64>> seen;
    int ambiguousRecords() const;
};

// Applying found the supplier's items changed since the plan was made (another estimator
// deleted, added or repriced some, or deleted the supplier or the group): nothing was
// written, and the message says what changed. The plan is to be made again.
class RefreshOutdated : public AppError {
  public:
    using AppError::AppError;
};

// The key an article matches by: letter case, blanks (any code 0..32 and the no-break
// space), dots and dashes (the hyphen-minus and the typographic hyphens, dashes and
// minus) removed or folded. Empty when nothing else is left.
QString articleKey(QStringView article);

// Checks the mapping as the load does, then checks that the supplier and group of
// the mapping exist, then reads and matches. Throws AppError for an empty range, no
// file, a wrong cell, an unknown supplier or group, an unreadable record, and when
// progress says stop.
RefreshPlan planRefresh(Database& db, const sources::TableSource* table, const MappingCells& cells, int first,
                        int last, const QString& currency, const Progress& progress = {});

struct RefreshResult {
    int changed = 0;
    int added = 0;
    int removed = 0;
};

// Writes the plan, under the lock of the supplier's items, once it has checked that the
// supplier, the group and every item of them are still as the plan read them; otherwise
// it writes nothing and throws RefreshOutdated. Then: changed items updated in place by
// _id (price and currency) with
// one history row each dated now, new records inserted for the plan's supplier,
// group and currency, and, when removeMissing, the missing items deleted by _id.
// Nothing else is touched. One unit, committed at the end; any failure rolls all of
// it back and throws AppError. Items about to be deleted make a copy of the database
// first (Database::backUp); without it nothing is written. progress as for the load (statements done, total);
// stopping rolls back too.
RefreshResult applyRefresh(Database& db, const RefreshPlan& plan, bool removeMissing,
                           const QDateTime& now, const Progress& progress = {});

// The summary as a CSV file for a spreadsheet: UTF-8 with a byte-order mark, ";"
// between fields, fields quoted where needed, CR LF line ends. First the counts,
// then an empty line, then one row per changed, new, missing and ambiguous entry.
QByteArray summaryCsv(const RefreshPlan& plan);

// A percent as the summary shows it: sign, one decimal, decimal comma ("+12,5").
QString percentText(double percent);

}  // namespace pricelist
