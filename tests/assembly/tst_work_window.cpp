/*
 * Drives the kit window through its public members, with a fresh database for each test built from
 * the seed plus that test's own SQL. Each test opens the window from the main form's menu entry,
 * then clicks buttons, calls the drop handler directly, or types into the grids. Results are read
 * back from the kit grid (kitLine, kitCell), from the prompts the program raised (errors,
 * questions, messages) and from direct queries on the tables. Answers to questions the program
 * will ask are queued on t.prompts before the click that asks them. The tests cover the window's
 * layout, how a drop prices a line, saving and loading kits, object and project costs, the
 * filters, the search and type-ahead.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QtTest>

#include "app/main_window.h"
#include "assembly/match_choices.h"
#include "assembly/work_window.h"
#include "store/database.h"
#include "support/keys.h"
#include "support/refusing_trigger.h"
#include "support/test_program.h"
#include "ui/check_group.h"
#include "ui/db_grid.h"
#include "work_fixture.h"

namespace {

// The program over the seed, with the kit window opened from its menu entry.
struct Workbench {
    // Runs the seed and any extra SQL inside one transaction, then starts the program and opens
    // the kit window. extraSql is joined after a ";\n", so it may hold several statements
    // separated the same way. If the window is not exposed, QVERIFY fails the test and returns
    // from the constructor.
    explicit Workbench(const QString& extraSql = {}) {
        // One transaction: a commit per row would wait on the disk for each.
        t.execute("begin;\n" + QString::fromUtf8(kSeed) +
                  (extraSql.isEmpty() ? "" : ";\n" + extraSql) + ";\ncommit");
        // The database must be filled before start(), because the window's lists are read when it
        // opens.
        t.start();
        // Clicking the first menu entry of the main form is what creates f_work, and w is taken
        // from it only afterwards.
        t.program.aForm1->MenuItem1Click();
        w = t.program.f_work;
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    // These three pick a row by its fdescr text in the project, object and price-item lists, and
    // the window follows the current row of each list.
    void selectProject(const QString& name) { select(w->SQL_projects, name); }
    void selectObject(const QString& name) { select(w->SQL_objects, name); }
    void selectItem(const QString& name) { select(w->SQL_compo, name); }

    // Fetches the rows, then compares fdescr row by row up to rowCount. The first match becomes
    // the current row and the function returns at once, so with duplicate names the earliest row
    // wins. If no row matches, the test fails through QFAIL with the missing name.
    static void select(SqlList& list, const QString& name) {
        list.fetchAll();
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.value(row, u"fdescr") == name) return list.setCurrentRow(row);
        QFAIL(qPrintable("no row " + name));
    }

    // Owns the running program, its prompts log and the query helper. w is only a pointer into
    // that program and is valid while t lives.
    TestProgram t;
    Tf_work* w = nullptr;
};

}  // namespace

// Each slot builds its own Workbench, so no state carries over from one test to the next.
class WorkWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Checks the design size of 1293×859, the captions and tooltips, and that the listed controls
    // stay visible and whole above the kit grid.
    void controlsFitTheWindow() {
        Workbench b;
        Tf_work* w = b.w;
        // The position checks below are made against this exact size, so they depend on the window
        // opening at it.
        QCOMPARE(w->size(), QSize(1293, 859));
        // A null caption only checks that the button exists, since the two filter buttons are
        // recognised by their tooltips further down.
        const struct {
            const char* name;
            const char* caption;
        } buttons[] = {
            {"btn_add_compo4", "Рассчитать проект"},
            {"btn_curr", "Отключено в настройках"},
            {"BitBtn1", "Поиск в номенклатуре"},
            {"btn_add_compo", "Загрузить из проекта"},
            {"btn_add_my_complects", "Записать в базу данных"},
            {"btn_add_compo1", "Загрузить из базы данных"},
            {"btn_add_compo3", "Рассчитать объест"},
            {"btn_filtre", nullptr},
            {"btn_filtre_obj", nullptr},
        };
        // Each named button must exist as a QPushButton. findChild searches by object name, so
        // renaming a control breaks this test.
        for (const auto& b : buttons) {
            auto* button = w->findChild<QPushButton*>(b.name);
            QVERIFY2(button, b.name);
            if (b.caption) QCOMPARE(button->text(), QString::fromUtf8(b.caption));
        }
        QCOMPARE(w->btn_filtre->toolTip(), QString("Фильтр"));
        QCOMPARE(w->btn_filtre_obj->toolTip(), QString("Фильтр для объектов"));
        QCOMPARE(w->label_euro->text(), QString("0"));  // fetching is off in tests
        QCOMPARE(w->label_dollar->text(), QString("0"));
        // l_itogo starts as eleven hyphens until an object cost is accepted, and later tests
        // compare against the same string.
        QCOMPARE(w->l_itogo->text(), QString(11, '-'));
        QCOMPARE(w->SpinEdit1->value(), 1);  // «Корпус А», never costed, is in its project once
        QCOMPARE(w->SpinEdit1->maximum(), 100);

        // Everything an estimator works with is on screen, whole, at the design size.
        const QRect window = w->rect();
        // For each control: it is visible, it lies fully inside the window, its bottom edge is
        // above the top of StringGrid1, and it is at least as wide as its minimumSizeHint, so its
        // text is not clipped.
        for (const char* name : {"DBGrid1",
                                 "DBGrid2",
                                 "DBGrid3",
                                 "DBGrid4",
                                 "DBGrid5",
                                 "CheckGroup1",
                                 "CheckGroup2",
                                 "label_euro",
                                 "label_dollar",
                                 "btn_curr",
                                 "btn_add_compo4",
                                 "btn_filtre_obj",
                                 "Edit1",
                                 "BitBtn1",
                                 "btn_filtre",
                                 "btn_add_compo",
                                 "btn_add_my_complects",
                                 "btn_add_compo1",
                                 "SpinEdit1",
                                 "btn_add_compo3",
                                 "l_itogo"}) {
            auto* widget = w->findChild<QWidget*>(name);
            QVERIFY2(widget && widget->isVisible(), name);
            // mapTo gives the control's top-left corner in window coordinates. That keeps nested
            // controls, such as the spin box inside a group, comparable with the window's rect.
            const QRect r(widget->mapTo(w, QPoint(0, 0)), widget->size());
            QVERIFY2(window.contains(r), name);
            QVERIFY2(r.bottom() < w->StringGrid1->mapTo(w, QPoint(0, 0)).y(), name);
            QVERIFY2(r.width() >= widget->minimumSizeHint().width(), name);
        }
        // The running total, under the kit grid, has room for a large kit with lines still
        // to be mended.
        w->l_kit_total->setText(
            "Сумма комплекта (с коэф.): 126\u202F378\u202F415,01 руб.; строк без "
            "суммы: 123");
        // A long total with grouped digits, written with narrow no-break spaces (U+202F), has to
        // fit on one line below the grid and inside the window.
        const QRect total(w->l_kit_total->mapTo(w, QPoint(0, 0)), w->l_kit_total->size());
        QVERIFY(window.contains(total));
        QVERIFY(total.top() > w->StringGrid1->geometry().bottom());
        QVERIFY(total.width() >= w->l_kit_total->minimumSizeHint().width());
        // Every list grid keeps at least 100 pixels of height, so a few rows stay visible at the
        // design size.
        for (const char* grid : {"DBGrid1", "DBGrid2", "DBGrid3", "DBGrid4", "DBGrid5"})
            QVERIFY2(w->findChild<QWidget*>(grid)->height() >= 100, grid);
        // The three boxes of CheckGroup1 are stacked vertically, while the boxes of CheckGroup2
        // sit on one row with equal y.
        QVERIFY(w->CheckGroup1->box(1)->y() > w->CheckGroup1->box(0)->y());
        QVERIFY(w->CheckGroup1->box(2)->y() > w->CheckGroup1->box(1)->y());
        QCOMPARE(w->CheckGroup2->box(1)->y(), w->CheckGroup2->box(0)->y());
    }

    // Checks the fourteen column titles and widths of the kit grid, and that its cells can be
    // edited. It also checks where the grid sits and that it grows when the window is resized.
    void kitGridColumnsAndResize() {
        Workbench b;
        QTableWidget* grid = b.w->StringGrid1;
        QStringList titles;
        QList<int> widths;
        for (int c = 0; c < grid->columnCount(); ++c) {
            titles << grid->horizontalHeaderItem(c)->text();
            widths << grid->columnWidth(c);
        }
        QCOMPARE(titles,
                 QStringList({"Наименование по проекту", "Модель", "Ед.изм.", "Кол-во", "Цена",
                              "Наименование по прайсу", "Производитель/поставщик", "Артикул",
                              "Валюта", "Сумма (руб.)", "Коэф.", "Проект", "Объект", "Группа"}));
        // The widths are in pixels and are checked exactly, so a change to any column width must
        // be mirrored here.
        QCOMPARE(widths, QList<int>({199, 84, 64, 64, 64, 250, 171, 94, 57, 93, 64, 64, 64, 64}));
        QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
        // The grid stands under the lists, inside the window, and leaves a line under it for
        // the running total; a taller window gives the kit more rows, a wider one more width.
        const auto inWindow = [&](QWidget* w) {
            return QRect(w->mapTo(b.w, QPoint(0, 0)), w->size());
        };
        QRect kit = inWindow(grid);
        // QRect::right() is the last pixel column. A right edge of 1293 − 9 = 1284 therefore
        // leaves 8 pixels on the right, the same as the 8 on the left.
        QCOMPARE(kit.left(), 8);
        QCOMPARE(kit.right(), 1293 - 9);
        // The top edge is allowed a band of 540–565 rather than one value. On failure the message
        // shows the actual value.
        QVERIFY2(kit.top() >= 540 && kit.top() <= 565, qPrintable(QString::number(kit.top())));
        QVERIFY(inWindow(b.w->l_kit_total).top() > kit.bottom());
        // The bottom of l_kit_total sits 4 pixels above the window's edge (859 − 5 = 854 is the
        // last pixel row), and it keeps that gap after the resize.
        QCOMPARE(inWindow(b.w->l_kit_total).bottom(), 859 - 5);
        // After resizing to 1400×1000, the grid's right edge follows the width and its height
        // grows. The total stays anchored to the bottom.
        b.w->resize(1400, 1000);
        const QRect taller = inWindow(grid);
        QCOMPARE(taller.right(), 1400 - 9);
        QVERIFY(taller.height() > kit.height());
        QCOMPARE(inWindow(b.w->l_kit_total).bottom(), 1000 - 5);
    }

    // Rows give the price text, the currency, the quantity text, the two rate labels, and the
    // expected sum, with a null sum meaning the drop fails. The expected sums follow from the unit
    // price converted at the rate and rounded to kopecks, then multiplied by the quantity. For
    // example, 10,5 × 75,1234 = 788,7957 → 788,80, and × 2 = 1577,6. Likewise 10 × 91,9583 =
    // 919,583 → 919,58, and × 3 = 2758,74.
    void drop_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("euro");
        QTest::addColumn<QString>("dollar");
        QTest::addColumn<QString>("sum");  // null: the drop fails and leaves no sum
        // Twenty-two hyphens in a rate label stand for a rate not fetched yet. A "0" rate is the
        // value when fetching is off. An empty label is enough for RUB rows, which need no rate.
        const QString hyphens(22, '-');
        QTest::newRow("dollar at 75,1234") << "10,5"
                                           << "USD"
                                           << "2" << hyphens << "75,1234"
                                           << "1577,6";
        QTest::newRow("lower-case usd with blanks") << "10,5"
                                                    << " usd "
                                                    << "2" << hyphens << "75,1234"
                                                    << "1577,6";
        QTest::newRow("euro") << "10"
                              << "EUR"
                              << "3"
                              << "91,9583" << hyphens << "2758,74";
        // These two rows show ties to the kopeck go to the even digit: 0,125 → 0,12 and 0,135 →
        // 0,14.
        QTest::newRow("roubles, tie down to even") << "0,125"
                                                   << "RUB"
                                                   << "1"
                                                   << ""
                                                   << ""
                                                   << "0,12";
        QTest::newRow("roubles, tie up to even") << "0,135"
                                                 << "RUB"
                                                 << "1"
                                                 << ""
                                                 << ""
                                                 << "0,14";
        // Every row below expects a failed drop. The causes are a price that is not a number, an
        // empty or blank quantity or price, a "0" or missing rate for USD, and a quantity carrying
        // its unit ("2 шт").
        QTest::newRow("unreadable rouble price") << "договорная"
                                                 << "RUB"
                                                 << "2"
                                                 << ""
                                                 << "" << QString();
        QTest::newRow("empty quantity: not goods") << "10,5"
                                                   << "RUB"
                                                   << "" << hyphens << hyphens << QString();
        QTest::newRow("empty price") << " "
                                     << "RUB"
                                     << "2" << hyphens << hyphens << QString();
        QTest::newRow("fetching switched off") << "10,5"
                                               << "USD"
                                               << "2"
                                               << "0"
                                               << "0" << QString();
        QTest::newRow("quantity with its unit") << "10,5"
                                                << "RUB"
                                                << "2 шт"
                                                << ""
                                                << "" << QString();
        QTest::newRow("no dollar rate yet") << "10,5"
                                            << "USD"
                                            << "2" << hyphens << hyphens << QString();
    }

    void drop() {
        QFETCH(QString, price);
        QFETCH(QString, currency);
        QFETCH(QString, quantity);
        QFETCH(QString, euro);
        QFETCH(QString, dollar);
        QFETCH(QString, sum);
        // The price and currency are put into the SQL text through arg(), so the data rows must
        // not contain a quote.
        Workbench b(QStringLiteral("insert into tcomponents (Fdescr, farticul, ffirm, fcena, "
                                   "fgroup, fvaluta) values ('Изделие', 'X-9', 2, '%1', 1, '%2')")
                        .arg(price, currency));
        Tf_work* w = b.w;
        w->label_euro->setText(euro);
        w->label_dollar->setText(dollar);
        w->StringGrid1->setRowCount(2);
        // The line held another item with its sum, which must not survive a failed drop.
        setKitLine(w, 2,
                   "Щит|ЩРН|шт|" + quantity +
                       "|1547,85|Старое|Альфа|S|RUB|43739,2|2|Школа|"
                       "Корпус А|");
        b.selectItem("Изделие");

        w->StringGrid1DragDrop(pointOnLine(w, 2, 6));

        // The project side (name, model, unit, quantity) stays. Price, item name, supplier "Бета",
        // article, currency, sum and group "Щиты" are overwritten. The coefficient goes back to 1
        // even though the line held 2. A failed sum leaves the sum cell empty, since QString() +
        // "|" concatenates an empty string.
        QCOMPARE(kitLine(w, 2), "Щит|ЩРН|шт|" + quantity + "|" + price + "|Изделие|Бета|X-9|" +
                                    currency + "|" + sum + "|1|Школа|Корпус А|Щиты");
        QCOMPARE(kitLine(w, 1), QString(13, '|'));
        const QTableWidgetItem* sumCell = w->StringGrid1->item(1, 9);
        if (sum.isNull()) {
            QCOMPARE(b.t.prompts.errors().size(), 1);
            QVERIFY2(b.t.prompts.errors()[0].startsWith("Строка 2 «Щит»: позиция подставлена, но "
                                                        "сумма не рассчитана"),
                     qPrintable(b.t.prompts.errors()[0]));
            // Marked, saying why, and left out of the running total.
            QVERIFY(sumCell->background() != QBrush());
            QVERIFY(sumCell->toolTip().startsWith("Сумма не рассчитана"));
            QCOMPARE(w->l_kit_total->text(),
                     QString("Сумма комплекта (с коэф.): 0,00 руб.; строк без суммы: 1"));
        } else {
            QCOMPARE(b.t.prompts.errors(), QStringList());
            QCOMPARE(sumCell->background(), QBrush());
            QVERIFY(w->l_kit_total->text().startsWith("Сумма комплекта (с коэф.): "));
            QVERIFY(!w->l_kit_total->text().contains("без суммы"));
        }
        // The item's supplier and group are now the selected ones.
        QCOMPARE(w->SQL_firms.field(u"fdescr"), QString("Бета"));
        QCOMPARE(w->SQL_groups.field(u"fdescr"), QString("Щиты"));
    }

    // Drops on the header, below the last line, or on the grid's left border (x = 0) do nothing
    // and show no prompt. A second drop on a filled line replaces its item cells and resets the
    // coefficient.
    void dropElsewhereIsIgnored() {
        Workbench b;
        Tf_work* w = b.w;
        b.selectItem("Шкаф ABC");
        QTableWidget* grid = w->StringGrid1;
        const QPoint onTitle(pointOnLine(w, 1).x(), grid->horizontalHeader()->height() / 2 + 1);
        const QPoint belowLines = pointOnLine(w, 1) + QPoint(0, 3 * grid->rowHeight(0));
        const QPoint onBorder(0, pointOnLine(w, 1).y());
        for (const QPoint& p : {onTitle, belowLines, onBorder}) w->StringGrid1DragDrop(p);
        QCOMPARE(kitLine(w, 1), QString(13, '|'));
        QVERIFY(b.t.prompts.shown.isEmpty());

        // A second drop on a line overwrites the item's cells and resets the coefficient.
        setKitCell(w, 1, 3, "3");
        w->StringGrid1DragDrop(pointOnLine(w, 1));
        setKitCell(w, 1, 10, "2");
        b.selectItem("Кабель ВВГ abc");
        w->StringGrid1DragDrop(pointOnLine(w, 1, 10));
        // The cable at 0,125 rounds to 0,12 per unit, and × 3 = 0,36. The coefficient set to 2
        // before the second drop is back to 1, and the cable's group "Кабель" replaces the
        // cabinet's.
        QCOMPARE(kitLine(w, 1), QString("|||3|0,125|Кабель ВВГ abc|Бета|K-2|RUB|0,36|1|||Кабель"));
    }

    // With supplier 2 deleted, the drop leaves the supplier cell empty but still fills the group.
    // The supplier list keeps its current row instead of moving.
    void dropOfAnItemWhoseSupplierIsGone() {
        Workbench b("delete from tfirms where _id=2");
        b.selectItem("Кабель ВВГ abc");
        b.w->StringGrid1DragDrop(pointOnLine(b.w, 1));
        QCOMPARE(kitCell(b.w, 1, 6), QString());
        QCOMPARE(kitCell(b.w, 1, 13), QString("Кабель"));
        QCOMPARE(b.w->SQL_firms.field(u"fdescr"), QString("Альфа"));  // untouched
    }

    // StringGrid1DragOver accepts only DBGrid1 as a source. A real mouse drag starts only from
    // DBGrid1, carrying one custom MIME format. Plain text dragged onto the kit grid is refused on
    // enter and on drop.
    void onlyThePriceListIsDragged() {
        Workbench b;
        Tf_work* w = b.w;
        QVERIFY(w->StringGrid1DragOver(w->DBGrid1));
        // nullptr is in the list too, so a drag with no source widget is turned away as well.
        for (const QObject* other :
             std::initializer_list<const QObject*>{w->DBGrid2, w->DBGrid3, w->StringGrid1, nullptr})
            QVERIFY(!w->StringGrid1DragOver(other));

        // Pressing an item and moving the mouse starts a drag from the price list only. (The
        // headless platform ends every drag at once without a drop, so what lands is tested
        // through the drop handler above.)
        const auto dragsStarted = [&](DbGrid* from, int row) {
            QWidget* source = from->viewport();
            const QPoint start = from->visualRect(from->model()->index(row, 1)).center();
            QTest::mousePress(source, Qt::LeftButton, {}, start);
            // The small move stays under the start distance. The second one passes it, and that
            // starts the drag if the grid allows one.
            QTest::mouseMove(source, start + QPoint(3, 0));
            QTest::mouseMove(source, start + QPoint(30, 0));
            QTest::mouseRelease(source, Qt::LeftButton, {}, start + QPoint(30, 0));
            // Qt hands a finished drag to deleteLater: it is still there to look at.
            const QList<QDrag*> drags = from->findChildren<QDrag*>();
            QStringList carried;
            for (const QDrag* d : drags) carried << d->mimeData()->formats();
            // Runs the pending deferred deletes, so that drags from this call are gone before the
            // next call looks for children.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return carried;
        };
        QCOMPARE(dragsStarted(w->DBGrid3, 1), QStringList());
        // Row 3 of DBGrid1 is «Шкаф ABC», so pressing it also makes that item current in
        // SQL_compo.
        QCOMPARE(dragsStarted(w->DBGrid1, 3), QStringList{"application/x-zelmo-price-item"});
        QCOMPARE(w->SQL_compo.field(u"Fdescr"), QString("Шкаф ABC"));
        QCOMPARE(dragsStarted(w->DBGrid2, 0), QStringList());

        // What is dragged in from elsewhere (another program, another grid) is turned away.
        QMimeData text;
        text.setText("Шкаф ABC");
        QWidget* target = w->StringGrid1->viewport();
        const QPoint at = target->mapFrom(w->StringGrid1, pointOnLine(w, 1));
        QDragEnterEvent enter(at, Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(kitLine(w, 1), QString(13, '|'));
    }

    // Object A matched (or A's saved kit shown), then B selected and loaded: B's lines start
    // with nothing on the price side, never with A's items, prices and sums.
    void loadFromProjectStartsWithEmptyPriceSide_data() {
        // false matches object A line by line through drops. true shows A's saved kit from
        // tmy_complects, which holds a priced line.
        QTest::addColumn<bool>("savedKitShown");
        QTest::newRow("A matched by drops") << false;
        QTest::newRow("A's saved kit shown") << true;
    }

    // Gives object 2 a second project line and A a saved priced line, then puts priced lines in
    // front of the user for A. It then loads B's project lines and checks that every item-side
    // cell, background and the running total start empty. It ends by checking that the matching
    // sees both of B's lines as unfilled.
    void loadFromProjectStartsWithEmptyPriceSide() {
        QFETCH(bool, savedKitShown);
        Workbench b(
            "insert into tpro_complects (fdescr, fmodel, fizm, fquantity, fproject, fobject) "
            "values ('Светильник', 'ДПО', 'шт', '48', 1, 2);\n"
            "insert into tmy_complects (fdescr_pro, fmodel, fizm, fquantity, fcena, fdescr_f, "
            "ffirm, farticul, fvaluta, fsumm, fskidka, fproject, fobject, fgroup) values "
            "('Щит', 'ЩРН', 'шт', '115', '1547,85', 'Щит ЩРН-12', 'Альфа', 'A-1', 'RUB', "
            "'178002,75', '1,1', 'Школа', 'Корпус А', 'Щиты')");
        Tf_work* w = b.w;
        b.selectObject("Корпус А");
        if (savedKitShown) {
            w->btn_add_compo1->click();
        } else {
            w->btn_add_compo->click();
            for (int line = 1; line <= 3; ++line) {
                b.selectItem(line == 2 ? "Кабель ВВГ abc" : "Шкаф ABC");
                w->StringGrid1DragDrop(pointOnLine(w, line));
            }
            // Queued before B is loaded, because that load asks whether to save A's changes. No
            // throws the drops away. The saved-kit case changes nothing, so it needs no answer.
            b.t.prompts.choices = {Prompts::Answer::No};  // A's drops are not kept
        }
        // Column 9 is the sum. It must be filled, so that any sum after loading B would have had
        // to come from A.
        QVERIFY(!kitCell(w, 1, 9).isEmpty());

        b.selectObject("Корпус Б");
        w->btn_add_compo->click();
        // Object 2 has two project lines: the seed's «Лампа» and «Светильник» inserted above. Both
        // are shown with only the project side filled, and project and object are taken from the
        // selection.
        QCOMPARE(w->StringGrid1->rowCount(), 2);
        QCOMPARE(kitLine(w, 1), QString("Лампа|ЛБ|шт|1||||||||Школа|Корпус Б|"));
        QCOMPARE(kitLine(w, 2), QString("Светильник|ДПО|шт|48||||||||Школа|Корпус Б|"));
        for (int line = 1; line <= 2; ++line)
            for (int c = 0; c < 14; ++c) {
                const QTableWidgetItem* item = w->StringGrid1->item(line - 1, c);
                QVERIFY(!item || item->background() == QBrush());
            }
        QCOMPARE(w->l_kit_total->text(), QString("Сумма комплекта (с коэф.): 0,00 руб."));
        QVERIFY(b.t.prompts.errors().isEmpty());

        // The automatic matching takes B's lines as lines without an item.
        QTest::mouseClick(w->btn_match, Qt::LeftButton);
        // Matching runs in the background, so the test waits up to 20 s for matchRunning() to turn
        // false. No message may follow, because the lines are taken as unfilled.
        QTRY_VERIFY_WITH_TIMEOUT(!w->matchRunning(), 20000);
        QVERIFY(b.t.prompts.messages().isEmpty());  // not «Все строки … уже заполнены»
        QVERIFY2(w->l_match->text().contains(" из 2 ("), qPrintable(w->l_match->text()));
    }

    // A drop on line 2 of A, then another load: «Сохранить изменения комплекта …?» with Да
    // (saved, then loaded), Нет (dropped, then loaded) and Отмена (all kept as it was).
    void unsavedKitIsOfferedForSaving_data() {
        // Six rows: each of Да/Нет/Отмена, followed by either loading B's project lines or loading
        // a saved kit for B. The answer is carried as int, since Prompts::Answer is not a
        // registered test data type.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("fromSavedKit");
        for (const bool saved : {false, true}) {
            const char* load = saved ? ", then a saved kit loaded" : ", then B's lines loaded";
            QTest::newRow(qPrintable(QString("Да") + load)) << int(Prompts::Answer::Yes) << saved;
            QTest::newRow(qPrintable(QString("Нет") + load)) << int(Prompts::Answer::No) << saved;
            QTest::newRow(qPrintable(QString("Отмена") + load))
                << int(Prompts::Answer::Cancel) << saved;
        }
    }

    void unsavedKitIsOfferedForSaving() {
        QFETCH(int, answer);
        QFETCH(bool, fromSavedKit);
        Workbench b(
            "insert into tmy_complects (fdescr_pro, fquantity, fproject, fobject) values "
            "('Лампа сохранённая', '1', 'Школа', 'Корпус Б')");
        Tf_work* w = b.w;
        b.selectObject("Корпус А");
        w->btn_add_compo->click();
        // Loading the same lines again loses nothing: no question.
        w->btn_add_compo->click();
        QVERIFY(b.t.prompts.questions().isEmpty());
        b.selectItem("Шкаф ABC");
        w->StringGrid1DragDrop(pointOnLine(w, 2));
        const QString dropped = kitLine(w, 2);
        QCOMPARE(kitCell(w, 2, 9), QString("15050"));

        b.selectObject("Корпус Б");
        b.t.prompts.choices = {Prompts::Answer(answer)};
        (fromSavedKit ? w->btn_add_compo1 : w->btn_add_compo)->click();
        QCOMPARE(b.t.prompts.questions(),
                 QStringList{"Сохранить изменения комплекта «Корпус А» проекта «Школа»?"});
        QVERIFY(b.t.prompts.errors().isEmpty());
        const QString loaded = fromSavedKit ? "Лампа сохранённая|||1||||||||Школа|Корпус Б|"
                                            : "Лампа|ЛБ|шт|1||||||||"
                                              "Школа|Корпус Б|";
        const QStringList storedForA = b.t.query(
            "select fdescr_pro, fsumm from tmy_complects where fobject='Корпус А' order by _id");
        switch (Prompts::Answer(answer)) {
            case Prompts::Answer::Yes:
                QCOMPARE(storedForA, QStringList({"Щит распределительный|", "Кабель силовой|15050",
                                                  "Автомат|"}));
                QCOMPARE(b.t.prompts.messages(),
                         QStringList{"Записано для объекта Корпус А проекта Школа"});
                QCOMPARE(kitLine(w, 1), loaded);
                break;
            case Prompts::Answer::No:
                QCOMPARE(storedForA, QStringList());
                QCOMPARE(kitLine(w, 1), loaded);
                break;
            case Prompts::Answer::Cancel:
                QCOMPARE(storedForA, QStringList());
                // Cancel keeps the three lines and the drop, even though the object list already
                // shows Корпус Б. The kit stays unsaved, so a further load asks a second time.
                QCOMPARE(w->StringGrid1->rowCount(), 3);
                QCOMPARE(kitLine(w, 2), dropped);
                QCOMPARE(w->SQL_objects.field(u"fdescr"), QString("Корпус Б"));
                // Still unsaved: the next load asks again.
                b.t.prompts.choices = {Prompts::Answer::Cancel};
                w->btn_add_compo->click();
                QCOMPARE(b.t.prompts.questions().size(), 2);
                return;
        }
        // What was loaded is not a change: loading again does not ask.
        w->btn_add_compo1->click();
        QCOMPARE(b.t.prompts.questions().size(), 1);
    }

    // Saved, the kit has no unsaved changes; an edit typed into a cell has.
    void savedOrEditedKit() {
        Workbench b;
        Tf_work* w = b.w;
        b.selectObject("Корпус А");
        w->btn_add_compo->click();
        setKitCell(w, 3, 10, "1,2");
        w->btn_add_my_complects->click();
        w->btn_add_compo->click();
        QCOMPARE(b.t.prompts.questions(),
                 QStringList{"ВНИМАНИЕ! Старые данные по объекту будут удалены. Продолжить?"});
        setKitCell(w, 1, 0, "Щит этажный");
        b.t.prompts.choices = {Prompts::Answer::Cancel};
        w->btn_add_compo1->click();
        QCOMPARE(b.t.prompts.questions().last(),
                 QString("Сохранить изменения комплекта «Корпус А» проекта «Школа»?"));
        QCOMPARE(kitCell(w, 1, 0), QString("Щит этажный"));
    }

    // The object list is emptied with a query on a project id nothing uses. Loading then reports
    // «Не выбран объект» and leaves a typed cell untouched.
    void loadFromProjectNeedsAnObject() {
        Workbench b;
        Tf_work* w = b.w;
        w->SQL_objects.setQueryText("select * from tobjects where fproject=99");
        w->SQL_objects.open();
        setKitCell(w, 1, 0, "моя строка");
        w->btn_add_compo->click();
        QCOMPARE(b.t.prompts.errors(), QStringList{"Не выбран объект"});
        QCOMPARE(kitCell(w, 1, 0), QString("моя строка"));
    }

    void savedKitRoundTrip() {
        Workbench b;
        Tf_work* w = b.w;
        w->StringGrid1->setRowCount(3);
        setKitLine(w, 1, "Щит|ЩРН|шт|2|10,5|Щит ЩРН-12|Альфа|A-1|USD|1577,6|1|Школа|Корпус А|Щиты");
        setKitLine(w, 2, "Кабель| |м|150,5|0,125|Кабель|Бета|K-2|RUB|18,81||Чужой|Чужой|");
        setKitLine(w, 3, "Автомат|ВА47||12|||||||||");
        // No answer is queued. The warning is still recorded as asked and the save goes ahead, so
        // the default answer to it leads on to the save.
        w->btn_add_my_complects->click();
        QCOMPARE(b.t.prompts.questions(),
                 QStringList{"ВНИМАНИЕ! Старые данные по объекту будут удалены. Продолжить?"});
        QCOMPARE(b.t.prompts.messages(),
                 QStringList{"Записано для объекта Корпус А проекта Школа"});
        QCOMPARE(b.t.query("select fdescr_pro, fmodel, fizm, fquantity, fcena, fdescr_f, ffirm, "
                           "farticul, fvaluta, fsumm, fskidka, fproject, fobject, fgroup from "
                           "tmy_complects order by _id"),
                 QStringList({"Щит|ЩРН|шт|2|10,5|Щит ЩРН-12|Альфа|A-1|USD|1577,6|1|Школа|Корпус "
                              "А|Щиты",
                              "Кабель| |м|150,5|0,125|Кабель|Бета|K-2|RUB|18,81||Школа|Корпус "
                              "А|",
                              "Автомат|ВА47||12||||||||Школа|Корпус А|"}));
        // The save commits, and the lists are read again afterwards, so SQL_my_complects must be
        // open again.
        QVERIFY(w->SQL_my_complects.isOpen());  // read again after the commit

        // Saving again replaces the kit; loading it back shows what was stored.
        w->btn_add_my_complects->click();
        QCOMPARE(b.t.query("select count(*) from tmy_complects"), QStringList{"3"});
        w->StringGrid1->setRowCount(7);
        b.selectObject("Корпус А");
        w->btn_add_compo1->click();
        QCOMPARE(w->StringGrid1->rowCount(), 3);
        QCOMPARE(kitLine(w, 3), QString("Автомат|ВА47||12||||||||Школа|Корпус А|"));
        QCOMPARE(kitCell(w, 2, 1), QString(" "));

        // An object without a saved kit leaves only the title row.
        b.selectObject("Корпус Б");
        w->btn_add_compo1->click();
        QCOMPARE(w->StringGrid1->rowCount(), 0);
        QVERIFY(b.t.prompts.errors().isEmpty());
    }

    // The project and object names in their tables carry blanks at the ends. The saved kit is
    // found by the trimmed names, so only «найден» loads and the kit of «Корпус Б» does not.
    void savedKitIsFoundByTrimmedNames() {
        Workbench b(
            "update tprojects set fdescr=' Школа ' where _id=1;\n"
            "update tobjects set fdescr=' Корпус А' where _id=1;\n"
            "insert into tmy_complects (fdescr_pro, fproject, fobject) values ('найден', "
            "'Школа', 'Корпус А');\n"
            "insert into tmy_complects (fdescr_pro, fproject, fobject) values ('другой', "
            "'Школа', 'Корпус Б')");
        b.selectObject(" Корпус А");
        b.w->btn_add_compo1->click();
        QCOMPARE(b.w->StringGrid1->rowCount(), 1);
        QCOMPARE(kitCell(b.w, 1, 0), QString("найден"));
    }

    // The stored rows take their project and object from neither the selection nor each line: both
    // rows come back with empty names. Two saves leave two rows, not four, and the message shows
    // the empty names.
    void savingWithoutNamesTwiceStoresOnce() {
        Workbench b;
        Tf_work* w = b.w;
        w->StringGrid1->setRowCount(2);
        setKitLine(w, 1, "Щит|||1||||||||||");
        setKitLine(w, 2, "Кабель|||2||||||||Школа|Корпус А|");
        w->btn_add_my_complects->click();
        w->btn_add_my_complects->click();
        QCOMPARE(b.t.query("select fdescr_pro, fproject, fobject from tmy_complects"),
                 QStringList({"Щит||", "Кабель||"}));
        QCOMPARE(b.t.prompts.messages().last(), QString("Записано для объекта  проекта "));
    }

    // Kits saved before empty cells were stored empty hold «нэт»: shown as the empty cells
    // they were; a «0» may be a real figure and stays.
    void olderKitsShowTheirEmptyCellsEmpty() {
        Workbench b(
            "insert into tmy_complects (fdescr_pro, fmodel, fizm, fquantity, fcena, fdescr_f, "
            "ffirm, farticul, fvaluta, fsumm, fskidka, fproject, fobject, fgroup) values "
            "('Электроосвещение', 'нэт', 'нэт', '0', '0', 'нэт', 'нэт', 'нэт', 'нэт', '0', '0', "
            "'Школа', 'Корпус А', 'нэт')");
        b.selectObject("Корпус А");
        b.w->btn_add_compo1->click();
        QCOMPARE(kitLine(b.w, 1), QString("Электроосвещение|||0|0|||||0|0|Школа|Корпус А|"));
    }

    // The first save is declined through the yes/no answer queue, leaving the old row. The second
    // save, with no rows in the grid, reports «В комплектации нет ни одной строки» and also stores
    // nothing.
    void saveAnsweredNoOrEmptyStoresNothing() {
        Workbench b(
            "insert into tmy_complects (fdescr_pro, fproject, fobject) values ('старый', "
            "'Школа', 'Корпус А')");
        Tf_work* w = b.w;
        setKitLine(w, 1, "Новый|||1||||||||Школа|Корпус А|");
        b.t.prompts.answers = {false};
        w->btn_add_my_complects->click();
        w->StringGrid1->setRowCount(0);
        w->btn_add_my_complects->click();
        QCOMPARE(b.t.prompts.errors(), QStringList{"В комплектации нет ни одной строки"});
        QCOMPARE(b.t.query("select fdescr_pro from tmy_complects"), QStringList{"старый"});
    }

    // refusingTrigger returns SQL statements, joined here with the same ";\n" separator the
    // Workbench uses. They make the database reject an inserted row whose fdescr_pro is «сбой»,
    // with the given message.
    void failedSaveKeepsTheOldKit() {
        // The database turns away the second line: the clearing and the first line are undone.
        Workbench b(
            "insert into tmy_complects (fdescr_pro, fproject, fobject) values ('старый', "
            "'Школа', 'Корпус А');\n" +
            refusingTrigger("tmy_complects", "new.fdescr_pro='сбой'", "строка отвергнута")
                .join(";\n"));
        Tf_work* w = b.w;
        w->StringGrid1->setRowCount(2);
        setKitLine(w, 1, "Новый|||1||||||||Школа|Корпус А|");
        setKitLine(w, 2, "сбой|||1||||||||||");
        // The save meets the refused second line. Exactly one error carries the database's
        // message, no «Записано» message is shown, and only the old row remains. SQL_projects is
        // open again after the failure.
        w->btn_add_my_complects->click();
        QCOMPARE(b.t.prompts.errors().size(), 1);
        QVERIFY(b.t.prompts.errors().first().contains("строка отвергнута"));
        QVERIFY(b.t.prompts.messages().isEmpty());
        QCOMPARE(b.t.query("select fdescr_pro from tmy_complects"), QStringList{"старый"});
        QVERIFY(w->SQL_projects.isOpen());
    }

    // The total is stored as computed and shown to the kopeck.
    void objectCost_data() {
        QTest::addColumn<QStringList>("sums");
        QTest::addColumn<QStringList>("coefficients");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty sum and coefficients")
            << QStringList{"100", "200,5", ""} << QStringList{"", "2", "3"} << "501"
            << "501,00";
        // 100,01 × 1,5 = 150,015 is stored with its third decimal and shown rounded to 150,02.
        QTest::newRow("four decimals kept")
            << QStringList{"100,01"} << QStringList{"1,5"} << "150,015"
            << "150,02";
        // 63161545,14 × 1,0004 = 63186809,758056, stored as 63186809,7581 (four decimals). It is
        // shown as 63 186 809,76 with narrow no-break spaces between the groups.
        QTest::newRow("millions grouped")
            << QStringList{"63161545,14"} << QStringList{"1,0004"} << "63186809,7581"
            << "63\u202F186\u202F809,76";
    }

    // Fills one kit line per sum with project Школа and object Корпус Б, sets the count to 4 and
    // costs the object. The question shows the total and the count. The object row then holds the
    // count and the unmultiplied total.
    void objectCost() {
        QFETCH(QStringList, sums);
        QFETCH(QStringList, coefficients);
        QFETCH(QString, total);
        QFETCH(QString, shown);
        Workbench b;
        Tf_work* w = b.w;
        w->StringGrid1->setRowCount(int(sums.size()));
        for (int line = 1; line <= sums.size(); ++line) {
            setKitCell(w, line, 9, sums[line - 1]);
            setKitCell(w, line, 10, coefficients[line - 1]);
            setKitCell(w, line, 11, "Школа");
            setKitCell(w, line, 12, "Корпус Б");
        }
        b.selectObject("Корпус Б");
        w->SpinEdit1->setValue(4);
        w->btn_add_compo3->click();
        QCOMPARE(b.t.prompts.questions(),
                 QStringList{QStringLiteral("Стоимость комплектации объекта = Корпус Б равна %1. "
                                            "Количество в проекте 4. Внести в БД?")
                                 .arg(shown)});
        QCOMPARE(w->l_itogo->text(), shown);
        QCOMPARE(b.t.query("select fquantity, fsumm from tobjects where _id=2"),
                 QStringList{"4|" + total});
        QVERIFY(w->SQL_objects.isOpen());
    }

    // A drop on a line whose quantity is «2 шт» leaves no sum: the object cost refuses,
    // naming the line, also after the kit is saved and loaded again; a good drop mends it.
    void lineWithoutSumStopsTheObjectCost() {
        Workbench b("update tpro_complects set fquantity='2 шт' where fdescr='Автомат'");
        Tf_work* w = b.w;
        b.selectObject("Корпус А");
        w->btn_add_compo->click();
        b.selectItem("Шкаф ABC");
        for (int line = 1; line <= 3; ++line) w->StringGrid1DragDrop(pointOnLine(w, line));
        QCOMPARE(b.t.prompts.errors().size(), 1);
        QCOMPARE(kitCell(w, 3, 9), QString());
        QCOMPARE(w->l_kit_total->text(),
                 QString("Сумма комплекта (с коэф.): 15\u202F250,00 руб.; строк без суммы: 1"));
        const QString refusal =
            "Строка 3 «Автомат»: сумма не рассчитана. Исправьте количество, цену или курс и "
            "перетащите позицию на строку снова.";
        b.t.prompts.clear();
        w->btn_add_compo3->click();
        QCOMPARE(b.t.prompts.errors(), QStringList{refusal});
        QVERIFY(b.t.prompts.questions().isEmpty());

        w->btn_add_my_complects->click();
        // The empty sum is stored as an empty string, and after the kit is loaded back the cell is
        // marked again.
        QCOMPARE(b.t.query("select fsumm from tmy_complects where fdescr_pro='Автомат'"),
                 QStringList{""});
        w->btn_add_compo1->click();
        QVERIFY(w->StringGrid1->item(2, 9)->background() != QBrush());
        b.t.prompts.clear();
        w->btn_add_compo3->click();
        QCOMPARE(b.t.prompts.errors(), QStringList{refusal});

        setKitCell(w, 3, 3, "2");
        w->StringGrid1DragDrop(pointOnLine(w, 3));
        QCOMPARE(kitCell(w, 3, 9), QString("200"));
        QCOMPARE(w->StringGrid1->item(2, 9)->background(), QBrush());
        QCOMPARE(w->l_kit_total->text(), QString("Сумма комплекта (с коэф.): 15\u202F450,00 руб."));
        b.t.prompts.clear();
        w->btn_add_compo3->click();
        QVERIFY(b.t.prompts.errors().isEmpty());
        QCOMPARE(b.t.query("select fsumm from tobjects where _id=1"), QStringList{"15450"});
    }

    // The running total follows cells typed in as well, once the event loop turns.
    void runningTotalFollowsEdits() {
        Workbench b;
        Tf_work* w = b.w;
        b.selectObject("Корпус А");
        w->btn_add_compo->click();
        b.selectItem("Шкаф ABC");
        w->StringGrid1DragDrop(pointOnLine(w, 1));
        QCOMPARE(w->l_kit_total->text(), QString("Сумма комплекта (с коэф.): 200,00 руб."));
        w->StringGrid1->item(0, 10)->setText("1,5");
        QTRY_COMPARE(w->l_kit_total->text(), QString("Сумма комплекта (с коэф.): 300,00 руб."));
        w->StringGrid1->item(0, 9)->setText("сто");
        QTRY_COMPARE(w->l_kit_total->text(),
                     QString("Сумма комплекта (с коэф.): 0,00 руб.; строк без суммы: 1"));
        QVERIFY(w->StringGrid1->item(0, 9)->background() != QBrush());
    }

    // Costing B with 1, then selecting A (stored 2): the spin box shows 2, and costing A
    // stores 2. A figure the user set stays while the same object is read again.
    void countFollowsTheSelectedObject() {
        Workbench b(
            "update tobjects set fquantity=2, fsumm='100' where _id=1;\n"
            "update tobjects set fquantity=1, fsumm='5' where _id=2");
        Tf_work* w = b.w;
        b.selectObject("Корпус Б");
        QCOMPARE(w->SpinEdit1->value(), 1);
        w->btn_add_compo->click();
        b.selectItem("Шкаф ABC");
        w->StringGrid1DragDrop(pointOnLine(w, 1));
        w->btn_add_my_complects->click();
        w->btn_add_compo3->click();
        QCOMPARE(b.t.query("select fquantity, fsumm from tobjects where _id=2"),
                 QStringList{"1|100"});

        b.selectObject("Корпус А");
        QCOMPARE(w->SpinEdit1->value(), 2);
        w->btn_add_compo->click();
        w->StringGrid1DragDrop(pointOnLine(w, 1));
        w->btn_add_compo3->click();
        QVERIFY(b.t.prompts.questions().last().contains("Количество в проекте 2."));
        QCOMPARE(b.t.query("select fquantity, fsumm from tobjects where _id=1"),
                 QStringList{"2|200"});

        w->SpinEdit1->setValue(3);
        w->btn_add_my_complects->click();  // every list is read again
        QCOMPARE(w->SpinEdit1->value(), 3);
        // «Блок» belongs to another project. It is selected here without selecting that project
        // first, so the object list is expected to hold it.
        b.selectObject("Блок");
        QCOMPARE(w->SpinEdit1->value(), 1);  // never costed
    }

    // Costs in the project and object lists and sums in the kit are shown to the kopeck;
    // the stored texts do not change.
    void moneyShownWithTwoDecimals() {
        Workbench b(
            "update tprojects set fsumm='126378415,0077' where _id=1;\n"
            "update tobjects set fsumm='63189207,459' where _id=1");
        Tf_work* w = b.w;
        // Returns the text the column's delegate would show for the cell, or "?" when that
        // delegate is not a QStyledItemDelegate, so that a missing delegate fails the comparison.
        const auto shown = [](DbGrid* grid, int row, int column) {
            const QModelIndex index = grid->model()->index(row, column);
            const auto* delegate =
                qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForIndex(index));
            return delegate ? delegate->displayText(index.data(), QLocale()) : QString("?");
        };
        // 126378415,0077 rounds to ,01 and 63189207,459 rounds to ,46. Both are grouped with
        // U+202F.
        QCOMPARE(shown(w->DBGrid2, 0, 2), QString("126\u202F378\u202F415,01"));
        QCOMPARE(shown(w->DBGrid4, 0, 2), QString("63\u202F189\u202F207,46"));
        QCOMPARE(shown(w->DBGrid4, 1, 2), QString());
        // The column is as wide as what it shows, not as the stored text.
        QVERIFY(w->DBGrid4->columnWidth(2) >
                w->DBGrid4->fontMetrics().horizontalAdvance("63\u202F189\u202F207,46"));
        b.selectObject("Корпус А");
        w->btn_add_compo->click();
        w->label_dollar->setText("75,1234");
        b.selectItem("Щит ЩРН-12");
        w->StringGrid1DragDrop(pointOnLine(w, 2));  // 788,80 × 150,5
        QCOMPARE(kitCell(w, 2, 9), QString("118714,4"));
        const QModelIndex sum = w->StringGrid1->model()->index(1, 9);
        const auto* delegate =
            qobject_cast<QStyledItemDelegate*>(w->StringGrid1->itemDelegateForIndex(sum));
        QCOMPARE(delegate->displayText(sum.data(), QLocale()), QString("118\u202F714,40"));
        // The object's stored fsumm is still 63189207,459. Only the display is rounded.
        QCOMPARE(b.t.query("select fsumm from tobjects where _id=1"), QStringList{"63189207,459"});
    }

    // The choices of a line stand clear of its «Сумма (руб.)» and «Коэф.» columns.
    void choicesLeaveSumAndCoefficientInSight() {
        Workbench b;
        Tf_work* w = b.w;
        // The kit window stood where the choices have room left of the sum's column.
        w->move(120, w->y());
        w->label_dollar->setText("75,1234");
        w->label_euro->setText("90");
        b.selectObject("Корпус А");
        w->btn_add_compo->click();
        QTest::mouseClick(w->btn_match, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->matchRunning(), 20000);
        w->StringGrid1->setCurrentCell(0, 0);
        QVERIFY(w->f_match_choices->isVisible());
        QTableWidget* grid = w->StringGrid1;
        // Column rectangle in global coordinates, taken from the viewport position of the column
        // and the viewport's full height.
        const auto columnOnScreen = [&](int column) {
            const QPoint top =
                grid->viewport()->mapToGlobal(QPoint(grid->columnViewportPosition(column), 0));
            return QRect(top, QSize(grid->columnWidth(column), grid->viewport()->height()));
        };
        const QRect choices = w->f_match_choices->frameGeometry();
        QVERIFY(!choices.intersects(columnOnScreen(9)));
        QVERIFY(!choices.intersects(columnOnScreen(10)));
        const QRect line(
            grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(0, 0)).topLeft()),
            QSize(1, grid->rowHeight(0)));
        QVERIFY(!choices.intersects(line.adjusted(0, 0, 2000, 0)));
    }

    // An offer chosen for a line whose quantity is «2 шт» fails its sum as a drop does.
    void choiceOnALineWithoutASum() {
        Workbench b;
        Tf_work* w = b.w;
        w->label_dollar->setText("75,1234");
        b.selectObject("Корпус А");
        w->btn_add_compo->click();
        QTest::mouseClick(w->btn_match, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->matchRunning(), 20000);
        // Clears what the matching recorded, so the error count below only sees the click.
        b.t.prompts.clear();
        setKitCell(w, 1, 3, "2 шт");
        w->StringGrid1->setCurrentCell(0, 0);
        QVERIFY(w->f_match_choices->isVisible());
        QTableWidget* choices = w->f_match_choices->tbl_match_choices;
        QVERIFY(choices->rowCount() > 0);
        const QRect first = choices->visualRect(choices->model()->index(0, 1));
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(b.t.prompts.errors().size(), 1);
        QVERIFY2(b.t.prompts.errors()[0].startsWith("Строка 1 «Щит распределительный»: позиция "
                                                    "подставлена, но сумма не рассчитана"),
                 qPrintable(b.t.prompts.errors()[0]));
        QVERIFY(!kitCell(w, 1, 5).isEmpty());
        QCOMPARE(kitCell(w, 1, 9), QString());
        QVERIFY(w->StringGrid1->item(0, 9)->background() != QBrush());
    }

    void objectCostRefusedOrUnreadable() {
        Workbench b;
        Tf_work* w = b.w;
        setKitLine(w, 1, "|||||||||100|1|Школа|Корпус А|");
        b.t.prompts.answers = {false};
        w->btn_add_compo3->click();
        QCOMPARE(w->l_itogo->text(), QString(11, '-'));
        setKitCell(w, 1, 10, "1.5");
        w->btn_add_compo3->click();
        QCOMPARE(b.t.prompts.questions().size(), 1);
        QCOMPARE(b.t.prompts.errors().size(), 1);
        QVERIFY(b.t.prompts.errors().first().contains("1.5"));
        QCOMPARE(b.t.query("select count(*) from tobjects where fsumm is not null"),
                 QStringList{"0"});
    }

    // Select «Корпус Б», load its lines, drop an item, save, cost: every list is read again
    // after the save, and the cost still lands on «Корпус Б», the object its question names.
    void costLandsOnTheObjectItNames() {
        Workbench b("update tobjects set fsumm='7', fquantity=1 where _id=3");
        Tf_work* w = b.w;
        b.selectProject("Школа");
        b.selectObject("Корпус Б");
        w->btn_add_compo->click();
        QCOMPARE(kitLine(w, 1), QString("Лампа|ЛБ|шт|1||||||||Школа|Корпус Б|"));
        b.selectItem("Шкаф ABC");
        w->StringGrid1DragDrop(pointOnLine(w, 1, 6));
        w->btn_add_my_complects->click();
        QCOMPARE(w->SQL_objects.field(u"fdescr"), QString("Корпус Б"));
        QCOMPARE(w->DBGrid4->currentIndex().row(), w->SQL_objects.currentRow());
        QCOMPARE(w->SQL_compo.field(u"Fdescr"), QString("Шкаф ABC"));

        b.selectProject("Больница");  // looking at another project does not matter
        w->SpinEdit1->setValue(2);
        // The cabinet on Лампа's single line gives 100. With count 2, object 2 stores 2|100, and
        // objects 1 and 3 keep their values.
        w->btn_add_compo3->click();
        QCOMPARE(b.t.prompts.questions().last(),
                 QString("Стоимость комплектации объекта = Корпус Б равна 100,00. "
                         "Количество в проекте 2. Внести в БД?"));
        QCOMPARE(b.t.query("select _id, fquantity, fsumm from tobjects order by _id"),
                 QStringList({"1||", "2|2|100", "3|1|7"}));

        // The project cost goes to the project still selected after the re-reading, and says
        // which one it is.
        QCOMPARE(w->SQL_projects.field(u"fdescr"), QString("Больница"));
        // Больница holds only object 3, costed at 7 with count 1, so its project cost is 7 × 1 =
        // 7,00.
        w->btn_add_compo4->click();
        QCOMPARE(b.t.prompts.questions().last(),
                 QString("Стоимость комплектации проекта = Больница равна 7,00. Внести в БД?"));
        QCOMPARE(b.t.query("select _id, fsumm from tprojects order by _id"),
                 QStringList({"1|", "2|7"}));
        QVERIFY(b.t.prompts.errors().isEmpty());
    }

    // Each row gives the project and object written on the kit line, the object selected, and the
    // exact refusal. The refusal names both pairs, so equal object names in different projects are
    // still told apart.
    void costOfAnotherObjectThanTheKitsIsRefused_data() {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("error");
        QTest::newRow("another object")
            << "Школа"
            << "Корпус Б"
            << "Корпус А"
            << "Строки комплектации относятся к объекту «Корпус Б» проекта «Школа», а выбран "
               "объект «Корпус А» проекта «Школа». Выберите в списке объектов тот объект, для "
               "которого собрана комплектация.";
        QTest::newRow("same object name in another project")
            << "Больница"
            << "Корпус А"
            << "Корпус А"
            << "Строки комплектации относятся к объекту «Корпус А» проекта «Больница», а выбран "
               "объект «Корпус А» проекта «Школа». Выберите в списке объектов тот объект, для "
               "которого собрана комплектация.";
        QTest::newRow("lines naming no object")
            << ""
            << ""
            << "Блок"
            << "Строки комплектации относятся к объекту «» проекта «», а выбран "
               "объект «Блок» проекта «Больница». Выберите в списке объектов тот объект, для "
               "которого собрана комплектация.";
    }

    // Writes one priced line naming the row's project and object, selects the row's object and
    // costs it. The test expects only the refusal, no question, l_itogo unchanged and no object
    // sum stored.
    void costOfAnotherObjectThanTheKitsIsRefused() {
        QFETCH(QString, project);
        QFETCH(QString, object);
        QFETCH(QString, selected);
        QFETCH(QString, error);
        Workbench b;
        Tf_work* w = b.w;
        setKitLine(
            w, 1,
            "Лампа|ЛБ|шт|1|100|Шкаф ABC|Альфа|S-4|RUB|100|1|" + project + "|" + object + "|Кабель");
        b.selectObject(selected);
        w->btn_add_compo3->click();
        QCOMPARE(b.t.prompts.errors(), QStringList{error});
        QVERIFY(b.t.prompts.questions().isEmpty());
        QCOMPARE(w->l_itogo->text(), QString(11, '-'));
        QCOMPARE(b.t.query("select count(*) from tobjects where fsumm is not null"),
                 QStringList{"0"});
    }

    // The project cost is the sum of each object's cost times its count. For Школа's two objects
    // that is 1000,5 × 3 + 200 × 0 = 3001,5, stored as «3001,5» and shown as 3 001,50. Object 3
    // belongs to Больница and is left out.
    void projectCost() {
        Workbench b(
            "update tobjects set fsumm='1000,5', fquantity=3 where _id=1;\n"
            "update tobjects set fsumm='200', fquantity=0 where _id=2;\n"
            "update tobjects set fsumm='7', fquantity=1 where _id=3");
        Tf_work* w = b.w;
        b.selectProject("Школа");
        w->btn_add_compo4->click();
        QCOMPARE(b.t.prompts.questions(),
                 QStringList{"Стоимость комплектации проекта = Школа равна 3\u202F001,50. Внести в "
                             "БД?"});
        QCOMPARE(b.t.query("select fsumm from tprojects order by _id"),
                 QStringList({"3001,5", ""}));
        // The object list stays narrowed to the project, also after it is read again.
        QCOMPARE(w->SQL_objects.rowCount(), 2);
        QCOMPARE(w->SQL_objects.queryText(), QString("select * from tobjects where fproject=1"));
    }

    // Two refusals: an object of the project with no cost, and a total above the limit named in
    // the message. The second is reached by two objects at 900 000 000 000 000 each.
    void projectCostFailures_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        QTest::newRow("object never costed")
            << "update tobjects set fsumm='10', fquantity=1 where _id=1"
            << "Стоимость объекта «Корпус Б» не рассчитана. Рассчитайте объект и повторите.";
        QTest::newRow("beyond the fixed-point range")
            << "update tobjects set fsumm='900000000000000', fquantity=1 where _id in (1, 2)"
            << "Стоимость проекта больше 922337203685477,5807 руб. и не может быть рассчитана";
    }

    // The refusal must come with no question asked and no project sum stored.
    void projectCostFailures() {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        Workbench b(setup);
        b.selectProject("Школа");
        b.w->btn_add_compo4->click();
        QCOMPARE(b.t.prompts.errors(), QStringList{error});
        QVERIFY(b.t.prompts.questions().isEmpty());
        QCOMPARE(b.t.query("select count(*) from tprojects where fsumm is not null"),
                 QStringList{"0"});
    }

    // Rows give the search text and the price item expected to be current afterwards. The search
    // starts after the selected cable, ignores letter case and blanks at the ends, and matches
    // anywhere in the name. With no match, or an empty text, the last row is current.
    void searchByModel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        // «Кабель ВВГ abc» is selected and holds «ABC» too: the next one is found.
        QTest::newRow("letter case aside, the next after the selected") << "ABC"
                                                                       << " Кабель ВВГ ABC-3 ";
        QTest::newRow("anywhere in the name") << "РН-1"
                                              << "Щит ЩРН-12";
        QTest::newRow("blanks at the ends aside") << "ABC-3 "
                                                  << " Кабель ВВГ ABC-3 ";
        QTest::newRow("no match ends on the last row") << "XYZ"
                                                       << "Шкаф ABC";
        QTest::newRow("empty text matches nothing") << ""
                                                    << "Шкаф ABC";
    }

    // After the click, DBGrid1's current row must follow SQL_compo's current row.
    void searchByModel() {
        QFETCH(QString, text);
        QFETCH(QString, found);
        Workbench b;
        b.selectItem("Кабель ВВГ abc");
        b.w->Edit1->setText(text);
        b.w->BitBtn1->click();
        QCOMPARE(b.w->SQL_compo.field(u"Fdescr"), found);
        QCOMPARE(b.w->DBGrid1->currentIndex().row(), b.w->SQL_compo.currentRow());
    }

    // Rows give the three CheckGroup1 boxes (current list, supplier, group) and the price items
    // expected in DBGrid1. The list starts narrowed to article S-4 («Шкаф ABC»), with supplier
    // Бета and group Щиты selected. «Current» alone widens to all four items. Supplier and group
    // narrow the list and combine. Nothing ticked leaves the narrowed list.
    void priceListFilter_data() {
        QTest::addColumn<QList<bool>>("boxes");
        QTest::addColumn<QStringList>("items");
        const QStringList all{"Щит ЩРН-12", "Кабель ВВГ abc", " Кабель ВВГ ABC-3 ", "Шкаф ABC"};
        QTest::newRow("current only: all") << QList<bool>{true, false, false} << all;
        QTest::newRow("current and group")
            << QList<bool>{true, false, true} << QStringList{"Щит ЩРН-12", " Кабель ВВГ ABC-3 "};
        QTest::newRow("supplier") << QList<bool>{false, true, false}
                                  << QStringList{"Кабель ВВГ abc", " Кабель ВВГ ABC-3 "};
        QTest::newRow("supplier and group, current too")
            << QList<bool>{true, true, true} << QStringList{" Кабель ВВГ ABC-3 "};
        QTest::newRow("nothing ticked: as it was")
            << QList<bool>{false, false, false} << QStringList{"Шкаф ABC"};
    }

    // Items are read from column 0 of DBGrid1's model, in row order, after the filter button is
    // clicked.
    void priceListFilter() {
        QFETCH(QList<bool>, boxes);
        QFETCH(QStringList, items);
        Workbench b;
        Tf_work* w = b.w;
        w->SQL_compo.setQueryText("select * from tcomponents where farticul='S-4'");
        w->SQL_compo.open();
        Workbench::select(w->SQL_firms, "Бета");
        Workbench::select(w->SQL_groups, "Щиты");
        for (int i = 0; i < 3; ++i) w->CheckGroup1->setChecked(i, boxes[i]);
        w->btn_filtre->click();
        QStringList shown;
        for (int row = 0; row < w->DBGrid1->model()->rowCount(); ++row)
            shown << w->DBGrid1->model()->index(row, 0).data().toString();
        QCOMPARE(shown, items);
    }

    // A drop moves the supplier list to the cabinet's supplier. Filtering by supplier then narrows
    // the price list to ffirm=1. The save's re-reading keeps that query, leaving two items.
    void filterFollowsTheDroppedItemsSupplier() {
        Workbench b;
        Tf_work* w = b.w;
        b.selectItem("Шкаф ABC");
        w->StringGrid1DragDrop(pointOnLine(w, 1));
        w->CheckGroup1->setChecked(1, true);
        w->btn_filtre->click();
        QCOMPARE(w->SQL_compo.queryText(), QString("select * from tcomponents where ffirm=1"));
        // The filter stays in force when a save reads the lists again.
        setKitCell(w, 1, 12, "Корпус А");
        w->btn_add_my_complects->click();
        QCOMPARE(w->SQL_compo.rowCount(), 2);
    }

    // Rows give the two CheckGroup2 boxes (current list, by project) and the number of objects
    // expected in DBGrid4. The list starts narrowed to project 1 (2 objects), with Больница
    // selected. «Current» alone shows all 3, «by project» gives Больница's 1, and nothing ticked
    // keeps the 2.
    void objectFilter_data() {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("byProject");
        QTest::addColumn<int>("objects");
        QTest::newRow("current only: all") << true << false << 3;
        QTest::newRow("both: the project's") << true << true << 1;
        QTest::newRow("project only") << false << true << 1;
        QTest::newRow("nothing ticked: as it was") << false << false << 2;
    }

    void objectFilter() {
        QFETCH(bool, current);
        QFETCH(bool, byProject);
        QFETCH(int, objects);
        Workbench b;
        Tf_work* w = b.w;
        w->SQL_objects.setQueryText("select * from tobjects where fproject=1");
        w->SQL_objects.open();
        b.selectProject("Больница");
        w->CheckGroup2->setChecked(0, current);
        w->CheckGroup2->setChecked(1, byProject);
        w->btn_filtre_obj->click();
        QCOMPARE(w->DBGrid4->model()->rowCount(), objects);
    }

    // One search text, MySearch, is shared by the five list grids. «Ка» typed in DBGrid1 finds the
    // cable. «б» typed in DBGrid4 extends the text to «Каб», which matches no object, so «Корпус
    // А» stays current. The keys pressed before typing in the next grids decide what the following
    // searches start from.
    void typeAheadSharesOneTextOverFiveGrids() {
        Workbench b;
        Tf_work* w = b.w;
        typeText(w->DBGrid1, "Ка");
        QCOMPARE(w->SQL_compo.field(u"Fdescr"), QString("Кабель ВВГ abc"));
        typeText(w->DBGrid4, "б");  // the text is "Каб" now: no object begins with it
        QCOMPARE(w->SQL_objects.field(u"fdescr"), QString("Корпус А"));
        QCOMPARE(w->MySearch, QString("Каб"));
        QTest::keyClick(w->DBGrid5, Qt::Key_Backspace);
        typeText(w->DBGrid5, "Ка");
        QCOMPARE(w->SQL_groups.field(u"fdescr"), QString("Кабель"));
        QTest::keyClick(w->DBGrid2, Qt::Key_Escape);
        typeText(w->DBGrid2, "Б");
        QCOMPARE(w->SQL_projects.field(u"fdescr"), QString("Больница"));
        QTest::keyClick(w->DBGrid3, Qt::Key_Escape);
        typeText(w->DBGrid3, "Бе");
        QCOMPARE(w->SQL_firms.field(u"fdescr"), QString("Бета"));
    }

    // An estimator with a loaded kit types a line's name to find it: the grid moves to the
    // line and no cell is overwritten; F2 and Enter open the cell for editing.
    void typingInTheKitGridSearchesIt() {
        Workbench b;
        Tf_work* w = b.w;
        b.selectObject("Корпус А");
        w->btn_add_compo->click();
        QTableWidget* grid = w->StringGrid1;
        QVERIFY(grid->rowCount() >= 2);
        QStringList before;
        for (int line = 1; line <= grid->rowCount(); ++line) before << kitLine(w, line);
        const QString wanted = kitCell(w, grid->rowCount(), kit::kName).left(3);
        int expected = 0;
        while (!kitCell(w, expected + 1, kit::kName).startsWith(wanted)) ++expected;
        QVERIFY(expected > 0);
        // Starting from column 1, typing moves the current row to that line and keeps the column.
        // The text of every line stays the same.
        grid->setFocus();
        grid->setCurrentCell(0, 1);
        typeText(grid, wanted);
        QCOMPARE(grid->currentRow(), expected);
        QCOMPARE(grid->currentColumn(), 1);
        QStringList after;
        for (int line = 1; line <= grid->rowCount(); ++line) after << kitLine(w, line);
        QCOMPARE(after, before);
        // A visible QLineEdit inside the viewport means a cell editor is open.
        const auto editing = [&] {
            const auto* editor = grid->viewport()->findChild<QLineEdit*>();
            return editor && editor->isVisible();
        };
        QVERIFY(!editing());
        // F2 opens the editor and Escape, sent to whatever holds focus (the editor), closes it.
        // Return then opens the editor again. Each step is awaited with QTRY_VERIFY.
        QTest::keyClick(grid, Qt::Key_F2);
        QTRY_VERIFY(editing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!editing());
        QTest::keyClick(grid, Qt::Key_Return);
        QTRY_VERIFY(editing());
    }
};

// Builds a main() that creates the application object and runs every private slot of
// WorkWindowTest, each data-driven slot once per row of its _data function.
QTEST_MAIN(WorkWindowTest)
#include "tst_work_window.moc"
