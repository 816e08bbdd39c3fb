#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>

class Database;

namespace sources {
class TableSource;
}

// The documentation lines of one object, as the DBF import and the write-back of the
// composition grid produce them. Both validate everything first and then replace the
// object's lines as one unit, so a failure leaves the old lines in place.
namespace composition {

// One line of tpro_complects without its keys.
struct Line {
    QString descr;     // fdescr
    QString model;     // fmodel
    QString quantity;  // fquantity
    QString izm;       // fizm
    QString firm;      // ffirm
    bool operator==(const Line&) const = default;
};

// The five mapped fields in the order of the mapping grid's rows 0..4:
// name, model, quantity, unit, manufacturer.
constexpr int kMappedFields = 5;
// Then two columns a design specification often has, each filling a field the file
// leaves empty, so that nothing beyond the table's own columns is needed: the product
// code stands in for an empty model (the matching compares a model with articles),
// the supplier for an empty manufacturer. Both may be left unmapped.
constexpr int kCodeCell = 5;
constexpr int kSupplierCell = 6;
constexpr int kMappingCells = 7;

// Source columns (0-based); -1 for an optional column left unmapped.
struct Mapping {
    std::array<int, kMappedFields> fields{};
    int code = -1;
    int supplier = -1;
};

// Reads the source-column numbers typed for the mapped fields (counted from 1 among the
// file's fields), in the order above; labels name them in the messages. Throws AppError
// for a cell that is not a whole number or a column the file does not have, and for an
// empty cell of the five fields, but for the model when the product code is mapped and
// the manufacturer when the supplier is.
Mapping readMapping(const QStringList& cells, const QStringList& labels, int fieldCount);

// The line made of five raw texts, trimmed (codes 0..32 at both ends).
Line trimmedLine(const QString& descr, const QString& model, const QString& quantity,
                 const QString& izm, const QString& firm);

// Called now and then with the records looked at so far and their total; false stops
// the import, which then leaves nothing behind.
using Progress = std::function<bool(int done, int total)>;

struct ImportResult {
    int written = 0;
    // Records with a name but no quantity (section titles, continuation rows of a
    // wrapped name): left out unless kept, and then among the lines written.
    int withoutQuantity = 0;
    bool withoutQuantityKept = false;
    // Records with a blank name, never written.
    int withoutName = 0;
};

// Replaces the lines of object `object` filed under project `project` by records
// start .. end of the table (both included, as the view numbers them), each mapped,
// trimmed, and skipped when its name is empty; a record with a name but no quantity is
// written only when keepWithoutQuantity says so. An empty range (end < start) only
// deletes the object's lines: neither the table nor the mapping is looked at.
// Otherwise the file, the mapping and the range are checked before anything changes
// (AppError). Then the old lines are deleted and each record is written as it is read,
// so memory stays the same however large the file or its memos; it is all one unit,
// and a record that cannot be read, a stop or any other failure rolls it back and
// throws AppError.
ImportResult importRecords(Database& db, qint64 project, qint64 object,
                           const sources::TableSource* table, const QStringList& mappingCells,
                           const QStringList& labels, int start, int end, bool keepWithoutQuantity,
                           const Progress& progress = {});

// What the window says when the import is done: the lines written, the records looked
// at, and what was left out and why.
QString importSummary(const ImportResult& result, int start, int end);

// Lines with a non-empty name, in order.
QVector<Line> withNames(const QVector<Line>& lines);

// Deletes the lines of object `object` filed under project `project` and writes the
// given lines in their place, all in one transaction of db.
void replaceObjectLines(Database& db, qint64 project, qint64 object, const QVector<Line>& lines);

}  // namespace composition
