/*
 * Answers the printed report's object variables by matching a kit line's "fobject" text to a
 * project object by name, then reading that object's cost and count. findObjectForKitLine is the
 * shared lookup. objectCostVariable handles "sumObName". printedReportVariable handles the project
 * cost, count and total itself and passes every other name to objectCostVariable.
 */
#include "reports/object_cost_lookup.h"

#include "store/textnum.h"

int findObjectForKitLine(const std::vector<ObjectCost>& objects, QStringView kitObject) {
    const QStringView key = textnum::trimmedView(kitObject);
    // The exact pass runs over all objects first; the prefix pass runs only when no trimmed name
    // equals the key.
    for (size_t i = 0; i < objects.size(); ++i)
        if (textnum::trimmedView(objects[i].fdescr) == key) return int(i);
    // The prefix test uses the stored name untrimmed, so a name with leading blanks is found only
    // by the exact pass.
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].fdescr.startsWith(key)) return int(i);
    return -1;
}

QString objectCostFor(const std::vector<ObjectCost>& objects, QStringView kitObject) {
    const int found = findObjectForKitLine(objects, kitObject);
    return found < 0 ? QString() : textnum::trimmed(objects[size_t(found)].fsumm);
}

std::optional<QString> objectCostVariable(const report::DataSet& lines,
                                          const std::vector<ObjectCost>& objects,
                                          const QString& name, int row) {
    if (name != kObjectCostVariable) return std::nullopt;
    // A negative row gives an empty text rather than nullopt, so the name still counts as a known
    // variable.
    if (row < 0) return QString();
    return objectCostFor(objects, lines.value(row, QStringLiteral("fobject")).value_or(QString()));
}

std::optional<QString> printedReportVariable(const report::DataSet& lines,
                                             const std::vector<ObjectCost>& objects,
                                             const QString& projectCost, const QString& name,
                                             int row) {
    if (name == kProjectCostVariable) return textnum::trimmed(projectCost);
    if (name != kObjectCountVariable && name != kObjectTotalVariable)
        return objectCostVariable(lines, objects, name, row);
    // Count and total also need a row; without one they give an empty text.
    if (row < 0) return QString();
    const int found = findObjectForKitLine(
        objects, lines.value(row, QStringLiteral("fobject")).value_or(QString()));
    if (found < 0) return QString();
    const ObjectCost& object = objects[size_t(found)];
    if (name == kObjectCountVariable) return QString::number(object.fquantity);
    const auto cost = textnum::readFixed(object.fsumm);
    if (!cost) return QString();
    // The fixed value is divided by 10000, multiplied by the count and rounded to cents; e.g. 12
    // 345 000 with 3 objects gives 3703.50.
    return textnum::write(textnum::roundCents(double(*cost) / 10000.0 * double(object.fquantity)));
}

QStringList printedReportVariableNames() {
    return {kObjectCostVariable, kObjectCountVariable, kObjectTotalVariable, kProjectCostVariable};
}
