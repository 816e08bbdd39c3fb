#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <map>
#include <optional>
#include <vector>

#include "assembly/kit_lines.h"

class Database;

namespace matching {
class PriceIndex;
}

// Remembered pairs: what the estimators filled kit lines with, so that a line written the
// same way is filled with the same item next time, in any project. Plain code.
//
// A line is remembered by its text: its name and model together in the matcher's one form
// (matching::normalized), so «Кабель ВВГнг-LS 3х2,5» and «кабель ВВГнг LS 3x2.5» are one
// line. The item is remembered by its supplier's name and its article, or by its supplier's
// name and its own name where it has no article; never by its _id, which a price list
// loaded again changes. Articles and names are compared in the matcher's compact form, so
// «AB-12» finds «ab 12» after a supplier rewrote it.
//
// Table tmatch_memory holds one row per line text (the last item saved for it wins) with
// the line as it was written, the item, the kit it was saved in and when. Pairs are
// written when a kit is saved (rememberKit): every line that has an item then, however it
// got it (a drop, a choice among the offers, an automatic fill, a fill from memory, a kit
// loaded and saved again).
namespace memory {

// The text a line is remembered by; empty for a line with neither name nor model.
QString lineKey(QStringView name, QStringView model);

// An item as remembered.
struct ItemRef {
    QString supplier;  // tfirms.fdescr; empty: whatever supplier
    QString article;   // empty: found by name
    QString name;
};

// A pair as stored, with where it was learnt.
struct Remembered {
    ItemRef item;
    QString lineName, lineModel;  // the line as written when saved
    QString project, object;      // the kit it was saved in
    QString date;                 // yyyy-MM-dd HH:mm:ss
};

// The pairs a saved kit teaches: line key → item, for every line with an item (a later
// line of the same text wins over an earlier one).
std::map<QString, Remembered> pairsOfKit(const std::vector<kit::Row>& rows, const QString& project,
                                         const QString& object, const QString& date);

// Stores pairs, each replacing what was remembered for its line text. Runs in the caller's
// unit of work.
void remember(Database& db, const std::map<QString, Remembered>& pairs);

// What is remembered for these lines, by their keys (lines with nothing remembered are
// absent).
struct LineText {
    QString name, model;
};
std::map<QString, Remembered> recall(Database& db, const std::vector<LineText>& lines);

// A remembered item looked for among the items of a matching index.
struct Wanted {
    // The supplier's _ids that may hold it (one name may stand for several); empty: any.
    std::vector<qint64> suppliers;
    QString article;
    QString name;
};

// For each wanted item, the first item of the index that is it: of one of its suppliers
// (supplierOf[item] is the item's supplier _id) with the same article in compact form, or,
// for one remembered without an article, the same name in compact form. nullopt for those
// not found (deleted, not in the list as filtered, supplier gone). Reads every item once;
// stops early, returning what it has, when cancel is set.
std::vector<std::optional<int>> findItems(const matching::PriceIndex& index,
                                          const std::vector<qint64>& supplierOf,
                                          const std::vector<Wanted>& wanted,
                                          const std::atomic<bool>* cancel = nullptr);

// For a person: «так эта строка заполнена в комплекте «Корпус А» проекта «Школа» 17.12.2026».
QString whereLearnt(const Remembered& r);

}  // namespace memory
