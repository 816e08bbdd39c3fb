// «Обновить прайс» and «История цен» in the price-list window, as the estimator uses
// them: the program as start-up builds it, the supplier's new list written at test
// time by python3-dbf, the summary dialog driven by its controls.
#include <QCheckBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "app/main_window.h"
#include "pricelists/price_history_dialog.h"
#include "pricelists/price_list_window.h"
#include "pricelists/price_refresh_dialog.h"
#include "support/test_program.h"
#include "ui/db_grid.h"

namespace {

// Supplier "Альфа" (1) with its cables in group "Кабели" (1), and one item of
// another supplier with the same article.
const QString kCatalogue = QStringLiteral(
    "insert into tfirms (fdescr, fnumcols) values ('Альфа', '1,3,2');\n"
    "insert into tfirms (fdescr, fnumcols) values ('Бета', '');\n"
    "insert into tgroups (fdescr) values ('Кабели');\n"
    "insert into tgroups (fdescr) values ('Щиты');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('Кабель ВВГ 3х1,5', '40', 1, 1, 'VVG-315', 'RUB');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('Кабель ВВГ 3х2,5', '60', 1, 1, 'VVG-325', 'RUB');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('Кабель ВВГ 3х4', '100', 1, 1, 'VVG-34', 'RUB');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('Кабель снятый', '5', 1, 1, 'OLD-1', 'RUB');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('Чужой кабель', '1', 1, 2, 'VVG-315', 'RUB')");

// The new list: one price up, one down, one the same, one new; the old one is gone.
const QStringList kNewList{"Кабель ВВГ 3х1,5|vvg 315|50", "Кабель ВВГ 3х2,5|VVG-325|57",
                           "Кабель ВВГ 3х4|VVG-34|100-00", "Кабель ВВГ 3х6|VVG-36|150"};

const QString kItems =
    QStringLiteral("select _id, fdescr, trim(fcena), fvaluta from tcomponents order by _id");
const QStringList kItemsBefore{"1|Кабель ВВГ 3х1,5|40|RUB", "2|Кабель ВВГ 3х2,5|60|RUB",
                               "3|Кабель ВВГ 3х4|100|RUB", "4|Кабель снятый|5|RUB",
                               "5|Чужой кабель|1|RUB"};

// Presses the left mouse button on the widget's centre, which is where QTest clicks when no
// position is given.
void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Selects a row the way a user would, so the window reacts to the click itself rather than to a
// model call made directly.
void clickRow(QTableView* grid, int row) {
    // Scrolls first because visualRect gives no usable rectangle for a row outside the viewport,
    // and the click would then miss.
    grid->scrollTo(grid->model()->index(row, 0));
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Reads the display text of column c for every row, in the model's current order, so that the
// results of sorting can be checked.
QStringList column(QAbstractItemView* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

}  // namespace

// Each slot builds its own Fixture, and with it a fresh program and database, so no test depends
// on another or on the order in which they run.
class PriceRefreshWindowTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // The catalogue and any extra SQL go in before start(), so the program sees them as
        // existing data; the window is fetched only after the menu handler has created it.
        explicit Fixture(const QString& extra = {}) {
            // kCatalogue ends without a terminator, so any extra text has to begin with its own
            // separator, as failureKeepsEverythingAndTheSummary does with ";\n".
            t.execute(kCatalogue + extra);
            t.start();
            t.program.aForm1->MenuItem2Click();
            w = t.program.f_myimport;
        }
        TestProgram t;
        Tf_myimport* w = nullptr;
    };

    // Writes the new list, opens it, and sets up the refresh as the estimator does:
    // the supplier (its profile fills the columns), the group, the range.
    static void prepare(Fixture& f, const QStringList& records) {
        // Each record "name|article|price" becomes a JSON array of strings, and the whole list is
        // piped to the script, which writes the DBF at path.
        QJsonArray json;
        for (const QString& r : records) json.append(QJsonArray::fromStringList(r.split('|')));
        const QString path = f.t.path("new_price.dbf");
        QProcess p;
        p.start("/usr/bin/python3",
                {QStringLiteral(ZELMO_TEST_DATA "/pricelists/write_price_list.py"), path});
        p.write(QJsonDocument(json).toJson());
        p.closeWriteChannel();
        // A script that does not finish within 60 s, or that exits with a non-zero code, fails the
        // check here.
        QVERIFY(p.waitForFinished(60'000) && p.exitCode() == 0);
        // Queued as the answer to the next file prompt, which the BitBtn1 click consumes.
        f.t.prompts.files << path;
        click(f.w->BitBtn1);
        clickRow(f.w->DBGrid2, 0);
        clickRow(f.w->DBGrid4, 0);
        // The range covers records 1 to records.size(), which is 1..4 for kNewList.
        f.w->SpinEdit1->setValue(1);
        f.w->SpinEdit2->setValue(int(records.size()));
    }

    // Returns null once the dialog has been deleted, so tests can use it together with settle() to
    // see that the dialog closed.
    static Tf_refresh_summary* summary(Fixture& f) {
        return f.w->findChild<Tf_refresh_summary*>("f_refresh_summary");
    }

    // Closed dialogs go away on the next turn of the event loop.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  private Q_SLOTS:
    // For each of the three buttons, checks that it lies wholly inside the window and that its
    // text fits within its width.
    void buttonsAreThere() {
        Fixture f;
        for (QPushButton* b : {f.w->btn_refresh_compo, f.w->btn_history, f.w->btn_add_compo}) {
            const QRect r(b->mapTo(f.w, QPoint(0, 0)), b->size());
            QVERIFY2(b->isVisible() && f.w->rect().contains(r), qPrintable(b->objectName()));
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width(),
                     qPrintable(b->objectName()));
        }
        QCOMPARE(f.w->btn_refresh_compo->text(), QString("Обновить прайс"));
        QCOMPARE(f.w->btn_history->text(), QString("История цен"));
    }

    void summaryThenApply() {
        Fixture f;
        prepare(f, kNewList);
        click(f.w->btn_refresh_compo);
        QVERIFY(f.t.prompts.errors().isEmpty());
        Tf_refresh_summary* s = summary(f);
        QVERIFY(s && s->isVisible());
        QCOMPARE(s->windowModality(), Qt::ApplicationModal);
        // The summary has to fit a 1600×1000 screen.
        QVERIFY(s->width() <= 1600 && s->height() <= 1000);
        // Nothing is written while the summary is up.
        QCOMPARE(f.t.query(kItems), kItemsBefore);
        // The counts follow from kNewList: 3х1,5 goes 40→50 and 3х2,5 goes 60→57 (changed);
        // "100-00" is counted equal to 100; 3х6 is new; OLD-1 is missing. "vvg 315" matches
        // Альфа's VVG-315, never Бета's item, so none is ambiguous.
        QCOMPARE(s->l_counts->text(), QString("Новых: 1    Изменилось: 2    Без изменений: 1    "
                                              "Нет в новом файле: 1    Неоднозначных: 0"));
        QStringList tabs;
        for (int i = 0; i < s->PageControl1->count(); ++i) tabs << s->PageControl1->tabText(i);
        QCOMPARE(tabs, QStringList({"Изменились (2)", "Новые (1)", "Нет в новом файле (1)",
                                    "Неоднозначные (0)"}));
        // Changed rows in file order, then sorted by the change in percent.
        QCOMPARE(column(s->grid_changed, 0), QStringList({"Кабель ВВГ 3х1,5", "Кабель ВВГ 3х2,5"}));
        QCOMPARE(column(s->grid_changed, 2), QStringList({"40", "60"}));
        QCOMPARE(column(s->grid_changed, 3), QStringList({"50", "57"}));
        // The percent is (new−old)/old: (50−40)/40 = +25,0 and (57−60)/60 = −5,0.
        QCOMPARE(column(s->grid_changed, 5), QStringList({"+25,0", "-5,0"}));
        s->grid_changed->horizontalHeader()->setSortIndicator(5, Qt::AscendingOrder);
        // The order is numeric, since a plain text comparison would put "+" before "-".
        QCOMPARE(column(s->grid_changed, 5), QStringList({"-5,0", "+25,0"}));
        QCOMPARE(column(s->grid_added, 0), QStringList{"Кабель ВВГ 3х6"});
        QCOMPARE(column(s->grid_missing, 0), QStringList{"Кабель снятый"});

        // The summary saved as CSV.
        const QString csv = f.t.path("сводка.csv");
        // The second queued path answers the save dialog opened by btn_save_csv.
        f.t.prompts.files << csv;
        click(s->btn_save_csv);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("\xEF\xBB\xBF\xD0\x9F"));  // BOM, "П"
        // The article written is the catalogue's "VVG-315", not the file's "vvg 315".
        QVERIFY(text.contains(
            QString("изменилась;Кабель ВВГ 3х1,5;VVG-315;40;RUB;50;RUB;+25,0;1").toUtf8()));

        // With this box checked, the missing item 4 is deleted, and the new cable takes the next
        // id, 6.
        s->cb_remove_missing->setChecked(true);
        click(s->btn_apply);
        settle();
        QVERIFY(!summary(f));
        QCOMPARE(f.t.query(kItems),
                 QStringList({"1|Кабель ВВГ 3х1,5|50|RUB", "2|Кабель ВВГ 3х2,5|57|RUB",
                              "3|Кабель ВВГ 3х4|100|RUB", "5|Чужой кабель|1|RUB",
                              "6|Кабель ВВГ 3х6|150|RUB"}));
        // History rows are written only for the two changed prices: the unchanged 3х4 and the new
        // 3х6 get none.
        QCOMPARE(f.t.query("select fcomponent, fcena_old, trim(fcena) from tprice_history "
                           "order by _id"),
                 QStringList({"1|40|50", "2|60|57"}));
        QCOMPARE(f.t.prompts.messages(),
                 QStringList{"Прайс обновлен: изменено цен 2, добавлено позиций 1, удалено "
                             "позиций 1."});
        // The lists were read again.
        QCOMPARE(f.w->SQL_compo.rowCount(), 5);
    }

    // Even with removal checked, cancelling must leave the items and the history untouched.
    void cancelWritesNothing() {
        Fixture f;
        prepare(f, kNewList);
        click(f.w->btn_refresh_compo);
        Tf_refresh_summary* s = summary(f);
        QVERIFY(s);
        s->cb_remove_missing->setChecked(true);
        click(s->btn_cancel);
        settle();
        QVERIFY(!summary(f));
        QCOMPARE(f.t.query(kItems), kItemsBefore);
        QCOMPARE(f.t.query("select count(*) from tprice_history"), QStringList{"0"});
        // Only one prompt was shown, the file dialog, so cancelling produced no message and no
        // error.
        QVERIFY(f.t.prompts.shown.size() == 1);  // the file dialog only
    }

    void failureKeepsEverythingAndTheSummary() {
        // A trigger on tcomponents refuses writes with the text "диск полон", which makes the
        // apply step fail partway through.
        Fixture f(";\n" + refusingTrigger("tcomponents", {}, "диск полон").join(";\n"));
        prepare(f, kNewList);
        click(f.w->btn_refresh_compo);
        Tf_refresh_summary* s = summary(f);
        QVERIFY(s);
        s->cb_remove_missing->setChecked(true);
        click(s->btn_apply);
        settle();
        // The price updates and their history went in before the new item failed.
        QCOMPARE(f.t.prompts.errors().size(), 1);
        QVERIFY2(f.t.prompts.errors().first().contains("диск полон"),
                 qPrintable(f.t.prompts.errors().first()));
        // The rows and history are back to their state before the refresh, so everything written
        // before the failure was undone.
        QCOMPARE(f.t.query(kItems), kItemsBefore);
        QCOMPARE(f.t.query("select count(*) from tprice_history"), QStringList{"0"});
        QVERIFY(f.t.prompts.messages().isEmpty());
        // The summary stays for another try or «Отмена»; the window goes on working.
        QCOMPARE(summary(f), s);
        click(s->btn_cancel);
        settle();
        // After the cancel, the grid still lists all five catalogue items.
        QCOMPARE(f.w->SQL_compo.rowCount(), 5);
    }

    // The range is set, but no file was opened through BitBtn1, so the refresh is refused before
    // any summary is built.
    void refusedWithoutAFile() {
        Fixture f;
        f.w->SpinEdit1->setValue(1);
        f.w->SpinEdit2->setValue(3);
        click(f.w->btn_refresh_compo);
        QCOMPARE(f.t.prompts.errors(), QStringList{"Не выбран файл источника (DBF)."});
        QVERIFY(!summary(f));
    }

    void historyOnRequest() {
        Fixture f;
        // No history yet: said so.
        f.w->SQL_compo.setCurrentRow(0);
        click(f.w->btn_history);
        QCOMPARE(f.t.prompts.messages(),
                 QStringList{"Цена «Кабель ВВГ 3х1,5» не менялась с тех пор, как ведется "
                             "история цен."});
        // A price typed by hand is kept in the history too, the same text is not.
        f.w->SQL_compo.setCurrentRow(0);
        // Saves a price of 45 by hand through btn_rename_group1; the second save with the same
        // text must add no history row.
        f.w->e_cena->setText("45");
        click(f.w->btn_rename_group1);
        // Row 0 is selected again before each action, so that every action targets item 1.
        f.w->SQL_compo.setCurrentRow(0);
        click(f.w->btn_rename_group1);
        // The refresh now compares the file's 50 with the hand-entered 45, not with the original
        // 40.
        prepare(f, kNewList);
        click(f.w->btn_refresh_compo);
        click(summary(f)->btn_apply);
        settle();

        f.w->SQL_compo.setCurrentRow(0);
        click(f.w->btn_history);
        auto* h = f.w->findChild<Tf_price_history*>("f_price_history");
        QVERIFY(h && h->isVisible());
        // Two rows, newest first: 45→50 from the refresh, then 40→45 from the hand edit.
        QCOMPARE(h->grid_history->rowCount(), 2);
        QStringList newest, oldest;
        // Columns 1 to 3 hold the old price, the new price and the currency; column 0 holds the
        // time of the change.
        for (int c = 1; c < 4; ++c) {
            newest << h->grid_history->item(0, c)->text();
            oldest << h->grid_history->item(1, c)->text();
        }
        QCOMPARE(newest, QStringList({"45", "50", "RUB"}));
        QCOMPARE(oldest, QStringList({"40", "45", "RUB"}));
        QVERIFY(QDateTime::fromString(h->grid_history->item(0, 0)->text(), "dd.MM.yyyy hh:mm")
                    .isValid());
        QVERIFY(f.t.prompts.errors().isEmpty());
    }
};

// Creates the application object and runs every private slot as a separate test.
QTEST_MAIN(PriceRefreshWindowTest)
#include "tst_price_refresh_window.moc"
