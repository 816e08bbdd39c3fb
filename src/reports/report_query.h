#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "reports/engine/data_set.h"
#include "reports/object_cost_lookup.h"
#include "reports/report_data.h"

class SqlList;

// Reading a project's kits for the reports, through the reports window's own lists.
// Every statement is set as the whole query of its list; the list is then read to its
// end, so the rows are all there, in the order the database returned them.

// The project a report is made of: the current row of the project list as stored.
struct ReportSubject {
    qint64 id = 0;
    QString fdescr;
    QString fsumm;
};

// The current row of the project list; throws AppError when it has none.
ReportSubject currentSubject(const SqlList& projects);

// The text report and the spreadsheet export: the project's objects (through objects),
// and for each object the kit lines filed under the project's name trimmed at both ends
// and the object's name trimmed at its start only (through kitLines). Kit lines are
// found by names, so objects of the same name share their lines.
ReportProject gatherProject(const ReportSubject& subject, SqlList& objects, SqlList& kitLines);

// The printed report: the kit lines filed under the project's name exactly as stored
// (through kitLines) and the project's objects (through objects). Each line also gets its
// sum with its coefficient (kSumWithCoefficientField), from sumsWithCoefficients().
struct PrintedData {
    std::shared_ptr<const report::TableDataSet> lines;
    std::vector<ObjectCost> objects;
    QString projectCost;  // tprojects.fsumm as stored
    int leftOut = 0;      // lines without an item not printed
};
struct PrintOptions {
    // Leaves out the lines that carry no price-list item: no item name (empty or "нэт", as a
    // kit saves an empty cell) and no sum (empty or 0), such as section titles of the
    // documentation. A line with a sum is always printed, so the lines still add up.
    bool withoutItemless = false;
};
PrintedData gatherPrinted(const ReportSubject& subject, SqlList& objects, SqlList& kitLines,
                          const PrintOptions& options = {});
// True for a line gatherPrinted leaves out with withoutItemless.
bool isItemless(const QString& fdescr_f, const QString& fsumm);
// The sums with their coefficients of kit lines, in kopecks, so that the lines of each
// object (by trimmed name) add up to the object's Σ sum × coefficient rounded to the kopeck,
// which is its cost as the kit window stores it, to the kopeck. Each is its line's sum ×
// coefficient rounded down or up to the kopeck; where rounding each line on its own would
// leave the column a kopeck or more off the total, the lines with the largest fractions are
// the ones rounded up. An empty coefficient counts as 1 and an empty sum as 0 (as the object
// cost counts them); a line whose sum or coefficient is not a number gets an empty text and
// takes no part.
struct KitLineSum {
    QString fobject;
    QString fsumm;
    QString fskidka;
};
QStringList sumsWithCoefficients(const std::vector<KitLineSum>& lines);
