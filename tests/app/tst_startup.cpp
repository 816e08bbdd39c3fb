/*
 * Qt Test cases that start the whole program through TestProgram, each from its own settings text
 * (a null one writes no zelmo.ini), and check what start-up and the menu entries leave behind.
 * Start-up is expected to build the five working windows hidden, at their design sizes. It reads
 * window positions and the rates flag from the [forms] section, and reports bad settings once
 * through t.prompts instead of a dialog. Later steps drive MenuItemNClick, the settings window's
 * save button and the grids, then inspect the SqlList objects, grid contents, the global MyKurs
 * and the written zelmo.ini. Checks on the database file run only when testOnPostgres() is false.
 */
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLocalServer>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "app/main_window.h"
#include "app/options_window.h"
#include "assembly/work_window.h"
#include "pricelists/price_list_window.h"
#include "projects/project_window.h"
#include "reports/reports_window.h"
#include "store/shared_state.h"
#include "support/keys.h"
#include "support/test_backend.h"
#include "support/test_program.h"
#include "ui/check_group.h"
#include "ui/db_grid.h"

namespace {

// Gives an empty string when the file cannot be opened, so a missing or unreadable zelmo.ini fails
// the comparison instead of stopping the test.
QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The main window names the open database: the file, or the PostgreSQL database.
bool namesTheDatabase(const QString& title) {
    // On SQLite the whole title is fixed: version, dash, file name. On PostgreSQL only the prefix
    // is fixed, and the rest must not show connection-string keys, a path or a host phrase.
    if (!testOnPostgres()) return title == QStringLiteral("Зельмо 1.17.3.4 — zelmo.db");
    // The database's own name, without the socket folder the tests' server listens in.
    return title.startsWith(QStringLiteral("Зельмо 1.17.3.4 — PostgreSQL: ")) &&
           !title.contains(QStringLiteral("dbname=")) && !title.contains('/') &&
           !title.contains(QStringLiteral(" на "));
}

}  // namespace

// Each private slot is one test case, run by QTest in declaration order; every case builds its own
// TestProgram.
class StartupTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Start-up must create all working windows but show none of them.
    void windowsAsStartUpCreatesThem() {
        TestProgram t;
        t.start();
        Program& p = t.program;
        QVERIFY2(namesTheDatabase(p.aForm1->windowTitle()), qPrintable(p.aForm1->windowTitle()));
        QCOMPARE(TaForm1::ReadVersion(), QString("1.17.3.4"));
        // Object name, caption and design size of each working window; the sizes are compared
        // exactly, so a changed form layout shows up here.
        const struct {
            QWidget* w;
            const char* name;
            const char* caption;
            QSize size;
        } windows[] = {
            {p.f_myimport, "f_myimport", "Работа с номенклатурой от поставщиков", {831, 860}},
            {p.f_project, "f_project", "Комплектация из проектной документации", {948, 902}},
            {p.f_work, "f_work", "Комплектация", {1293, 859}},
            {p.f_otchet, "f_otchet", "Отчеты по проектам", {1024, 783}},
            {p.f_options, "f_options", "Настройки", {276, 236}},
        };
        for (const auto& w : windows) {
            QCOMPARE(w.w->objectName(), QString(w.name));
            QCOMPARE(w.w->windowTitle(), QString::fromUtf8(w.caption));
            QCOMPARE(w.w->size(), w.size);
            QVERIFY(!w.w->isVisible());
        }
        QStringList menu;
        // Name and caption are joined so that one comparison checks both and the order; MenuItem4
        // comes before MenuItem3 in the menu bar.
        for (QAction* a : p.aForm1->menuBar()->actions()) menu << a->objectName() + ":" + a->text();
        QCOMPARE(menu,
                 QStringList({"MenuItem1:Комплекты", "MenuItem2:Номенклатура", "MenuItem4:Проекты",
                              "MenuItem3:Отчеты", "MenuItem5:Настройки"}));
        if (!testOnPostgres())
            QCOMPARE(p.aForm1->SQLite3Connection1().fileName(), t.path("zelmo.db"));
        // A file that is not there yet is not made at start; a server's database is there
        // already, and the kept rates are read from it.
        if (!testOnPostgres()) QVERIFY(!p.aForm1->SQLite3Connection1().isConnected());
    }

    // kurs is true for an empty value, for 1 and for any other text such as "да". It is false when
    // the key is missing, when it is 0, or when it sits outside [forms]. The default position is
    // (10,10); form1_top alone moves only y, e.g. form1_top=5 gives (10,5).
    void settingsAtStartUp_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("kurs");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("no file") << QString() << false << QPoint(10, 10);
        QTest::newRow("no kurs key") << "[forms]\nform1_top=5\n" << false << QPoint(10, 5);
        QTest::newRow("empty kurs") << "[forms]\nkurs=\n" << true << QPoint(10, 10);
        QTest::newRow("kurs 0") << "[forms]\nkurs=0\n" << false << QPoint(10, 10);
        QTest::newRow("kurs 1, no positions") << "[forms]\nkurs=1\n" << true << QPoint(10, 10);
        QTest::newRow("kurs other") << "[forms]\nkurs=да\n" << true << QPoint(10, 10);
        QTest::newRow("kurs in another section") << "[x]\nkurs=1\n" << false << QPoint(10, 10);
        QTest::newRow("stored position") << "[forms]\nform1_top=200\nform1_left=300\nkurs=0\n"
                                         << false << QPoint(300, 200);
    }

    void settingsAtStartUp() {
        QFETCH(QString, ini);
        QFETCH(bool, kurs);
        QFETCH(QPoint, position);
        // Rates fetching on would reach the bank: point it nowhere quick.
        TestProgram t(ini.isNull() ? ini
                                   : ini + "[rates]\nurl=http://127.0.0.1:9/\ntimeout_ms=500\n");
        t.start();
        // MyKurs is the global rates flag that start-up sets from kurs and that the options check
        // box mirrors.
        QCOMPARE(MyKurs, kurs);
        QCOMPARE(t.program.aForm1->pos(), position);
        // The main window's height is 40 whatever the settings say.
        QCOMPARE(t.program.aForm1->height(), 40);
        QCOMPARE(t.program.f_options->chbx_kurs->isChecked(), kurs);
    }

    // A non-integer form1_top gives exactly one error. The kurs=1 that follows it is not applied,
    // yet the database still opens and the work window stays hidden.
    void invalidPositionStopsTheRest() {
        TestProgram t("[forms]\nform1_top=abc\nkurs=1\n");
        t.start();
        // Said in Russian, naming the text, the key and the file to mend.
        QCOMPARE(t.prompts.errors().size(), 1);
        const QString told = t.prompts.errors().first();
        for (const QString& named : {QStringLiteral("«abc»"), QStringLiteral("form1_top"),
                                     QDir(t.dir()).absoluteFilePath("zelmo.ini")})
            QVERIFY2(told.contains(named), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("не целое число")), qPrintable(told));
        QCOMPARE(MyKurs, false);
        QVERIFY2(namesTheDatabase(t.program.aForm1->windowTitle()),
                 qPrintable(t.program.aForm1->windowTitle()));
        QVERIFY(t.program.f_work->isHidden());
    }

    // Settings that name no usable database: said once at start, the windows stay up, and
    // every action that needs the database says it again rather than opening another one.
    void unusableDatabaseSettingsAreSaidAndKept() {
        // A PostgreSQL section carrying a password is refused. The message must not echo the
        // password, and the title says no database is chosen.
        TestProgram t("[forms]\nkurs=0\n[database]\ndriver=postgres\nhost=srv\npassword=секрет\n");
        t.start();
        QCOMPARE(t.prompts.errors().size(), 1);
        const QString refused = t.prompts.errors().first();
        QVERIFY2(refused.startsWith("Пароль к базе PostgreSQL не хранится в настройках программы"),
                 qPrintable(refused));
        QVERIFY(!refused.contains("секрет"));
        QCOMPARE(t.program.aForm1->windowTitle(),
                 QString("Зельмо 1.17.3.4 — база данных не выбрана"));
        // A menu entry that needs the database repeats the same refusal, and no zelmo.db is
        // created in its place.
        t.program.aForm1->MenuItem2Click();
        QVERIFY(t.prompts.errors().size() >= 2);
        QCOMPARE(t.prompts.errors().last(), refused);
        QVERIFY(!QFile::exists(t.path("zelmo.db")));
    }

    // (Windows too large for the room below are moved: tst_window_placement.)
    void menuEntryPlacesWindowBelowMain() {
        TestProgram t;
        t.start();
        // With the main window at (300,200), the options window opens 60 pixels lower at
        // (300,260), keeping the same left edge.
        t.program.aForm1->move(300, 200);
        t.program.aForm1->MenuItem5Click();
        QCOMPARE(t.program.f_options->pos(), QPoint(300, 260));
        QVERIFY(t.program.f_options->isVisible());
        t.program.aForm1->MenuItem2Click();
        QVERIFY(t.program.f_myimport->isVisible());
    }

    void offScreenPositionStaysVisible() {
        TestProgram t("[forms]\nform1_top=-5000\nform1_left=90000\nkurs=0\n");
        t.start();
        // Even from an off-screen stored position, a point just inside the project window's
        // top-left (40,10) must lie on some screen.
        t.program.aForm1->MenuItem4Click();
        QVERIFY(QGuiApplication::screenAt(t.program.f_project->pos() + QPoint(40, 10)));
    }

    // Six grid rows with titles in column 0, the last one blank.
    void menuEntryTwiceReadsNothingAgain() {
        TestProgram t;
        t.execute(
            "insert into tfirms (fdescr) values ('A');\ninsert into tfirms (fdescr) values ('B')");
        t.start();
        auto* w = t.program.f_myimport;
        t.program.aForm1->MenuItem2Click();
        QCOMPARE(w->StringGrid1->rowCount(), 6);
        QStringList titles;
        for (int r = 0; r < 6; ++r)
            titles << (w->StringGrid1->item(r, 0) ? w->StringGrid1->item(r, 0)->text() : "");
        QCOMPARE(titles, QStringList({"Наименование", "Цена", "Артикул", "Группа", "Фирма", ""}));
        // User state set between the two clicks: a grid cell, a query text, its opened rows and
        // check marks. The second click must leave all of it as it was.
        w->StringGrid1->setItem(0, 1, new QTableWidgetItem("3"));
        w->SQL_firms.setQueryText("select * from tfirms where fdescr='B'");
        w->SQL_firms.open();
        w->CheckGroup1->setChecked(0, false);
        w->CheckGroup1->setChecked(2, true);
        // A second 'B' firm is added, so a re-read would make rowCount 2 instead of 1.
        t.db().exec("insert into tfirms (fdescr) values ('B')");  // a re-read would show it
        t.program.aForm1->MenuItem2Click();
        QCOMPARE(w->SQL_firms.rowCount(), 1);
        QCOMPARE(w->SQL_firms.queryText(), QString("select * from tfirms where fdescr='B'"));
        QCOMPARE(w->StringGrid1->item(0, 1)->text(), QString("3"));
        QVERIFY(w->CheckGroup1->checked(0));
        QVERIFY(w->CheckGroup1->checked(2));
        t.db().rollback();
    }

    // All four menu entries are opened first so that each window's lists are open before the
    // commit.
    void commitClosesListsAndDataOpenReopensThreeWindows() {
        TestProgram t;
        t.start();
        Program& p = t.program;
        p.aForm1->MenuItem1Click();
        p.aForm1->MenuItem2Click();
        p.aForm1->MenuItem4Click();
        p.aForm1->MenuItem3Click();
        QVERIFY(p.f_otchet->SQL_projects.isOpen());
        p.f_myimport->SQL_compo.setQueryText("select * from tcomponents where ffirm=7");
        t.db().exec("insert into tprojects (fdescr) values ('P')");
        // A commit must close the listed SqlLists in all four windows.
        t.db().commit();
        for (SqlList* l : {&p.f_work->SQL_projects, &p.f_myimport->SQL_firms,
                           &p.f_project->SQL_pro_complects, &p.f_otchet->SQL_projects})
            QVERIFY2(!l->isOpen(), qPrintable(l->objectName()));
        // DataOpen1 reopens twelve lists in the project, price-list and work windows but not the
        // reports window's. Its grid stays empty until MenuItem3 is clicked again and shows the
        // one committed project.
        p.aForm1->DataOpen1();
        for (SqlList* l :
             {&p.f_project->SQL_projects, &p.f_project->SQL_objects,
              &p.f_project->SQL_pro_complects, &p.f_myimport->SQL_firms, &p.f_myimport->SQL_groups,
              &p.f_myimport->SQL_compo, &p.f_work->SQL_compo, &p.f_work->SQL_projects,
              &p.f_work->SQL_objects, &p.f_work->SQL_firms, &p.f_work->SQL_groups,
              &p.f_work->SQL_my_complects})
            QVERIFY2(l->isOpen(), qPrintable(l->objectName()));
        QVERIFY(!p.f_otchet->SQL_projects.isOpen());
        QCOMPARE(p.f_otchet->DBGrid2->model()->rowCount(), 0);
        // Reopening keeps a query text set before the commit rather than restoring the default
        // one.
        QCOMPARE(p.f_myimport->SQL_compo.queryText(),
                 QString("select * from tcomponents where ffirm=7"));
        QCOMPARE(p.f_project->SQL_projects.field(u"fdescr"), QString("P"));
        p.aForm1->MenuItem3Click();
        QCOMPARE(p.f_otchet->DBGrid2->model()->rowCount(), 1);
    }

    void newDatabaseFileOpensEmptyLists() {
        TestProgram t;
        t.start();
        t.program.aForm1->MenuItem1Click();
        QVERIFY(t.prompts.errors().isEmpty());
        QVERIFY(t.program.f_work->isVisible());
        // On SQLite the first menu entry creates zelmo.db and opens its empty lists without an
        // error.
        if (!testOnPostgres()) QVERIFY(QFile::exists(t.path("zelmo.db")));
    }

    void typingInGridsSharesOneSearchText() {
        TestProgram t;
        t.execute(
            "insert into tprojects (fdescr) values ('Школа');\n"
            "insert into tprojects (fdescr) values ('Шкаф');\n"
            "insert into tobjects (fdescr, fproject) values ('Щит', 1);\n"
            "insert into tobjects (fdescr, fproject) values ('Шкафы', 1)");
        t.start();
        auto* w = t.program.f_project;
        t.program.aForm1->MenuItem4Click();
        // "Шк" in the projects grid lands on "Школа", the first match.
        typeText(w->DBGrid2, "Шк");
        QCOMPARE(w->SQL_projects.field(u"fdescr"), QString("Школа"));
        // Typing in the objects grid continues the same MySearch, giving "Шка". That matches
        // "Шкафы" at row 1, not "Щит" at row 0.
        typeText(w->DBGrid4, "а");
        QCOMPARE(w->MySearch, QString("Шка"));
        QCOMPARE(w->SQL_objects.field(u"fdescr"), QString("Шкафы"));
        QCOMPARE(w->DBGrid4->currentIndex().row(), 1);
        // Backspace clears the whole search text, not only its last letter.
        QTest::keyClick(w->DBGrid4, Qt::Key_Backspace);
        QCOMPARE(w->MySearch, QString());
    }

    void settingsWindowSaves() {
        TestProgram t{QString()};  // no settings file
        t.start();
        Program& p = t.program;
        QVERIFY(!p.f_options->chbx_kurs->isChecked());
        // Saving with no file writes only the [forms] section with kurs=0, and the rates button
        // shows the disabled caption.
        p.f_options->BitBtn1->click();
        QCOMPARE(readFile(t.path("zelmo.ini")), QString("[forms]\nkurs=0\n"));
        QCOMPARE(p.f_work->btn_curr->text(), QString("Отключено в настройках"));

        // The euro label set here must survive switching rates on; saving does not reset it.
        p.f_work->label_euro->setText("91,5");
        p.f_options->chbx_kurs->setChecked(true);
        p.f_options->BitBtn1->click();
        QVERIFY(MyKurs);
        QCOMPARE(p.f_work->btn_curr->text(), QString("Получить"));
        QCOMPARE(p.f_work->label_euro->text(), QString("91,5"));
        // Positions are written only once CheckBox1 is checked; the last save then stores the main
        // window's (300,200).
        QVERIFY(!readFile(t.path("zelmo.ini")).contains("form1_top"));

        p.aForm1->move(300, 200);
        p.f_options->CheckBox1->setChecked(true);
        p.f_options->chbx_kurs->setChecked(false);
        p.f_options->BitBtn1->click();
        const QString ini = readFile(t.path("zelmo.ini"));
        QVERIFY(ini.contains("form1_top=200"));
        QVERIFY(ini.contains("form1_left=300"));
        QVERIFY(ini.contains("kurs=0"));
        QVERIFY(!MyKurs);
    }

    void settingsWindowReportsUnwritableFile() {
        TestProgram t;
        t.start();
        // A folder takes the place of zelmo.ini, so the existing settings cannot be read and the
        // save is refused instead of overwriting them.
        QFile::remove(t.path("zelmo.ini"));
        QDir().mkdir(t.path("zelmo.ini"));  // a folder where the file should be
        t.program.f_options->chbx_kurs->setChecked(true);
        t.program.f_options->BitBtn1->click();
        QCOMPARE(t.prompts.errors(),
                 QStringList{"Файл настроек «" + QDir::toNativeSeparators(t.path("zelmo.ini")) +
                             "» не удалось прочитать (по этому пути находится папка, а не "
                             "файл), поэтому настройки в него не записаны: иначе пропало бы "
                             "всё, что в нём хранится."});
        // MyKurs stays false, so turning the check box on had no effect once the write failed.
        QVERIFY(!MyKurs);  // the steps after the failing write do not run
    }

    // A zelmo.ini the program cannot read (here a socket, which even root cannot
    // open) starts with the defaults, and saving the settings leaves it alone.
    void settingsWindowKeepsAnUnreadableFile() {
        TestProgram t{QString()};
        QLocalServer socket;
        // Listening creates a socket at the settings path, which start-up cannot read, so it
        // starts from defaults.
        QVERIFY(socket.listen(t.path("zelmo.ini")));
        t.start();
        QVERIFY(!t.program.f_options->chbx_kurs->isChecked());
        t.program.f_options->chbx_kurs->setChecked(true);
        t.program.f_options->BitBtn1->click();
        QCOMPARE(t.prompts.errors().size(), 1);
        QVERIFY(t.prompts.errors().first().contains("не удалось прочитать (это не обычный файл)"));
        // The socket is still there after saving, so the save did not replace it with a file.
        QVERIFY(!QFileInfo(t.path("zelmo.ini")).isFile());
        QVERIFY(!MyKurs);
    }

    // Qt's own buttons and dialogs speak Russian once the program has started.
    void qtTextsAreRussian() {
        TestProgram t;
        t.start();
        QMessageBox box(QMessageBox::Question, "Вопрос", "Удалить?",
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QStringList buttons;
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            buttons << box.button(b)->text().remove('&');
        QCOMPARE(buttons, QStringList({"Да", "Нет", "Отмена"}));

        QFileDialog dialog(t.program.f_myimport, "Открыть", t.dir(), "DB-файл (*.dbf)");
        // Qt's own dialog is forced so that its QLabel children exist and can be read.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QStringList labels;
        for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
        QVERIFY2(labels.contains("&Имя файла:"), qPrintable(labels.join(" | ")));
    }

    void closingWorkingWindowOnlyHidesIt() {
        TestProgram t;
        t.start();
        t.program.aForm1->MenuItem3Click();
        // Closing only hides the reports window, so the next menu click shows the same object
        // again.
        t.program.f_otchet->close();
        QVERIFY(t.program.f_otchet->isHidden());
        t.program.aForm1->MenuItem3Click();
        QVERIFY(t.program.f_otchet->isVisible());
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
