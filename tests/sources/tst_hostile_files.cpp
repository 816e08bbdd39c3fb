// Small files that once froze the program for minutes or took gigabytes, books of the
// faults other programs' writers make, and delimited text in encodings that were misread;
// each written at test time by tests/data/sources/make_hostile.py. Time and memory are
// the benchmark's (bench_hostile_files); here, what is read and what is refused.
#include <QTemporaryDir>
#include <QtTest>

#include "books.h"
#include "sources/table_source.h"

// Reads files that make_hostile.py writes into a temporary directory. It checks which files are
// refused and with what message, and which ones read to the cells other programs show.
class TstHostileFiles : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Maps a bare file name to its path in the temporary directory.
    QString file(const QString& name) const { return dir.filePath(name); }

    // Opens the file and returns the sources::Error message, or an empty string if the file
    // opened. An empty string then fails the caller's startsWith check, so a file that should have
    // been refused still fails the test.
    QString refusal(const QString& name) const {
        try {
            sources::openTable(file(name));
        } catch (const sources::Error& e) {
            return e.message();
        }
        return {};
    }

  private Q_SLOTS:
    // Runs make_hostile.py with the temporary directory as its argument. ZELMO_TEST_DATA is joined
    // to the script's path as adjacent string literals at compile time. The text books::run
    // returns through why becomes the failure message.
    void initTestCase() {
        QString why;
        QVERIFY2(
            books::run("/usr/bin/python3",
                       {QStringLiteral(ZELMO_TEST_DATA "/sources/make_hostile.py"), dir.path()},
                       &why),
            qPrintable(why));
    }

    // Each reason is a fragment that must appear in the message, in the program's own Russian
    // wording. The numbers come from the reader's limits: 32 million characters of text in one
    // cell, and column 16385, one past XFD, which is reported as lying outside the sheet.
    void hostileFilesAreRefusedWithAReason_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("sheet nested 300 deep") << "deep.xlsx"
                                               << "вложены слишком глубоко";
        QTest::newRow("OpenDocument spans nested 300 deep") << "deep.ods"
                                                            << "вложены слишком глубоко";
        QTest::newRow("40 million blanks from 40,000 <text:s c=1000>")
            << "blanks.ods"
            << "текст одной ячейки длиннее 32 млн знаков";
        QTest::newRow("2,100 empty cells a billion columns wide, then a value")
            << "wide.ods"
            << "колонке 16385 лежит за пределами листа";
        QTest::newRow("two parts of one name") << "twice.xlsx"
                                               << "две части с одним именем";
    }
    // Each refusal must begin "Не удалось прочитать файл «…»" with the path in native separators,
    // so the message always names the file. The reason may appear anywhere after that.
    void hostileFilesAreRefusedWithAReason() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString message = refusal(name);
        QVERIFY2(message.startsWith("Не удалось прочитать файл «" +
                                    QDir::toNativeSeparators(file(name)) + "»"),
                 qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    }

    // Files that took minutes read right, as other programs read them.
    void cellsAsOthersReadThem_data() {
        // Each row reads record 1 at the given 0-based column. CR LF and a lone CR in shared
        // strings become LF, but an _x000D_ escape before CR LF keeps CR LF. Elapsed hours may
        // pass 24, as with 255:10:10, and a negative duration keeps its sign. 1.23456789E+22 is
        // written out in digits, kept to 15 significant digits. When the shared-strings part is
        // absent, string cells read empty while numbers still read.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");
        QTest::newRow("20,000 custom formats and styles, the last a date")
            << "styles_many.xlsx" << 0 << "05.01.2024";
        QTest::newRow("a shared string of 50,000 _x0041_")
            << "escapes.xlsx" << 0 << QString(50000, u'A');
        QTest::newRow("one line of 2 MB")
            << "one_line.csv" << 0 << QStringLiteral("Кабель ").repeated(150000);
        QTest::newRow("UTF-8 byte-order mark before each part") << "bom.xlsx" << 0 << "Кабель";
        QTest::newRow("parts in UTF-16") << "utf16.xlsx" << 1 << "1577,6";
        QTest::newRow("1904 dates, Excel 2013's x15:workbookPr after them")
            << "date1904_ext.xlsx" << 0 << "05.01.2024";
        QTest::newRow("CR LF in a shared string is LF") << "line_ends.xlsx" << 0 << "a\nb";
        QTest::newRow("_x000D_ before CR LF is CR LF") << "line_ends.xlsx" << 1 << "c\r\nd";
        QTest::newRow("a CR alone is LF") << "line_ends.xlsx" << 2 << "e\nf";
        QTest::newRow("[h]:mm:ss past a day") << "elapsed.xlsx" << 0 << "255:10:10";
        QTest::newRow("[h]:mm:ss of one day") << "elapsed.xlsx" << 1 << "24:00:00";
        QTest::newRow("built-in [h]:mm:ss") << "elapsed.xlsx" << 2 << "36:00:00";
        QTest::newRow("t=\"d\" ending in Z keeps its seconds")
            << "elapsed.xlsx" << 3 << "05.01.2024 10:30:15";
        QTest::newRow("1.23456789E+22 to 15 digits")
            << "elapsed.xlsx" << 4 << "12345678900000000000000";
        QTest::newRow("shared strings with a wrong count") << "wrong_count.xlsx" << 0 << "вторая";
        QTest::newRow("shared strings named, part absent: strings empty")
            << "strings_absent.xlsx" << 0 << "";
        QTest::newRow("shared strings named, part absent: numbers read")
            << "strings_absent.xlsx" << 1 << "12";
        QTest::newRow("a duration over 1000 hours") << "durations.ods" << 0 << "296296:17:36";
        QTest::newRow("a duration of a working day") << "durations.ods" << 1 << "10:30:00";
        QTest::newRow("a duration with days") << "durations.ods" << 2 << "26:00:00";
        QTest::newRow("a negative duration") << "durations.ods" << 3 << "-01:30:00";
    }
    // Opens each file and compares only record 1 at the row's column.
    void cellsAsOthersReadThem() {
        QFETCH(QString, name);
        QFETCH(int, column);
        QFETCH(QString, shown);
        const auto table = sources::openTable(file(name));
        QCOMPARE(table->text(1, column), shown);
    }

    // One file for each byte order, both without a byte-order mark, so detection must find the
    // order from the text alone.
    void utf16WithoutByteOrderMark_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("little-endian") << "utf16le_nobom.csv"
                                       << "utf-16le";
        QTest::newRow("big-endian") << "utf16be_nobom.csv"
                                    << "utf-16be";
    }
    // Both files are detected with three records. Choosing either the exact name or plain "utf-16"
    // reads the same text and reports the encoding as not detected, so plain "utf-16" finds the
    // byte order itself. The designated initializer {.encoding = …} sets only that option. The
    // detected name must also appear in encodingNames().
    void utf16WithoutByteOrderMark() {
        QFETCH(QString, name);
        QFETCH(QString, encoding);
        const auto table = sources::openTable(file(name));
        QCOMPARE(table->encoding(), encoding);
        QVERIFY(table->encodingDetected());
        QCOMPARE(table->recordCount(), 3);
        QCOMPARE(table->text(2, 0), QStringLiteral("Кабель ВВГнг 3х2,5"));
        QCOMPARE(table->text(3, 1), QStringLiteral("12,5"));
        // Chosen in the window, by either name.
        for (const QString& chosen : {encoding, QStringLiteral("utf-16")}) {
            const auto again = sources::openTable(file(name), {.encoding = chosen});
            QCOMPARE(again->text(2, 0), QStringLiteral("Кабель ВВГнг 3х2,5"));
            QVERIFY(!again->encodingDetected());
        }
        QVERIFY(sources::encodingNames().contains(encoding));
    }

    void twoBadBytesInUtf8() {
        const auto table = sources::openTable(file("utf8_two_bad.csv"));
        QCOMPARE(table->encoding(), QStringLiteral("utf-8"));
        QCOMPARE(table->text(2, 0), QStringLiteral("Кабель� ВВГнг"));
        QCOMPARE(table->text(3, 0), QStringLiteral("Автомат ИЭК"));
        QCOMPARE(table->text(4, 0), QStringLiteral("Щит� распределительный"));
        QVERIFY2(table->warning().contains(QStringLiteral("«�» (записи 2, 4)")),
                 qPrintable(table->warning()));
        // A file that is all UTF-8 says nothing.
        QCOMPARE(sources::openTable(file("bom.xlsx"))->warning(), QString());
    }

    // Writes 64 zero bytes under a .dbf name. Choosing utf-16le for it must be refused with a
    // message about that encoding, and QFAIL fires if it opens instead.
    void utf16IsNoDbfEncoding() {
        QFile dbf(file("table.dbf"));
        QVERIFY(dbf.open(QIODevice::WriteOnly));
        dbf.write(QByteArray(64, '\0'));
        dbf.close();
        try {
            sources::openTable(dbf.fileName(), {.encoding = QStringLiteral("utf-16le")});
            QFAIL("opened");
        } catch (const sources::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("не пишутся в кодировке utf-16le")),
                     e.what());
        }
    }
};

// Runs the slots without a GUI application; the .moc include supplies the meta-object code for
// this file's class.
QTEST_GUILESS_MAIN(TstHostileFiles)
#include "tst_hostile_files.moc"
