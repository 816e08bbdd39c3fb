#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "reports/engine/data_set.h"

// Texts of a template carry expressions in square brackets: "Итого: [SUM(fsumm)]".
// Inside the brackets stands one of
//   a field of the data set, by name: [fdescr_f]
//   PAGE, PAGES, DATE, TITLE: page number, page count, today's date, report title
//   CONTINUED: "(продолжение)" in a group header printed again on a following page,
//     empty elsewhere
//   SUM(field): the field's sum over the current group (over the report outside
//     the group bands); TOTAL(field): its sum over the whole report
//   any other name, asked of the program's variable source: [sumObName]
// Names distinguish case. A name nobody knows gives an empty text; a bracket left
// open is printed as it stands.
namespace report {

struct EvalContext {
    const DataSet* data = nullptr;
    const VariableSource* variables = nullptr;
    int row = -1;
    // Rows SUM adds up, first to last inclusive; the whole report when groupFirst < 0.
    int groupFirst = -1;
    int groupLast = -1;
    int pageNumber = 0;
    int pageCount = 0;
    QDate date;
    QString title;
    // A group header printed again at the top of a page its group continues on.
    bool repeated = false;
};

QString evaluate(const QString& expression, const EvalContext& context);
// The text with each [expression] replaced by its value shown in the display format.
QString expandText(const QString& text, const EvalContext& context, const QString& format = {});

// A band's condition ("print only if"): values compared or taken alone, joined with
// and/or, turned with not, grouped in parentheses:
//   [fsumm] > 0        [fvaluta] = "EUR"        [fskidka] <> 1 and not [fmodel]
//   ([PAGE] = 1 or [fobject] = "Щит 1") and [SUM(fsumm)] >= 1000,5
// A value is an [expression] as in texts, a text in double quotes ("" for a quote inside),
// or a bare word or number. Comparisons are = (or ==), <> (or !=), <, <=, >, >=; both sides
// are compared as numbers when both read as numbers (decimal comma or point), as texts
// otherwise; blanks around values do not count. A value alone holds when it is not empty,
// not "false" and not a number equal to zero. The words and, or, not may also be written
// и, или, не; case does not matter. An empty condition holds. A condition longer than
// 10,000 characters, or with parentheses and "not" nested more than 200 deep, does not
// read.
bool conditionHolds(const QString& condition, const EvalContext& context);
// Empty when the condition reads; else what is wrong with it, in Russian, for the designer.
// A condition that does not read holds, so that a slip in it loses nothing from the print.
QString conditionError(const QString& condition);

// The names the engine answers itself, for the designer's list.
QStringList builtinNames();

}  // namespace report
