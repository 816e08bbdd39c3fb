#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "app/main_window.h"
#include "assembly/kit_lines.h"
#include "assembly/match_choices.h"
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

struct Bench {
    explicit Bench(const QString& extraSql = {}) {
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
};

QTEST_MAIN(WorkMatchingTest)
#include "tst_work_matching.moc"
