// Workbooks (.xlsx, .ods, .xls) written by independent writers at test time, read
// cell by cell as a person sees them, and damaged or hostile books refused with a
// message naming the file.
#include <QTemporaryDir>
#include <QtTest>

#include "books.h"
#include "sources/table_source.h"

namespace {

// The expected names of records 3, 5 and 6, shared by the tests. kName5 holds quotes and a
// semicolon and kName6 holds a line break, and every writer must keep them intact.
const QString kName3 = QStringLiteral("Кабель ВВГнг 3х2,5");
const QString kName5 = QStringLiteral("Автомат \"ИЭК\" ВА47-29; 16А");
const QString kName6 = QStringLiteral("Строка с переводом\nстроки");

// Reads one record, numbered from 1, across every column. An unreadable cell throws out of it and
// fails the test.
QStringList row(const sources::TableSource& table, int record) {
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c) cells << table.text(record, c);
    return cells;
}

}  // namespace

class TstWorkbooks : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // When this is non-empty, the lo.* tests and the hostile .ods tests skip with this text as the
    // reason.
    QString office;  // why LibreOffice's books are missing, if they are
    QString file(const QString& name) const { return dir.filePath(name); }

  private Q_SLOTS:
    // Builds the Python-written books first. Then LibreOffice converts xlsxwriter.xlsx to .ods and
    // .xls in a private profile directory. Failures are gathered in office instead of failing, so
    // the other tests still run without LibreOffice. lo.xlsx is made from lo.ods only when both
    // conversions succeeded, and the hostile .ods set only when all three did.
    void initTestCase() {
        QString why;
        QVERIFY2(
            books::make(dir.path(),
                        {"openpyxl", "writeonly", "isodates", "xlsxwriter", "date1904", "hostile"},
                        &why),
            qPrintable(why));
        const QString profile = dir.filePath("lo_profile");
        for (const auto& [format, target] :
             {std::pair{"ods", "lo.ods"}, std::pair{"xls", "lo.xls"}}) {
            const QString failed =
                books::convert(file("xlsxwriter.xlsx"), format, file(target), profile);
            if (!failed.isEmpty()) office += failed;
        }
        // LibreOffice's own .xlsx, from its .ods (its writer, not a copy of another's).
        if (office.isEmpty())
            office = books::convert(file("lo.ods"), "xlsx", file("lo.xlsx"), profile);
        if (office.isEmpty())
            QVERIFY2(books::make(dir.path(), {"hostile_ods"}, &why), qPrintable(why));
    }

    // formulasCached is false for the openpyxl books, whose formula cells hold no stored result,
    // so their Сумма column reads empty. The other writers store results, and those results are
    // shown.
    void thePriceListAsAPersonSeesIt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("formulasCached");
        QTest::newRow("openpyxl, inline strings") << "openpyxl.xlsx" << false;
        QTest::newRow("openpyxl write-only") << "writeonly.xlsx" << false;
        QTest::newRow("openpyxl ISO dates") << "isodates.xlsx" << false;
        QTest::newRow("xlsxwriter, shared strings") << "xlsxwriter.xlsx" << true;
        QTest::newRow("xlsxwriter, 1904 dates") << "date1904.xlsx" << true;
        QTest::newRow("LibreOffice .xlsx") << "lo.xlsx" << true;
        QTest::newRow("LibreOffice .ods") << "lo.ods" << true;
        QTest::newRow("LibreOffice .xls") << "lo.xls" << true;
    }
    // Every writer must give the same view: two sheets with the first chosen, no encoding, and 8
    // records of 5 columns. Numbers use a decimal comma, dates read dd.mm.yyyy, and the empty
    // record 4 keeps five empty cells. Record 7 is not compared.
    void thePriceListAsAPersonSeesIt() {
        QFETCH(QString, name);
        QFETCH(bool, formulasCached);
        if (name.startsWith("lo.") && !office.isEmpty()) QSKIP(qPrintable(office));
        const auto t = sources::openTable(file(name));
        QCOMPARE(t->sheetNames(), QStringList({"Прайс", "Склад"}));
        QCOMPARE(t->sheetIndex(), 0);
        QCOMPARE(t->encoding(), QString());
        QCOMPARE(t->recordCount(), 8);
        QCOMPARE(t->columnCount(), 5);
        QCOMPARE(t->columnName(4), QString("E"));
        QCOMPARE(t->text(1, 0), QString("Прайс-лист ООО «Ромашка»"));
        QCOMPARE(t->text(1, 1), QString());
        QCOMPARE(row(*t, 2), QStringList({"Наименование", "Цена", "Кол-во", "Дата", "Сумма"}));
        // Gives the expected formula result, or "" when the writer stores none. For example,
        // sum("18931,2") is 1577,6 × 12 for xlsxwriter and "" for openpyxl.
        const auto sum = [&](const char* value) { return formulasCached ? QString(value) : ""; };
        QCOMPARE(row(*t, 3), QStringList({kName3, "1577,6", "12", "05.01.2024", sum("18931,2")}));
        QCOMPARE(row(*t, 4), QStringList({"", "", "", "", ""}));
        QCOMPARE(row(*t, 5), QStringList({kName5, "0,1", "1000000", "29.02.2024", sum("100000")}));
        QCOMPARE(row(*t, 6), QStringList({kName6, "-3,25", "0", "31.12.1999", sum("0")}));
        QCOMPARE(row(*t, 8), QStringList({"", "", "", "", "итого"}));
        QCOMPARE(QString::fromUtf8(t->textUtf8(3, 0)), kName3);
    }

    // Each row's name is also the file it opens.
    void anotherSheet_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"openpyxl.xlsx", "xlsxwriter.xlsx", "lo.xlsx", "lo.ods", "lo.xls"})
            QTest::newRow(name) << name;
    }
    // A sheet is chosen by a 0-based index or by name. The name match ignores case, and an unknown
    // name falls back to sheet 0. An index past the last throws, and the message counts sheets
    // from 1: index 5 is reported as sheet 6 of 2.
    void anotherSheet() {
        QFETCH(QString, name);
        if (name.startsWith("lo.") && !office.isEmpty()) QSKIP(qPrintable(office));
        sources::OpenOptions byNumber;
        byNumber.sheetIndex = 1;
        const auto second = sources::openTable(file(name), byNumber);
        QCOMPARE(second->sheetIndex(), 1);
        QCOMPARE(row(*second, 1), QStringList({"Склад", "1"}));

        sources::OpenOptions byName;
        byName.sheetName = "склад";  // a supplier's setting in another case still finds it
        QCOMPARE(sources::openTable(file(name), byName)->sheetIndex(), 1);
        byName.sheetName = "Нет такого";
        QCOMPARE(sources::openTable(file(name), byName)->sheetIndex(), 0);

        sources::OpenOptions missing;
        missing.sheetIndex = 5;
        try {
            sources::openTable(file(name), missing);
            QFAIL("a sixth sheet was found");
        } catch (const sources::Error& e) {
            QVERIFY2(e.message().contains("нет листа 6: листов в ней 2"), qPrintable(e.message()));
        }
    }

    // The record count follows the farthest cell, 100,000, while only 3 columns exist. Record
    // 99,999 reads empty rather than being out of range.
    void aSparseSheetStaysSmall() {
        // The dimension claims the whole sheet; one cell lies 100,000 rows down.
        const auto t = sources::openTable(file("sparse.xlsx"));
        QCOMPARE(t->recordCount(), 100000);
        QCOMPARE(t->columnCount(), 3);
        QCOMPARE(t->text(100000, 2), QString("последняя"));
        QCOMPARE(t->text(99999, 2), QString());
    }

    // The book must open, and record 1 must read with its middle cell empty between the two
    // strings.
    void aStringPastTheTableReadsEmpty() {
        const auto t = sources::openTable(file("string_past_end.xlsx"));
        QCOMPARE(row(*t, 1), QStringList({"вторая", "", "первая"}));
    }

    // Each reason is a fragment the message must contain. The .ods rows need the hostile_ods
    // books, which initTestCase makes only when LibreOffice worked. An archive that unpacks past
    // 1024 МБ is refused.
    void hostileBooksAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated") << "truncated.xlsx"
                                   << "архив повреждён или обрезан";
        QTest::newRow("not an archive") << "not_a_zip.xlsx"
                                        << "архив";
        QTest::newRow("DTD and entities") << "dtd.xlsx"
                                          << "DTD";
        QTest::newRow("column past XFD") << "far_cell.xlsx"
                                         << "за пределами листа";
        QTest::newRow("row past 1048576") << "far_row.xlsx"
                                          << "за пределами листа";
        QTest::newRow("malformed XML") << "malformed.xlsx"
                                       << "повреждена";
        QTest::newRow("sheet part missing") << "no_sheet_part.xlsx"
                                            << "нет части «xl/worksheets/sheet1.xml»";
        QTest::newRow("truncated .ods") << "truncated.ods"
                                        << "архив повреждён или обрезан";
        QTest::newRow("DTD in .ods") << "dtd.ods"
                                     << "DTD";
        QTest::newRow("unpacks to a gigabyte") << "bomb.xlsx"
                                               << "больше допустимых 1024 МБ";
    }
    // The message must start with the file's native path and contain the row's reason. QFAIL
    // catches a hostile book that opens.
    void hostileBooksAreRefused() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        if (name.endsWith(".ods") && !office.isEmpty()) QSKIP(qPrintable(office));
        try {
            sources::openTable(file(name));
            QFAIL("the book was read");
        } catch (const sources::Error& e) {
            const QString m = e.message();
            QVERIFY2(m.startsWith("Не удалось прочитать файл «" +
                                  QDir::toNativeSeparators(file(name)) + "»"),
                     qPrintable(m));
            QVERIFY2(m.contains(reason), qPrintable(m));
        }
    }

    // formatOf looks at content, not the extension. A copy of xlsxwriter.xlsx named .xls is Xlsx
    // and opens. The checks after the early return need LibreOffice's books, so they run only when
    // office is empty.
    void formatByContentNotName() {
        // A supplier's .xlsx saved under .xls, and an .ods under .xlsx, still open.
        QFile::copy(file("xlsxwriter.xlsx"), file("misnamed.xls"));
        QCOMPARE(sources::formatOf(file("misnamed.xls")), sources::Format::Xlsx);
        QCOMPARE(sources::openTable(file("misnamed.xls"))->text(3, 1), QString("1577,6"));
        if (!office.isEmpty()) return;
        QFile::copy(file("lo.ods"), file("misnamed.xlsx"));
        QCOMPARE(sources::formatOf(file("misnamed.xlsx")), sources::Format::Ods);
        QCOMPARE(sources::formatOf(file("lo.xls")), sources::Format::Xls);
    }
};

// Runs the slots without a GUI application; the .moc include supplies the meta-object code for
// this file's class.
QTEST_GUILESS_MAIN(TstWorkbooks)
#include "tst_workbooks.moc"
