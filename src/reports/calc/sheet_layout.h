#pragma once

#include "reports/report_data.h"

#include <QString>
#include <QStringView>
#include <vector>

// The spreadsheet export of a project, decided without Calc: which cell gets which
// format and content, in the order the back end performs them. Formatting of a cell
// always comes before its content.
struct SheetOp {
    enum Kind { Bold, Size, Width, Text, Value, Formula };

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

// Numbers that cannot be computed leave their cell empty instead of stopping the
// export: a cost that was never computed, a quantity of zero or not a number (no unit
// price in D; such a quantity is shown as the text stored), any other unreadable number.
std::vector<SheetOp> layoutProject(const ReportProject& project);
