// The price-list window with workbooks and CSV files: the sheet chooser, the load from a
// sheet, the supplier's source settings (encoding, sheet, separator) kept beside its
// column profile, and a damaged book refused by name.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "app/main_window.h"
#include "pricelists/price_list_window.h"
#include "sources/books.h"
#include "sources/table_model.h"
#include "support/test_program.h"
#include "ui/db_grid.h"

namespace {

const QString kCatalogue = QStringLiteral(
    "insert into tfirms (fdescr, fnumcols) values ('Альфа', '1,2,3');\n"
    "insert into tfirms (fdescr, fnumcols) values ('Бета', '');\n"
    "insert into tgroups (fdescr) values ('Кабели')");

void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

void clickRow(QTableView* grid, int row) {
    grid->scrollTo(grid->model()->index(row, 0));
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

QString viewText(Tf_myimport* w, int row, int column) {
    return w->DBGrid3->model()->index(row, column).data().toString();
}

QStringList items(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

}  // namespace

class PriceListSourcesTest : public QObject {
    Q_OBJECT

    QTemporaryDir books;
    QString book(const QString& name) const { return books.filePath(name); }

    struct Fixture {
        Fixture() {
            t.execute(kCatalogue);
            t.start();
            t.program.aForm1->MenuItem2Click();
            w = t.program.f_myimport;
        }
        TestProgram t;
        Tf_myimport* w = nullptr;
    };

    void openFile(Fixture& f, const QString& path) {
        f.t.prompts.files << path;
        click(f.w->BitBtn1);
    }

  private Q_SLOTS:
    void initTestCase() {
        QString why;
        QVERIFY2(books::make(books.path(), {"xlsxwriter", "csv", "hostile"}, &why),
                 qPrintable(why));
        QVERIFY2(books::run("/usr/bin/python3",
                            {ZELMO_TEST_DATA "/sources/make_xls.py", books.path()}, &why),
                 qPrintable(why));
    }

    void loadsTheRangeOfTheChosenSheet() {
        Fixture f;
        Tf_myimport* w = f.w;
        QVERIFY(!w->cb_sheet->isEnabled());
        openFile(f, book("xlsxwriter.xlsx"));
        QVERIFY(f.t.prompts.errors().isEmpty());
        QVERIFY(w->cb_sheet->isEnabled());
        QCOMPARE(items(w->cb_sheet), QStringList({"Прайс", "Склад"}));
        QCOMPARE(w->cb_sheet->currentText(), QString("Прайс"));
        QCOMPARE(w->DBGrid3->model()->rowCount(), 8);
        QCOMPARE(w->DBGrid3->model()->headerData(1, Qt::Horizontal).toString(), QString("2 · B"));
        QCOMPARE(viewText(w, 2, 1), QString("1577,6"));

        clickRow(w->DBGrid2, 0);  // Альфа: name 1, price 2, article 3
        clickRow(w->DBGrid4, 0);
        w->SpinEdit1->setValue(3);  // the title and the column names stay out
        w->SpinEdit2->setValue(100);
        w->RadioGroup1->findChild<QRadioButton*>("RadioGroup1_EUR")->click();
        click(w->btn_add_compo);
        QVERIFY2(f.t.prompts.errors().isEmpty(), qPrintable(f.t.prompts.errors().join('\n')));
        // The empty row 4 is skipped by the blank-name rule; every dash of a price becomes
        // a comma, whatever the file.
        QCOMPARE(f.t.query("select fdescr, fcena, farticul, ffirm, fgroup, fvaluta "
                           "from tcomponents order by _id"),
                 QStringList({"Кабель ВВГнг 3х2,5|1577,6|12|1|1|EUR",
                              "Автомат \"ИЭК\" ВА47-29; 16А|0,1|1000000|1|1|EUR",
                              "Строка с переводом\nстроки|,3,25|0|1|1|EUR"}));

        w->cb_sheet->setCurrentIndex(1);
        QCOMPARE(w->DBGrid3->model()->rowCount(), 1);
        QCOMPARE(viewText(w, 0, 0), QString("Склад"));
    }

    void theSuppliersSourceSettingsComeBack() {
        Fixture f;
        Tf_myimport* w = f.w;
        openFile(f, book("csv_cp1251_semicolon.csv"));
        QCOMPARE(w->Dbf1->table()->encoding(), QString("cp1251"));
        QVERIFY(w->cb_separator->toolTip().contains("«;»"));
        w->cb_encoding->setCurrentText("cp866");
        w->cb_separator->setCurrentText(",");
        QCOMPARE(w->Dbf1->table()->separator(), QChar(','));
        clickRow(w->DBGrid2, 0);  // Альфа has no settings yet: back to "авто"
        QCOMPARE(w->cb_encoding->currentText(), QString("авто"));
        QCOMPARE(w->cb_separator->currentText(), QString("авто"));
        QCOMPARE(w->Dbf1->table()->separator(), QChar(';'));
        w->cb_encoding->setCurrentText("cp1251");
        w->cb_separator->setCurrentText(";");
        click(w->btn_numcols);
        QCOMPARE(f.t.query("select ffirm, fencoding, fsheet, fseparator from tfirm_sources"),
                 QStringList{"1|cp1251||;"});
        QCOMPARE(f.t.query("select fnumcols from tfirms where _id=1"), QStringList{"1,2,3"});

        // Бета reads its books from the second sheet.
        openFile(f, book("xlsxwriter.xlsx"));
        clickRow(w->DBGrid2, 1);
        w->cb_sheet->setCurrentText("Склад");
        click(w->btn_numcols);
        QCOMPARE(f.t.query("select ffirm, fencoding, fsheet, fseparator from tfirm_sources "
                           "order by ffirm"),
                 QStringList({"1|cp1251||;", "2|авто|Склад|авто"}));

        clickRow(w->DBGrid2, 0);
        QCOMPARE(w->cb_encoding->currentText(), QString("cp1251"));
        QCOMPARE(w->cb_separator->currentText(), QString(";"));
        QCOMPARE(w->cb_sheet->currentText(), QString("Прайс"));
        clickRow(w->DBGrid2, 1);
        QCOMPARE(w->cb_sheet->currentText(), QString("Склад"));
        QCOMPARE(viewText(w, 0, 0), QString("Склад"));
        // A new book of Бета opens on its sheet at once.
        openFile(f, book("xlsxwriter.xlsx"));
        QCOMPARE(w->cb_sheet->currentText(), QString("Склад"));
        QVERIFY(f.t.prompts.errors().isEmpty());

        // Deleting a supplier takes its settings along.
        w->SQL_firms.setCurrentRow(1);
        click(w->btn_del_firm);
        QCOMPARE(f.t.query("select ffirm from tfirm_sources"), QStringList{"1"});
    }

    // A supplier's .xls whose price cell holds a number that its date format cannot show
    // (what Excel shows as ####): the view marks the cell, and the load stores nothing
    // rather than a made-up price, naming the row and the column.
    void anUnreadableCellIsMarkedAndNotLoaded() {
        Fixture f;
        Tf_myimport* w = f.w;
        openFile(f, book("values.xls"));
        QVERIFY(f.t.prompts.errors().isEmpty());
        QCOMPARE(viewText(w, 4, 1), QString("Кабель ВВГнг 3х2,5"));
        QCOMPARE(viewText(w, 4, 0), QString("⚠ не читается"));
        QVERIFY(w->DBGrid3->model()->index(4, 0).data(Qt::ToolTipRole).toString().contains(
            "число -5 в формате даты"));

        clickRow(w->DBGrid2, 0);
        clickRow(w->DBGrid4, 0);
        w->StringGrid1->item(0, 1)->setText("2");  // name B
        w->StringGrid1->item(1, 1)->setText("1");  // price A
        w->SpinEdit1->setValue(2);
        w->SpinEdit2->setValue(5);
        click(w->btn_add_compo);
        QCOMPARE(f.t.prompts.errors().size(), 1);
        const QString error = f.t.prompts.errors().first();
        QVERIFY2(error.contains("Запись 5 не прочитана, ничего не загружено") &&
                     error.contains("Ячейка A5 (строка 5, колонка 1)"),
                 qPrintable(error));
        QCOMPARE(f.t.query("select count(*) from tcomponents"), QStringList{"0"});
    }

    // A .cpg beside the table that a broken download filled with a web page: the table
    // opens in the code page its text shows, and the window says the .cpg was ignored.
    void aCpgThatNamesNoCodePageIsIgnoredAndSaid() {
        Fixture f;
        QFile::copy(ZELMO_TEST_DATA "/dbf/undeclared_cp1251.dbf", book("web.dbf"));
        QFile cpg(book("web.cpg"));
        QVERIFY(cpg.open(QIODevice::WriteOnly));
        cpg.write("<!DOCTYPE html>\n<html><body>Страница не найдена</body></html>\n");
        cpg.close();
        openFile(f, book("web.dbf"));
        QVERIFY2(f.t.prompts.errors().isEmpty(), qPrintable(f.t.prompts.errors().join('\n')));
        QCOMPARE(f.w->Dbf1->table()->encoding(), QString("cp1251"));
        QCOMPARE(viewText(f.w, 0, 0).trimmed(), QString("Светильник потолочный светодиодный"));
        QCOMPARE(f.t.prompts.messages().size(), 1);
        QVERIFY2(f.t.prompts.messages().first().contains("«web.cpg»"),
                 qPrintable(f.t.prompts.messages().first()));
        QVERIFY(f.w->cb_encoding->toolTip().contains("не учтён"));
    }

    void aDamagedBookIsRefusedByName() {
        Fixture f;
        openFile(f, book("truncated.xlsx"));
        QCOMPARE(f.t.prompts.errors().size(), 1);
        QVERIFY(f.t.prompts.errors().first().contains(
            "«" + QDir::toNativeSeparators(book("truncated.xlsx")) + "»"));
        QVERIFY(!f.w->Dbf1->table());
        QVERIFY(!f.w->cb_sheet->isEnabled());
    }

    // A hostile file is refused as such, off the window's thread; a file that is UTF-8 but
    // for two bytes reads as UTF-8, and the window says where the «�» are.
    void hostileAndDamagedText() {
        QString why;
        QVERIFY2(books::run("/usr/bin/python3",
                            {QStringLiteral(ZELMO_TEST_DATA "/sources/make_hostile.py"),
                             books.path(), "1", "hostile", "encodings"},
                            &why),
                 qPrintable(why));
        Fixture f;
        openFile(f, book("deep.ods"));
        QCOMPARE(f.t.prompts.errors().size(), 1);
        QVERIFY2(f.t.prompts.errors().first().contains("вложены слишком глубоко"),
                 qPrintable(f.t.prompts.errors().first()));
        QVERIFY(!f.t.prompts.errors().first().contains("Не хватило памяти"));
        openFile(f, book("utf8_two_bad.csv"));
        QCOMPARE(viewText(f.w, 1, 0), QStringLiteral("Кабель� ВВГнг"));
        QCOMPARE(f.t.prompts.messages().size(), 1);
        QVERIFY2(f.t.prompts.messages().first().contains("(записи 2, 4)"),
                 qPrintable(f.t.prompts.messages().first()));
        QVERIFY(f.w->cb_encoding->toolTip().contains("utf-8"));
        QVERIFY(items(f.w->cb_encoding).contains("utf-16le"));
    }
};

QTEST_MAIN(PriceListSourcesTest)
#include "tst_price_list_sources.moc"
