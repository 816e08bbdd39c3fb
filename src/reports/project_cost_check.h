#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "assembly/costing.h"
#include "reports/object_cost_lookup.h"
#include "reports/report_data.h"

// Whether a project's stored cost (tprojects.fsumm) is still the sum of its objects' stored
// costs times their counts, the way the kit window's project costing makes it. Recosting one
// object and not the project leaves the old project cost beside the new object cost; every
// report says so instead of printing two figures that do not agree.
//
// The stored texts are compared as numbers ("501" and "501,0" agree). Which object changed is
// not recorded anywhere, so the notice names the project's objects as the candidates: the one
// object of a project, or all of them, joined with "или".
struct ProjectCostCheck {
    // What the reports say; empty when the stored cost agrees with the objects.
    QString notice;
    // The cost to store when the user agrees to recount (Σ count × cost, as text); nullopt
    // when it agrees already or cannot be computed (an object's cost is missing or unreadable).
    std::optional<QString> recount;

    bool agrees() const { return notice.isEmpty(); }
};

ProjectCostCheck checkProjectCost(const QString& storedCost,
                                  const std::vector<costing::ObjectCostAndQuantity>& objects);
ProjectCostCheck checkProjectCost(const ReportProject& project);
ProjectCostCheck checkProjectCost(const QString& storedCost,
                                  const std::vector<ObjectCost>& objects);

// The question the reports window asks with a notice that can be acted on.
QString recountQuestion(const ProjectCostCheck& check);
inline const QString kRecountCaption = QStringLiteral("Стоимость проекта");
