// The data grids of the three working windows as an estimator uses them: a click on a
// name, letters typed with the pauses of a person, a button pressed on the row found;
// long names, big numbers and a list that cannot be read to its end.
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>
#include <numeric>

#include "app/main_window.h"
#include "assembly/work_window.h"
#include "dbf/dbf_table.h"
#include "pricelists/price_list_window.h"
#include "projects/project_window.h"
#include "sources/table_model.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "support/keys.h"
#include "support/scripted_prompts.h"
#include "support/test_backend.h"
#include "support/test_program.h"
#include "ui/bounded_text.h"
#include "ui/column_fit.h"
#include "ui/db_grid.h"

namespace {

// The same five names in every table, in this order.
const QStringList kNames = {"Бета", "Альфа", "Вега", "Авангард", "Кабель"};

QString seed() {
    QString sql = "begin;\n";
    for (const QString& n : kNames) {
        sql += QStringLiteral("insert into tfirms (fdescr) values ('%1');\n").arg(n);
        sql += QStringLiteral("insert into tgroups (fdescr) values ('%1');\n").arg(n);
        sql += QStringLiteral("insert into tprojects (fdescr) values ('%1');\n").arg(n);
        sql += QStringLiteral("insert into tobjects (fdescr, fproject) values ('%1', 1);\n").arg(n);
        sql += QStringLiteral(
                   "insert into tcomponents (Fdescr, fcena, fgroup, ffirm, farticul, "
                   "fvaluta) values ('%1', '10', 1, 1, 'A', 'RUB');\n")
                   .arg(n);
        sql += QStringLiteral(
                   "insert into tpro_complects (fdescr, fmodel, fquantity, fproject, "
                   "fobject) values ('%1', 'M', '1', 1, 1);\n")
                   .arg(n);
    }
    sql += "commit";
    return sql;
}

// The grid column showing the name the type-ahead searches.
int nameColumn(const DbGrid* grid) {
    const auto& columns = grid->listModel()->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].field.compare("fdescr", Qt::CaseInsensitive) == 0) return c;
    return -1;
}

void clickCell(QTableView* grid, int row, int column) {
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// One key as a person types it: after a pause longer than the style's keyboard-search
// interval, so that every letter would start a new search of Qt's own.
void typeSlowly(QWidget* grid, const QString& text) {
    for (const QChar ch : text) {
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        typeText(grid, QString(ch));
    }
}

QString shownName(const DbGrid* grid) {
    const QModelIndex current = grid->currentIndex();
    return grid->model()->index(current.row(), nameColumn(grid)).data().toString();
}

int columnsWidth(const QTableView* grid) {
    int sum = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c) sum += grid->columnWidth(c);
    return sum;
}

QString toolTipAt(QTableView* grid, const QModelIndex& index) {
    QToolTip::hideText();
    const QPoint at = grid->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

struct Windows {
    explicit Windows(const QString& sql) {
        t.execute(sql);
        t.start();
        t.program.aForm1->MenuItem2Click();
        t.program.aForm1->MenuItem4Click();
        t.program.aForm1->MenuItem1Click();
    }
    QWidget* window(const QString& name) const {
        for (QWidget* w : std::initializer_list<QWidget*>{t.program.f_myimport, t.program.f_project,
                                                          t.program.f_work})
            if (w->objectName() == name) return w;
        return nullptr;
    }
    TestProgram t;
};

}  // namespace

class GridsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void widthsShared_data() {
        QTest::addColumn<QVector<int>>("natural");
        QTest::addColumn<QVector<bool>>("fixed");
        QTest::addColumn<int>("available");
        QTest::addColumn<QVector<int>>("widths");
        const QVector<bool> none;
        QTest::newRow("room left: the last column takes it")
            << QVector<int>{30, 200, 60} << none << 400 << QVector<int>{30, 200, 170};
        QTest::newRow("one long name gives way, the others stay")
            << QVector<int>{400, 90, 60, 50} << none << 500 << QVector<int>{300, 90, 60, 50};
        QTest::newRow("two wide columns cut to one limit, rounding to the last")
            << QVector<int>{400, 390, 40} << none << 601 << QVector<int>{280, 280, 41};
        QTest::newRow("never below the floor: the grid scrolls")
            << QVector<int>{400, 400, 100} << none << 300 << QVector<int>{160, 160, 100};
        QTest::newRow("a column sized by hand keeps its width")
            << QVector<int>{400, 300} << QVector<bool>{false, true} << 500
            << QVector<int>{200, 300};
        QTest::newRow("last column sized by hand does not fill")
            << QVector<int>{30, 100} << QVector<bool>{false, true} << 400 << QVector<int>{30, 100};
    }

    void widthsShared() {
        QFETCH(QVector<int>, natural);
        QFETCH(QVector<bool>, fixed);
        QFETCH(int, available);
        QFETCH(QVector<int>, widths);
        QCOMPARE(column_fit::share(natural, fixed, available, DbGrid::kMinSharedWidth), widths);
    }

    void typeAheadIsTheOnlySearch_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("grid");
        for (const char* g : {"DBGrid1", "DBGrid2", "DBGrid4"})
            QTest::newRow(qPrintable(QString("f_myimport ") + g)) << "f_myimport" << g;
        for (const char* g : {"DBGrid1", "DBGrid2", "DBGrid4"})
            QTest::newRow(qPrintable(QString("f_project ") + g)) << "f_project" << g;
        for (const char* g : {"DBGrid1", "DBGrid2", "DBGrid3", "DBGrid4", "DBGrid5"})
            QTest::newRow(qPrintable(QString("f_work ") + g)) << "f_work" << g;
    }

    void typeAheadIsTheOnlySearch() {
        QFETCH(QString, window);
        QFETCH(QString, grid);
        Windows p(seed());
        auto* g = p.window(window)->findChild<DbGrid*>(grid);
        QVERIFY(g);
        QVERIFY(QTest::qWaitForWindowExposed(g->window()));
        clickCell(g, 2, nameColumn(g));
        QCOMPARE(g->list().field(u"fdescr"), QString("Вега"));

        // The first name beginning with «А», not the next one after the clicked row.
        typeSlowly(g, "А");
        QCOMPARE(g->list().field(u"fdescr"), QString("Альфа"));
        // No name begins with «АЖЖК»: the row stays (a search of each letter alone would
        // find «Кабель»).
        typeSlowly(g, "ЖЖК");
        QCOMPARE(g->list().field(u"fdescr"), QString("Альфа"));
        // The search is case-sensitive: «к» finds nothing.
        QTest::keyClick(g, Qt::Key_Escape);
        typeSlowly(g, "к");
        QCOMPARE(g->list().field(u"fdescr"), QString("Альфа"));
        QCOMPARE(shownName(g), QString("Альфа"));
        QVERIFY(p.t.prompts.errors().isEmpty());
    }

    void buttonActsOnTheRowFound() {
        Windows p(seed());
        Tf_myimport* w = p.t.program.f_myimport;
        QVERIFY(QTest::qWaitForWindowExposed(w));
        clickCell(w->DBGrid1, 2, 0);
        typeSlowly(w->DBGrid1, "АЖЖК");
        QCOMPARE(shownName(w->DBGrid1), QString("Альфа"));
        w->e_cena->setText("99");
        QTest::mouseClick(w->btn_rename_group1, Qt::LeftButton);
        QCOMPARE(p.t.query("select fdescr from tcomponents where fcena='99'"),
                 QStringList{"Альфа"});
        // After the re-reading the item repriced is still the one selected.
        QCOMPARE(shownName(w->DBGrid1), QString("Альфа"));
        QCOMPARE(w->SQL_compo.field(u"Fdescr"), QString("Альфа"));
    }

    // One long name must not push the other columns off the grid, neither when the list is
    // opened nor after it is read again; its whole text is in the cell's tooltip.
    void longNameIsCappedAndTheGridFilled() {
        const QString longName = QString("Светильник светодиодный ").repeated(10).trimmed();
        QCOMPARE(longName.size(), 239);
        Windows p(seed() + QStringLiteral(";\ninsert into tcomponents (Fdescr, fcena, fgroup, "
                                          "ffirm, farticul, fvaluta) values ('%1', '5', 2, 2, "
                                          "'L-1', 'EUR')")
                               .arg(longName));
        for (DbGrid* g : {p.t.program.f_myimport->DBGrid1, p.t.program.f_work->DBGrid1}) {
            QVERIFY(QTest::qWaitForWindowExposed(g->window()));
            QVERIFY(g->columnWidth(0) <= DbGrid::kMaxColumnWidth);
            // Every column in sight, the last one reaching the grid's right edge.
            QCOMPARE(columnsWidth(g), g->viewport()->width());
            QCOMPARE(g->horizontalScrollBar()->maximum(), 0);
            const QModelIndex cut = g->model()->index(5, 0);
            QCOMPARE(cut.data().toString(), longName);
            QVERIFY(toolTipAt(g, cut).contains(longName));
            QVERIFY(g->cutText(g->model()->index(0, 0)).isEmpty());  // shown whole already
        }
        // A change re-reads the lists: still filled, still capped.
        Tf_myimport* w = p.t.program.f_myimport;
        w->e_cena->setText("1");
        QTest::mouseClick(w->btn_rename_group1, Qt::LeftButton);
        for (DbGrid* g :
             {w->DBGrid1, w->DBGrid2, p.t.program.f_work->DBGrid1, p.t.program.f_work->DBGrid3}) {
            QVERIFY(g->list().isOpen());
            QCOMPARE(columnsWidth(g), g->viewport()->width());
        }
    }

    void longSupplierNameDoesNotScrollTheGridSideways() {
        const QString longName = QString("ООО «Поставщик электротехники» ").repeated(11);
        Windows p(seed() +
                  QStringLiteral(";\ninsert into tfirms (fdescr) values ('%1')").arg(longName));
        for (DbGrid* g : {p.t.program.f_myimport->DBGrid2, p.t.program.f_work->DBGrid3}) {
            QVERIFY(QTest::qWaitForWindowExposed(g->window()));
            clickCell(g, 5, 1);
            QCOMPARE(g->list().field(u"fdescr"), longName);
            QCOMPARE(g->horizontalScrollBar()->value(), 0);
            QCOMPARE(g->horizontalScrollBar()->maximum(), 0);
            QVERIFY(toolTipAt(g, g->model()->index(5, 1)).contains(longName.trimmed()));
        }
    }

    // The widest price sits far below the first screen; once the rows are in, its column
    // shows it whole.
    void numbersFitTheirWidestValue() {
        Windows p(
            "with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
            "insert into tcomponents (Fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
            "select 'Изделие ' || i, case when i=2500 then '24100000000,55' else '1' end, "
            "1, 1, 'A' || i, 'RUB' from n");
        DbGrid* g = p.t.program.f_myimport->DBGrid1;
        QTRY_VERIFY(g->list().atEnd());
        QVERIFY(g->columnWidth(1) >= column_fit::textWidth(g, u"24100000000,55"));
        QCOMPARE(columnsWidth(g), g->viewport()->width());
    }

    void columnResizedByHandStaysUntilReread() {
        Windows p(seed());
        Tf_work* w = p.t.program.f_work;
        DbGrid* g = w->DBGrid3;
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const int fitted = g->columnWidth(0);
        g->horizontalHeader()->resizeSection(0, fitted + 40);  // as a drag of its edge does
        w->resize(w->width() + 60, w->height());
        QTRY_COMPARE(g->columnWidth(0), fitted + 40);
        QCOMPARE(columnsWidth(g), g->viewport()->width());
        p.t.db().commit();
        p.t.program.aForm1->DataOpen1();
        QCOMPARE(g->columnWidth(0), fitted);
    }

    // A long price list, right after its window opens, while its rows are still being
    // read: Ctrl+End goes to the true last row, a name near the end is found as it is
    // typed, and the grid shows those rows' texts.
    void longListAnswersRightAfterOpening() {
        Windows p(seed() + QStringLiteral(
                               ";\nwith recursive n(i) as (select 1 union all select i+1 from n "
                               "where i<40000) insert into tcomponents (Fdescr, fcena, fgroup, "
                               "ffirm, farticul, fvaluta) select 'i' || i, '1', 1, 1, 'A', "
                               "'RUB' from n;\ninsert into tcomponents (Fdescr, fcena, fgroup, "
                               "ffirm, farticul, fvaluta) values ('Ящик последний', '2', 1, 1, "
                               "'Z', 'RUB')"));
        Tf_myimport* w = p.t.program.f_myimport;
        DbGrid* g = w->DBGrid1;
        const int rows = 40006;
        QVERIFY(!w->SQL_compo.atEnd());
        g->setFocus();
        QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(g->currentIndex().row(), rows - 1);
        QCOMPARE(shownName(g), QString("Ящик последний"));
        QCOMPARE(w->SQL_compo.field(u"Fdescr"), QString("Ящик последний"));
        QVERIFY(!w->SQL_compo.atEnd());

        QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(shownName(g), QString("Бета"));
        typeText(g, "i39999");
        QCOMPARE(shownName(g), QString("i39999"));
        QCOMPARE(g->currentIndex().row(), 5 + 39999 - 1);
        QTest::keyClick(g, Qt::Key_Escape);
        typeText(g, "Ящ");
        QCOMPARE(shownName(g), QString("Ящик последний"));
        QCOMPARE(g->currentIndex().row(), rows - 1);
        QTest::keyClick(g, Qt::Key_Up);
        QCOMPARE(shownName(g), QString("i40000"));
        // The rows between, painted as they come into sight.
        g->scrollTo(g->model()->index(20000, 0));
        QTRY_COMPARE(g->model()->index(20000, nameColumn(g)).data().toString(), QString("i19996"));
        QVERIFY(p.t.prompts.errors().isEmpty());
    }

    void listThatCannotBeReadToItsEndSaysSo() {
        TestProgram t;
        t.execute(
            "with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
            "insert into tgroups (fdescr) select 'g' || i from n");
        Database db;
        t.database().connect(db);
        SqlList list(db, "SQL_groups",
                     "select _id, fdescr, case when _id>1500 then "
                     "abs(-9223372036854775807-1+0*_id) end as boom from tgroups");
        DbGrid grid("DBGrid4", list, {{"ID", "_id"}, {"Наименование группы", "fdescr"}});
        grid.show();
        grid.openAndFit();
        QTRY_VERIFY(list.atEnd());
        QCOMPARE(t.prompts.errors().size(), 1);
        QVERIFY(t.prompts.errors().first().contains("не полностью"));
        // What was read stays in sight (PostgreSQL sends a chunk whole or not at all).
        QCOMPARE(grid.model()->rowCount(), testOnPostgres() ? SqlList::kFirstChunk : 1500);
    }

    // A memo of megabytes would be laid out whole at every paint of the file view (tens of
    // seconds); the view shows a beginning of it, the load still takes what the file holds.
    void fileViewShowsTheBeginningOfAHugeMemo() {
        Windows p(seed());
        Tf_myimport* w = p.t.program.f_myimport;
        const QString file = p.t.path("memo.dbf");
        QProcess python;
        python.start("/usr/bin/python3",
                     {"-c",
                      "import dbf, sys\n"
                      "t = dbf.Table(sys.argv[1], 'NAME C(20); NOTE M', dbf_type='db3', "
                      "codepage='cp1251')\n"
                      "t.open(mode=dbf.READ_WRITE)\n"
                      "t.append(('Щит', 'Описание ' * 20000))\n"
                      "t.close()\n",
                      file});
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        p.t.prompts.files = {file};
        w->BitBtn1->click();
        QVERIFY(p.t.prompts.errors().isEmpty());
        const QModelIndex note = w->DBGrid3->model()->index(0, 1);
        const QString shown = note.data().toString();
        QCOMPARE(shown.size(), BoundedText::kMaxShownChars + 1);
        QVERIFY(shown.startsWith("Описание Описание"));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QCOMPARE(note.data(Qt::ToolTipRole).toString().size(), BoundedText::kMaxShownChars + 1);
        QCOMPARE(w->DBGrid3->columnWidth(1), 200);
        QCOMPARE(w->Dbf1->table()->text(1, 1).size(), 180000);
    }

    // The project window's file view: columns fitted to the file's texts, and the strip of
    // column numbers over them whatever the user does to the columns.
    void projectFileViewAndItsStripStayInStep() {
        Windows p(seed());
        Tf_project* w = p.t.program.f_project;
        QVERIFY(QTest::qWaitForWindowExposed(w));
        p.t.prompts.files = {QStringLiteral(ZELMO_TEST_DATA "/projects/composition_cp866.dbf")};
        w->BitBtn1->click();
        QVERIFY(p.t.prompts.errors().isEmpty());
        QTableView* view = w->DBGrid3;
        QTableWidget* strip = w->StringGrid3;
        // «Щит распределительный» is read whole, not cut to the strip's first width.
        QVERIFY(view->columnWidth(0) >= column_fit::textWidth(view, u"Щит распределительный"));
        QVERIFY(view->columnWidth(0) <= 260);
        const auto inStep = [&] {
            for (int c = 0; c < 5; ++c) {
                const int left = view->horizontalHeader()->sectionViewportPosition(c);
                const int right = std::min(left + view->columnWidth(c), view->viewport()->width());
                const int sight = std::max(0, right - std::max(left, 0));
                if (strip->columnWidth(c) != sight) return false;
            }
            return true;
        };
        QVERIFY(inStep());
        view->horizontalHeader()->resizeSection(1, 120);
        QVERIFY(inStep());
        QCOMPARE(strip->columnWidth(1), 120);
        view->horizontalHeader()->resizeSection(0, 900);
        QTRY_VERIFY(view->horizontalScrollBar()->maximum() > 0);
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        QVERIFY(view->horizontalScrollBar()->value() > 0);
        QVERIFY(inStep());
        QCOMPARE(strip->columnWidth(5), 0);  // the file has five columns
    }
};

QTEST_MAIN(GridsTest)
#include "tst_grids.moc"
