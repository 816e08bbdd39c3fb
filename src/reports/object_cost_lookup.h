#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

#include "reports/engine/data_set.h"

// The printed report's variable "sumObName": the stored cost of the object a kit line
// belongs to. Kit lines name their object by text, so the object is looked up by name
// among the project's objects.

struct ObjectCost {
    QString fdescr;
    QString fsumm;
    qint64 fquantity = 0;  // number of such objects in the project
};

inline const QString kObjectCostVariable = QStringLiteral("sumObName");
// The number of such objects in the project, and their cost together (cost × number,
// rounded to cents): what the object adds to the project cost.
inline const QString kObjectCountVariable = QStringLiteral("countObName");
inline const QString kObjectTotalVariable = QStringLiteral("totalObName");
// The project cost as stored (tprojects.fsumm), trimmed.
inline const QString kProjectCostVariable = QStringLiteral("sumProject");

// Index of the kit line's object: the object whose name equals the kit line's object
// name (both trimmed); when none does, the first, in order, whose name begins with the
// trimmed kit-line name (case-sensitive). An exact match comes first so that "Щит" is
// not priced as an earlier "Щит 2". -1 when no object fits.
int findObjectForKitLine(const std::vector<ObjectCost>& objects, QStringView kitObject);

// The trimmed cost of the kit line's object; empty when no object fits, so that no
// other object's cost is printed in its place.
QString objectCostFor(const std::vector<ObjectCost>& objects, QStringView kitObject);

// The report's answer for a name at a row of lines: "sumObName" (exact case) gives the
// cost of the row's object; any other name, nothing.
std::optional<QString> objectCostVariable(const report::DataSet& lines,
                                          const std::vector<ObjectCost>& objects,
                                          const QString& name, int row);

// All the variables the printed report offers: "sumObName" as above; "countObName" and
// "totalObName" for the row's object (empty when no object fits, and the total also when
// the cost is not a number); "sumProject" the project cost as stored. Names distinguish
// case; any other name, nothing.
std::optional<QString> printedReportVariable(const report::DataSet& lines,
                                             const std::vector<ObjectCost>& objects,
                                             const QString& projectCost, const QString& name,
                                             int row);
QStringList printedReportVariableNames();
