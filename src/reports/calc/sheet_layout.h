#pragma once

#include "reports/report_data.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// The spreadsheet export of a project, decided without Calc: which cell gets which
// format and content, in the order the back end performs them. Formatting of a cell
// always comes before its content. Money cells get the money number format «# ##0,00» (two
// decimals, thousands grouped, in Russian): the values keep every decimal, only the display
// is rounded, so the formulas add up what is stored. Quantities and coefficients get the
// Russian plain number format (a decimal comma, the number as it is). Both formats are the
// Russian locale's whatever the office's own locale is. Last, every column but A is widened
// where a figure or title would not show whole (Fit; never narrowed).
struct SheetOp {
    enum Kind { Bold, Size, Width, Text, Value, Formula, Money, Number, Fit };

    Kind kind = Text;
    QString cell;       // A1 notation, columns A to H
    QString text;       // Text: the string; Formula: the formula as Calc takes it
    double number = 0;  // Value: the number; Size: points; Width: 1/100 mm

    bool operator==(const SheetOp&) const = default;
};

// Zero-based column and row of an A1 cell name ("C3" -> {2, 2}).
struct CellIndex {
    int column = 0;
    int row = 0;
};
CellIndex cellIndex(QStringView a1);

// "Проект " and the trimmed project name, with the characters Calc refuses in a sheet
// name replaced, since Calc ignores such a name silently and keeps "Sheet1".
QString sheetName(const ReportProject& project);

// What stops the export before Calc is opened, one line per fault, in sheet order: a kit
// line number that cannot be read (quantity, sum, coefficient), a quantity of zero with a
// sum that is not, a cost of an object or of the project that was never computed. Such a
// number must not reach the sheet as an empty cell: the formulas would turn it into a
// plausible, wrong total. Empty when the project can be exported.
QStringList exportProblems(const ReportProject& project);

// Throws AppError listing exportProblems() when there are any. A line whose quantity and
// sum are both zero has no unit price: its D cell stays empty and its F gives 0. The unit
// price D is the line's sum divided by its quantity, not rounded, so that C × D × E is the
// line's sum times its coefficient and the object's block totals to its stored cost. When
// the project's stored cost no longer agrees with its objects (project_cost_check.h), the
// notice stands in bold two rows below the project total.
std::vector<SheetOp> layoutProject(const ReportProject& project);
