/*
 * Exercises the project window through the program's test harness. Each test builds a Window that
 * seeds the database, starts the program and opens the window from the main menu. It then calls
 * the window's handlers directly or clicks its grids. Results are checked through SQL queries and
 * the prompts the harness records: errors, questions, messages and shown dialogs. File choices and
 * yes/no answers are queued on t.prompts before the handler that asks for them.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "app/main_window.h"
#include "pricelists/price_list_window.h"
#include "projects/composition_model.h"
#include "projects/project_window.h"
#include "store/sql_list.h"
#include "support/keys.h"
#include "support/refusing_trigger.h"
#include "support/test_program.h"
#include "ui/check_group.h"
#include "ui/db_grid.h"

namespace {

// The cp866 fixture: five records are shown, one of them with a blank name, and it has five
// columns.
const QString kFixture = QStringLiteral(ZELMO_TEST_DATA "/projects/composition_cp866.dbf");
// A designer's specification: 14 rows, section titles and a wrapped name among the goods.
const QString kSpecification =
    QStringLiteral(ZELMO_TEST_DATA "/projects/specification_sections.dbf");
// The confirmation asked before an import replaces the selected object's lines.
const QString kReplaceQuestion =
    QStringLiteral("ВНИМАНИЕ! Старые данные по объекту будут удалены. Продолжить?");

// Three projects, three objects, four lines: object 1 has lines under projects 1 and 2.
const char* const kSetup =
    "insert into tprojects (fdescr) values ('Дом');\n"
    "insert into tprojects (fdescr) values ('Школа');\n"
    "insert into tprojects (fdescr) values ('Завод');\n"
    "insert into tobjects (fdescr, fproject) values ('Корпус А', 1);\n"
    "insert into tobjects (fdescr, fproject) values ('Корпус Б', 1);\n"
    "insert into tobjects (fdescr, fproject) values ('Котельная', 2);\n"
    "insert into tpro_complects (fdescr, fmodel, fizm, ffirm, fquantity, fproject, fobject) "
    "values ('Старая строка', 'М1', 'шт', 'Ф1', '1', 1, 1);\n"
    "insert into tpro_complects (fdescr, fmodel, fizm, ffirm, fquantity, fproject, fobject) "
    "values ('Лампа', 'Л', 'шт', 'Ф2', '4', 1, 2);\n"
    "insert into tpro_complects (fdescr, fmodel, fizm, ffirm, fquantity, fproject, fobject) "
    "values ('Чужая', 'Ч', 'м', 'Ф3', '2', 2, 1);\n"
    "insert into tpro_complects (fdescr, fmodel, fizm, ffirm, fquantity, fproject, fobject) "
    "values ('Котёл', 'К', 'шт', 'Ф4', '1', 2, 3)";

// The program over the sample data with the project window open from the menu.
struct Window {
    // An empty setup skips seeding, for tests that need empty tables. The seed runs before start,
    // so the window opens over the seeded rows.
    explicit Window(const QString& setup = QString::fromUtf8(kSetup)) {
        if (!setup.isEmpty()) t.execute(setup);
        t.start();
        t.program.aForm1->MenuItem4Click();
        w = t.program.f_project;
    }

    // Each line reads as "name|model|unit|manufacturer|quantity|project|object" in _id order. The
    // default condition "1=1" takes every line.
    QStringList lines(const QString& where = "1=1") const {
        return t.query(
            "select fdescr, fmodel, fizm, ffirm, fquantity, fproject, fobject "
            "from tpro_complects where " +
            where + " order by _id");
    }
    // The first column's text for every row of a grid's model, as the user sees it.
    QStringList shown(DbGrid* grid) const {
        QStringList rows;
        QAbstractItemModel* m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r) rows << m->index(r, 0).data().toString();
        return rows;
    }
    // Sets the current rows, counted from 0, of the project and object lists. The object list is
    // not limited to the project: select(0, 2) picks project _id 1 together with object _id 3,
    // which belongs to project 2.
    void select(int project, int object) {
        w->SQL_projects.setCurrentRow(project);
        w->SQL_objects.setCurrentRow(object);
    }
    // Writes each text into column 1 of mapping row r. Rows beyond the list's length keep their
    // previous cells.
    void map(const QStringList& columns) {
        for (int r = 0; r < columns.size(); ++r)
            w->StringGrid2->setItem(r, 1, new QTableWidgetItem(columns[r]));
    }
    // Queues the fixture's path as the answer to the file prompt, then presses the choose-file
    // button.
    void openFixture() {
        t.prompts.files << kFixture;
        w->BitBtn1Click();
    }
    void range(int start, int end) {
        w->SpinEdit3->setValue(start);
        w->SpinEdit4->setValue(end);
    }
    // The three boxes of CheckGroup1, in order: current row, project and object. They drive both
    // the filter and deletion by filter.
    void boxes(bool current, bool project, bool object) {
        w->CheckGroup1->setChecked(0, current);
        w->CheckGroup1->setChecked(1, project);
        w->CheckGroup1->setChecked(2, object);
    }

    TestProgram t;
    Tf_project* w = nullptr;
};

// The specification's columns for name, model, quantity, unit, manufacturer (none: the
// supplier stands in), then for the product code and the supplier (rows 7 and 8).
const QStringList kSpecificationMapping = {"2", "3", "7", "6", "", "", "", "4", "5"};

// Name, model, unit, manufacturer, quantity as the import maps the fixture's columns.
const QStringList kMapping = {"1", "2", "5", "3", "4"};

}  // namespace

class ProjectWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Checks the window's fixed size, its controls and their titles, and the layout of the column
    // strip and the mapping grid.
    void layoutHasTheNamedControls() {
        Window f;
        Tf_project* w = f.w;
        QVERIFY(w->isVisible());
        QCOMPARE(w->size(), QSize(948, 902));
        // A null text or hint means that property is not checked for the button.
        const struct {
            const char* name;
            const char* text;
            const char* hint;
        } buttons[] = {
            {"btn_new_project", nullptr, "Создать запись"},
            {"btn_rename_firm", nullptr, "Переименовать"},
            {"btn_del_firm", nullptr, "Удалить"},
            {"btn_new_group", nullptr, "Создать запись"},
            {"btn_rename_group", nullptr, "Переименовать"},
            {"btn_del_group", nullptr, "Удалить"},
            {"BitBtn1", nullptr, "Выбрать файл для загрузки"},
            {"btn_add_pro_complects", "Загрузить из dbf", "Загрузка с записью в БД"},
            {"btn_add_pro_complects2", "Записать в БД", "Запись в БД текущих значений"},
            {"btn_add_pro_complects1", "Загрузить из объекта", nullptr},
            {"btn_filtre", "Фильтр", nullptr},
            {"btn_del_pro_complects", "Удалить", "Удаление по фильтру (Текущий=1 строка)"},
            {"btn_new_compo", "Добавить", "Создать запись"},
            {"btn_profile", "Записать в профиль проекта", nullptr},
        };
        for (const auto& b : buttons) {
            auto* button = w->findChild<QPushButton*>(b.name);
            QVERIFY2(button, b.name);
            if (b.text) QCOMPARE(button->text(), QString::fromUtf8(b.text));
            if (b.hint) QCOMPARE(button->toolTip(), QString::fromUtf8(b.hint));
            // Everything must be reachable at the window's fixed size.
            const QRect inWindow(button->mapTo(w, QPoint(0, 0)), button->size());
            QVERIFY2(w->rect().contains(inWindow), b.name);
        }
        for (const char* name :
             {"e_dbf", "e_projectname", "e_objectname", "e_descr", "e_model", "e_izm", "e_kolvo",
              "StringGrid3", "DBGrid3", "SpinEdit3", "SpinEdit4", "GroupBox1", "GroupBox2",
              "GroupBox4", "cb_keep_noqty"})
            QVERIFY2(w->findChild<QWidget*>(name), name);
        QCOMPARE(w->GroupBox2->title(), QString("Источник данных"));
        QCOMPARE(w->GroupBox1->title(), QString("Проекты"));
        QCOMPARE(w->GroupBox4->title(), QString("Объекты проекта"));
        // Row 0 of StringGrid3 holds the source column numbers; each is checked with its width as
        // "number:width".
        QStringList strip;
        for (int c = 0; c < w->StringGrid3->columnCount(); ++c)
            strip << w->StringGrid3->item(0, c)->text() + ":" +
                         QString::number(w->StringGrid3->columnWidth(c));
        QCOMPARE(strip, QStringList({"1:91", "2:67", "3:80", "4:73", "5:64", "6:85"}));
        QStringList labels;
        for (int r = 0; r < w->StringGrid2->rowCount(); ++r)
            labels << w->StringGrid2->item(r, 0)->text();
        QCOMPARE(labels,
                 QStringList({"Наименование", "модель", "Количество", "Ед.изм.", "Производитель",
                              "ID проекта", "ID объекта", "Код продукции", "Поставщик"}));
        // Only "current" starts ticked.
        QVERIFY(w->CheckGroup1->checked(0));
        QVERIFY(!w->CheckGroup1->checked(1) && !w->CheckGroup1->checked(2));
        // Before anything is selected, the composition list shows all four seeded lines.
        QCOMPARE(f.shown(w->DBGrid1), QStringList({"Старая строка", "Лампа", "Чужая", "Котёл"}));
    }

    // Creates, renames and deletes projects and objects, and checks what each leaves behind.
    void projectsAndObjects() {
        Window f;
        Tf_project* w = f.w;
        w->e_projectname->setText("");
        w->btn_new_projectClick();
        // Names are stored as typed: the empty name from the previous step and this one, with its
        // apostrophe and trailing space, are kept unchanged.
        w->e_projectname->setText("Проект 'Север' ");
        w->btn_new_projectClick();
        QCOMPARE(f.t.query("select fdescr from tprojects where _id > 3"),
                 QStringList({"", "Проект 'Север' "}));

        w->SQL_projects.setCurrentRow(2);
        w->e_projectname->setText("Завод №2");
        w->btn_rename_firmClick();
        // Three seeded projects plus two created ones.
        QCOMPARE(f.shown(w->DBGrid2).size(), 5);
        QCOMPARE(w->SQL_projects.value(2, u"fdescr"), QString("Завод №2"));
        QCOMPARE(w->SQL_projects.currentRow(), 2);  // the renamed project stays selected

        // Renaming an object re-files it under the project selected at that moment.
        f.select(1, 0);
        w->e_objectname->setText("Корпус А1");
        w->btn_rename_groupClick();
        QCOMPARE(f.t.query("select fdescr, fproject from tobjects where _id=1"),
                 QStringList({"Корпус А1|2"}));

        // Deleting a project or an object leaves what refers to it.
        f.select(0, 2);
        w->btn_del_firmClick();
        w->SQL_objects.setCurrentRow(2);
        w->btn_del_groupClick();
        QCOMPARE(f.t.query("select _id from tprojects where _id=1"), QStringList());
        QCOMPARE(f.t.query("select fdescr from tobjects order by _id"),
                 QStringList({"Корпус А1", "Корпус Б"}));
        // The four composition lines remain even though project 1 and object 3 are gone.
        QCOMPARE(f.lines().size(), 4);
        QVERIFY(f.t.prompts.errors().isEmpty());
    }

    // The price-list window is opened first so its list is open. Creating an object here must
    // reread this window's lists and close, not reread, the other window's.
    void creatingAnObjectRereadsOnlyThisWindow() {
        Window f;
        Tf_project* w = f.w;
        f.t.program.aForm1->MenuItem2Click();
        QVERIFY(f.t.program.f_myimport->SQL_firms.isOpen());
        f.select(1, 2);
        w->e_objectname->setText("Насосная");
        w->btn_new_groupClick();
        // Project row 1 is _id 2, so the new object 4 is filed under project 2.
        QCOMPARE(f.t.query("select fdescr, fproject from tobjects where _id=4"),
                 QStringList({"Насосная|2"}));
        QVERIFY(w->SQL_projects.isOpen() && w->SQL_objects.isOpen() &&
                w->SQL_pro_complects.isOpen());
        QCOMPARE(w->SQL_projects.currentRow(), 1);
        QVERIFY(!f.t.program.f_myimport->SQL_firms.isOpen());
        // «Обновить» (F5) in the price-list window shows its rows again.
        QAction* refresh = nullptr;
        // Finds the price-list window's action by its F5 shortcut; if several matched, the last
        // one would be taken.
        for (QAction* a : f.t.program.f_myimport->actions())
            if (a->shortcut() == QKeySequence(Qt::Key_F5)) refresh = a;
        QVERIFY(refresh);
        refresh->trigger();
        QVERIFY(f.t.program.f_myimport->SQL_firms.isOpen());
        QVERIFY(f.t.program.f_myimport->SQL_compo.isOpen());
        QVERIFY(f.t.prompts.errors().isEmpty());
    }

    // Nothing is seeded, so every list is empty.
    void emptyListsAreReported() {
        Window f(QString{});
        Tf_project* w = f.w;
        w->e_objectname->setText("Объект");
        w->btn_new_groupClick();
        QCOMPARE(f.t.prompts.errors(), QStringList({"Не выбран проект"}));
        // The refused creation inserted no object.
        QCOMPARE(f.t.query("select count(*) from tobjects"), QStringList({"0"}));
        // Renaming and deleting with an empty list do nothing and say nothing.
        f.t.prompts.clear();
        w->btn_rename_firmClick();
        w->btn_del_firmClick();
        w->btn_rename_groupClick();
        w->btn_del_groupClick();
        QVERIFY(f.t.prompts.shown.isEmpty());
    }

    // Clicking the project grid's row 2 and the object grid's row 1 puts their ids, 3 and 2, into
    // the mapping rows for project id (row 5) and object id (row 6).
    void cellClicksShowTheIdsInTheMapping() {
        Window f;
        Tf_project* w = f.w;
        QTest::mouseClick(w->DBGrid2->viewport(), Qt::LeftButton, {},
                          w->DBGrid2->visualRect(w->DBGrid2->model()->index(2, 1)).center());
        QTest::mouseClick(w->DBGrid4->viewport(), Qt::LeftButton, {},
                          w->DBGrid4->visualRect(w->DBGrid4->model()->index(1, 0)).center());
        QCOMPARE(w->StringGrid2->item(5, 1)->text(), QString("3"));
        QCOMPARE(w->StringGrid2->item(6, 1)->text(), QString("2"));
    }

    // Choosing a source file: the filter offered, the opened view, rereading under another code
    // page, and cancelling or picking a file that is not a table.
    void choosingTheFile() {
        Window f;
        Tf_project* w = f.w;
        f.openFixture();
        QCOMPARE(f.t.prompts.shown.last().text,
                 QString("Документация (*.dbf *.xlsx *.xlsm *.xls *.ods *.csv *.txt);;"
                         "db(dbf) (*.dbf);;Книги Excel (*.xlsx *.xlsm *.xls);;"
                         "Книги OpenDocument (*.ods);;Текст CSV (*.csv *.txt);;Все (*)"));
        QCOMPARE(w->e_dbf->text(), QDir::toNativeSeparators(kFixture));
        // The view shows five rows and five columns, with headers built as "number · field name".
        QCOMPARE(w->DBGrid3->model()->rowCount(), 5);  // the deleted record is not shown
        QCOMPARE(w->DBGrid3->model()->columnCount(), 5);
        QCOMPARE(w->DBGrid3->model()->headerData(0, Qt::Horizontal).toString(),
                 QString("1 · NAME"));
        QCOMPARE(w->DBGrid3->model()->index(0, 0).data().toString().trimmed(),
                 QString("Щит распределительный"));
        // Another code page reads the open file again; the import takes what is shown.
        w->cb_encoding->setCurrentIndex(w->cb_encoding->findText("cp1251"));
        QVERIFY(w->DBGrid3->model()->index(0, 0).data().toString() !=
                QString("Щит распределительный"));
        w->cb_encoding->setCurrentIndex(0);
        QCOMPARE(w->DBGrid3->model()->index(0, 0).data().toString().trimmed(),
                 QString("Щит распределительный"));
        // Cancelling changes nothing; a file that is no table leaves the open one.
        f.t.prompts.files << "";
        w->BitBtn1Click();
        f.t.prompts.files << f.t.path("zelmo.ini");
        w->BitBtn1Click();
        QCOMPARE(f.t.prompts.errors().size(), 1);
        QCOMPARE(w->e_dbf->text(), QDir::toNativeSeparators(kFixture));
        QCOMPARE(w->DBGrid3->model()->rowCount(), 5);
    }

    void importRanges_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("mapping");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("said");
        // With start after end, nothing is read and the mapping "x" is never parsed. The replace
        // question is still asked and object 1's old line is removed, so written is empty.
        QTest::newRow("5 to 3 takes nothing, reads no mapping")
            << 5 << 3 << QStringList{"x"} << QStringList() << "Загружено 0 строк (строки 5–3)";
        // The summary's noun agrees with the count: 1 gives "строка", 4 "строки", and 0, 10 and 13
        // "строк".
        QTest::newRow("1 to 1 takes record 1")
            << 1 << 1 << kMapping << QStringList{"Щит распределительный|ЩРн-12|шт|ИЭК|2,00|1|1"}
            << "Загружена 1 строка (строки 1–1)";
        QTest::newRow("3 to 3: record 3, apostrophes kept")
            << 3 << 3 << kMapping << QStringList{"Кабель 'ВВГнг' 3х2,5|ВВГ'нг|м'|О'Нил|150,50|1|1"}
            << "Загружена 1 строка (строки 3–3)";
        QTest::newRow("all: blank name skipped, blanks trimmed")
            << 1 << 5 << kMapping
            << QStringList{"Щит распределительный|ЩРн-12|шт|ИЭК|2,00|1|1",
                           "Кабель 'ВВГнг' 3х2,5|ВВГ'нг|м'|О'Нил|150,50|1|1",
                           "Автомат ВА47-29|C16|шт|IEK|12,00|1|1", "Последняя||||0,00|1|1"}
            << "Загружено 4 строки (строки 1–5).\nБез наименования пропущено строк: 1.";
        // " 5" with a leading space still reads as column 5. Column 1 feeds name, model and
        // manufacturer at once.
        QTest::newRow("one column feeds two fields")
            << 4 << 4 << QStringList{"1", "1", " 5", "3", "1"}
            << QStringList{"Автомат ВА47-29|Автомат ВА47-29|шт|Автомат ВА47-29|12,00|1|1"}
            << "Загружена 1 строка (строки 4–4)";
    }
    // Each row imports into project row 0 and object row 0, both _id 1. It needs no errors,
    // exactly the replace question and the expected summary.
    void importRanges() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QStringList, mapping);
        QFETCH(QStringList, written);
        QFETCH(QString, said);
        Window f;
        f.openFixture();
        f.map(mapping);
        f.range(start, end);
        f.select(0, 0);
        f.w->btn_add_pro_complectsClick();
        QCOMPARE(f.t.prompts.errors(), QStringList());
        QCOMPARE(f.t.prompts.questions(), QStringList({kReplaceQuestion}));
        // The caption of the second recorded prompt.
        QCOMPARE(f.t.prompts.shown[1].caption,
                 QString("Запись текущих данных  объекта (по проекту)"));
        QCOMPARE(f.t.prompts.messages(), QStringList({said}));
        QCOMPARE(f.lines("fproject=1 and fobject=1"), written);
        // Lines of other objects, and of this object under another project, stay.
        QCOMPARE(f.lines("not (fproject=1 and fobject=1)").size(), 3);
        // After the import the composition list's current row is back at 0.
        QCOMPARE(f.w->SQL_pro_complects.currentRow(), 0);
    }

    // Imports records 1 to 2 into object 2 and then record 5 into the same object. The second
    // import replaces the first one's line and the seeded "Лампа".
    void secondImportReplacesTheFirst() {
        Window f;
        f.openFixture();
        f.map(kMapping);
        f.select(0, 1);
        f.range(1, 2);
        f.w->btn_add_pro_complectsClick();
        f.range(5, 5);
        f.select(0, 1);  // every change makes the first rows current again
        f.w->btn_add_pro_complectsClick();
        // Record 2 is the nameless one, so the range 1 to 2 writes a single line.
        QCOMPARE(f.t.prompts.messages(),
                 QStringList({"Загружена 1 строка (строки 1–2).\nБез наименования пропущено "
                              "строк: 1.",
                              "Загружена 1 строка (строки 5–5)"}));
        QCOMPARE(f.lines("fobject=2"), QStringList({"Последняя||||0,00|1|2"}));
        QCOMPARE(f.lines("fobject<>2").size(), 3);
    }

    // Two false answers are queued, one for the import's replace question and one for the write's
    // confirmation, so neither handler changes anything.
    void answeringNoChangesNothing() {
        Window f;
        f.openFixture();
        f.map(kMapping);
        f.range(1, 5);
        const QStringList before = f.lines();
        f.t.prompts.answers << false << false;
        f.w->btn_add_pro_complectsClick();
        f.w->btn_add_pro_complects2Click();
        QCOMPARE(f.lines(), before);
        QVERIFY(f.t.prompts.messages().isEmpty());
    }

    // Each row is one way the import can refuse. The database must stay as it was and the list
    // must keep its four rows.
    void failedImportKeepsTheOldLines_data() {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QStringList>("mapping");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a number") << true << QStringList{"1", "abc", "5", "3", "4"} << 1 << 5
                                      << "Колонка источника для «модель»: «abc» не целое число";
        QTest::newRow("empty cell") << true << QStringList{"1", "2", "5", "", "4"} << 1 << 5
                                    << "Не задана колонка источника для «Ед.изм.»";
        QTest::newRow("column beyond the file")
            << true << QStringList{"1", "2", "6", "3", "4"} << 1 << 5
            << "Колонка источника 6 для «Количество» вне файла: в нём колонок 5";
        // Columns are numbered from 1, so column 0 counts as outside the file.
        QTest::newRow("column 0") << true << QStringList{"0", "2", "5", "3", "4"} << 1 << 5
                                  << "Колонка источника 0 для «Наименование» вне файла: в нём "
                                     "колонок 5";
        QTest::newRow("no file") << false << kMapping << 1 << 5 << "Не открыт файл источника";
        // The range the boxes start with is no record: nothing is wiped for it.
        QTest::newRow("0 to 0") << true << kMapping << 0 << 0
                                << "Стартовая строка 0 вне файла: записи нумеруются с 1";
        QTest::newRow("start 0") << true << kMapping << 0 << 3
                                 << "Стартовая строка 0 вне файла: записи нумеруются с 1";
        QTest::newRow("end beyond the file")
            << true << kMapping << 1 << 6
            << "Конечная строка 6 вне файла: в нём записей 5. Для всех записей укажите от 1 до 5";
    }
    // The error is compared as the only one recorded, and no summary message may follow it.
    void failedImportKeepsTheOldLines() {
        QFETCH(bool, withFile);
        QFETCH(QStringList, mapping);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, error);
        Window f;
        if (withFile) f.openFixture();
        f.map(mapping);
        f.range(start, end);
        f.select(0, 0);
        const QStringList before = f.lines();
        f.w->btn_add_pro_complectsClick();
        QCOMPARE(f.t.prompts.errors(), QStringList({error}));
        QVERIFY(f.t.prompts.messages().isEmpty());
        // A mapping that cannot load asks nothing about replacing the object's lines first.
        if (error.contains("Колонка источника") || error.contains("Не задана колонка"))
            QVERIFY(f.t.prompts.questions().isEmpty());
        QCOMPARE(f.lines(), before);
        QCOMPARE(f.shown(f.w->DBGrid1).size(), 4);
    }

    // Only a project exists, so both importing and writing refuse with the same error and leave
    // the table empty.
    void importWithoutProjectOrObject() {
        Window f("insert into tprojects (fdescr) values ('Дом')");
        f.openFixture();
        f.map(kMapping);
        f.range(1, 5);
        f.w->btn_add_pro_complectsClick();
        f.w->btn_add_pro_complects2Click();
        QCOMPARE(f.t.prompts.errors(), QStringList({"Не выбран объект", "Не выбран объект"}));
        QCOMPARE(f.lines(), QStringList());
    }

    // Loading from object 1 shows its lines under both projects. Writing them into object 3 with
    // project 1 selected refiles both copies under project 1. The object 3 line under project 2
    // stays, as do the two originals.
    void writingCopiesOneObjectIntoAnother() {
        Window f;
        Tf_project* w = f.w;
        f.select(0, 0);
        w->btn_add_pro_complects1Click();
        QCOMPARE(w->SQL_pro_complects.queryText(),
                 QString("select * from tpro_complects where fobject=1"));
        QCOMPARE(f.shown(w->DBGrid1), QStringList({"Старая строка", "Чужая"}));
        f.select(0, 2);  // object 3 under project 1
        w->btn_add_pro_complects2Click();
        QCOMPARE(f.t.prompts.messages(), QStringList({"Записано"}));
        QCOMPARE(f.lines("fobject=3"),
                 QStringList({"Котёл|К|шт|Ф4|1|2|3", "Старая строка|М1|шт|Ф1|1|1|3",
                              "Чужая|Ч|м|Ф3|2|1|3"}));
        QCOMPARE(f.lines("fobject=1").size(), 2);
    }

    // Writing from a closed list is refused with an error, and no line of the selected object is
    // removed.
    void writingAClosedListWipesNothing() {
        Window f;
        Tf_project* w = f.w;
        const QStringList before = f.lines();
        w->SQL_pro_complects.close();  // as after a commit of another window
        f.select(0, 0);
        w->btn_add_pro_complects2Click();
        QCOMPARE(f.t.prompts.errors().size(), 1);
        QVERIFY(f.t.prompts.errors().first().startsWith("Список комплектации закрыт"));
        QCOMPARE(f.lines(), before);
    }

    // Edits made on screen are what gets written. Names are trimmed on the way to the database,
    // removed rows are left out, and a row still without a name is not written.
    void writingTakesTheEditsOnScreen() {
        Window f;
        Tf_project* w = f.w;
        CompositionModel* m = w->composition;
        // Column 5 of the composition model cannot be edited.
        QVERIFY(!(m->flags(m->index(0, 5)) & Qt::ItemIsEditable));
        QVERIFY(m->setData(m->index(0, 0), "  Новое имя ", Qt::EditRole));
        QVERIFY(m->setData(m->index(0, 4), "7,5", Qt::EditRole));
        w->DBGrid1->setCurrentIndex(m->index(1, 0));
        // Removes the current row, "Лампа", from the view only.
        w->removeCompositionRow();
        w->addCompositionRow();
        // The appended row becomes current at row 3.
        QCOMPARE(w->DBGrid1->currentIndex().row(), 3);
        QVERIFY(m->setData(m->index(3, 0), "Добавленная", Qt::EditRole));
        QVERIFY(m->setData(m->index(3, 2), "компл", Qt::EditRole));
        w->addCompositionRow();  // stays without a name: not written
        QCOMPARE(f.shown(w->DBGrid1),
                 QStringList({"  Новое имя ", "Чужая", "Котёл", "Добавленная", ""}));

        // Project row 2 and object row 1 are _id 3 and 2. Only lines under project 3 are replaced,
        // so the stored "Лампа" line under project 1 stays although it was removed on screen.
        f.select(2, 1);  // object 2 under project 3
        w->btn_add_pro_complects2Click();
        QCOMPARE(f.lines("fproject=3"),
                 QStringList({"Новое имя|М1|шт|Ф1|7,5|3|2", "Чужая|Ч|м|Ф3|2|3|2",
                              "Котёл|К|шт|Ф4|1|3|2", "Добавленная||компл|||3|2"}));
        // The line of object 2 under project 1 stays; the re-reading dropped the edits.
        QCOMPARE(f.lines("fproject=1 and fobject=2"), QStringList({"Лампа|Л|шт|Ф2|4|1|2"}));
        // The write rereads the list, which drops the edits and shows the stored lines again.
        QVERIFY(!m->hasEdits());
        QCOMPARE(f.shown(w->DBGrid1).first(), QString("Старая строка"));
    }

    // A trigger refuses any insert whose name is "Сбой". The write fails partway: the error
    // carries the trigger's text, the database keeps its lines and the screen keeps its edits.
    void failedWriteKeepsLinesAndEdits() {
        Window f(QString::fromUtf8(kSetup) + ";\n" +
                 refusingTrigger("tpro_complects", "new.fdescr = 'Сбой'", "отказ").join(";\n"));
        Tf_project* w = f.w;
        CompositionModel* m = w->composition;
        QVERIFY(m->setData(m->index(2, 0), "Сбой", Qt::EditRole));
        f.select(0, 1);
        const QStringList before = f.lines();
        w->btn_add_pro_complects2Click();
        QCOMPARE(f.t.prompts.errors().size(), 1);
        QVERIFY(f.t.prompts.errors().first().contains("отказ"));
        QCOMPARE(f.lines(), before);
        QVERIFY(m->hasEdits());
        QCOMPARE(f.shown(w->DBGrid1), QStringList({"Старая строка", "Лампа", "Сбой", "Котёл"}));
    }

    // A commit followed by a reread of the data drops both the cell edit and the appended row.
    void rereadingDiscardsEdits() {
        Window f;
        CompositionModel* m = f.w->composition;
        QVERIFY(m->setData(m->index(0, 0), "Правка", Qt::EditRole));
        f.w->addCompositionRow();
        f.t.db().commit();
        f.t.db().dataOpen1();
        QVERIFY(!m->hasEdits());
        QCOMPARE(f.shown(f.w->DBGrid1), QStringList({"Старая строка", "Лампа", "Чужая", "Котёл"}));
    }

    // Each row ticks a combination of the boxes and lists what the composition grid then shows.
    void filter_data() {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("project");
        QTest::addColumn<bool>("object");
        QTest::addColumn<QStringList>("shown");
        const QStringList all = {"Старая строка", "Лампа", "Чужая", "Котёл"};
        // Selected: project 1, object 1. Before filtering the list shows object 3 only.
        QTest::newRow("nothing ticked") << false << false << false << QStringList{"Котёл"};
        QTest::newRow("current only") << true << false << false << all;
        QTest::newRow("project only")
            << false << true << false << QStringList{"Старая строка", "Лампа"};
        QTest::newRow("current and project")
            << true << true << false << QStringList{"Старая строка", "Лампа"};
        QTest::newRow("project and object")
            << false << true << true << QStringList{"Старая строка"};
        QTest::newRow("all three") << true << true << true << QStringList{"Старая строка"};
        QTest::newRow("object only")
            << false << false << true << QStringList{"Старая строка", "Чужая"};
        QTest::newRow("current and object")
            << true << false << true << QStringList{"Старая строка", "Чужая"};
    }
    // Loads object 3's lines first, then selects project 1 and object 1 and applies the filter.
    void filter() {
        QFETCH(bool, current);
        QFETCH(bool, project);
        QFETCH(bool, object);
        QFETCH(QStringList, shown);
        Window f;
        f.select(0, 2);
        f.w->btn_add_pro_complects1Click();
        f.select(0, 0);
        f.boxes(current, project, object);
        f.w->btn_filtreClick();
        QCOMPARE(f.shown(f.w->DBGrid1), shown);
        QVERIFY(f.t.prompts.shown.isEmpty());
        // The filter's query outlives a re-reading.
        f.t.db().dataOpen1();
        QCOMPARE(f.shown(f.w->DBGrid1), shown);
    }

    // Filtering by a project or object that cannot be selected reports the error and leaves the
    // list's query, its open state and its row unchanged.
    void filterWithoutSelectionKeepsTheQuery_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("project");
        QTest::addColumn<bool>("object");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("loadFails");
        const QString noObjects =
            "insert into tprojects (fdescr) values ('Дом');\n"
            "insert into tpro_complects (fdescr) values ('Строка')";
        const QString noProjects =
            "insert into tobjects (fdescr) values ('Корпус');\n"
            "insert into tpro_complects (fdescr) values ('Строка')";
        QTest::newRow("object, no objects")
            << noObjects << false << true << "Не выбран объект" << true;
        QTest::newRow("both, no objects")
            << noObjects << true << true << "Не выбран объект" << true;
        QTest::newRow("project, no projects")
            << noProjects << true << false << "Не выбран проект" << false;
    }
    void filterWithoutSelectionKeepsTheQuery() {
        QFETCH(QString, setup);
        QFETCH(bool, project);
        QFETCH(bool, object);
        QFETCH(QString, error);
        QFETCH(bool, loadFails);
        Window f(setup);
        f.boxes(true, project, object);
        f.w->btn_filtreClick();
        // Only the rows without objects also try to load from the object, which fails with the
        // same error a second time.
        if (loadFails) f.w->btn_add_pro_complects1Click();
        QCOMPARE(f.t.prompts.errors(), QStringList(loadFails ? 2 : 1, error));
        QCOMPARE(f.w->SQL_pro_complects.queryText(), QString("select * from tpro_complects"));
        QVERIFY(f.w->SQL_pro_complects.isOpen());
        QCOMPARE(f.shown(f.w->DBGrid1), QStringList({"Строка"}));
    }

    // Selected: project 1, object 1, and composition row 2, "Чужая", which is project 2, object 1.
    // The question names the object when that box is ticked, otherwise the project, otherwise
    // neither.
    void deleteByFilter_data() {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("project");
        QTest::addColumn<bool>("object");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("left");
        const QString plain = "ВНИМАНИЕ! Будут удалены данные . Продолжить?";
        const QString byProject = "ВНИМАНИЕ! Будут удалены данные по ПРОЕКТУ . Продолжить?";
        const QString byObject = "ВНИМАНИЕ! Будут удалены данные по ОБЪЕКТУ . Продолжить?";
        // Selected: project 1, object 1, composition row 2 ("Чужая").
        const QStringList all = {"Старая строка", "Лампа", "Чужая", "Котёл"};
        // With nothing ticked, the plain question is asked twice and nothing is deleted.
        QTest::newRow("nothing ticked") << false << false << false << plain << all;
        // "current" alone deletes just the current row. Next to another box it adds nothing:
        // project 1 lines go, or object 1 lines, or their intersection.
        QTest::newRow("current only")
            << true << false << false << plain << QStringList{"Старая строка", "Лампа", "Котёл"};
        QTest::newRow("project only")
            << false << true << false << byProject << QStringList{"Чужая", "Котёл"};
        QTest::newRow("current and project")
            << true << true << false << byProject << QStringList{"Чужая", "Котёл"};
        QTest::newRow("project and object")
            << false << true << true << byObject << QStringList{"Лампа", "Чужая", "Котёл"};
        QTest::newRow("all three")
            << true << true << true << byObject << QStringList{"Лампа", "Чужая", "Котёл"};
        QTest::newRow("object only")
            << false << false << true << byObject << QStringList{"Лампа", "Котёл"};
        QTest::newRow("current and object")
            << true << false << true << byObject << QStringList{"Лампа", "Котёл"};
    }
    void deleteByFilter() {
        QFETCH(bool, current);
        QFETCH(bool, project);
        QFETCH(bool, object);
        QFETCH(QString, question);
        QFETCH(QStringList, left);
        Window f;
        f.select(0, 0);
        // Making grid row 2 current also makes it the list's current row, which the next line
        // checks.
        f.w->DBGrid1->setCurrentIndex(f.w->composition->index(2, 0));
        QCOMPARE(f.w->SQL_pro_complects.currentRow(), 2);
        f.boxes(current, project, object);
        // The first question is answered no and deletes nothing. The second has no queued answer
        // and goes ahead.
        f.t.prompts.answers << false;
        f.w->btn_del_pro_complectsClick();
        QCOMPARE(f.lines().size(), 4);
        f.w->btn_del_pro_complectsClick();
        QCOMPARE(f.t.prompts.questions(), QStringList({question, question}));
        QCOMPARE(f.t.prompts.shown.first().caption,
                 QString("Удаление данных  объекта (по проекту)"));
        QCOMPARE(f.t.query("select fdescr from tpro_complects order by _id"), left);
        QCOMPARE(f.t.prompts.errors(), QStringList());
        QVERIFY(f.t.prompts.messages().isEmpty());
    }

    // An appended row is not yet in the database, so deleting the current row refuses with an
    // error and all four lines remain.
    void deletingAnAddedRowIsRefused() {
        Window f;
        f.w->addCompositionRow();
        f.boxes(true, false, false);
        f.w->btn_del_pro_complectsClick();
        QCOMPARE(f.t.prompts.errors(),
                 QStringList({"Текущая строка ещё не записана в базу: удалять из базы нечего"}));
        QCOMPARE(f.lines().size(), 4);
    }

    // Adds one line from the entry fields for project _id 2 and object _id 3.
    void manualEntry() {
        Window f;
        Tf_project* w = f.w;
        f.select(1, 2);
        w->e_descr->setText("  ");
        w->e_model->setText("Модель 'X'");
        w->e_izm->setText("шт");
        w->e_kolvo->setText(" 3 ");
        w->btn_new_compoClick();
        QCOMPARE(f.t.prompts.messages(), QStringList({"Записано для объекта ID=3, проекта ID=2"}));
        // The entry fields are stored untrimmed: a name of two spaces counts as given, and the
        // quantity keeps its spaces. The manufacturer is empty and the new line gets _id 5.
        QCOMPARE(f.lines("_id=5"), QStringList({"  |Модель 'X'|шт|| 3 |2|3"}));
        // The fields keep their text after the line is added.
        QCOMPARE(w->e_kolvo->text(), QString(" 3 "));

        f.t.prompts.clear();
        w->e_descr->clear();
        // With the name empty, the refusal comes as a message, not an error, and no line is added.
        w->btn_new_compoClick();
        QCOMPARE(f.t.prompts.messages(),
                 QStringList({"Строка не добавлена: не задано наименование"}));
        QCOMPARE(f.lines().size(), 5);
    }

    // Without an object, manual entry is refused and nothing is inserted.
    void manualEntryWithoutObject() {
        Window f("insert into tprojects (fdescr) values ('Дом')");
        f.w->e_descr->setText("Строка");
        f.w->btn_new_compoClick();
        QCOMPARE(f.t.prompts.errors(), QStringList({"Не выбран объект"}));
        QCOMPARE(f.lines(), QStringList());
    }

    // All three grids share one search buffer, MySearch.
    void searchTextIsSharedByTheGrids() {
        Window f(
            "insert into tprojects (fdescr) values ('Дом');\n"
            "insert into tprojects (fdescr) values ('Корпус');\n"
            "insert into tobjects (fdescr) values ('Кабина');\n"
            "insert into tobjects (fdescr) values ('Корпус 1');\n"
            "insert into tobjects (fdescr) values ('Кот');\n"
            "insert into tpro_complects (fdescr) values ('Арка');\n"
            "insert into tpro_complects (fdescr) values ('Корт')");
        Tf_project* w = f.w;
        // "Ко" moves to project row 1, "Корпус", the first name starting with it.
        typeText(w->DBGrid2, "Ко");
        QCOMPARE(w->SQL_projects.currentRow(), 1);
        // "т" extends the shared buffer to "Кот", so the object grid moves to row 2, "Кот", not to
        // "Корпус 1".
        typeText(w->DBGrid4, "т");
        QCOMPARE(w->MySearch, QString("Кот"));
        QCOMPARE(w->SQL_objects.currentRow(), 2);
        // One backspace empties the whole buffer rather than dropping one letter.
        QTest::keyClick(w->DBGrid4, Qt::Key_Backspace);
        QCOMPARE(w->MySearch, QString());
        // The search moves the composition grid to row 1, "Корт", without counting as an edit.
        typeText(w->DBGrid1, "Кор");
        QCOMPARE(w->SQL_pro_complects.currentRow(), 1);
        QCOMPARE(w->DBGrid1->currentIndex().row(), 1);
        QCOMPARE(w->composition->hasEdits(), false);
    }

    // The estimator opens a specification, sees its 14 rows, enters 1 to 14 and loads: the
    // last row is loaded, and the section titles and the wrapped name's second row, greyed
    // in the view, are left out and counted, until the box keeps them.
    void lastRowShownIsLoadedAndNonGoodsAreLeftOut() {
        Window f;
        Tf_project* w = f.w;
        f.t.prompts.files << kSpecification;
        w->BitBtn1Click();
        QAbstractItemModel* view = w->DBGrid3->model();
        QCOMPARE(view->headerData(1, Qt::Horizontal).toString(), QString("2 · NAIM"));
        // The last row's vertical header holds its record number, 14, which is the number the user
        // enters as the end of the range.
        const int lastShown = view->headerData(view->rowCount() - 1, Qt::Vertical).toInt();
        QCOMPARE(lastShown, 14);
        // The mapping is set before the greying is checked, since which rows are greyed depends on
        // it.
        f.map(kSpecificationMapping);
        const auto grey = [view](int row) {
            return view->index(row, 1).data(Qt::ForegroundRole).isValid();
        };
        // Rows 0, 3 and 5 have no quantity and row 9 has no name; the grey is read as a foreground
        // colour in column 1.
        QVERIFY(grey(0) && grey(3) && grey(5) && grey(9));
        QVERIFY(!grey(1) && !grey(13));
        QCOMPARE(view->index(0, 3).data(Qt::ToolTipRole).toString(),
                 QString("Не загружается: нет количества (заголовок раздела или продолжение "
                         "наименования)"));
        QCOMPARE(view->index(9, 0).data(Qt::ToolTipRole).toString(),
                 QString("Не загружается: нет наименования"));
        f.range(1, lastShown);
        f.select(0, 1);
        w->btn_add_pro_complectsClick();
        QCOMPARE(f.t.prompts.errors(), QStringList());
        QCOMPARE(f.t.prompts.messages(),
                 QStringList{"Загружено 10 строк (строки 1–14).\nБез количества не загружено "
                             "строк: 3 (заголовки разделов, продолжения наименований). Чтобы "
                             "загрузить и их, отметьте «Загружать строки без количества».\nБез "
                             "наименования пропущено строк: 1."});
        const QStringList lines = f.lines("fproject=1 and fobject=2");
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.first(), QString("Светильник светодиодный потолочный|ДПО 4000 LED|шт|"
                                        "Световые технологии|48|1|2"));
        // The model is taken from the product code, and the manufacturer stays empty because no
        // supplier is given.
        QCOMPARE(lines[4], QString("Кабель силовой|ВВГнг(А)-LS 3х2,5|м||150,5|1|2"));
        QCOMPARE(lines.last(),
                 QString("Лоток перфорированный 100х50|IEK LPP10-050-100-3|м||42|1|2"));

        // Ticking the box un-greys the quantity-less rows at once; the nameless row stays grey.
        w->cb_keep_noqty->setChecked(true);
        QVERIFY(!grey(0) && grey(9));
        // Selected again because each change makes the first rows current. The second import
        // replaces the ten lines with thirteen, the first being a section title with empty fields.
        f.select(0, 1);
        w->btn_add_pro_complectsClick();
        QCOMPARE(f.t.prompts.messages().last(),
                 QString("Загружено 13 строк (строки 1–14).\nИз них без количества: 3.\nБез "
                         "наименования пропущено строк: 1."));
        QCOMPARE(f.lines("fproject=1 and fobject=2").first(), QString("Электроосвещение|||||1|2"));
    }

    // The mapping that loaded a project's file comes back with the project, and with a file
    // of the same layout for a project not mapped yet; the cells are chosen from the
    // view's column titles rather than typed.
    void mappingIsKeptPerProject() {
        Window f;
        Tf_project* w = f.w;
        f.t.prompts.files << kSpecification;
        w->BitBtn1Click();
        // Choosing a column in a mapping cell writes its number.
        QTableWidget* grid = w->StringGrid2;
        // The mapping cells use a combo editor listing the view's column titles.
        QAbstractItemDelegate* choice = grid->itemDelegateForRow(0);
        const QModelIndex nameCell = grid->model()->index(0, 1);
        QWidget* editor = choice->createEditor(grid->viewport(), {}, nameCell);
        auto* combo = qobject_cast<QComboBox*>(editor);
        QVERIFY(combo);
        QCOMPARE(combo->count(), 9);
        QCOMPARE(combo->itemText(2), QString("2 · NAIM"));
        combo->setCurrentIndex(2);
        // setModelData stores just the column number taken from the chosen title.
        choice->setModelData(editor, grid->model(), nameCell);
        delete editor;
        QCOMPARE(grid->item(0, 1)->text(), QString("2"));

        f.map(kSpecificationMapping);
        f.range(1, 14);
        f.select(0, 0);
        w->btn_add_pro_complectsClick();
        QCOMPARE(f.t.prompts.errors(), QStringList());
        // The import saves the project's mapping as the seven field columns joined by commas. The
        // project-id and object-id rows are left out, and an unmapped field gives an empty slot.
        QCOMPARE(f.t.query("select fproject, fnumcols from tpro_profiles"),
                 QStringList{"1|2,3,7,6,,4,5"});
        // Reads the mapping cells for the seven fields, skipping rows 5 and 6, the two id rows.
        const auto mapped = [grid] {
            QStringList cells;
            for (int r : {0, 1, 2, 3, 4, 7, 8})
                cells << (grid->item(r, 1) ? grid->item(r, 1)->text() : QString());
            return cells;
        };
        const QStringList kept{"2", "3", "7", "6", "", "4", "5"};
        const auto clickProject = [w](int row) {
            QTest::mouseClick(w->DBGrid2->viewport(), Qt::LeftButton, {},
                              w->DBGrid2->visualRect(w->DBGrid2->model()->index(row, 1)).center());
        };
        // Clearing and then clicking project row 0 brings project 1's saved mapping back.
        f.map(QStringList(9, QString()));
        clickProject(0);
        QCOMPARE(mapped(), kept);
        // Another project has no mapping of its own: its cells stay as they are...
        f.map(QStringList(9, QString()));
        clickProject(2);
        QCOMPARE(mapped(), QStringList(7, QString()));
        // ...until a file laid out as the mapped one is opened.
        f.t.prompts.files << kSpecification;
        w->BitBtn1Click();
        // The file has the saved layout, so opening it restores that mapping for project 3, which
        // has none of its own.
        QCOMPARE(mapped(), kept);
        // Another layout brings nothing back.
        f.map(QStringList(9, QString()));
        f.openFixture();
        QCOMPARE(mapped(), QStringList(7, QString()));
        // A deleted project takes its mapping along.
        clickProject(0);
        // Deleting project 1 also deletes its saved mapping.
        w->btn_del_firmClick();
        QCOMPARE(f.t.query("select count(*) from tpro_profiles"), QStringList{"0"});
    }
};

// The widget tests need a full GUI application.
QTEST_MAIN(ProjectWindowTest)
#include "tst_project_window.moc"
