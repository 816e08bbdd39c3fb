#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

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

// Replaces the kit stored under row 1's project and object names by these rows: every line
// is stored under those names (the project and object cells of later rows are not read),
// every cell as it is, an empty one empty. Runs in the caller's transaction. Throws AppError
// for a kit without lines.
StoredUnder saveKit(Database& db, const std::vector<Row>& rows);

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
