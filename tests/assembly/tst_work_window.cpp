#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "app/main_window.h"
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
    explicit Workbench(const QString& extraSql = {}) {
        // One transaction: a commit per row would wait on the disk for each.
        t.execute("begin;\n" + QString::fromUtf8(kSeed) +
                  (extraSql.isEmpty() ? "" : ";\n" + extraSql) + ";\ncommit");
        t.start();
        t.program.aForm1->MenuItem1Click();
        w = t.program.f_work;
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void selectProject(const QString& name) { select(w->SQL_projects, name); }
    void selectObject(const QString& name) { select(w->SQL_objects, name); }
    void selectItem(const QString& name) { select(w->SQL_compo, name); }

    static void select(SqlList& list, const QString& name) {
        list.fetchAll();
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.value(row, u"fdescr") == name) return list.setCurrentRow(row);
        QFAIL(qPrintable("no row " + name));
    }

    TestProgram t;
    Tf_work* w = nullptr;
};

}  // namespace

class WorkWindowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void controlsFitTheWindow() {
        Workbench b;
        Tf_work* w = b.w;
        QCOMPARE(w->size(), QSize(1293, 859));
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
        for (const auto& b : buttons) {
            auto* button = w->findChild<QPushButton*>(b.name);
            QVERIFY2(button, b.name);
            if (b.caption) QCOMPARE(button->text(), QString::fromUtf8(b.caption));
        }
        QCOMPARE(w->btn_filtre->toolTip(), QString("Фильтр"));
        QCOMPARE(w->btn_filtre_obj->toolTip(), QString("Фильтр для объектов"));
        QCOMPARE(w->label_euro->text(), QString("0"));  // fetching is off in tests
        QCOMPARE(w->label_dollar->text(), QString("0"));
        QCOMPARE(w->l_itogo->text(), QString(11, '-'));
        QCOMPARE(w->SpinEdit1->value(), 0);
        QCOMPARE(w->SpinEdit1->maximum(), 100);

        // Everything an estimator works with is on screen, whole, at the design size.
        const QRect window = w->rect();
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
            const QRect r(widget->mapTo(w, QPoint(0, 0)), widget->size());
            QVERIFY2(window.contains(r), name);
            QVERIFY2(r.bottom() < Tf_work::kKitGridTop, name);
            QVERIFY2(r.width() >= widget->minimumSizeHint().width(), name);
        }
        for (const char* grid : {"DBGrid1", "DBGrid2", "DBGrid3", "DBGrid4", "DBGrid5"})
            QVERIFY2(w->findChild<QWidget*>(grid)->height() >= 100, grid);
        QVERIFY(w->CheckGroup1->box(1)->y() > w->CheckGroup1->box(0)->y());
        QVERIFY(w->CheckGroup1->box(2)->y() > w->CheckGroup1->box(1)->y());
        QCOMPARE(w->CheckGroup2->box(1)->y(), w->CheckGroup2->box(0)->y());
    }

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
        QCOMPARE(widths, QList<int>({199, 84, 64, 64, 64, 250, 171, 94, 57, 93, 64, 64, 64, 64}));
        QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->geometry(), QRect(8, 555, 1288, 299));
        b.w->resize(1400, 900);
        QCOMPARE(grid->geometry(), QRect(8, 555, 1395, 340));
    }

    void drop_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("euro");
        QTest::addColumn<QString>("dollar");
        QTest::addColumn<QString>("sum");  // null: the drop fails and the old sum stays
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
        QTest::newRow("unreadable rouble price") << "договорная"
                                                 << "RUB"
                                                 << "2"
                                                 << ""
                                                 << ""
                                                 << "0";
        QTest::newRow("empty quantity") << "10,5"
                                        << "USD"
                                        << "" << hyphens << hyphens << "0";
        QTest::newRow("fetching switched off") << "10,5"
                                               << "USD"
                                               << "2"
                                               << "0"
                                               << "0"
                                               << "0";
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
        Workbench b(QStringLiteral("insert into tcomponents (Fdescr, farticul, ffirm, fcena, "
                                   "fgroup, fvaluta) values ('Изделие', 'X-9', 2, '%1', 1, '%2')")
                        .arg(price, currency));
        Tf_work* w = b.w;
        w->label_euro->setText(euro);
        w->label_dollar->setText(dollar);
        w->StringGrid1->setRowCount(2);
        setKitLine(w, 2, "Щит|ЩРН|шт|" + quantity + "|||||||2|Школа|Корпус А|");
        setKitCell(w, 2, 9, "старая сумма");
        b.selectItem("Изделие");

        w->StringGrid1DragDrop(pointOnLine(w, 2, 6));

        const QString expectedSum = sum.isNull() ? QString("старая сумма") : sum;
        QCOMPARE(kitLine(w, 2), "Щит|ЩРН|шт|" + quantity + "|" + price + "|Изделие|Бета|X-9|" +
                                    currency + "|" + expectedSum + "|1|Школа|Корпус А|Щиты");
        QCOMPARE(b.t.prompts.errors().size(), sum.isNull() ? 1 : 0);
        QCOMPARE(kitLine(w, 1), QString(13, '|'));
        // The item's supplier and group are now the selected ones.
        QCOMPARE(w->SQL_firms.field(u"fdescr"), QString("Бета"));
        QCOMPARE(w->SQL_groups.field(u"fdescr"), QString("Щиты"));
    }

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
        w->StringGrid1DragDrop(pointOnLine(w, 1));
        setKitCell(w, 1, 10, "2");
        b.selectItem("Кабель ВВГ abc");
        w->StringGrid1DragDrop(pointOnLine(w, 1, 10));
        QCOMPARE(kitLine(w, 1), QString("||||0,125|Кабель ВВГ abc|Бета|K-2|RUB|0|1|||Кабель"));
    }

    void dropOfAnItemWhoseSupplierIsGone() {
        Workbench b("delete from tfirms where _id=2");
        b.selectItem("Кабель ВВГ abc");
        b.w->StringGrid1DragDrop(pointOnLine(b.w, 1));
        QCOMPARE(kitCell(b.w, 1, 6), QString());
        QCOMPARE(kitCell(b.w, 1, 13), QString("Кабель"));
        QCOMPARE(b.w->SQL_firms.field(u"fdescr"), QString("Альфа"));  // untouched
    }

    void onlyThePriceListIsDragged() {
        Workbench b;
        Tf_work* w = b.w;
        QVERIFY(w->StringGrid1DragOver(w->DBGrid1));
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
            QTest::mouseMove(source, start + QPoint(3, 0));
            QTest::mouseMove(source, start + QPoint(30, 0));
            QTest::mouseRelease(source, Qt::LeftButton, {}, start + QPoint(30, 0));
            // Qt hands a finished drag to deleteLater: it is still there to look at.
            const QList<QDrag*> drags = from->findChildren<QDrag*>();
            QStringList carried;
            for (const QDrag* d : drags) carried << d->mimeData()->formats();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return carried;
        };
        QCOMPARE(dragsStarted(w->DBGrid3, 1), QStringList());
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

    void loadFromProjectKeepsPriceCells() {
        Workbench b;
        Tf_work* w = b.w;
        w->StringGrid1->setRowCount(5);
        for (int line = 1; line <= 5; ++line)
            setKitLine(w, line,
                       QStringLiteral("старое %1|м|шт|9|5|Товар|Альфа|A|RUB|45|2|П|О|Г").arg(line));
        b.selectObject("Корпус А");
        w->btn_add_compo->click();
        QCOMPARE(w->StringGrid1->rowCount(), 3);
        QCOMPARE(kitLine(w, 1), QString("Щит распределительный|ЩРН-12|шт|2|5|Товар|Альфа|A|RUB|"
                                        "45|2|Школа|Корпус А|Г"));
        QCOMPARE(kitLine(w, 2),
                 QString("Кабель силовой|ВВГ 3х2,5|м|150,5|5|Товар|Альфа|A|RUB|45|2|Школа|"
                         "Корпус А|Г"));
        QCOMPARE(kitCell(w, 3, 0), QString("Автомат"));

        // A longer load adds empty lines below the kept ones.
        b.selectObject("Корпус Б");
        w->btn_add_compo->click();
        QCOMPARE(w->StringGrid1->rowCount(), 1);
        QCOMPARE(kitLine(w, 1), QString("Лампа|ЛБ|шт|1|5|Товар|Альфа|A|RUB|45|2|Школа|Корпус Б|Г"));
        QVERIFY(b.t.prompts.errors().isEmpty());
    }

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
                              "Кабель| |м|150,5|0,125|Кабель|Бета|K-2|RUB|18,81|0|Школа|Корпус "
                              "А|нэт",
                              "Автомат|ВА47|нэт|12|0|нэт|нэт|нэт|нэт|0|0|Школа|Корпус А|нэт"}));
        QVERIFY(w->SQL_my_complects.isOpen());  // read again after the commit

        // Saving again replaces the kit; loading it back shows what was stored.
        w->btn_add_my_complects->click();
        QCOMPARE(b.t.query("select count(*) from tmy_complects"), QStringList{"3"});
        w->StringGrid1->setRowCount(7);
        b.selectObject("Корпус А");
        w->btn_add_compo1->click();
        QCOMPARE(w->StringGrid1->rowCount(), 3);
        QCOMPARE(kitLine(w, 3),
                 QString("Автомат|ВА47|нэт|12|0|нэт|нэт|нэт|нэт|0|0|Школа|Корпус А|нэт"));
        QCOMPARE(kitCell(w, 2, 1), QString(" "));

        // An object without a saved kit leaves only the title row.
        b.selectObject("Корпус Б");
        w->btn_add_compo1->click();
        QCOMPARE(w->StringGrid1->rowCount(), 0);
        QVERIFY(b.t.prompts.errors().isEmpty());
    }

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

    void savingWithoutNamesTwiceStoresOnce() {
        Workbench b;
        Tf_work* w = b.w;
        w->StringGrid1->setRowCount(2);
        setKitLine(w, 1, "Щит|||1||||||||||");
        setKitLine(w, 2, "Кабель|||2||||||||Школа|Корпус А|");
        w->btn_add_my_complects->click();
        w->btn_add_my_complects->click();
        QCOMPARE(b.t.query("select fdescr_pro, fproject, fobject from tmy_complects"),
                 QStringList({"Щит|нэт|нэт", "Кабель|нэт|нэт"}));
        QCOMPARE(b.t.prompts.messages().last(), QString("Записано для объекта нэт проекта нэт"));
    }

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
        w->btn_add_my_complects->click();
        QCOMPARE(b.t.prompts.errors().size(), 1);
        QVERIFY(b.t.prompts.errors().first().contains("строка отвергнута"));
        QVERIFY(b.t.prompts.messages().isEmpty());
        QCOMPARE(b.t.query("select fdescr_pro from tmy_complects"), QStringList{"старый"});
        QVERIFY(w->SQL_projects.isOpen());
    }

    void objectCost_data() {
        QTest::addColumn<QStringList>("sums");
        QTest::addColumn<QStringList>("coefficients");
        QTest::addColumn<QString>("total");
        QTest::newRow("empty sum and coefficients")
            << QStringList{"100", "200,5", ""} << QStringList{"", "2", "3"} << "501";
        QTest::newRow("four decimals kept")
            << QStringList{"100,01"} << QStringList{"1,5"} << "150,015";
    }

    void objectCost() {
        QFETCH(QStringList, sums);
        QFETCH(QStringList, coefficients);
        QFETCH(QString, total);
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
                                 .arg(total)});
        QCOMPARE(w->l_itogo->text(), total);
        QCOMPARE(b.t.query("select fquantity, fsumm from tobjects where _id=2"),
                 QStringList{"4|" + total});
        QVERIFY(w->SQL_objects.isOpen());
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
        w->btn_add_compo3->click();
        QCOMPARE(b.t.prompts.questions().last(),
                 QString("Стоимость комплектации объекта = Корпус Б равна 100. "
                         "Количество в проекте 2. Внести в БД?"));
        QCOMPARE(b.t.query("select _id, fquantity, fsumm from tobjects order by _id"),
                 QStringList({"1||", "2|2|100", "3|1|7"}));

        // The project cost goes to the project still selected after the re-reading, and says
        // which one it is.
        QCOMPARE(w->SQL_projects.field(u"fdescr"), QString("Больница"));
        w->btn_add_compo4->click();
        QCOMPARE(b.t.prompts.questions().last(),
                 QString("Стоимость комплектации проекта = Больница равна 7. Внести в БД?"));
        QCOMPARE(b.t.query("select _id, fsumm from tprojects order by _id"),
                 QStringList({"1|", "2|7"}));
        QVERIFY(b.t.prompts.errors().isEmpty());
    }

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

    void projectCost() {
        Workbench b(
            "update tobjects set fsumm='1000,5', fquantity=3 where _id=1;\n"
            "update tobjects set fsumm='200', fquantity=0 where _id=2;\n"
            "update tobjects set fsumm='7', fquantity=1 where _id=3");
        Tf_work* w = b.w;
        b.selectProject("Школа");
        w->btn_add_compo4->click();
        QCOMPARE(b.t.prompts.questions(),
                 QStringList{"Стоимость комплектации проекта = Школа равна 3001,5. Внести в БД?"});
        QCOMPARE(b.t.query("select fsumm from tprojects order by _id"),
                 QStringList({"3001,5", ""}));
        // The object list stays narrowed to the project, also after it is read again.
        QCOMPARE(w->SQL_objects.rowCount(), 2);
        QCOMPARE(w->SQL_objects.queryText(), QString("select * from tobjects where fproject=1"));
    }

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

    void searchByModel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::newRow("capitals, not small letters") << "ABC"
                                                     << " Кабель ВВГ ABC-3 ";
        QTest::newRow("anywhere in the name") << "РН-1"
                                              << "Щит ЩРН-12";
        QTest::newRow("ends trimmed before matching") << "ABC-3 "
                                                      << "Шкаф ABC";
        QTest::newRow("no match ends on the last row") << "XYZ"
                                                       << "Шкаф ABC";
        QTest::newRow("empty text matches nothing") << ""
                                                    << "Шкаф ABC";
    }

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
};

QTEST_MAIN(WorkWindowTest)
#include "tst_work_window.moc"
