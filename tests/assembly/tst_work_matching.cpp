#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "app/main_window.h"
#include "store/database.h"
#include "assembly/kit_lines.h"
#include "assembly/match_choices.h"
#include "assembly/match_prefer_dialog.h"
#include "assembly/match_preference.h"
#include "assembly/work_window.h"
#include "support/test_program.h"
#include "ui/check_group.h"
#include "work_fixture.h"

namespace {

// More of what a supplier sells beside the seed's items: the same cable in other sizes, a
// breaker in two ratings, all of the second supplier.
const char* const kMoreItems =
    "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) values "
    "('Кабель ВВГ 3x1,5 ГОСТ', 'K-15', 2, '40', 2, 'RUB'), "
    "('Кабель ВВГ 3x2.5 ГОСТ', 'K-25', 2, '55,5', 2, 'RUB'), "
    "('Кабель ВВГ 5x2.5 ГОСТ', 'K-525', 2, '80', 2, 'RUB'), "
    "('Выключатель автоматический ВА47-29 1P 16А', 'BA-16', 2, '150', 1, 'RUB'), "
    "('Выключатель автоматический ВА47-29 1P 25А', 'BA-25', 2, '160', 1, 'RUB')";

// The documentation of «Больница» / «Блок»: the breaker and the cable of «Корпус А» written
// otherwise (capitals, Latin look-alike letters), and a lamp.
const char* const kSecondObject =
    "insert into tpro_complects (fdescr, fmodel, fizm, ffirm, fquantity, fproject, fobject) "
    "values ('АВТОМАТ', 'BA47', 'шт', '', '3', 2, 3), "
    "('кабель СИЛОВОЙ', 'ВВГ 3x2.5', 'м', '', '10', 2, 3), "
    "('Лампа', 'ЛБ', 'шт', '', '1', 2, 3)";

const QColor kRememberedColor(208, 228, 250);

struct Bench {
    explicit Bench(const QString& extraSql = {},
                   const QString& ini = QStringLiteral("[forms]\nkurs=0\n"))
        : t(ini) {
        t.execute("begin;\n" + QString::fromUtf8(kSeed) + ";\n" + kMoreItems +
                  (extraSql.isEmpty() ? "" : ";\n" + extraSql) + ";\ncommit");
        t.start();
        t.program.aForm1->MenuItem1Click();
        w = t.program.f_work;
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->label_dollar->setText("75,1234");
        w->label_euro->setText("90");
        w->btn_add_compoClick();  // the three lines of «Школа» / «Корпус А»
        QCOMPARE(w->StringGrid1->rowCount(), 3);
    }

    void runMatch(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->matchRunning(), 20000);
    }

    // A click on a line of the kit, as a person chooses one.
    void clickLine(int line) {
        const QRect cell = w->StringGrid1->visualRect(w->StringGrid1->model()->index(line - 1, 0));
        QTest::mouseClick(w->StringGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // A click on the named offer of a line in «Варианты подбора».
    void choose(int line, const QString& item) {
        clickLine(line);
        QTableWidget* choices = w->f_match_choices->tbl_match_choices;
        QVERIFY(w->f_match_choices->isVisible());
        for (int r = 0; r < choices->rowCount(); ++r) {
            if (choices->item(r, 1)->text() != item) continue;
            const QRect cell = choices->visualRect(choices->model()->index(r, 1));
            QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, cell.center());
            return;
        }
        QFAIL(qPrintable("not offered: " + item));
    }

    // What «Варианты подбора» shows for a line: the items, and the one selected.
    QStringList offered(int line, QString* selected = nullptr) {
        clickLine(line);
        QStringList items;
        QTableWidget* choices = w->f_match_choices->tbl_match_choices;
        if (!w->f_match_choices->isVisible()) return items;
        for (int r = 0; r < choices->rowCount(); ++r) items << choices->item(r, 1)->text();
        if (selected) {
            const auto rows = choices->selectionModel()->selectedRows();
            *selected = rows.isEmpty() ? QString() : items.value(rows.first().row());
        }
        return items;
    }

    void save() {
        w->btn_add_my_complectsClick();
        QVERIFY(t.prompts.errors().isEmpty());
    }

    // The documentation of another object loaded into the kit.
    void loadObject(const QString& project, const QString& object) {
        w->SQL_projects.fetchAll();
        for (int r = 0; r < w->SQL_projects.rowCount(); ++r)
            if (w->SQL_projects.value(r, u"fdescr") == project) w->SQL_projects.setCurrentRow(r);
        w->SQL_objects.fetchAll();
        for (int r = 0; r < w->SQL_objects.rowCount(); ++r)
            if (w->SQL_objects.value(r, u"fdescr") == object) w->SQL_objects.setCurrentRow(r);
        QCOMPARE(w->SQL_objects.field(u"fdescr"), object);
        w->btn_add_compoClick();
    }

    // A change of the price list made by the program, as its windows make them.
    void changePrices(const QString& sql) {
        Database& db = w->db;
        db.transact([&] {
            for (const QString& statement : sql.split(";\n")) db.exec(statement);
        });
        db.dataOpen1();
    }

    int rowOf(const QString& name) {
        w->SQL_compo.fetchAll();
        for (int row = 0; row < w->SQL_compo.rowCount(); ++row)
            if (w->SQL_compo.value(row, u"Fdescr") == name) return row;
        return -1;
    }

    // What a drop of the named item writes, on a scratch line added below the kit.
    QString droppedLine(const QString& item, int likeLine) {
        const int scratch = w->StringGrid1->rowCount() + 1;
        w->StringGrid1->setRowCount(scratch);
        for (int c :
             {kit::kName, kit::kModel, kit::kUnit, kit::kQuantity, kit::kProject, kit::kObject})
            setKitCell(w, scratch, c, kitCell(w, likeLine, c));
        w->SQL_compo.setCurrentRow(rowOf(item));
        w->StringGrid1DragDrop(pointOnLine(w, scratch));
        const QString line = kitLine(w, scratch);
        w->StringGrid1->setRowCount(scratch - 1);
        return line;
    }

    TestProgram t;
    Tf_work* w = nullptr;
};

}  // namespace

class WorkMatchingTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The obvious lines are filled exactly as a drop of the item fills them; the others are
    // marked and offer their best candidates; «Отменить подбор» puts everything back.
    void fillsAsADropAndTakesItBack() {
        Bench b;
        Tf_work* w = b.w;
        const QStringList before{kitLine(w, 1), kitLine(w, 2), kitLine(w, 3)};
        QVERIFY(!w->btn_match_undo->isEnabled());
        b.runMatch(w->btn_match);
        QVERIFY(b.t.prompts.errors().isEmpty());

        // «Щит распределительный / ЩРН-12» and «Кабель силовой / ВВГ 3х2,5» are obvious.
        QCOMPARE(kitCell(w, 1, kit::kPriceName), QString("Щит ЩРН-12"));
        QCOMPARE(kitLine(w, 1), b.droppedLine("Щит ЩРН-12", 1));
        QCOMPARE(kitCell(w, 1, kit::kSum), QString("1577,6"));  // 10,5 USD × 75,1234 × 2
        QCOMPARE(kitCell(w, 2, kit::kPriceName), QString("Кабель ВВГ 3x2.5 ГОСТ"));
        QCOMPARE(kitLine(w, 2), b.droppedLine("Кабель ВВГ 3x2.5 ГОСТ", 2));
        // «Автомат / ВА47»: 16 А or 25 А, nothing says which, so both fit: the cheaper
        // (150 against 160 roubles) fills it, and the status says so.
        QCOMPARE(kitLine(w, 3), b.droppedLine("Выключатель автоматический ВА47-29 1P 16А", 3));
        QVERIFY2(w->l_match->text().contains("Подобрано: 3 из 3 (самая дешёвая из равных: 1)"),
                 qPrintable(w->l_match->text()));
        QCOMPARE(w->l_match->toolTip(), w->l_match->text());  // read whole where it is cut
        QVERIFY(w->StringGrid1->item(2, 0)->toolTip().contains("самая дешёвая из 2"));
        QVERIFY(w->btn_match_undo->isEnabled());

        w->StringGrid1->setCurrentCell(2, 0);
        QVERIFY(w->f_match_choices->isVisible());
        QTableWidget* choices = w->f_match_choices->tbl_match_choices;
        QVERIFY(choices->rowCount() >= 2 && choices->rowCount() <= 5);
        QStringList offered;
        for (int r = 0; r < choices->rowCount(); ++r) offered << choices->item(r, 1)->text();
        QVERIFY(offered.contains("Выключатель автоматический ВА47-29 1P 25А"));
        // Each with its supplier and price, the filled one first.
        QCOMPARE(offered.value(0), QString("Выключатель автоматический ВА47-29 1P 16А"));
        QVERIFY(!choices->item(0, 2)->text().isEmpty());
        QCOMPARE(choices->item(0, 4)->text(), QString("150"));
        const int pick = int(offered.indexOf("Выключатель автоматический ВА47-29 1P 25А"));
        const QRect cell = choices->visualRect(choices->model()->index(pick, 1));
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(kitLine(w, 3), b.droppedLine("Выключатель автоматический ВА47-29 1P 25А", 3));
        QVERIFY(!w->f_match_choices->isVisible());

        QTest::mouseClick(w->btn_match_undo, Qt::LeftButton);
        QCOMPARE((QStringList{kitLine(w, 1), kitLine(w, 2), kitLine(w, 3)}), before);
        QVERIFY(!w->btn_match_undo->isEnabled());
    }

    // «Принять первый вариант» without a selection asks once and fills every yellow line
    // with its first offer; «Отменить подбор» takes that back too.
    void acceptsTheFirstOffers() {
        Bench b;
        Tf_work* w = b.w;
        // Nothing in the list is white: the breakers are offered, not filled.
        setKitCell(w, 3, kit::kName, "Автомат белый");
        const QString before = kitLine(w, 3);
        b.runMatch(w->btn_match);
        QCOMPARE(kitCell(w, 3, kit::kPriceName), QString());
        QVERIFY(w->btn_match_accept->isEnabled());
        w->StringGrid1->clearSelection();
        b.t.prompts.answers = {false};
        QTest::mouseClick(w->btn_match_accept, Qt::LeftButton);
        QCOMPARE(b.t.prompts.questions().size(), 1);
        QCOMPARE(kitCell(w, 3, kit::kPriceName), QString());
        QTest::mouseClick(w->btn_match_accept, Qt::LeftButton);
        QCOMPARE(b.t.prompts.questions().size(), 2);
        QVERIFY(b.t.prompts.questions().last().contains("(1)"));
        QVERIFY(kitCell(w, 3, kit::kPriceName).startsWith("Выключатель автоматический ВА47-29"));
        QVERIFY(w->l_match->text().contains("Принят первый вариант: 1 из 1"));
        QTest::mouseClick(w->btn_match_undo, Qt::LeftButton);
        QCOMPARE(kitLine(w, 3), before);
    }

    // Taken for all yellow lines at once, a first variant that contradicts the line (40 A
    // asked, 16 A and 25 A offered) is not taken: the line stays to be chosen, and the
    // estimator is told. Selected by hand, it is taken as asked.
    void firstOfferThatClashesIsNotTakenInBulk() {
        Bench b;
        Tf_work* w = b.w;
        setKitCell(w, 3, kit::kName, "Автомат ВА47-29 1P 40А");
        const QString before = kitLine(w, 3);
        b.runMatch(w->btn_match);
        QCOMPARE(kitCell(w, 3, kit::kPriceName), QString());
        QVERIFY(w->btn_match_accept->isEnabled());
        w->StringGrid1->clearSelection();
        QTest::mouseClick(w->btn_match_accept, Qt::LeftButton);
        QCOMPARE(kitLine(w, 3), before);
        QVERIFY(b.t.prompts.questions().isEmpty());
        QVERIFY2(b.t.prompts.messages().size() == 1 &&
                     b.t.prompts.messages()[0].contains("расходится с тем, что указано"),
                 qPrintable(b.t.prompts.messages().join(" | ")));
        w->StringGrid1->setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 2), true);
        QTest::mouseClick(w->btn_match_accept, Qt::LeftButton);
        QVERIFY(kitCell(w, 3, kit::kPriceName).startsWith("Выключатель автоматический ВА47-29"));
    }

    // Of equal fits the cheapest in roubles at the rates shown; other rates, another pick.
    void cheapestAtTheRatesShown() {
        Bench b("insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) "
                "values ('Кабель ВВГ 3х2,5 ГОСТ Севкабель', 'S-25', 2, '0,7', 2, 'USD')");
        Tf_work* w = b.w;
        b.runMatch(w->btn_match);
        // 0,70 USD × 75,1234 = 52,59 roubles, less than 55,50.
        QCOMPARE(kitCell(w, 2, kit::kPriceName), QString("Кабель ВВГ 3х2,5 ГОСТ Севкабель"));
        w->label_dollar->setText("90");  // 63 roubles now
        w->StringGrid1->clearSelection();
        w->StringGrid1->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 2), true);
        b.runMatch(w->btn_match_selected);
        QCOMPARE(kitCell(w, 2, kit::kPriceName), QString("Кабель ВВГ 3x2.5 ГОСТ"));
    }

    // Lines that have an item stay as they are, unless the user selects them and asks.
    void filledLinesOnlyOnRequest() {
        Bench b;
        Tf_work* w = b.w;
        w->SQL_compo.setCurrentRow(b.rowOf("Шкаф ABC"));
        w->StringGrid1DragDrop(pointOnLine(w, 2));
        setKitCell(w, 2, kit::kCoefficient, "0,9");
        const QString mine = kitLine(w, 2);
        b.runMatch(w->btn_match);
        QCOMPARE(kitLine(w, 2), mine);
        QCOMPARE(kitCell(w, 1, kit::kPriceName), QString("Щит ЩРН-12"));

        // Asked for line 2 and line 1 (whose item is the best already: it keeps its
        // coefficient), the selection is matched again.
        setKitCell(w, 1, kit::kCoefficient, "1,5");
        const QString first = kitLine(w, 1);
        w->StringGrid1->clearSelection();
        w->StringGrid1->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 2), true);
        b.runMatch(w->btn_match_selected);
        QCOMPARE(kitCell(w, 2, kit::kPriceName), QString("Кабель ВВГ 3x2.5 ГОСТ"));
        QCOMPARE(kitLine(w, 1), first);
        QCOMPARE(kitCell(w, 3, kit::kPriceName),
                 QString("Выключатель автоматический ВА47-29 1P 16А"));

        // Matched again, line 1 alone changes nothing: the last run that did stays undoable.
        w->StringGrid1->clearSelection();
        w->StringGrid1->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 2), true);
        b.runMatch(w->btn_match_selected);
        QCOMPARE(kitLine(w, 1), first);
        QVERIFY(w->btn_match_undo->isEnabled());

        QTest::mouseClick(w->btn_match_undo, Qt::LeftButton);
        QCOMPARE(kitLine(w, 2), mine);
    }

    void selectionNeededForSelectedMatching() {
        Bench b;
        b.w->StringGrid1->clearSelection();
        QTest::mouseClick(b.w->btn_match_selected, Qt::LeftButton);
        QVERIFY(!b.w->matchRunning());
        QCOMPARE(b.t.prompts.messages().size(), 1);
        QVERIFY(b.t.prompts.messages()[0].startsWith("Выделите"));
    }

    // Only the price list as filtered now is searched: with the first supplier's items
    // only, the cable line finds no cable.
    void searchesThePriceListAsFiltered() {
        Bench b;
        Tf_work* w = b.w;
        w->CheckGroup1->setChecked(1, true);
        w->SQL_firms.setCurrentRow(0);  // «Альфа»
        w->btn_filtreClick();
        b.runMatch(w->btn_match);
        QCOMPARE(kitCell(w, 1, kit::kPriceName), QString("Щит ЩРН-12"));
        QCOMPARE(kitCell(w, 2, kit::kPriceName), QString());
        QCOMPARE(kitCell(w, 3, kit::kPriceName), QString());
    }

    // A quantity that is not a number fails the sum, as in a drop: the item's cells are
    // written, the sum is left empty (never the old one), and one box names the line.
    void sumErrorsAsADropReportedOnce() {
        Bench b;
        Tf_work* w = b.w;
        setKitCell(w, 2, kit::kQuantity, "150 м");
        setKitCell(w, 2, kit::kSum, "старая");
        b.runMatch(w->btn_match);
        QCOMPARE(kitCell(w, 2, kit::kPriceName), QString("Кабель ВВГ 3x2.5 ГОСТ"));
        QCOMPARE(kitCell(w, 2, kit::kSum), QString());
        QCOMPARE(kitCell(w, 1, kit::kSum), QString("1577,6"));
        QCOMPARE(b.t.prompts.errors().size(), 1);
        QVERIFY(b.t.prompts.errors()[0].contains("строка 2"));
    }

    // Stopped before it ends, a run changes nothing.
    void stoppedRunChangesNothing() {
        Bench b;
        Tf_work* w = b.w;
        const QString line1 = kitLine(w, 1);
        QTest::mouseClick(w->btn_match, Qt::LeftButton);
        QVERIFY(w->matchRunning());
        QVERIFY(w->btn_match_stop->isVisible());
        QVERIFY(!w->btn_match->isEnabled());
        QTest::mouseClick(w->btn_match_stop, Qt::LeftButton);
        QVERIFY(!w->matchRunning());
        QTest::qWait(200);
        QCOMPARE(kitLine(w, 1), line1);
        QVERIFY(w->btn_match->isEnabled());
        QVERIFY(!w->btn_match_undo->isEnabled());
    }

    // Once the kit is saved, the run is no longer taken back; a load forgets the marks.
    void savedOrReloadedKitForgetsTheRun() {
        Bench b;
        Tf_work* w = b.w;
        b.runMatch(w->btn_match);
        QVERIFY(w->btn_match_undo->isEnabled());
        w->btn_add_my_complectsClick();
        QVERIFY(!w->btn_match_undo->isEnabled());
        // The list was read again by the save: the next run builds its index anew.
        setKitCell(w, 3, kit::kPriceName, QString());
        b.runMatch(w->btn_match);
        QVERIFY(w->l_match->text().contains("из 1"));
        QVERIFY(w->StringGrid1->item(2, 0)->background() != QBrush());
        w->btn_add_compoClick();
        QCOMPARE(w->StringGrid1->item(2, 0)->background(), QBrush());
        QVERIFY(!w->btn_match_undo->isEnabled());
    }

    // An estimator's choice in one project fills the same line, written otherwise, in another
    // project first, before the cheapest of equal fits, and says so; so does an automatic
    // fill that was saved.
    void remembersAcrossProjects() {
        Bench b(kSecondObject);
        Tf_work* w = b.w;
        b.runMatch(w->btn_match);
        QCOMPARE(kitCell(w, 3, kit::kPriceName),
                 QString("Выключатель автоматический ВА47-29 1P 16А"));
        b.choose(3, "Выключатель автоматический ВА47-29 1P 25А");
        b.save();

        b.loadObject("Больница", "Блок");
        QCOMPARE(kitCell(w, 1, kit::kName), QString("АВТОМАТ"));
        b.runMatch(w->btn_match);
        QCOMPARE(kitLine(w, 1), b.droppedLine("Выключатель автоматический ВА47-29 1P 25А", 1));
        QCOMPARE(kitCell(w, 2, kit::kPriceName), QString("Кабель ВВГ 3x2.5 ГОСТ"));
        QVERIFY2(w->l_match->text().contains("по памяти: 2"), qPrintable(w->l_match->text()));
        QCOMPARE(w->StringGrid1->item(0, 0)->background().color(), kRememberedColor);
        const QString hint = w->StringGrid1->item(0, 0)->toolTip();
        QVERIFY2(hint.startsWith("Заполнено по памяти") &&
                     hint.contains("в комплекте «Корпус А» проекта «Школа»"),
                 qPrintable(hint));
        // The remembered item comes first among the offers, the others still there.
        QString selected;
        const QStringList offered = b.offered(1, &selected);
        QCOMPARE(offered.value(0), QString("Выключатель автоматический ВА47-29 1P 25А"));
        QCOMPARE(selected, offered.value(0));
        QCOMPARE(w->f_match_choices->tbl_match_choices->item(0, 0)->text(), QString("по памяти"));
        QVERIFY(offered.contains("Выключатель автоматический ВА47-29 1P 16А"));
        // A line never saved with an item is matched as before.
        QVERIFY(w->StringGrid1->item(2, 0)->background().color() != kRememberedColor);
    }

    // A price refresh keeps the remembered item: found by supplier and article, at its new
    // price, after the list was loaded again with the article rewritten too. An item gone,
    // or sold only by another supplier now, is not taken for it.
    void rememberedItemAfterPriceChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("price refreshed")
            << "update tcomponents set fcena='170' where farticul='BA-25'"
            << "Выключатель автоматический ВА47-29 1P 25А" << "170" << true;
        QTest::newRow("loaded again, article rewritten")
            << "delete from tcomponents where farticul='BA-25';\n"
               "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) values "
               "('Автоматический выключатель ВА 47-29 1P 25А', 'ва 25', 2, '175', 1, 'RUB')"
            << "Автоматический выключатель ВА 47-29 1P 25А" << "175" << true;
        QTest::newRow("deleted") << "delete from tcomponents where farticul='BA-25'"
                                 << "Выключатель автоматический ВА47-29 1P 16А" << "150" << false;
        QTest::newRow("now another supplier's")
            << "update tcomponents set ffirm=1, fcena='900' where farticul='BA-25'"
            << "Выключатель автоматический ВА47-29 1P 16А" << "150" << false;
    }
    void rememberedItemAfterPriceChanges() {
        QFETCH(QString, change);
        QFETCH(QString, item);
        QFETCH(QString, price);
        QFETCH(bool, remembered);
        Bench b(kSecondObject);
        Tf_work* w = b.w;
        b.runMatch(w->btn_match);
        b.choose(3, "Выключатель автоматический ВА47-29 1P 25А");
        b.save();
        b.changePrices(change);
        b.loadObject("Больница", "Блок");
        b.runMatch(w->btn_match);
        QCOMPARE(kitCell(w, 1, kit::kPriceName), item);
        QCOMPARE(kitCell(w, 1, kit::kPrice), price);
        QCOMPARE(w->StringGrid1->item(0, 0)->background().color() == kRememberedColor, remembered);
        QCOMPARE(w->StringGrid1->item(0, 0)->toolTip().startsWith("Заполнено по памяти"),
                 remembered);
    }

    // The offers of a line are saved with the kit: loaded again, the line is marked as it
    // was, offers the same items, and its choice can be changed, again and again.
    void offersKeptWithTheSavedKit() {
        Bench b;
        Tf_work* w = b.w;
        setKitCell(w, 3, kit::kName, "Автомат белый");  // offered, not filled
        b.runMatch(w->btn_match);
        QCOMPARE(kitCell(w, 3, kit::kPriceName), QString());
        const QStringList offers3 = b.offered(3);
        const QStringList offers2 = b.offered(2);
        QVERIFY(offers3.size() >= 2 && offers2.size() >= 2);
        // Line 2 is chosen otherwise than filled.
        b.choose(2, offers2.value(1));
        QVERIFY(w->StringGrid1->item(1, 0)->background() == QBrush());
        QVERIFY(w->StringGrid1->item(1, 0)->toolTip().startsWith("Выбран вариант подбора"));
        b.save();
        b.loadObject("Школа", "Корпус Б");  // another object's kit in between
        QVERIFY(w->f_match_choices->isHidden());

        b.loadObject("Школа", "Корпус А");
        w->btn_add_compo1Click();
        QCOMPARE(kitCell(w, 2, kit::kPriceName), offers2.value(1));
        QCOMPARE(w->StringGrid1->item(0, 0)->background().color(), QColor(214, 240, 214));
        QCOMPARE(w->StringGrid1->item(2, 0)->background().color(), QColor(255, 240, 200));
        QVERIFY(w->StringGrid1->item(2, 0)->toolTip().startsWith("Нет явного лучшего"));
        QVERIFY(w->btn_match_accept->isEnabled());
        QCOMPARE(b.offered(3), offers3);
        QString selected;
        QCOMPARE(b.offered(2, &selected), offers2);
        QCOMPARE(selected, offers2.value(1));

        b.choose(3, offers3.value(1));
        QCOMPARE(kitLine(w, 3), b.droppedLine(offers3.value(1), 3));
        b.choose(3, offers3.value(0));  // changed again
        QCOMPARE(kitCell(w, 3, kit::kPriceName), offers3.value(0));
        QCOMPARE(b.offered(3, &selected), offers3);
        QCOMPARE(selected, offers3.value(0));
        QVERIFY(b.t.prompts.errors().isEmpty());
    }

    // Equal fits from several suppliers: the cheapest, or the first ticked supplier's once
    // the estimator says so; the choice is kept in the settings and in force at the next
    // start.
    void preferredSupplierAmongEqualFits() {
        const QString alpha = QStringLiteral(
            "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) values "
            "('Кабель ВВГ 3х2,5 ГОСТ Альфа', 'A-25', 1, '60', 2, 'RUB')");
        {
            Bench b(alpha);
            Tf_work* w = b.w;
            QCOMPARE(w->btn_match_prefer->text(), QString("Из равных: самый дешёвый"));
            b.runMatch(w->btn_match);
            QCOMPARE(kitCell(w, 2, kit::kPriceName), QString("Кабель ВВГ 3x2.5 ГОСТ"));

            QTest::mouseClick(w->btn_match_prefer, Qt::LeftButton);
            MatchPreferDialog* d = w->f_match_prefer;
            QVERIFY(d->isVisible());
            QListWidget* list = d->lst_prefer_suppliers;
            QCOMPARE(list->count(), 2);
            QVERIFY(d->rb_prefer_cheapest->isChecked());
            list->findItems("Альфа", Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
            QVERIFY(d->rb_prefer_suppliers->isChecked());
            QTest::mouseClick(d->btn_prefer_ok, Qt::LeftButton);
            QVERIFY(!d->isVisible());
            QCOMPARE(w->btn_match_prefer->text(), QString("Из равных: Альфа"));

            w->StringGrid1->clearSelection();
            w->StringGrid1->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 2), true);
            b.runMatch(w->btn_match_selected);
            QCOMPARE(kitLine(w, 2), b.droppedLine("Кабель ВВГ 3х2,5 ГОСТ Альфа", 2));
            QVERIFY2(w->l_match->text().contains("поставщик по выбору: 1"),
                     qPrintable(w->l_match->text()));
            QVERIFY(w->StringGrid1->item(1, 0)->toolTip().contains("поставщика «Альфа»"));
            const SupplierPreference kept = readSupplierPreference(b.t.path("zelmo.ini"));
            QVERIFY(kept.bySuppliers);
            QCOMPARE(kept.suppliers, QStringList{"Альфа"});
        }
        Bench again(alpha, "[forms]\nkurs=0\n[matching]\nprefer=suppliers\nsuppliers=[\"Альфа\"]\n");
        QCOMPARE(again.w->btn_match_prefer->text(), QString("Из равных: Альфа"));
        again.runMatch(again.w->btn_match);
        QCOMPARE(kitCell(again.w, 2, kit::kPriceName), QString("Кабель ВВГ 3х2,5 ГОСТ Альфа"));
        // The dialog shows the ticked supplier first and ticked.
        QTest::mouseClick(again.w->btn_match_prefer, Qt::LeftButton);
        QListWidgetItem* first = again.w->f_match_prefer->lst_prefer_suppliers->item(0);
        QCOMPARE(first->text() + (first->checkState() == Qt::Checked ? "+" : ""),
                 QString("Альфа+"));
    }

    // «Поиск в номенклатуре» finds names and articles as matching compares them, and the
    // next one when asked again.
    void searchesAsMatchingCompares_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");  // press after press
        QTest::newRow("dashes and blanks") << "щрн 12" << QStringList{"Щит ЩРН-12"};
        QTest::newRow("Cyrillic for Latin, small letters")
            << "авс-3" << QStringList{" Кабель ВВГ ABC-3 "};
        QTest::newRow("article") << "k 25" << QStringList{"Кабель ВВГ 3x2.5 ГОСТ"};
        QTest::newRow("next, then from the top")
            << "ШКАФ abc" << QStringList{"Шкаф ABC", "Шкаф ABC"};
        QTest::newRow("next and next")
            << "3х2,5 гост"
            << QStringList{"Кабель ВВГ 3x2.5 ГОСТ", "Кабель ВВГ 3x2.5 ГОСТ"};
        QTest::newRow("several")
            << "ввг abc"
            << QStringList{"Кабель ВВГ abc", " Кабель ВВГ ABC-3 ", "Кабель ВВГ abc"};
    }
    void searchesAsMatchingCompares() {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Bench b;
        Tf_work* w = b.w;
        w->Edit1->setText(text);
        for (const QString& item : found) {
            QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
            QCOMPARE(w->SQL_compo.field(u"Fdescr"), item);
        }
        QVERIFY(b.t.prompts.errors().isEmpty());
    }
};

QTEST_MAIN(WorkMatchingTest)
#include "tst_work_matching.moc"
