/*
 * Checks the costing functions against decimal-comma text: a priced line converted to roubles, an
 * object's total of sums times coefficients, a kit total that counts unpriced lines, money
 * display, and a project total of object costs times quantities. Each function has a data table of
 * good inputs with the exact text expected, and most also have a table of bad inputs that must
 * raise AppError with a given fragment in its message. Rates arrive as label texts, so a rate that
 * was never fetched is the hyphen row kHyphens, not a number. QFETCH reads each column by the type
 * and name given in addColumn, so the two must match.
 */
#include <QTest>

#include "assembly/costing.h"
#include "store/app_error.h"
#include "store/textnum.h"

using Lines = std::vector<costing::SumAndCoefficient>;
using Objects = std::vector<costing::ObjectCostAndQuantity>;
// QFETCH and the data tables can only carry the two vector types once they are registered as
// metatypes.
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(Objects)

namespace {
const QString kHyphens(22, u'-');  // what a rate label shows before the first fetch
}

// Qt Test runs every private slot as a test function, and for each "foo" it first runs "foo_data"
// to build the rows that QFETCH then reads.
class TestCosting : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void lineSum_data();
    void lineSum();
    void lineSumFails_data();
    void lineSumFails();
    void objectCost_data();
    void objectCost();
    void objectCostFails_data();
    void objectCostFails();
    void kitTotal_data();
    void kitTotal();
    void money_data();
    void money();
    void projectCost_data();
    void projectCost();
    void projectCostFails_data();
    void projectCostFails();
};

void TestCosting::lineSum_data() {
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("euro");
    QTest::addColumn<QString>("dollar");
    QTest::addColumn<QString>("sum");

    // 10,5 × 75,1234 = 788,7957 → 788,80 per unit, × 2.
    QTest::newRow("dollar item") << "10,5"
                                 << "USD"
                                 << "2" << kHyphens << "75,1234"
                                 << "1577,6";
    // Currency codes are trimmed and matched without regard to case, so " usd\t" prices like
    // "USD".
    QTest::newRow("currency in small letters with blanks") << "10,5"
                                                           << " usd\t"
                                                           << "2" << kHyphens << "75,1234"
                                                           << "1577,6";
    // 2 × 91,9583 = 183,9166, which becomes 183,92 per unit, and × 3 gives 551,76. The unused
    // dollar rate may still be hyphens.
    QTest::newRow("euro item") << "2"
                               << "EUR"
                               << "3"
                               << "91,9583" << kHyphens << "551,76";
    // A rouble line needs no rate, so both rates can be hyphens. 0,125 is an exact half cent and
    // goes to the even 0,12.
    QTest::newRow("rouble tie down") << "0,125"
                                     << "RUB"
                                     << "1" << kHyphens << kHyphens << "0,12";
    // The other side of ties to even: 0,135 goes up to 0,14 because 14 is even.
    QTest::newRow("rouble tie up") << "0,135"
                                   << "RUB"
                                   << "1" << kHyphens << kHyphens << "0,14";
    // 0,335 becomes 0,34 first and × 7 gives 2,38. Multiplying first would give 2,345, which
    // cannot round to 2,38.
    QTest::newRow("unit price rounded before the quantity")
        << "0,335"
        << "RUB"
        << "7" << kHyphens << kHyphens << "2,38";
    // The sum is rounded to cents again after the quantity. 3,33 × 1,5 = 4,995, and that tie
    // resolves to the even 5,00, shown as "5".
    QTest::newRow("tie in the second rounding") << "3,33"
                                                << "RUB"
                                                << "1,5" << kHyphens << kHyphens << "5";
    // Price, quantity and rate are all trimmed before they are read.
    QTest::newRow("values with blanks around") << " 10,5 "
                                               << "USD"
                                               << " 2 " << kHyphens << " 75,1234 "
                                               << "1577,6";
    // A negative quantity is accepted and gives a negative sum, not an error.
    QTest::newRow("negative quantity") << "10,5"
                                       << "RUB"
                                       << "-1" << kHyphens << kHyphens << "-10,5";
}

// Each row must give exactly the expected text, which is written without trailing zeros ("1577,6",
// not "1577,60").
void TestCosting::lineSum() {
    QFETCH(QString, price);
    QFETCH(QString, currency);
    QFETCH(QString, quantity);
    QFETCH(QString, euro);
    QFETCH(QString, dollar);
    QFETCH(QString, sum);
    QCOMPARE(costing::lineSum(price, currency, quantity, euro, dollar), sum);
}

void TestCosting::lineSumFails_data() {
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("euro");
    QTest::addColumn<QString>("dollar");
    QTest::addColumn<QString>("inMessage");

    // The message must quote the rate label as it stands, here the hyphens, so the user sees what
    // was read.
    QTest::newRow("dollar rate not fetched") << "10,5"
                                             << "USD"
                                             << "2"
                                             << "91,9583" << kHyphens << kHyphens;
    // Only the rate for the line's own currency matters. An empty euro rate fails while a good
    // dollar rate is present.
    QTest::newRow("euro rate empty") << "10,5"
                                     << "EUR"
                                     << "2"
                                     << ""
                                     << "75,1234"
                                     << "евро";
    // Proves the order of checks: with a bad price and a missing euro rate, the rate error is the
    // one reported.
    QTest::newRow("rate checked before the price") << "abc"
                                                   << "EUR"
                                                   << "2" << kHyphens << "75,1234"
                                                   << "евро";
    // The quantity must be a bare number, and the message quotes the whole text, unit included.
    QTest::newRow("quantity with its unit") << "10,5"
                                            << "RUB"
                                            << "2 шт"
                                            << ""
                                            << ""
                                            << "2 шт";
    // Only a comma separates decimals, so "1.5" is rejected rather than read as 15 or 1,5.
    QTest::newRow("quantity with a point") << "10,5"
                                           << "RUB"
                                           << "1.5"
                                           << ""
                                           << ""
                                           << "1.5";
    // A currency outside the known set is named in the error, even with usable rates.
    QTest::newRow("unknown currency") << "10,5"
                                      << "GBP"
                                      << "2"
                                      << "1"
                                      << "1"
                                      << "GBP";
    // An empty currency is not taken to mean roubles.
    QTest::newRow("empty currency") << "10,5"
                                    << ""
                                    << "2"
                                    << "1"
                                    << "1"
                                    << "валюта";
    // No sum of 0 that would pass for a real one.
    QTest::newRow("unreadable price") << "договорная"
                                      << "RUB"
                                      << "3" << kHyphens << kHyphens << "«договорная»";
    // The rejected price is quoted in «» so the user can find it.
    QTest::newRow("price with a point") << "10.5"
                                        << "USD"
                                        << "2" << kHyphens << "75,1234"
                                        << "«10.5»";
    // A blank quantity is an error, not zero.
    QTest::newRow("empty quantity: not goods") << "10,5"
                                               << "RUB"
                                               << " " << kHyphens << kHyphens << "количество";
    // A price made only of a tab counts as empty and is reported as a missing price.
    QTest::newRow("empty price: a category row") << "\t"
                                                 << "RUB"
                                                 << "2" << kHyphens << kHyphens << "цена";
    // A rate of "0" counts as not received, so a line is never priced at zero.
    QTest::newRow("fetching switched off") << "10,5"
                                           << "USD"
                                           << "2"
                                           << "0"
                                           << "0"
                                           << "доллара не получен";
    // 900000000000 × 10000 = 9×10^15, which is past the largest amount the fixed-point type holds
    // (about 9,22×10^14).
    QTest::newRow("sum beyond the range") << "900000000000"
                                          << "RUB"
                                          << "10000"
                                          << ""
                                          << ""
                                          << "диапазон";
}

// QFAIL is reached only if lineSum returns. Messages are compared without regard to case, unlike
// the other failure tests.
void TestCosting::lineSumFails() {
    QFETCH(QString, price);
    QFETCH(QString, currency);
    QFETCH(QString, quantity);
    QFETCH(QString, euro);
    QFETCH(QString, dollar);
    QFETCH(QString, inMessage);
    try {
        costing::lineSum(price, currency, quantity, euro, dollar);
        QFAIL("no error");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(inMessage, Qt::CaseInsensitive), e.what());
    }
}

void TestCosting::objectCost_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("cost");

    // An empty sum counts as 0 and an empty coefficient as 1: 100×1 + 200,5×2 + 0×3 = 501.
    QTest::newRow("empty sum 0, empty coefficient 1")
        << Lines{{"100", ""}, {"200,5", "2"}, {"", "3"}} << "501";
    // 100,01 × 1,5 = 150,015 keeps all four decimals, with no rounding to cents.
    QTest::newRow("four decimals kept") << Lines{{"100,01", "1,5"}} << "150,015";
    // Blank text is treated like empty text in both fields: 0×3 + 7×1 = 7.
    QTest::newRow("blank texts count as empty") << Lines{{" \t", "3"}, {"7", "  "}} << "7";
    QTest::newRow("no rounding to cents") << Lines{{"0,01", "0,5"}} << "0,005";
    // Three doubles of 0,1 add up to slightly more than 0,3, but the result is written at four
    // decimals and shows "0,3".
    QTest::newRow("double sum written shortest")
        << Lines{{"0,1", ""}, {"0,1", ""}, {"0,1", ""}} << "0,3";
    // A zero coefficient is valid and removes the line's sum.
    QTest::newRow("coefficient 0") << Lines{{"100", "0"}} << "0";
    // With no lines the total is "0", not empty and not an error.
    QTest::newRow("no lines") << Lines{} << "0";
}

void TestCosting::objectCost() {
    QFETCH(Lines, lines);
    QFETCH(QString, cost);
    QCOMPARE(costing::objectCost(lines), cost);
}

void TestCosting::objectCostFails_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("inMessage");
    // Lines are numbered from 1 in messages, so the second line reads "Строка 2".
    QTest::newRow("sum not a number") << Lines{{"1", ""}, {"сто", ""}} << "Строка 2";
    QTest::newRow("coefficient with a point") << Lines{{"1", "1.5"}} << "1.5";
    // 9×10^14 fits alone, but × 2 leaves the range and must fail rather than wrap around.
    QTest::newRow("total beyond the range") << Lines{{"900000000000000", "2"}} << "диапазон";
    // The fourth field marks a line that must have a sum. The unmarked second line may stay empty,
    // but the marked third line fails, and the message gives its number and its name.
    QTest::newRow("a line with an item but no sum")
        << Lines{{"1", ""}, {"", "1", "Щит", false}, {" ", "1", "Автомат ВА47", true}}
        << "Строка 3 «Автомат ВА47»: сумма не рассчитана";
    // The message quotes both the line's name and the sum text that could not be read.
    QTest::newRow("an unreadable sum named")
        << Lines{{"43739,2 руб", "1", "Щит", true}} << "Строка 1 «Щит»: сумма «43739,2 руб»";
}

void TestCosting::objectCostFails() {
    QFETCH(Lines, lines);
    QFETCH(QString, inMessage);
    try {
        costing::objectCost(lines);
        QFAIL("no error");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(inMessage), e.what());
    }
}

// kitTotal never throws. It returns a double total of the lines it could read and how many marked
// lines it had to leave out.
void TestCosting::kitTotal_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("unpriced");
    // The unmarked line with an empty sum adds 0 and is not counted as unpriced.
    QTest::newRow("sums times coefficients")
        << Lines{{"100", "", "", true}, {"200,5", "2", "", true}, {"", "3"}} << 501.0 << 0;
    // Three marked lines are skipped: one with an empty sum, one with an unreadable sum, and one
    // whose coefficient uses a point. Only 100 remains.
    QTest::newRow("lines that cannot be counted are left out, and counted")
        << Lines{{"100", "", "", true},
                 {"", "1", "", true},
                 {"сто", "1", "", true},
                 {"5", "1.5", "", true}}
        << 100.0 << 3;
}

// The total is compared as a double, which is exact here because every value in the data is a
// whole number.
void TestCosting::kitTotal() {
    QFETCH(Lines, lines);
    QFETCH(double, total);
    QFETCH(int, unpriced);
    const costing::KitTotal got = costing::kitTotal(lines);
    QCOMPARE(got.total, total);
    QCOMPARE(got.unpriced, unpriced);
}

void TestCosting::money_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // money rounds to cents with ties to even, always shows two decimals, and groups thousands
    // with U+202F narrow no-break spaces.
    QTest::newRow("fractions of a kopeck") << "63189207,4596"
                                           << "63\u202F189\u202F207,46";
    QTest::newRow("tie to even, down") << "0,125"
                                       << "0,12";
    QTest::newRow("tie to even, up") << "0,135"
                                     << "0,14";
    QTest::newRow("whole") << "150"
                           << "150,00";
    QTest::newRow("thousand") << "1000"
                              << "1\u202F000,00";
    QTest::newRow("negative") << "-1234,5"
                              << "-1\u202F234,50";
    // -0,015 is a tie of -1,5 cents and goes to the even -2 cents.
    QTest::newRow("a negative tie") << "-0,015"
                                    << "-0,02";
    // A value that rounds to zero loses its minus sign.
    QTest::newRow("small negative to zero") << "-0,004"
                                            << "0,00";
    // Blank input gives an empty text, not "0,00".
    QTest::newRow("empty stays empty") << " "
                                       << "";
    // Text that is not a number comes back unchanged instead of throwing.
    QTest::newRow("not a number shown as it is") << "сто"
                                                 << "сто";
}

void TestCosting::money() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(costing::money(text), shown);
    // The double overload must agree with the text overload whenever the text can be read as a
    // number.
    if (const auto value = textnum::read(text)) QCOMPARE(costing::money(*value), shown);
}

void TestCosting::projectCost_data() {
    QTest::addColumn<Objects>("objects");
    QTest::addColumn<QString>("cost");

    // Each cost is multiplied by its object's quantity: 1000,5 × 3 + 200 × 0 = 3001,5.
    QTest::newRow("quantity 0 counts the object 0 times")
        << Objects{{"1000,5", 3, "A"}, {"200", 0, "B"}} << "3001,5";
    // An object with no quantity is counted like quantity 0.
    QTest::newRow("no quantity counts 0 times") << Objects{{"1000", std::nullopt, "A"}} << "0";
    QTest::newRow("no objects") << Objects{} << "0";
    // 0,0001×3 + 0,1 + 0,2 = 0,3003 is exact, so the sum is kept as fixed-point ten-thousandths
    // rather than doubles.
    QTest::newRow("exact at four decimals")
        << Objects{{"0,0001", 3, "A"}, {"0,1", 1, "B"}, {"0,2", 1, "C"}} << "0,3003";
    // Far beyond what double sums keep exact to the ten-thousandth.
    QTest::newRow("large and exact")
        << Objects{{"123456789012,3457", 7, "A"}, {"0,0001", 1, "B"}} << "864197523086,42";
    // 123456789012,3457 × 7 = 864197523086,4199, and adding 0,0001 gives 864197523086,4200,
    // written "864197523086,42".
    QTest::newRow("the largest amount")
        << Objects{{"922337203685477,5807", 1, "A"}} << "922337203685477,5807";
    // Cost texts are trimmed before they are read.
    QTest::newRow("costs with blanks around") << Objects{{" 10 ", 2, "A"}} << "20";
}

void TestCosting::projectCost() {
    QFETCH(Objects, objects);
    QFETCH(QString, cost);
    QCOMPARE(costing::projectCost(objects), cost);
}

void TestCosting::projectCostFails_data() {
    QTest::addColumn<Objects>("objects");
    QTest::addColumn<QString>("inMessage");
    // A missing cost is reported by the object's name.
    QTest::newRow("cost never computed")
        << Objects{{"10", 1, "Насосная"}, {"", 2, "Котельная"}} << "Котельная";
    QTest::newRow("cost not a number") << Objects{{"10.5", 1, "Насосная"}} << "10.5";
    // 922337203685477 × 2 overflows. The message states the largest allowed amount, which the test
    // looks for.
    QTest::newRow("product beyond the range")
        << Objects{{"922337203685477", 2, "A"}} << "922337203685477,5807";
    // Each cost fits on its own, but their total of 10^15 does not, so the addition is checked as
    // well.
    QTest::newRow("sum beyond the range")
        << Objects{{"500000000000000", 1, "A"}, {"500000000000000", 1, "B"}}
        << "922337203685477,5807";
    // Overflow below the negative limit is reported with the same positive limit text.
    QTest::newRow("negative product beyond the range")
        << Objects{{"-922337203685477", 100, "A"}} << "922337203685477,5807";
}

// QFAIL is reached only if projectCost returns without throwing.
void TestCosting::projectCostFails() {
    QFETCH(Objects, objects);
    QFETCH(QString, inMessage);
    try {
        costing::projectCost(objects);
        QFAIL("no error");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(inMessage), e.what());
    }
}

// Builds a main that runs TestCosting without a GUI application. The included moc file supplies
// the slots' meta-object.
QTEST_GUILESS_MAIN(TestCosting)
#include "tst_costing.moc"
