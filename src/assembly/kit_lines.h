#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "store/app_error.h"

class Database;
class SqlList;

// The kit of one object: its lines as the kit grid shows them and as tmy_complects stores
// them. Plain code: the window reads its grid into rows and writes rows back.
namespace kit {

// The grid's fourteen columns, left to right.
enum Column : int {
    kName,  // name in the documentation
    kModel,
    kUnit,
    kQuantity,
    kPrice,      // in the item's currency
    kPriceName,  // name in the price list
    kSupplier,
    kArticle,
    kCurrency,
    kSum,  // in roubles
    kCoefficient,
    kProject,
    kObject,
    kGroup,
    kColumnCount
};

struct ColumnInfo {
    QString title;
    int width;      // pixels at the window's design size
    QString field;  // column of tmy_complects that stores it
    // What older saves stored for an empty cell ("нэт" or "0"). An empty cell is now stored
    // empty: a "0" sum or quantity would pass for a real one.
    QString whenEmpty;
};

const std::array<ColumnInfo, kColumnCount>& columns();

using Row = std::array<QString, kColumnCount>;

// The names a kit is stored under: row 1's project and object cells.
struct StoredUnder {
    QString project;
    QString object;
};

// The names row 1 stores a kit under; empty names without rows.
StoredUnder storedUnder(const std::vector<Row>& rows);

// A digest of a kit's lines as stored (in _id order, every cell as savedRow reads it,
// each line under row 1's names): two estimators' kits are told apart by it without a
// version column. The digest of no lines is a value too.
QByteArray kitDigest(std::vector<Row> rows);
// The digest of the kit stored now under these names, in the caller's unit.
QByteArray storedKitDigest(Database& db, const StoredUnder& under);

// The kit stored under the names is not the one the caller last saw (another estimator
// saved or cleared it meanwhile): nothing was written. now is its digest found.
class KitChangedMeanwhile : public AppError {
  public:
    KitChangedMeanwhile(const QString& message, QByteArray found)
        : AppError(message), now(std::move(found)) {}
    QByteArray now;
};

// Replaces the kit stored under row 1's project and object names by these rows: every line
// is stored under those names (the project and object cells of later rows are not read),
// every cell as it is, an empty one empty. Runs in the caller's transaction. Throws AppError
// for a kit without lines. With expected (the digest of the kit the user loaded or last
// saved), the stored kit is checked under the kit's lock first, and KitChangedMeanwhile is
// thrown when it differs. Returns the names and the digest of the kit as stored.
struct SavedKit {
    StoredUnder under;
    QByteArray digest;
};
SavedKit saveKit(Database& db, const std::vector<Row>& rows,
                 const std::optional<QByteArray>& expected = std::nullopt);

// The lock that makes changes of one object's kit wait for each other.
void lockKit(Database& db, const StoredUnder& under);

// The statement and its parameters that read the kit stored under a project and an
// object: the project's name is matched trimmed at both ends, the object's at its start
// only, as kits have always been looked up.
struct SavedKitQuery {
    QString sql;
    QStringList parameters;
};
SavedKitQuery savedKitQuery(const Database& db, const QString& projectName,
                            const QString& objectName);

// Stores total as the project's cost (tprojects.fsumm) in the unit now open. The objects'
// costs are read again under the project's lock first: when another estimator changed
// one since total was shown, nothing is stored and AppError says to repeat the costing.
void storeProjectCost(Database& db, qint64 projectId, const QString& total);

// The lock that makes changes of a project's costs wait for each other.
void lockProjectCosts(Database& db, qint64 projectId);

// One row of a list over tmy_complects, in grid order, as stored, except that the "нэт"
// older saves wrote for an empty text cell is read back as empty.
Row savedRow(const SqlList& list, int row);

}  // namespace kit
