#pragma once

#include <QString>
#include <map>
#include <vector>

#include "assembly/kit_lines.h"

class Database;

// One candidate item offered for a kit line after automatic matching («Варианты подбора»).
struct MatchOffer {
    qint64 id = 0;  // tcomponents._id
    int row = -1;   // in the price list when offered, -1 when not known; checked against id
    int score = 0;  // 0…100
    bool remembered = false;  // the item remembered for the line's text
    QString name, article, price, currency;
    QString supplier;
    QString why;  // the line's attributes the item states alike, otherwise, not at all
};

// The offers of a kit line and how matching left the line.
struct LineOffers {
    QString mark;                 // one of the marks below
    QString hint;                 // what the line's mark says, as shown
    QString lineName, lineModel;  // the line they were offered for
    std::vector<MatchOffer> offers;
};

namespace offers {

// How matching left a line.
inline const QString kFilled = QStringLiteral("filled");          // filled automatically
inline const QString kChoose = QStringLiteral("choose");          // waiting for a choice
inline const QString kRemembered = QStringLiteral("remembered");  // filled from memory
inline const QString kChosen = QStringLiteral("chosen");          // one of its offers chosen

// The offers of a kit are kept with it (table tmy_offers), so that after the kit is loaded
// again the estimator can still change a line's choice. They are stored under the names
// the kit's lines are stored under, with each line's number and its name and model; a kit
// saved again replaces them, as it replaces the lines. Runs in the caller's unit of work.
void store(Database& db, const kit::StoredUnder& under, const std::map<int, LineOffers>& lines);

// The offers kept with the kit of a project and an object, by line number, looked up by
// the names as the kit's lines are (kit::savedKitQuery).
std::map<int, LineOffers> load(Database& db, const QString& project, const QString& object);

}  // namespace offers
