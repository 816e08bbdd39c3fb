#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>
#include <utility>
#include <vector>

// Line sums and costs of a kit, on numbers held as text (store/textnum.h). Plain code: the
// kit-assembly window reads its cells and labels, calls these, and writes the texts back.
// Every failure is an AppError with a Russian message for the error box.
namespace costing {

// The rouble sum of one kit line (MySUMM): price × rate rounded to cents, times the quantity,
// rounded to cents again, written as text. Whenever no true sum can be given it throws,
// saying why, rather than give a sum of 0 that would pass for a real one:
// - an empty quantity (a section title or a continuation row of the documentation is no
//   goods) or an empty price (a category row of a price list);
// - the rate by the trimmed currency code, any letter case: "RUB" 1, "USD" the dollar label,
//   "EUR" the euro label; a rate label that is not a number or not above 0 (rates never
//   fetched, or fetching switched off), or any other currency code throws;
// - a price or a quantity that is not a number ("договорная", "2 шт").
QString lineSum(QStringView price, QStringView currency, QStringView quantity,
                QStringView euroLabel, QStringView dollarLabel);

// One kit line as the object cost sees it: its sum text (column "Сумма (руб.)"), its
// coefficient text (column "Коэф."), its name in the documentation (for messages) and
// whether a price-list item was put on it.
struct SumAndCoefficient {
    QString sum;
    QString coefficient;
    QString name = {};
    bool hasItem = false;
};

// The object cost: Σ sum × coefficient in double precision, not rounded, written as text.
// An empty (once trimmed) sum of a line without an item counts as 0 and an empty
// coefficient as 1. A line with an item but no sum (its sum could not be computed) and
// any other text that is not a number throw, naming the line (counted from 1, and its
// name).
QString objectCost(const std::vector<SumAndCoefficient>& lines);

// What the kit adds up to so far, for the running total beside the grid: Σ sum ×
// coefficient over the lines that can be counted, and how many lines with an item cannot
// (no sum, or a sum or coefficient that is not a number). Never throws.
struct KitTotal {
    double total = 0.0;
    int unpriced = 0;
};
KitTotal kitTotal(const std::vector<SumAndCoefficient>& lines);

// Money as a person reads it: rounded to kopecks (ties to even), two decimals after the
// comma, thousands grouped by a narrow no-break space: 63189207,4596 is "63 189 207,46".
// A text that is not a number is shown as it is, an empty one stays empty.
QString money(double value);
QString money(QStringView text);

// One object as the project cost sees it: its stored cost text tobjects.fsumm, its
// quantity in the project tobjects.fquantity (nullopt when the column is null) and its
// name tobjects.fdescr, which only the error message uses.
struct ObjectCostAndQuantity {
    QString cost;
    std::optional<qint64> quantity;
    QString name;
};

// The project cost: Σ quantity × cost over the objects, accumulated exactly at four-decimal
// fixed point; an object without a quantity counts 0 times. A cost that is empty or not a
// number throws (the object's cost was never computed), and so does a total beyond the
// fixed-point range (about ±9.22e14 roubles): never a wrapped-around figure.
QString projectCost(const std::vector<ObjectCostAndQuantity>& objects);

}  // namespace costing
