// Delimited text files: every encoding and separator as Python's csv module writes
// them, the window's choices overriding detection, and the quoting rules on small
// inputs of our own.
#include <QTemporaryDir>
#include <QtTest>

#include "books.h"
#include "sources/csv_table.h"
#include "sources/table_source.h"

namespace {

// Flattens a table into one string per record, with cells joined by '|'. It reads records 1
// through recordCount() and columns 0 through columnCount()-1, so records count from one and
// columns from zero. Two records "a;b" and "c;d" give {"a|b", "c|d"}, and an empty table gives an
// empty list, as the "nothing" row expects.
QStringList records(const sources::TableSource& table) {
    QStringList out;
    for (int r = 1; r <= table.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c) cells << table.text(r, c);
        out << cells.join('|');
    }
    return out;
}

// Parses bytes held in memory, with no file behind them. A default QChar leaves the separator to
// detection, which separatorDetection relies on, while quotesAndLines fixes it at ';'. "test.csv"
// is the name errors carry, and outsideTheTableIsAnError looks for it.
std::unique_ptr<sources::TableSource> parse(const QByteArray& bytes, QChar separator = {}) {
    sources::OpenOptions options;
    options.separator = separator;
    return sources::parseCsv("test.csv", bytes, options);
}

}  // namespace

// Every slot reads files that initTestCase writes into one temporary directory, which lives as
// long as the test object. Each _data slot feeds the slot of the same name, one row at a time.
class TstCsvTable : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }

  private Q_SLOTS:
    // Writes the "csv" set of files with books::make before any test runs. On failure, the reason
    // returned through why becomes the message, and QtTest skips the remaining slots.
    void initTestCase() {
        QString why;
        QVERIFY2(books::make(dir.path(), {"csv"}, &why), qPrintable(why));
    }

    // Crosses five encodings with three separators, giving fifteen rows; for example "cp1251 tab"
    // reads csv_cp1251_tab.csv. The reported name can differ from the one in the file name:
    // utf-8-sig reports "utf-8" and utf-16 reports "utf-16le". Those two are the ones written with
    // a byte-order mark, and they are expected as not detected.
    void everyEncodingAndSeparator_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("detected");
        QTest::addColumn<QChar>("separator");
        const struct {
            const char* file;
            const char* name;
            bool detected;
        } encodings[] = {{"utf-8", "utf-8", true},
                         {"utf-8-sig", "utf-8", false},
                         {"cp1251", "cp1251", true},
                         {"cp866", "cp866", true},
                         {"utf-16", "utf-16le", false}};
        const struct {
            const char* name;
            QChar separator;
        } separators[] = {{"semicolon", ';'}, {"comma", ','}, {"tab", '\t'}};
        for (const auto& e : encodings)
            for (const auto& s : separators)
                QTest::addRow("%s %s", e.file, s.name)
                    << QString("csv_%1_%2.csv").arg(e.file, s.name) << QString(e.name) << e.detected
                    << s.separator;
    }
    // All fifteen files hold the same five records, so one expected list checks them all. The
    // record "||" shows that an empty record still has three cells, and the last two records keep
    // a quoted separator and a quoted line break. textUtf8 must give the same text as text(), as
    // UTF-8 bytes.
    void everyEncodingAndSeparator() {
        QFETCH(QString, name);
        QFETCH(QString, encoding);
        QFETCH(bool, detected);
        QFETCH(QChar, separator);
        const auto table = sources::openTable(file(name));
        QCOMPARE(table->encoding(), encoding);
        QCOMPARE(table->encodingDetected(), detected);
        QCOMPARE(table->separator(), separator);
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->columnName(2), QString("C"));
        QCOMPARE(records(*table),
                 QStringList({"Наименование|Цена|Артикул", "Кабель ВВГнг 3х2,5|1577,6|A-1", "||",
                              "Автомат \"ИЭК\"; 16А|12,50|B;2", "Строка с переводом\nстроки|-3|"}));
        QCOMPARE(QString::fromUtf8(table->textUtf8(4, 0)), QString("Автомат \"ИЭК\"; 16А"));
    }

    // A chosen encoding overrides detection and is reported as not detected, even when it misreads
    // the cp1251 file. "авто" hands the encoding back to detection, while a chosen ',' still wins.
    // Record 2 then splits at the comma in "3х2,5", so cell 1 is "5;1577", running up to the comma
    // in "1577,6". An unknown encoding name throws sources::Error.
    void theWindowsChoicesWin() {
        sources::OpenOptions options;
        options.encoding = "cp866";
        const auto misread = sources::openTable(file("csv_cp1251_semicolon.csv"), options);
        QCOMPARE(misread->encoding(), QString("cp866"));
        QVERIFY(!misread->encodingDetected());
        QVERIFY(misread->text(2, 0) != QString("Кабель ВВГнг 3х2,5"));

        options.encoding = "авто";
        options.separator = ',';
        const auto split = sources::openTable(file("csv_cp1251_semicolon.csv"), options);
        QCOMPARE(split->encoding(), QString("cp1251"));
        QCOMPARE(split->separator(), QChar(','));
        QCOMPARE(split->text(2, 0), QString("Кабель ВВГнг 3х2"));
        QCOMPARE(split->text(2, 1), QString("5;1577"));

        options.encoding = "klingon";
        QVERIFY_THROWS_EXCEPTION(sources::Error,
                                 sources::openTable(file("csv_cp1251_semicolon.csv"), options));
    }

    // CR LF, a lone LF and a lone CR each end a record, and a missing final break loses nothing.
    // Empty lines stay as records of two empty cells, because the column count is two. Inside
    // quotes, a doubled quote becomes one quote. A quote inside an unquoted field stays as text,
    // text after a closing quote is appended, and a quote left open takes the rest of the input.
    // Spaces around fields are kept.
    void quotesAndLines_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("CR LF") << QByteArray("a;b\r\nc;d\r\n") << QStringList{"a|b", "c|d"};
        QTest::newRow("LF, no last break") << QByteArray("a;b\nc;d") << QStringList{"a|b", "c|d"};
        QTest::newRow("CR only") << QByteArray("a;b\rc;d\r") << QStringList{"a|b", "c|d"};
        QTest::newRow("empty lines kept")
            << QByteArray("a;1\n\n\nb;2\n") << QStringList{"a|1", "|", "|", "b|2"};
        QTest::newRow("separator, break and quotes inside quotes")
            << QByteArray("\"x;y\";\"1\n2\";\"say \"\"hi\"\"\"\n")
            << QStringList{"x;y|1\n2|say \"hi\""};
        QTest::newRow("empty quoted field") << QByteArray("\"\";b\n") << QStringList{"|b"};
        QTest::newRow("quote inside a bare field")
            << QByteArray("ab\"c;d\n") << QStringList{"ab\"c|d"};
        QTest::newRow("text after the closing quote")
            << QByteArray("\"ab\"c;d\n") << QStringList{"abc|d"};
        QTest::newRow("quote left open runs to the end")
            << QByteArray("a;\"bc\nd;e") << QStringList{"a|bc\nd;e"};
        QTest::newRow("blanks kept") << QByteArray(" a ; b \n") << QStringList{" a | b "};
        QTest::newRow("nothing") << QByteArray() << QStringList{};
    }
    // The separator is fixed at ';', so only quoting and line ends are under test.
    void quotesAndLines() {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, expected);
        QCOMPARE(records(*parse(input, ';')), expected);
    }

    // Decimal commas inside names do not outvote ';', and commas in numbers do not outvote tabs.
    // Separators inside quotes are not counted, and input with no separator at all reports ';'.
    void separatorDetection_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("commas inside names, semicolons between")
            << QByteArray("Кабель 3х2,5, медь;12,5;шт\nПровод;1,2;м\n") << QChar(';');
        QTest::newRow("commas only") << QByteArray("a,b,c\nd,e,f\n") << QChar(',');
        QTest::newRow("tabs, commas in numbers")
            << QByteArray("a\t1,5\tx\nb\t2,5\ty\n") << QChar('\t');
        QTest::newRow("quoted semicolons do not count")
            << QByteArray("\"a;b\",c\n\"d;e\",f\n") << QChar(',');
        QTest::newRow("one column") << QByteArray("a\nb\n") << QChar(';');
    }
    void separatorDetection() {
        QFETCH(QByteArray, input);
        QFETCH(QChar, separator);
        QCOMPARE(parse(input)->separator(), separator);
    }

    // The same two words arrive as UTF-8, as UTF-8 after a byte-order mark, and as cp1251 and
    // cp866 bytes. Each must decode so that the first cell is exactly "Щит", so no mark may be
    // left in that cell. Pure ASCII is reported as utf-8.
    void encodingDetection_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("first");
        const QString text = "Щит;Провод";
        QTest::newRow("utf-8") << text.toUtf8() << "utf-8"
                               << "Щит";
        QTest::newRow("utf-8 with BOM") << "\xEF\xBB\xBF" + text.toUtf8() << "utf-8"
                                        << "Щит";
        QTest::newRow("cp1251") << QByteArray("\xD9\xE8\xF2;\xCF\xF0\xEE\xE2\xEE\xE4") << "cp1251"
                                << "Щит";
        QTest::newRow("cp866") << QByteArray("\x99\xA8\xE2;\x8F\xE0\xAE\xA2\xAE\xA4") << "cp866"
                               << "Щит";
        QTest::newRow("ascii is utf-8") << QByteArray("a;b") << "utf-8"
                                        << "a";
    }
    void encodingDetection() {
        QFETCH(QByteArray, input);
        QFETCH(QString, encoding);
        QFETCH(QString, first);
        const auto table = parse(input);
        QCOMPARE(table->encoding(), encoding);
        QCOMPARE(table->text(1, 0), first);
    }

    // The table has one record of two cells, so record 0, record 2 and column 2 all throw
    // sources::Error. The message names the source, here "test.csv" from parse.
    void outsideTheTableIsAnError() {
        const auto table = parse("a;b\n");
        QVERIFY_THROWS_EXCEPTION(sources::Error, table->text(2, 0));
        QVERIFY_THROWS_EXCEPTION(sources::Error, table->text(0, 0));
        QVERIFY_THROWS_EXCEPTION(sources::Error, table->text(1, 2));
        try {
            table->text(1, 5);
        } catch (const sources::Error& e) {
            QVERIFY(e.message().contains("test.csv"));
        }
    }
};

// Runs the slots without a GUI application. The .moc include supplies the meta-object code for a
// QObject class defined in this .cpp.
QTEST_GUILESS_MAIN(TstCsvTable)
#include "tst_csv_table.moc"
