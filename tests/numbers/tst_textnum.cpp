/*
 * Checks the textnum helpers that turn decimal-comma text into numbers and back. readFixed reads
 * exact amounts as qint64 ten-thousandths, and writeFixed and write print them back. Digits past
 * the fourth decimal, or a double with more precision, are rounded to the nearest ten-thousandth
 * with ties to even. Text outside the qint64 range reads as empty, while toFixed and write throw
 * AppError. roundCents rounds doubles to cents, and trimming strips only codes 0 to 32.
 */
#include <QTest>
#include <limits>

#include "store/app_error.h"
#include "store/textnum.h"

using OptFixed = std::optional<qint64>;
// Registered so a std::optional<qint64> column can be filled in the data tables and read by
// QFETCH.
Q_DECLARE_METATYPE(OptFixed)

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
// The limits of the fixed-point type: kMax reads as "922337203685477,5807" and kMin as
// "-922337203685477,5808".
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

QString u16(const char16_t* text) { return QString::fromUtf16(text); }

// Qt Test runs every private slot as a test, and each "foo_data" first supplies the rows for
// "foo".
class TestTextnum : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void trimming_data();
    void trimming();
    void readFixed_data();
    void readFixed();
    void readAsDouble();
    void writeFixed_data();
    void writeFixed();
    void writeDouble_data();
    void writeDouble();
    void toFixedOutOfRange_data();
    void toFixedOutOfRange();
    void roundCents_data();
    void roundCents();
    void roundTrip();
};

void TestTextnum::trimming_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("both");
    QTest::addColumn<QString>("start");
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("only blanks") << " \t\r\n"
                                 << ""
                                 << "";
    // Every code from 0 to 32 is trimmed, control characters included. trimmedStart strips only
    // the leading ones and keeps the trailing \x1f.
    QTest::newRow("codes 0 and 32 at the ends")
        << QString(QChar(0)) + u16(u" a b \x1f") << "a b" << u16(u"a b \x1f");
    // U+00A0 is above 32, so it is kept at both ends.
    QTest::newRow("no-break space is not trimmed")
        << u16(u"\u00a0x\u00a0") << u16(u"\u00a0x\u00a0") << u16(u"\u00a0x\u00a0");
    // Code 33 is the first kept one, which marks the top of the trimmed range.
    QTest::newRow("code 33 stays") << "!x!"
                                   << "!x!"
                                   << "!x!";
}

void TestTextnum::trimming() {
    QFETCH(QString, text);
    QFETCH(QString, both);
    QFETCH(QString, start);
    QCOMPARE(textnum::trimmed(text), both);
    QCOMPARE(textnum::trimmedStart(text), start);
}

void TestTextnum::readFixed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptFixed>("expected");
    // An empty optional stands for text that readFixed rejects.
    const OptFixed none;

    // Values are scaled by 10 000: "10,5" is 105000 ten-thousandths.
    QTest::newRow("price 10,5") << "10,5" << OptFixed(105000);
    QTest::newRow("rate 75,1234") << "75,1234" << OptFixed(751234);
    QTest::newRow("whole 150") << "150" << OptFixed(1500000);
    QTest::newRow("ends trimmed") << " \t 2\r\n" << OptFixed(20000);
    QTest::newRow("minus") << "-0,5" << OptFixed(-5000);
    QTest::newRow("plus") << "+2" << OptFixed(20000);
    // "-0" reads as plain zero, since qint64 has no negative zero.
    QTest::newRow("minus zero") << "-0" << OptFixed(0);
    QTest::newRow("leading zeros") << "0007,10" << OptFixed(71000);
    // Leading zeros never count toward overflow, however many there are.
    QTest::newRow("many leading zeros") << "0000000000000000000000000001" << OptFixed(10000);
    // A comma may end or begin the number, as long as at least one digit is present.
    QTest::newRow("comma at the end") << "1," << OptFixed(10000);
    QTest::newRow("comma at the start") << ",5" << OptFixed(5000);

    QTest::newRow("empty") << "" << none;
    QTest::newRow("blanks only") << "  \t " << none;
    // A point is never read as a decimal mark or a digit-group mark.
    QTest::newRow("point") << "1.5" << none;
    QTest::newRow("point as grouping") << "1.000,5" << none;
    // A digit-group mark of any kind is rejected, whether blank, U+00A0 or U+202F.
    QTest::newRow("blank grouping") << "1 000" << none;
    QTest::newRow("no-break space grouping") << u16(u"1\u00a0000") << none;
    QTest::newRow("narrow no-break space grouping") << u16(u"1\u202f000") << none;
    // A trailing U+00A0 is not trimmed, so it makes the text unreadable.
    QTest::newRow("no-break space at the end") << u16(u"5\u00a0") << none;
    QTest::newRow("two commas") << "1,2,3" << none;
    QTest::newRow("comma alone") << "," << none;
    // A sign or a comma alone has no digits and is rejected.
    QTest::newRow("sign alone") << "-" << none;
    QTest::newRow("two signs") << "--1" << none;
    QTest::newRow("sign after blank inside") << "- 1" << none;
    QTest::newRow("exponent") << "1e3" << none;
    // The hyphen row of an unfetched rate label must not parse, so it cannot be taken for a rate.
    QTest::newRow("hyphens of an empty rate label") << QString(22, u'-') << none;
    QTest::newRow("unit after the number") << "2 шт" << none;
    QTest::newRow("tab inside") << "1\t5" << none;
    // Only ASCII digits count. Another script's digit is rejected even though it is a digit.
    QTest::newRow("arabic-indic digit") << u16(u"\u0661") << none;
    // Words and exponents that a general number parser accepts are rejected here.
    QTest::newRow("infinity word") << "inf" << none;

    // Digits past the fourth decimal: nearest, ties to even, judged on the decimal digits.
    QTest::newRow("fifth decimal 4") << "0,00014" << OptFixed(1);
    // 0,00016 is 1,6 ten-thousandths and goes to 2.
    QTest::newRow("fifth decimal 6") << "0,00016" << OptFixed(2);
    // 2,5 goes to the even 2, and 1,5 in the next row also goes to 2.
    QTest::newRow("tie to even down") << "0,00025" << OptFixed(2);
    QTest::newRow("tie to even up") << "0,00015" << OptFixed(2);
    // 0,5 goes to 0, the even neighbour.
    QTest::newRow("tie at zero") << "0,00005" << OptFixed(0);
    // A nonzero digit anywhere after the 5 makes it more than a tie, so 2,50000001 becomes 3.
    QTest::newRow("above the tie further on") << "0,000250000001" << OptFixed(3);
    QTest::newRow("below the tie") << "0,0000499999" << OptFixed(0);
    QTest::newRow("negative tie") << "-0,00015" << OptFixed(-2);
    // 9999,5 goes to the even 10000, carrying into the whole part to give 1,0000.
    QTest::newRow("carry into the whole") << "0,99995" << OptFixed(10000);

    // The qint64 range of ten-thousandths.
    QTest::newRow("largest") << "922337203685477,5807" << OptFixed(kMax);
    // One past kMax gives an empty result rather than wrapping around.
    QTest::newRow("largest plus one") << "922337203685477,5808" << none;
    QTest::newRow("smallest") << "-922337203685477,5808" << OptFixed(kMin);
    QTest::newRow("smallest minus one") << "-922337203685477,5809" << none;
    // Rounding is done before the range check: ,58074 rounds down to kMax, and ,58075 would round
    // to kMax + 1 and is rejected.
    QTest::newRow("largest rounded down") << "922337203685477,58074" << OptFixed(kMax);
    QTest::newRow("largest rounded up past the range") << "922337203685477,58075" << none;
    // Far too many digits gives an empty result too, with no exception.
    QTest::newRow("too many digits") << "99999999999999999999999999999999999999999" << none;
}

void TestTextnum::readFixed() {
    QFETCH(QString, text);
    QFETCH(OptFixed, expected);
    QCOMPARE(textnum::readFixed(text), expected);
}

// read follows the same syntax but returns a double, so it also rejects a point.
void TestTextnum::readAsDouble() {
    QCOMPARE(textnum::read(u"10,5"), std::optional<double>(10.5));
    QCOMPARE(textnum::read(u"0,125"), std::optional<double>(0.125));
    QCOMPARE(textnum::read(u"1.5"), std::optional<double>());
}

// writeFixed prints the shortest form, with no trailing zeros and no digit grouping.
void TestTextnum::writeFixed_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("1577,6") << qint64(15776000) << "1577,6";
    QTest::newRow("150") << qint64(1500000) << "150";
    QTest::newRow("150,015") << qint64(1500150) << "150,015";
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("one ten-thousandth") << qint64(1) << "0,0001";
    QTest::newRow("negative fraction") << qint64(-5000) << "-0,5";
    QTest::newRow("negative whole") << qint64(-10000) << "-1";
    // 12345678900000 ten-thousandths is 1234567890, printed with no digit-group marks.
    QTest::newRow("no grouping") << qint64(12345678900000) << "1234567890";
    QTest::newRow("largest") << kMax << "922337203685477,5807";
    QTest::newRow("smallest") << kMin << "-922337203685477,5808";
}

// Each printed text must also read back to the same value.
void TestTextnum::writeFixed() {
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(textnum::writeFixed(value), text);
    QCOMPARE(textnum::readFixed(text), std::optional<qint64>(value));
}

void TestTextnum::writeDouble_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("1577.6") << 1577.6 << "1577,6";
    // Two cent roundings leave 1577,6000000000001, which is rounded to four decimals and prints as
    // "1577,6".
    QTest::newRow("1577.6 from two roundings") << 2 * 788.8000000000001 << "1577,6";
    QTest::newRow("150") << 150.0 << "150";
    QTest::newRow("501") << 501.0 << "501";
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0,3";
    // write rounds at the fourth decimal: 0,4 ten-thousandths gives "0" and 0,6 gives "0,0001".
    QTest::newRow("fifth decimal dropped") << 0.00004 << "0";
    QTest::newRow("fifth decimal rounds up") << 0.00006 << "0,0001";
    // Exact binary halves of a ten-thousandth go to the even neighbour.
    QTest::newRow("half ties down to even") << 0.03125 << "0,0312";
    // 0,09375 is 937,5 ten-thousandths exactly and goes to the even 938.
    QTest::newRow("half ties up to even") << 0.09375 << "0,0938";
    QTest::newRow("negative half ties to even") << -0.03125 << "-0,0312";
    // Negative zero prints without a sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative") << -1577.6 << "-1577,6";
    QTest::newRow("large whole") << 900000000000000.0 << "900000000000000";
}

void TestTextnum::writeDouble() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(textnum::write(value), text);
}

void TestTextnum::toFixedOutOfRange_data() {
    QTest::addColumn<double>("value");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    // 2^63 ten-thousandths is one step past kMax, so the conversion must throw, not saturate or
    // wrap.
    QTest::newRow("2^63 ten-thousandths") << 922337203685477.5808;
    // 10^15 is past kMax / 10 000 (about 9,22×10^14), so it is out of range in either sign.
    QTest::newRow("1e15") << 1e15;
    QTest::newRow("-1e15") << -1e15;
}

// toFixed and write must both refuse each value with AppError rather than return a number.
void TestTextnum::toFixedOutOfRange() {
    QFETCH(double, value);
    QVERIFY_THROWS_EXCEPTION(AppError, textnum::toFixed(value));
    QVERIFY_THROWS_EXCEPTION(AppError, textnum::write(value));
}

void TestTextnum::roundCents_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // The quotient by 0.01 decides: exact halves go to the even neighbour, and a value
    // whose quotient falls just short of a half (1.005, 0.285) rounds down.
    QTest::newRow("0,125 ties down to 0,12") << 0.125 << 0.12;
    // 13,5 cents ties up to the even 14, while 12,5 cents ties down to 12.
    QTest::newRow("0,135 ties up to 0,14") << 0.135 << 0.14;
    QTest::newRow("-0,125") << -0.125 << -0.12;
    // 0,5 cent goes to 0, its even neighbour.
    QTest::newRow("0,005 to zero") << 0.005 << 0.0;
    QTest::newRow("0,015") << 0.015 << 0.02;
    // 2,5 cents goes down to 2, while 0,015 in the row above goes up to 2.
    QTest::newRow("0,025") << 0.025 << 0.02;
    // 267,5 cents goes to the even 268.
    QTest::newRow("2,675") << 2.675 << 2.68;
    QTest::newRow("1,005 just short of the half") << 1.005 << 1.0;
    QTest::newRow("0,285 just short of the half") << 0.285 << 0.28;
    // The product is not exactly 788,7957, and the expected double is written with all its digits.
    QTest::newRow("10,5 × 75,1234") << 10.5 * 75.1234 << 788.8000000000001;
    QTest::newRow("already cents") << 1577.6 << 1577.6000000000001;
    // 100,01 × 1,5 is 15001,5 cents in decimal, and the result is the even 150,02.
    QTest::newRow("100,01 × 1,5") << 100.01 * 1.5 << 150.02;
}

void TestTextnum::roundCents() {
    QFETCH(double, value);
    QFETCH(double, expected);
    // The comparison below is between doubles, and the full 17-digit value is printed if it fails.
    const double got = textnum::roundCents(value);
    // Exact: the rounding is defined on doubles, so the bits must match.
    QVERIFY2(got == expected, qPrintable(QString::number(got, 'g', 17)));
}

void TestTextnum::roundTrip() {
    // Whatever is written reads back as the same amount.
    const qint64 samples[] = {0, 1, -1, 9999, 10001, 15776000, 123456789012345, kMax, kMin};
    // The samples cover zero, ±1 ten-thousandth, values on both sides of a whole number, and both
    // range limits, each of which must survive writeFixed and then readFixed unchanged.
    for (const qint64 v : samples)
        QCOMPARE(textnum::readFixed(textnum::writeFixed(v)), std::optional<qint64>(v));
}

// Builds a main that runs TestTextnum without a GUI application. The moc include supplies the
// meta-object for the slots.
QTEST_GUILESS_MAIN(TestTextnum)
#include "tst_textnum.moc"
