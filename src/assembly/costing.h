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
// rounded to cents again, written as text.
// - "0" when the price or the quantity is empty once trimmed (nothing else is then read);
// - the rate by the trimmed currency code, any letter case: "RUB" 1, "USD" the dollar label,
//   "EUR" the euro label; a rate label that is not a number, or any other currency code
//   (no rate is known for it, so no rouble sum can be given), throws;
// - a price that is not a number counts as 0; a quantity that is not a number throws.
QString lineSum(QStringView price, QStringView currency, QStringView quantity,
                QStringView euroLabel, QStringView dollarLabel);

// One kit line as the object cost sees it: its sum text (column "Сумма (руб.)") and its
// coefficient text (column "Коэф.").
struct SumAndCoefficient {
    QString sum;
    QString coefficient;
};

// The object cost: Σ sum × coefficient in double precision, not rounded, written as text.
// An empty (once trimmed) sum counts as 0 and an empty coefficient as 1; any other text
// that is not a number throws, naming the line (counted from 1).
QString objectCost(const std::vector<SumAndCoefficient>& lines);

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
