/*
 * Compares a project's stored cost with the cost computed from its objects and, when they differ,
 * builds the notice the reports show and the text to store on a recount. The first overload does
 * the work; the other two only copy report rows or looked-up object costs into costing's
 * cost-and-quantity records. candidates() names the objects for the notice, and recountQuestion()
 * turns a notice into the question the window asks.
 */
#include "reports/project_cost_check.h"

#include <QStringList>

#include "reports/money_text.h"
#include "store/app_error.h"
#include "store/textnum.h"

namespace {

// More names than this make the notice unreadable; the rest are counted.
constexpr qsizetype kNamesShown = 5;

// Quotes each trimmed name: one name stands alone, more than kNamesShown gives the first five
// followed by the total count, otherwise the last is joined by «или», so A, B, C gives «A», «B»
// или «C». It is only called with a non-empty object list.
QString candidates(const std::vector<costing::ObjectCostAndQuantity>& objects) {
    QStringList names;
    for (const auto& object : objects)
        names << QStringLiteral("«%1»").arg(textnum::trimmed(object.name));
    if (names.size() == 1) return names.front();
    if (names.size() > kNamesShown)
        return names.mid(0, kNamesShown).join(QStringLiteral(", ")) +
               QStringLiteral(" или другого из %1 объектов проекта").arg(names.size());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" или ") + last;
}

}  // namespace

ProjectCostCheck checkProjectCost(const QString& storedCost,
                                  const std::vector<costing::ObjectCostAndQuantity>& objects) {
    QString total;
    try {
        // When the objects' cost cannot be computed, the notice carries the error's message and
        // recount stays empty, so no recount is offered.
        total = costing::projectCost(objects);
    } catch (const AppError& e) {
        return {QStringLiteral("Стоимость проекта не сверена с его объектами: %1").arg(e.message()),
                std::nullopt};
    }
    const auto stored = textnum::readFixed(storedCost);
    // Both sides are read as fixed-point numbers, so «501» and «501,0» agree; an unreadable stored
    // cost fails this test and falls to the branch below.
    if (stored && stored == textnum::readFixed(total)) return {};
    const QString sum =
        QStringLiteral("сумма объектов (стоимость × количество) %1 руб.").arg(moneyText(total));
    // An empty stored cost reads as not computed, and any other unreadable text is quoted; either
    // way the computed total is offered for storing.
    if (!stored) {
        const QString what = textnum::trimmed(storedCost).isEmpty()
                                 ? QStringLiteral("Стоимость проекта не рассчитана")
                                 : QStringLiteral("Стоимость проекта «%1» не является числом")
                                       .arg(textnum::trimmed(storedCost));
        return {what + QStringLiteral(", а ") + sum, total};
    }
    // Reached only when the stored cost is a number that differs from the total computed for no
    // objects, so there are no candidates to name.
    if (objects.empty())
        return {QStringLiteral("Стоимость проекта %1 руб. не пересчитана: в проекте нет объектов.")
                    .arg(moneyText(storedCost)),
                total};
    return {QStringLiteral("Стоимость проекта не пересчитана после изменения объекта %1: "
                           "записана %2 руб., а %3")
                .arg(candidates(objects), moneyText(storedCost), sum),
            total};
}

// Copies each object's stored cost, count and name untrimmed; candidates() trims the names for the
// notice.
ProjectCostCheck checkProjectCost(const ReportProject& project) {
    std::vector<costing::ObjectCostAndQuantity> objects;
    for (const ReportObject& object : project.objects)
        objects.push_back({object.fsumm, object.fquantity, object.fdescr});
    return checkProjectCost(project.fsumm, objects);
}

ProjectCostCheck checkProjectCost(const QString& storedCost,
                                  const std::vector<ObjectCost>& objects) {
    std::vector<costing::ObjectCostAndQuantity> costs;
    for (const ObjectCost& object : objects)
        costs.push_back({object.fsumm, object.fquantity, object.fdescr});
    return checkProjectCost(storedCost, costs);
}

QString recountQuestion(const ProjectCostCheck& check) {
    return check.notice + QStringLiteral(
                              "\n\nПересчитать стоимость проекта по его объектам и "
                              "записать её в базу данных?");
}
