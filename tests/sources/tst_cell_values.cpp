// Cell values of workbooks in the program's form: numbers, serial dates and the number
// formats that make a number a date.
#include <QtTest>

#include "sources/cell_values.h"
#include "sources/table_source.h"

using sources::DateKind;
// QTest::addColumn<DateKind> and QFETCH(DateKind, ...) only compile once DateKind is registered as
// a meta-type.
Q_DECLARE_METATYPE(sources::DateKind)

class TstCellValues : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Stored spreadsheet number text must come out with a decimal comma and no float noise,
    // rounded to 15 significant digits. For example, "1577.6000000000001" becomes "1577,6", and
    // "123456789.123456" (exactly 15 digits) keeps every digit.
    void numbers_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal comma") << "1577.6"
                                       << "1577,6";
        QTest::newRow("binary noise of a formula") << "1577.6000000000001"
                                                   << "1577,6";
        QTest::newRow("sum of tenths") << "0.30000000000000004"
                                       << "0,3";
        QTest::newRow("whole") << "12"
                               << "12";
        QTest::newRow("whole written as float") << "12.0"
                                                << "12";
        QTest::newRow("negative") << "-3.25"
                                  << "-3,25";
        // "-0" must lose its sign rather than print "-0".
        QTest::newRow("negative zero") << "-0"
                                       << "0";
        QTest::newRow("exponent, small") << "1E-3"
                                         << "0,001";
        // Large exponents expand to plain digits, not scientific notation.
        QTest::newRow("exponent, large") << "1.5E+20"
                                         << "150000000000000000000";
        QTest::newRow("fifteen digits kept") << "123456789.123456"
                                             << "123456789,123456";
        // Text that does not parse as a number passes through unchanged, and so does empty input.
        QTest::newRow("not a number stays") << "#N/A"
                                            << "#N/A";
        QTest::newRow("empty") << ""
                               << "";
    }
    void numbers() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromUtf8(sources::numberText(stored)), shown);
    }

    // Serials count days in the 1900 system, or from 1904 when date1904 is set; the kind picks
    // which parts are printed.
    void serialDates_data() {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<DateKind>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2024-01-05") << 45296.0 << false << DateKind::Date << "05.01.2024";
        QTest::newRow("leap day 2024") << 45351.0 << false << DateKind::Date << "29.02.2024";
        QTest::newRow("1900-01-01") << 1.0 << false << DateKind::Date << "01.01.1900";
        // The 1900 system keeps the spreadsheet's nonexistent 29 February 1900 as serial 60, so
        // serial 61 is 01.03.1900 and not 02.03.1900.
        QTest::newRow("Excel's 29.02.1900") << 60.0 << false << DateKind::Date << "29.02.1900";
        QTest::newRow("1900-03-01") << 61.0 << false << DateKind::Date << "01.03.1900";
        // The same day is 1462 lower in the 1904 system: 45296 − 1462 = 43834.
        QTest::newRow("1904 system") << 43834.0 << true << DateKind::Date << "05.01.2024";
        QTest::newRow("date and time")
            << 45296.5 << false << DateKind::DateTime << "05.01.2024 12:00:00";
        // For DateTime, a zero time of day is dropped, leaving only the date.
        QTest::newRow("date and time at midnight")
            << 45296.0 << false << DateKind::DateTime << "05.01.2024";
        // The fraction is a share of a day: 0.75 × 24 h = 18:00:00.
        QTest::newRow("time") << 0.75 << false << DateKind::Time << "18:00:00";
        // The fraction left is about a tenth of a millisecond short of a whole day, so rounding to
        // seconds carries it into the next day.
        QTest::newRow("rounds to the next day")
            << 45296.999999999 << false << DateKind::Date << "06.01.2024";
        // Serials before the epoch or beyond year 9999 are printed as plain numbers instead of
        // dates.
        QTest::newRow("negative is a number") << -1.0 << false << DateKind::Date << "-1";
        QTest::newRow("past 9999 is a number") << 3000000.0 << false << DateKind::Date << "3000000";
    }
    void serialDates() {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(DateKind, kind);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromUtf8(sources::serialDateText(serial, date1904, kind)), shown);
    }

    // Only the first ';' section of a format code decides its kind. Quoted text, colours and
    // locale tags in brackets are not read as date letters. "mm" next to seconds counts as
    // minutes, and [h] alone means Elapsed.
    void formatCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<DateKind>("kind");
        QTest::newRow("general") << "General" << DateKind::None;
        QTest::newRow("money") << "#,##0.00\\ \"₽\"" << DateKind::None;
        QTest::newRow("quoted letters") << "0.00\" dm\"" << DateKind::None;
        QTest::newRow("colour") << "[Red]0.00" << DateKind::None;
        QTest::newRow("exponent") << "0.00E+00" << DateKind::None;
        QTest::newRow("russian date") << "DD.MM.YYYY" << DateKind::Date;
        QTest::newRow("with locale") << "[$-419]d mmmm yyyy" << DateKind::Date;
        QTest::newRow("month and year") << "mmm yy" << DateKind::Date;
        QTest::newRow("time") << "h:mm:ss" << DateKind::Time;
        QTest::newRow("minutes are not months") << "mm:ss" << DateKind::Time;
        QTest::newRow("elapsed hours") << "[h]:mm" << DateKind::Elapsed;
        QTest::newRow("elapsed with a date is a date") << "dd.mm.yyyy [h]:mm" << DateKind::DateTime;
        QTest::newRow("date and time") << "dd/mm/yyyy hh:mm" << DateKind::DateTime;
        QTest::newRow("second section ignored") << "0.00;[Red]dd" << DateKind::None;
    }
    void formatCodes() {
        QFETCH(QString, code);
        QFETCH(DateKind, kind);
        QCOMPARE(sources::dateKindOfFormatCode(code), kind);
    }

    // Built-in number format ids: 0 and 4 give no date, 14 a date, 21 a time, 22 a date and time,
    // and 49 no date.
    void builtinFormats() {
        QCOMPARE(sources::dateKindOfBuiltinFormat(0), DateKind::None);
        QCOMPARE(sources::dateKindOfBuiltinFormat(4), DateKind::None);
        QCOMPARE(sources::dateKindOfBuiltinFormat(14), DateKind::Date);
        QCOMPARE(sources::dateKindOfBuiltinFormat(21), DateKind::Time);
        QCOMPARE(sources::dateKindOfBuiltinFormat(22), DateKind::DateTime);
        QCOMPARE(sources::dateKindOfBuiltinFormat(49), DateKind::None);
    }

    // ISO text loses a midnight time, and text that is not ISO stays unchanged. A duration's
    // fractional seconds are rounded, so 1.6 s shows as 00:00:02.
    void isoValues() {
        QCOMPARE(sources::isoDateText(u"2024-01-05"), QByteArray("05.01.2024"));
        QCOMPARE(sources::isoDateText(u"2024-01-05T00:00:00"), QByteArray("05.01.2024"));
        QCOMPARE(sources::isoDateText(u"2024-01-05T10:30:15"), QByteArray("05.01.2024 10:30:15"));
        QCOMPARE(sources::isoDateText(u"вчера"), QString("вчера").toUtf8());
        QCOMPARE(sources::isoDurationText(u"PT10H30M00S"), QByteArray("10:30:00"));
        QCOMPARE(sources::isoDurationText(u"PT0H0M1.6S"), QByteArray("00:00:02"));
    }

    // Column indexes start at zero: 25 is Z, 26 carries over to AA, and 16383 is XFD.
    void columnLetters() {
        QCOMPARE(sources::columnLetters(0), QString("A"));
        QCOMPARE(sources::columnLetters(25), QString("Z"));
        QCOMPARE(sources::columnLetters(26), QString("AA"));
        QCOMPARE(sources::columnLetters(16383), QString("XFD"));
    }
};

// This main runs the tests without a GUI application. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstCellValues)
#include "tst_cell_values.moc"
