// The price-list window over a real database, as start-up builds it: suppliers and
// groups, the DBF source and the load, the profile, filters, deletions and items.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "app/main_window.h"
#include "pricelists/price_list_window.h"
#include "sources/table_model.h"
#include "support/refusing_trigger.h"
#include "support/test_program.h"
#include "ui/check_group.h"
#include "ui/db_grid.h"

namespace {

// Joins the test data directory, a string literal fixed at build time, with a relative name; the
// two files below and the damaged and sectioned books are all taken from there.
QString fixture(const QString& name) { return QStringLiteral(ZELMO_TEST_DATA "/") + name; }
// The tests below show this file as six records of six columns, its second column padded to forty
// characters; the other file, opened second in sourceFile, holds two records.
const QString kSupplierFile = fixture("pricelists/supplier_cp1251.dbf");
const QString kOtherFile = fixture("pricelists/other_cp866.dbf");

// Two suppliers, two groups and an item of each supplier in each group.
const QString kCatalogue = QStringLiteral(
    "insert into tfirms (fdescr, fnumcols) values ('Альфа', '2,5,');\n"
    "insert into tfirms (fdescr, fnumcols) values ('Бета', '');\n"
    "insert into tgroups (fdescr) values ('Кабели');\n"
    "insert into tgroups (fdescr) values ('Щиты');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('a1', '1', 1, 1, 'A1', 'RUB');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('a2', '2', 2, 1, 'A2', 'RUB');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('b1', '3', 1, 2, 'B1', 'RUB');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('b2', '4', 2, 2, 'B2', 'RUB')");

// A real left click on the widget, so the button's clicked signal and everything wired to it run
// as they would for the user, rather than calling a slot directly.
void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// A click on a row of a grid, as the user makes it.
void clickRow(QTableView* grid, int row) {
    // Scrolls the row into view first, so that visualRect gives a rectangle inside the viewport;
    // for a row scrolled away the click point could fall outside the grid and select nothing.
    grid->scrollTo(grid->model()->index(row, 0));
    // Column 1 is aimed at because it is the name column of the supplier and group grids, whose
    // headers controlsAreThereAndUsable checks, so the click lands on visible text.
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// QTableWidget::item is null for a cell never filled, so an absent cell and a blank one both read
// as an empty string. The default column 1 is the value column of the mapping grid, whose rows 0
// to 4 are name, price, article, group and supplier.
QString cell(QTableWidget* grid, int row, int column = 1) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Puts a fresh item in the value column of the row; QTableWidget takes ownership of it and deletes
// any item that stood there before.
void setCell(QTableWidget* grid, int row, const QString& text) {
    grid->setItem(row, 1, new QTableWidgetItem(text));
}

// Gathers one field of every row of a list as text, in the list's order, to compare what the items
// grid holds after a filter or a change made meanwhile.
QStringList listColumn(SqlList& list, const QString& field) {
    list.fetchAll();
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r) out << list.value(r, field);
    return out;
}

// Reads a cell of the source view exactly as displayed, so DBF text keeps its field padding; the
// expected values are padded with leftJustified to match.
QString viewText(Tf_myimport* w, int row, int column) {
    return w->DBGrid3->model()->index(row, column).data().toString();
}

}  // namespace

// Drives the price-list window through its widgets and checks the result in the database, where
// t.query returns each row as its fields joined by "|".
class PriceListWindowTest : public QObject {
    Q_OBJECT

    // The program with the catalogue, the price-list window brought up by its menu entry.
    struct Fixture {
        // An empty rows string skips the execute call, which gives the empty database of
        // emptyDatabaseOpensWithEmptyLists. The rows run before start, so the window opened next
        // already finds them.
        explicit Fixture(const QString& rows = kCatalogue) {
            if (!rows.isEmpty()) t.execute(rows);
            t.start();
            // Opens the window through its menu entry; f_myimport is read only after this call, as
            // the window the test then drives.
            t.program.aForm1->MenuItem2Click();
            w = t.program.f_myimport;
        }
        TestProgram t;
        Tf_myimport* w = nullptr;
    };

    // Queues the path as the answer of the next file dialog and then clicks the choose-file
    // button; an empty path stands for a cancelled dialog, as sourceFile uses it.
    void openFile(Fixture& f, const QString& path) {
        f.t.prompts.files << path;
        click(f.w->BitBtn1);
    }

  private Q_SLOTS:
    void controlsAreThereAndUsable() {
        Fixture f;
        Tf_myimport* w = f.w;
        QCOMPARE(w->size(), QSize(831, 860));
        const struct {
            const char* name;
            const char* text;
            const char* hint;
        } buttons[] = {
            {"btn_new_firm", nullptr, "Создать запись"},
            {"btn_rename_firm", nullptr, "Переименовать"},
            {"btn_del_firm", nullptr, "Удалить"},
            {"btn_new_group", nullptr, "Создать запись"},
            {"btn_rename_group", nullptr, "Переименовать"},
            {"btn_del_group", nullptr, "Удалить"},
            {"BitBtn1", nullptr, "Выбрать файл для загрузки"},
            {"btn_numcols", "Записать в профиль фирмы", "Записать колонки в профиль фирмы"},
            {"btn_move_down", nullptr, "Перепестить курсор в источнике"},
            {"btn_rename_group1", "Изменить цену текущего элемента", nullptr},
            {"btn_add_compo", "Загрузить из dbf", nullptr},
            {"btn_filtre", nullptr, "Фильтр"},
            {"btn_del_compo", nullptr, "Удалить"},
            {"btn_new_compo", "Добавить в список", "Создать запись"},
        };
        const QRect inside = w->rect();
        // A control counts as usable when it is visible, lies wholly inside the window and is at
        // least 20 by 16 pixels; mapTo gives its top-left in window coordinates, so controls
        // nested in group boxes are measured correctly.
        const auto usable = [&](QWidget* c) {
            const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
            return c->isVisible() && inside.contains(r) && r.width() >= 20 && r.height() >= 16;
        };
        for (const auto& b : buttons) {
            auto* button = w->findChild<QPushButton*>(b.name);
            QVERIFY2(button, b.name);
            // A null text or hint in the table means that property is not checked for that button;
            // every button is still required to exist and to be usable.
            if (b.text) QCOMPARE(button->text(), QString(b.text));
            if (b.hint) QCOMPARE(button->toolTip(), QString(b.hint));
            QVERIFY2(usable(button), b.name);
            // A caption fits its button.
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(),
                     b.name);
        }
        const struct {
            const char* name;
            const char* hint;
        } fields[] = {{"e_firmname", nullptr},
                      {"e_objectname", nullptr},
                      {"e_dbf", nullptr},
                      {"cb_encoding", nullptr},
                      {"SpinEdit1", "Стартовая строка источника"},
                      {"SpinEdit2", "Конечная строка источника (включительно)"},
                      {"cb_keep_noprice", nullptr},
                      {"e_cena", "Новая цена"},
                      {"e_descr", "Наименование"},
                      {"e_cena1", "Цена"},
                      {"e_art", "Артикул"},
                      {"DBGrid1", nullptr},
                      {"DBGrid2", nullptr},
                      {"DBGrid3", nullptr},
                      {"DBGrid4", nullptr},
                      {"StringGrid1", nullptr},
                      {"StringGrid2", nullptr},
                      {"CheckGroup1", nullptr},
                      {"RadioGroup1", nullptr}};
        for (const auto& c : fields) {
            auto* control = w->findChild<QWidget*>(c.name);
            QVERIFY2(control, c.name);
            if (c.hint) QCOMPARE(control->toolTip(), QString(c.hint));
            QVERIFY2(usable(control), c.name);
        }
        // The grids show some rows, the price grid the most.
        QVERIFY(w->DBGrid1->height() >= 200);
        QVERIFY(w->DBGrid2->height() >= 100 && w->DBGrid4->height() >= 100);
        QVERIFY(w->DBGrid3->height() >= 80);
        // At least six rows of the mapping grid are visible, with two pixels of slack, so all five
        // mapping rows fit without scrolling.
        QVERIFY(w->StringGrid1->viewport()->height() >= 6 * w->StringGrid1->rowHeight(0) - 2);

        QStringList groups;
        // The titles are looked up in this fixed order, not in the order of the widgets, so the
        // comparison does not depend on the layout.
        for (const char* name : {"GroupBox1", "GroupBox4", "GroupBox2", "GroupBox3"})
            groups << w->findChild<QGroupBox*>(name)->title();
        QCOMPARE(groups, QStringList({"Поставщики", "Группы изделий", "Источник данных",
                                      "Настройка загрузки в БД"}));
        QStringList labels;
        for (QLabel* l : w->findChildren<QLabel*>()) labels << l->text();
        for (const char* text : {"Наименование фирмы-поставщика", "Наименование группы",
                                 "Источник данных (dbf, xlsx, xls, ods, csv)", "Колонка приемника",
                                 "Колонка источника", "Выбор диапазона строк в  DBF",
                                 "Наименование", "Цена", "Артикул"})
            QVERIFY2(labels.contains(QString(text)), text);

        QCOMPARE(w->RadioGroup1->title(), QString("Валюта"));
        QStringList radios;
        // findChildren lists the radios in the order they were added as children, which is the
        // order compared below.
        for (QRadioButton* r : w->RadioGroup1->findChildren<QRadioButton*>()) radios << r->text();
        QCOMPARE(radios, QStringList({"RUB", "USD", "EUR"}));
        // With no radio clicked yet the currency is RUB; the load and the item by hand take
        // whichever radio is checked.
        QCOMPARE(w->currencyCode(), QString("RUB"));
        QCOMPARE(w->SpinEdit1->value(), 0);
        QCOMPARE(w->SpinEdit1->maximum(), 100000);
        QCOMPARE(w->SpinEdit2->value(), 0);
        QCOMPARE(w->cb_encoding->itemText(0), QString("авто"));
        QStringList strip;
        for (int c = 0; c < w->StringGrid2->columnCount(); ++c) strip << cell(w->StringGrid2, 0, c);
        // StringGrid2 is a one-row strip numbering the source columns from 1 to 6; sourceFile
        // checks that its column widths follow the view's.
        QCOMPARE(strip, QStringList({"1", "2", "3", "4", "5", "6"}));
        QStringList titles;
        for (int c = 0; c < 6; ++c)
            titles << w->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles,
                 QStringList({"Наименование", "Цена", "Группа", "Фирма", "Артикул", "Валюта"}));
        QCOMPARE(w->DBGrid2->model()->headerData(1, Qt::Horizontal).toString(),
                 QString("Наименование фирмы"));
        QCOMPARE(w->DBGrid4->model()->headerData(1, Qt::Horizontal).toString(),
                 QString("Наименование группы"));
    }

    void emptyDatabaseOpensWithEmptyLists() {
        // The lists open on empty tables; each button below must then cope with there being no
        // current row.
        Fixture f(QString{});
        QVERIFY(f.w->SQL_firms.isOpen() && f.w->SQL_firms.isEmpty());
        QVERIFY(f.w->SQL_groups.isEmpty() && f.w->SQL_compo.isEmpty());
        // Renaming, deleting and repricing with nothing there do nothing and say nothing.
        for (QPushButton* b : {f.w->btn_rename_firm, f.w->btn_del_firm, f.w->btn_rename_group,
                               f.w->btn_del_group, f.w->btn_rename_group1})
            click(b);
        // shown records every prompt, file dialogs included, so its emptiness means none of the
        // five buttons showed anything.
        QVERIFY(f.t.prompts.shown.isEmpty());
        // What needs a current row says which one is missing; nothing is written.
        click(f.w->btn_numcols);
        click(f.w->btn_new_compo);
        click(f.w->btn_del_compo);
        // The two supplier errors come from the profile button and from the item added by hand,
        // the item error from the delete, in the order of the clicks.
        QCOMPARE(f.t.prompts.errors(), QStringList({"Не выбран поставщик.", "Не выбран поставщик.",
                                                    "Не выбран элемент номенклатуры."}));
        QVERIFY(f.t.query("select * from tcomponents").isEmpty());
    }

    void suppliersAndGroups() {
        Fixture f;
        Tf_myimport* w = f.w;
        // Clicking Бета writes its id 2 into row 4 of the mapping grid, the supplier row.
        clickRow(w->DBGrid2, 1);
        QCOMPARE(cell(w->StringGrid1, 4), QString("2"));
        // An empty name is stored; afterwards the supplier clicked is still current and the
        // mapping keeps its id.
        w->e_firmname->clear();
        // A new supplier with an empty name is still inserted, taking id 3.
        click(w->btn_new_firm);
        QCOMPARE(f.t.query("select _id, fdescr from tfirms order by _id"),
                 QStringList({"1|Альфа", "2|Бета", "3|"}));
        // After the lists are read again the supplier clicked before, Бета in row 1, stays current
        // rather than the new row.
        QCOMPARE(w->SQL_firms.currentRow(), 1);
        QCOMPARE(cell(w->StringGrid1, 4), QString("2"));

        // Row 2 is the nameless supplier just added; renaming acts on the list's current row.
        w->SQL_firms.setCurrentRow(2);
        w->e_firmname->setText("ООО 'Гамма'");
        click(w->btn_rename_firm);
        QCOMPARE(f.t.query("select fdescr from tfirms where _id=3"), QStringList{"ООО 'Гамма'"});
        w->SQL_firms.setCurrentRow(1);
        // Deletes Бета; the supplier table loses the row, while the items that name supplier 2 are
        // left in place.
        click(w->btn_del_firm);
        QCOMPARE(f.t.query("select _id from tfirms order by _id"), QStringList({"1", "3"}));
        // Its items stay, with the old supplier id.
        QCOMPARE(f.t.query("select count(*) from tcomponents where ffirm=2"), QStringList{"2"});

        clickRow(w->DBGrid4, 1);
        // Clicking Щиты writes its id 2 into row 3, the group row of the mapping grid.
        QCOMPARE(cell(w->StringGrid1, 3), QString("2"));
        w->e_objectname->setText("Щиты учёта");
        w->SQL_groups.setCurrentRow(1);
        click(w->btn_rename_group);
        QCOMPARE(f.t.query("select _id, fdescr from tgroups where _id=2"),
                 QStringList{"2|Щиты учёта"});
        QCOMPARE(cell(w->StringGrid1, 3), QString("2"));
        w->e_objectname->setText("Розетки");
        click(w->btn_new_group);
        QCOMPARE(f.t.query("select fdescr from tgroups order by _id"),
                 QStringList({"Кабели", "Щиты учёта", "Розетки"}));
        // Adding a group reads the list again but keeps the renamed group, row 1, current rather
        // than the new one.
        QCOMPARE(w->SQL_groups.currentRow(), 1);
        click(w->btn_del_group);  // the group renamed is still current after the re-readings
        QCOMPARE(f.t.query("select fdescr from tgroups order by _id"),
                 QStringList({"Кабели", "Розетки"}));
        // Once the current group is deleted, selection falls back to the first row.
        QCOMPARE(w->SQL_groups.currentRow(), 0);  // gone: the first row instead
        QVERIFY(f.t.prompts.errors().isEmpty());
    }

    void profile() {
        Fixture f;
        Tf_myimport* w = f.w;
        // "2,5," fills the three cells with 2, 5 and an empty one.
        clickRow(w->DBGrid2, 0);
        // The profile "2,5," is split on commas into "2", "5" and an empty third cell, and cell 4
        // holds the supplier id 1.
        QCOMPARE(QStringList({cell(w->StringGrid1, 0), cell(w->StringGrid1, 1),
                              cell(w->StringGrid1, 2), cell(w->StringGrid1, 4)}),
                 QStringList({"2", "5", "", "1"}));
        // A supplier without a profile empties them.
        clickRow(w->DBGrid2, 1);
        QCOMPARE(QStringList({cell(w->StringGrid1, 0), cell(w->StringGrid1, 1),
                              cell(w->StringGrid1, 2), cell(w->StringGrid1, 4)}),
                 QStringList({"", "", "", "2"}));
        // Stored for the current supplier of the list, not the one of row "Фирма",
        // exactly as the cells stand.
        setCell(w->StringGrid1, 0, "3");
        // The leading space is kept: the cells are joined with commas just as they stand, so "3",
        // " 7" and "" become "3, 7,".
        setCell(w->StringGrid1, 1, " 7");
        setCell(w->StringGrid1, 2, "");
        w->SQL_firms.setCurrentRow(0);
        click(w->btn_numcols);
        QCOMPARE(f.t.query("select fnumcols from tfirms order by _id"), QStringList({"3, 7,", ""}));
        // setCurrentRow changes the list without a click, so the supplier row of the mapping grid
        // still shows 2 while the profile went to supplier 1.
        QCOMPARE(cell(w->StringGrid1, 4), QString("2"));
        clickRow(w->DBGrid2, 0);
        QCOMPARE(QStringList(
                     {cell(w->StringGrid1, 0), cell(w->StringGrid1, 1), cell(w->StringGrid1, 2)}),
                 QStringList({"3", " 7", ""}));
        QVERIFY(f.t.prompts.errors().isEmpty());
    }

    void sourceFile() {
        Fixture f;
        Tf_myimport* w = f.w;
        openFile(f, kSupplierFile);
        // The first prompt shown is the file dialog, whose text is its filter list.
        QCOMPARE(f.t.prompts.shown.first().text,
                 QString("Прайс-листы (*.dbf *.xlsx *.xlsm *.xls *.ods *.csv *.txt);;"
                         "DB-файл (*.dbf);;Книги Excel (*.xlsx *.xlsm *.xls);;"
                         "Книги OpenDocument (*.ods);;Текст CSV (*.csv *.txt);;Все (*)"));
        QCOMPARE(w->e_dbf->text(), kSupplierFile);
        // The supplier file fills the view with six records of six columns, and the cursor starts
        // on the first.
        QCOMPARE(w->DBGrid3->model()->rowCount(), 6);
        QCOMPARE(w->DBGrid3->model()->columnCount(), 6);
        QCOMPARE(viewText(w, 0, 1), QString("Кабель ВВГнг 3х2,5").leftJustified(40));
        QCOMPARE(w->DBGrid3->currentIndex().row(), 0);
        QCOMPARE(w->StringGrid2->columnWidth(1), w->DBGrid3->columnWidth(1));

        // The range start moves the view; numbers outside the file go to its ends.
        for (const auto& [spin, row] : {std::pair{3, 2}, {0, 0}, {100, 5}}) {
            // The spin box is one-based: 3 moves the cursor to view row 2, 0 is taken as the first
            // record and 100 as the last, index 5 of six.
            w->SpinEdit1->setValue(spin);
            click(w->btn_move_down);
            QCOMPARE(w->DBGrid3->currentIndex().row(), row);
        }

        // Cancelling the dialog changes nothing; a second file closes the first.
        openFile(f, QString());
        // A cancelled dialog leaves both the path and the open table as they were.
        QCOMPARE(w->e_dbf->text(), kSupplierFile);
        openFile(f, kOtherFile);
        QCOMPARE(w->e_dbf->text(), kOtherFile);
        QCOMPARE(w->DBGrid3->model()->rowCount(), 2);
        // The second file pads its first column to thirty characters, and its second column shows
        // 12,50.
        QCOMPARE(viewText(w, 1, 0), QString("Муфта").leftJustified(30));
        QCOMPARE(viewText(w, 0, 1), QString("12,50"));
        QVERIFY(f.t.prompts.errors().isEmpty());

        // Typing a path opens nothing.
        w->e_dbf->setText(kSupplierFile);
        // The path field only displays; the open table keeps the path of the last file chosen in
        // the dialog.
        QCOMPARE(w->Dbf1->table()->path(), kOtherFile);
    }

    void damagedFileIsNamedAndShowsNothing() {
        Fixture f;
        openFile(f, kSupplierFile);
        // A file that fails to open names itself in the error and leaves the view empty; the file
        // opened before does not stay on screen.
        openFile(f, fixture("dbf/bad_version.dbf"));
        QCOMPARE(f.t.prompts.errors().size(), 1);
        QVERIFY2(f.t.prompts.errors().first().contains("bad_version.dbf"),
                 qPrintable(f.t.prompts.errors().first()));
        QCOMPARE(f.w->DBGrid3->model()->rowCount(), 0);
        // With no table open, moving the cursor gives its own error, appended after the one about
        // the damaged file.
        click(f.w->btn_move_down);
        QCOMPARE(f.t.prompts.errors().last(), QString("Файл источника не открыт: выберите файл."));
    }

    void encodingChoiceReopensTheFile() {
        Fixture f;
        Tf_myimport* w = f.w;
        openFile(f, kSupplierFile);
        const QString right = QString("Кабель ВВГнг 3х2,5").leftJustified(40);
        QCOMPARE(viewText(w, 0, 1), right);
        // In the auto mode the tooltip names the code page found, cp1251 here.
        QVERIFY(w->cb_encoding->toolTip().contains("cp1251"));
        w->cb_encoding->setCurrentText("cp866");
        // Read as cp866 the same bytes give different text, and the table reports that encoding.
        QVERIFY(viewText(w, 0, 1) != right);
        QCOMPARE(w->Dbf1->table()->encoding(), QString("cp866"));
        // Item 0 is "авто", which brings back the detected code page and the right text.
        w->cb_encoding->setCurrentIndex(0);
        QCOMPARE(viewText(w, 0, 1), right);
        // The choice holds for the next file too.
        w->cb_encoding->setCurrentText("cp1251");
        openFile(f, kOtherFile);
        // An explicit choice holds for the next file too, although that file's name suggests
        // cp866.
        QCOMPARE(w->Dbf1->table()->encoding(), QString("cp1251"));
        QVERIFY(f.t.prompts.errors().isEmpty());
    }

    // Each row gives the first and last record of the range, the items expected as
    // "name|price|article|currency" and the message of the load.
    void load_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("said");
        // The values keep their DBF padding, and a price such as "7,5,1" is stored as the file has
        // it. Record 2 has a blank name, so the six records give these five items.
        const QStringList all{"Кабель ВВГнг 3х2,5|12,50       |  AB-1      |USD",
                              "Щит ЩРн-12| 100        |C3          |USD",
                              "Розетка 'Этюд'|7,5,1       |            |USD",
                              "Автомат ВА47-29|250         |D4          |USD",
                              "Последняя позиция|0,99        |E5          |USD"};
        // A range of 1 to 6 loads five items, the blank-named second record being skipped.
        QTest::newRow("1 to 6") << 1 << 6 << all << "Загружено 5 строк (строки 1–6)";
        // A reversed range loads nothing, but the message still states the range as entered.
        QTest::newRow("5 to 3") << 5 << 3 << QStringList() << "Загружено 0 строк (строки 5–3)";
        QTest::newRow("2 to 2, a blank name")
            << 2 << 2 << QStringList() << "Загружено 0 строк (строки 2–2)";
        // Record 3 is the second item of the list, and the message takes the singular form for one
        // row.
        QTest::newRow("3 to 3") << 3 << 3 << all.mid(1, 1) << "Загружена 1 строка (строки 3–3)";
        // The range said is the records there are.
        QTest::newRow("0 to 100000") << 0 << 100000 << all << "Загружено 5 строк (строки 1–6)";
    }

    void load() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QStringList, items);
        QFETCH(QString, said);
        Fixture f;
        Tf_myimport* w = f.w;
        openFile(f, kSupplierFile);
        clickRow(w->DBGrid2, 1);
        clickRow(w->DBGrid4, 1);
        // Mapping: name from source column 2, price from 5, article from 4.
        setCell(w->StringGrid1, 0, "2");
        setCell(w->StringGrid1, 1, "5");
        setCell(w->StringGrid1, 2, "4");
        w->RadioGroup1->findChild<QRadioButton*>("RadioGroup1_USD")->click();
        w->SpinEdit1->setValue(first);
        w->SpinEdit2->setValue(last);
        // Bета is already current from the click; the distinct query below checks that loaded
        // items get supplier 2 and group 2.
        w->SQL_firms.setCurrentRow(1);
        click(w->btn_add_compo);
        QCOMPARE(f.t.prompts.errors(), QStringList());
        QCOMPARE(f.t.prompts.messages(), QStringList{said});
        QCOMPARE(f.t.query("select fdescr, fcena, farticul, fvaluta from tcomponents "
                           "where _id>4 order by _id"),
                 items);
        if (!items.isEmpty())
            QCOMPARE(f.t.query("select distinct ffirm, fgroup from tcomponents where _id>4"),
                     QStringList{"2|2"});
        // The lists were read again, an empty range included, the supplier still selected.
        QCOMPARE(w->SQL_firms.currentRow(), 1);
        // The four catalogue items plus those loaded: the items list was read again even when
        // nothing was loaded.
        QCOMPARE(w->SQL_compo.rowCount(), 4 + items.size());
        // After a load the view's cursor stands on the last record of the range, capped at the
        // sixth: 1 to 6 gives index 5, 0 to 100000 gives min(100000, 6) - 1 = 5, and 3 to 3 gives
        // 2. Reversed ranges skip this check.
        if (last >= first) QCOMPARE(w->DBGrid3->currentIndex().row(), std::min(last, 6) - 1);
    }

    void wrongCellIsNamedAndNothingIsWritten() {
        Fixture f;
        Tf_myimport* w = f.w;
        openFile(f, kSupplierFile);
        // Альфа's profile leaves the article row empty, so the load is refused with the allowed
        // range 1 to 6 before any row is written.
        clickRow(w->DBGrid2, 0);  // profile 2,5 and an empty article cell
        clickRow(w->DBGrid4, 0);
        w->SpinEdit1->setValue(1);
        w->SpinEdit2->setValue(6);
        click(w->btn_add_compo);
        QCOMPARE(f.t.prompts.errors(),
                 QStringList{"В строке «Артикул» таблицы колонок должен стоять номер колонки "
                             "источника (от 1 до 6), а стоит «»."});
        QCOMPARE(f.t.query("select count(*) from tcomponents"), QStringList{"4"});
        QCOMPARE(w->SQL_compo.rowCount(), 4);
    }

    void noFileNoLoad() {
        Fixture f;
        // Gives a valid range but no source file, to show the file is checked for first.
        f.w->SpinEdit1->setValue(1);
        f.w->SpinEdit2->setValue(1);
        click(f.w->btn_add_compo);
        QCOMPARE(f.t.prompts.errors(), QStringList{"Не выбран файл источника."});
    }

    void failureAtALaterRecordLeavesNothing() {
        // The trigger refuses any insert whose name starts with "Автомат", which is record 5,
        // after records 1, 3 and 4 have already gone in.
        Fixture f(
            kCatalogue + ";\n" +
            refusingTrigger("tcomponents", "new.fdescr like 'Автомат%'", "отказ").join(";\n"));
        Tf_myimport* w = f.w;
        openFile(f, kSupplierFile);
        // Sets all five mapping rows: name 2, price 5, article 4, group 1 and supplier 1.
        for (int row = 0; row < 5; ++row)
            setCell(w->StringGrid1, row, QStringList({"2", "5", "4", "1", "1"})[row]);
        w->SpinEdit1->setValue(1);
        w->SpinEdit2->setValue(6);
        click(w->btn_add_compo);
        QCOMPARE(f.t.prompts.errors().size(), 1);
        QVERIFY(f.t.prompts.errors().first().contains("отказ"));
        // The count stays at four, so the items inserted before the refusal were undone with it: a
        // load is all or nothing.
        QCOMPARE(f.t.query("select count(*) from tcomponents"), QStringList{"4"});
        // The window goes on: the lists show what they showed, the next load works.
        QCOMPARE(w->SQL_compo.rowCount(), 4);
        // Records 1 to 3 hold Кабель and Щит, the blank second record being skipped, so two more
        // items take the count to six.
        w->SpinEdit2->setValue(3);
        click(w->btn_add_compo);
        QCOMPARE(f.t.query("select count(*) from tcomponents"), QStringList{"6"});
    }

    // Each row sets the three boxes (current item, supplier, group) and gives the query the filter
    // must build, the names it shows and the names left after deleting.
    void filterAndDelete_data() {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("byFirm");
        QTest::addColumn<bool>("byGroup");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("left");
        // Current: supplier "Бета" (2), group "Щиты" (2), item b1.
        const QStringList all{"a1", "a2", "b1", "b2"};
        const QString base = "select * from tcomponents";
        QTest::newRow("none") << false << false << false << base << all << all;
        // The current-item box alone does not narrow the filter, but the delete removes only the
        // current item b1.
        QTest::newRow("current") << true << false << false << base << all
                                 << QStringList({"a1", "a2", "b2"});
        QTest::newRow("firm") << false << true << false << base + " where ffirm=2"
                              << QStringList({"b1", "b2"}) << QStringList({"a1", "a2"});
        // With the supplier box on, the current-item box makes no difference to the delete: every
        // item of supplier 2 goes, b1 included.
        QTest::newRow("current and firm") << true << true << false << base + " where ffirm=2"
                                          << QStringList({"b1", "b2"}) << QStringList({"a1", "a2"});
        QTest::newRow("firm and group")
            << false << true << true << base + " where ffirm=2 and fgroup=2" << QStringList{"b2"}
            << QStringList({"a1", "a2", "b1"});
        QTest::newRow("all three") << true << true << true << base + " where ffirm=2 and fgroup=2"
                                   << QStringList{"b2"} << QStringList({"a1", "a2", "b1"});
        QTest::newRow("group") << false << false << true << base + " where fgroup=2"
                               << QStringList({"a2", "b2"}) << QStringList({"a1", "b1"});
        QTest::newRow("current and group")
            << true << false << true << base + " where fgroup=2" << QStringList({"a2", "b2"})
            << QStringList({"a1", "b1"});
    }

    void filterAndDelete() {
        QFETCH(bool, current);
        QFETCH(bool, byFirm);
        QFETCH(bool, byGroup);
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, left);
        Fixture f;
        Tf_myimport* w = f.w;
        // Sets the current supplier, group and item and the boxes; it is called again before the
        // delete because the list is reopened in between.
        const auto choose = [&] {
            w->SQL_firms.setCurrentRow(1);
            w->SQL_groups.setCurrentRow(1);
            // Row 2 of the full list is b1, which makes it the current item.
            w->SQL_compo.setCurrentRow(2);
            w->CheckGroup1->setChecked(0, current);
            w->CheckGroup1->setChecked(1, byFirm);
            w->CheckGroup1->setChecked(2, byGroup);
        };
        choose();
        click(w->btn_filtre);
        // The filter builds its query from the ids of the current supplier and group, both 2 here.
        QCOMPARE(w->SQL_compo.queryText(), query);
        QCOMPARE(listColumn(w->SQL_compo, "Fdescr"), shown);

        // Deleting reads the same boxes, whatever the list shows.
        w->SQL_compo.setQueryText("select * from tcomponents");
        // Resets the list to every item, so the delete is seen to follow the boxes and not what
        // the filter left shown.
        w->SQL_compo.open();
        choose();
        click(w->btn_del_compo);
        QCOMPARE(f.t.query("select fdescr from tcomponents order by _id"), left);
        // Deleting asks no confirmation and shows no message.
        QVERIFY(f.t.prompts.shown.isEmpty());
        // Deleting items leaves the suppliers untouched.
        QCOMPARE(f.t.query("select count(*) from tfirms"), QStringList{"2"});
    }

    void filterStaysAndNeedsItsKey() {
        Fixture f;
        Tf_myimport* w = f.w;
        // Turns on the group box; with the first group current, the filter will show group 1,
        // Кабели.
        w->CheckGroup1->setChecked(2, true);
        click(w->btn_filtre);  // group "Кабели": a1, b1
        // An item of another group, added by hand, is stored but not shown.
        w->SQL_groups.setCurrentRow(1);
        w->e_descr->setText("новый");
        click(w->btn_new_compo);
        // Adding reopens the list with the same filter text, so the new item is stored but not
        // shown.
        QCOMPARE(w->SQL_compo.queryText(), QString("select * from tcomponents where fgroup=1"));
        QCOMPARE(listColumn(w->SQL_compo, "Fdescr"), QStringList({"a1", "b1"}));
        QCOMPARE(f.t.query("select fgroup from tcomponents where fdescr='новый'"),
                 QStringList{"2"});

        // With the groups gone, the filter says so and leaves the list as it was.
        w->CheckGroup1->setChecked(1, false);
        // A query with no rows leaves no current group for the filter to use.
        w->SQL_groups.setQueryText("select * from tgroups where 1=0");
        w->SQL_groups.open();
        click(w->btn_filtre);
        // The filter refuses without a group and keeps the earlier list.
        QCOMPARE(f.t.prompts.errors(), QStringList{"Не выбрана группа изделий."});
        QCOMPARE(listColumn(w->SQL_compo, "Fdescr"), QStringList({"a1", "b1"}));
    }

    void priceAndItemByHand() {
        Fixture f;
        Tf_myimport* w = f.w;
        // The new price is stored as typed: a dash stays, an empty text is a price.
        w->SQL_compo.setCurrentRow(1);
        // The new price is stored as typed; unlike the load from a sheet, a dash is not turned
        // into a comma.
        w->e_cena->setText("12-50");
        click(w->btn_rename_group1);
        QCOMPARE(f.t.query("select fcena from tcomponents where fdescr='a2'"),
                 QStringList{"12-50"});
        QCOMPARE(w->SQL_compo.currentRow(), 1);  // the item repriced stays selected
        w->e_cena->clear();
        // An empty text is stored as an empty price, not refused.
        click(w->btn_rename_group1);
        QCOMPARE(f.t.query("select fdescr, fcena from tcomponents where fcena in ('', '1')"),
                 QStringList({"a1|1", "a2|"}));

        // An item by hand takes the current supplier and group, not the mapping's.
        setCell(w->StringGrid1, 3, "1");
        setCell(w->StringGrid1, 4, "1");
        w->SQL_firms.setCurrentRow(1);
        w->SQL_groups.setCurrentRow(1);
        w->e_descr->setText("Лоток 'Стандарт'");
        // Name, price and article are stored with their spaces as typed.
        w->e_cena1->setText(" 10,5 ");
        w->e_art->setText(" L-1 ");
        w->RadioGroup1->findChild<QRadioButton*>("RadioGroup1_EUR")->click();
        click(w->btn_new_compo);
        QCOMPARE(f.t.query("select fdescr, fcena, fgroup, ffirm, farticul, fvaluta "
                           "from tcomponents where _id=5"),
                 QStringList{"Лоток 'Стандарт'| 10,5 |2|2| L-1 |EUR"});
        QVERIFY(f.t.prompts.shown.isEmpty());
    }

    // The item on screen was deleted or repriced by another estimator since the list was
    // read: nothing is changed, no history row is written, and the box says why.
    void repricingAnItemChangedMeanwhile_data() {
        // Each row gives the change made meanwhile, the start of the error expected and a2's price
        // afterwards, no row once it is deleted.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("deleted") << "delete from tcomponents where fdescr='a2'"
                                 << "Цена не изменена: позицию «a2» удалил другой пользователь"
                                 << QStringList();
        QTest::newRow("repriced") << "update tcomponents set fcena='15' where fdescr='a2'"
                                  << "Цена не изменена: другой пользователь изменил позицию «a2»"
                                  << QStringList{"15"};
    }
    void repricingAnItemChangedMeanwhile() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, told);
        QFETCH(QStringList, after);
        Fixture f;
        Tf_myimport* w = f.w;
        w->SQL_compo.setCurrentRow(1);
        QCOMPARE(w->SQL_compo.field(u"fdescr"), QString("a2"));
        // Runs the change straight in the database after the list was read, standing for another
        // user.
        f.t.execute(meanwhile);
        w->e_cena->setText("20");
        click(w->btn_rename_group1);
        QCOMPARE(f.t.prompts.errors().size(), 1);
        QVERIFY2(f.t.prompts.errors().first().startsWith(told),
                 qPrintable(f.t.prompts.errors().first()));
        QCOMPARE(f.t.query("select fcena from tcomponents where fdescr='a2'"), after);
        // A refused repricing writes no price-history row.
        QCOMPARE(f.t.query("select count(*) from tprice_history"), QStringList{"0"});
        // The list shows the database as it is now.
        QCOMPARE(listColumn(w->SQL_compo, "fdescr").contains("a2"), !after.isEmpty());
    }

    // A distributor's book: the estimator sees rows 1 to 11, enters 3 to 11 and loads. The
    // last row is loaded; the category rows, greyed in the view, are left out and counted,
    // until the box keeps them.
    void categoriesWithoutPriceAreLeftOut() {
        Fixture f;
        Tf_myimport* w = f.w;
        // A book whose section and category rows carry no price.
        openFile(f, fixture("pricelists/price_sections.xlsx"));
        QAbstractItemModel* view = w->DBGrid3->model();
        // The column header shows the one-based number and the letter of the sheet column: column
        // index 3 is "4 · D".
        QCOMPARE(view->headerData(3, Qt::Horizontal).toString(), QString("4 · D"));
        // The vertical header gives the sheet row number, so the last view row shows sheet row 11.
        const int lastShown = view->headerData(view->rowCount() - 1, Qt::Vertical).toInt();
        QCOMPARE(lastShown, 11);
        clickRow(w->DBGrid2, 1);
        clickRow(w->DBGrid4, 1);
        setCell(w->StringGrid1, 0, "2");
        setCell(w->StringGrid1, 1, "4");
        setCell(w->StringGrid1, 2, "1");
        // A row counts as greyed when its name cell has a foreground colour set.
        const auto grey = [view](int row) {
            return view->index(row, 1).data(Qt::ForegroundRole).isValid();
        };
        // View rows 2, 6 and 7, sheet rows 3, 7 and 8, have no price and are greyed with the
        // tooltip below.
        QVERIFY(grey(2) && grey(6) && grey(7));
        QVERIFY(!grey(3) && !grey(10));
        QCOMPARE(view->index(2, 1).data(Qt::ToolTipRole).toString(),
                 QString("Не загружается: нет цены (раздел или категория прайса)"));
        w->SpinEdit1->setValue(3);
        // Rows 3 to 11 are nine rows: three without a price are left out and counted, six are
        // loaded.
        w->SpinEdit2->setValue(lastShown);
        click(w->btn_add_compo);
        QCOMPARE(f.t.prompts.errors(), QStringList());
        QCOMPARE(f.t.prompts.messages(),
                 QStringList{"Загружено 6 строк (строки 3–11).\nБез цены не загружено строк: 3 "
                             "(разделы и категории прайса). Чтобы загрузить и их, отметьте "
                             "«Загружать строки без цены»."});
        // The price keeps its space as a thousands separator, "1 250,40", as text.
        QCOMPARE(f.t.query("select fdescr, fcena, farticul from tcomponents where _id>4 "
                           "order by _id")
                     .last(),
                 QString("Выключатель автоматический ВА47-29 3Р 32А C|1 250,40|MVA20-3-032-C"));
        QCOMPARE(f.t.query("select count(*) from tcomponents where _id>4 and fcena=''"),
                 QStringList{"0"});

        // With the box checked the grey marking goes at once, and the same range loads all nine
        // rows, three of them without a price.
        w->cb_keep_noprice->setChecked(true);
        QVERIFY(!grey(2));
        click(w->btn_add_compo);
        QCOMPARE(f.t.prompts.messages().last(),
                 QString("Загружено 9 строк (строки 3–11).\nИз них без цены: 3."));
    }
};

QTEST_MAIN(PriceListWindowTest)
#include "tst_price_list_window.moc"
