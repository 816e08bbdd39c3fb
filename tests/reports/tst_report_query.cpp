#include <QPushButton>
#include <QtTest>

#include "app/main_window.h"
#include "fixtures.h"
#include "reports/calc/sheet_layout.h"
#include "reports/report_query.h"
#include "reports/reports_window.h"
#include "support/test_program.h"

using namespace fixture;

namespace {

QString kitLineText(const ReportKitLine& k) {
    return QStringList{k.fdescr_pro, k.fizm,     k.fquantity, k.fcena,    k.fskidka,
                       k.fsumm,      k.ffirm,    k.fgroup,    k.fdescr_f, k.fproject,
                       k.fobject,    k.farticul, k.fmodel,    k.fvaluta}
        .join('|');
}

// The operation that gives the cell its content (text, value or formula); a text
// "<none>" when the cell gets none.
SheetOp contentOf(const std::vector<SheetOp>& ops, const QString& cell) {
    for (const SheetOp& op : ops)
        if (op.cell == cell && op.kind != SheetOp::Bold && op.kind != SheetOp::Size &&
            op.kind != SheetOp::Width && op.kind != SheetOp::Money && op.kind != SheetOp::Number &&
            op.kind != SheetOp::Fit)
            return op;
    return {SheetOp::Text, cell, "<none>", 0};
}

}  // namespace

// What the text report and the spreadsheet export read: every column lands in its own
// field, and the project's objects keep their keys and counts.
class ReportQueryTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void everyColumnInItsField() {
        TestProgram t;
        t.execute(QStringList{
            project(4, "Дом", "3000"), object(7, 4, "Щит", "1500", 2),
            "insert into tmy_complects (_id, fdescr_pro, fizm, fquantity, fcena, fskidka, fsumm, "
            "ffirm, fgroup, fdescr_f, fproject, fobject, farticul, fmodel, fvaluta) values (9, "
            "'pro', 'izm', 'qty', 'cena', 'skidka', 'summ', 'firm', 'group', 'descr_f', 'Дом', "
            "'Щит', 'articul', 'model', 'valuta')"}
                      .join(";\n"));
        t.start();
        t.program.aForm1->MenuItem3Click();
        Tf_otchet* w = t.program.f_otchet;
        const ReportProject p =
            gatherProject(currentSubject(w->SQL_projects), w->SQL_objects, w->SQL_my_complects);
        QCOMPARE(p.id, 4);
        QCOMPARE(p.fdescr, QString("Дом"));
        QCOMPARE(p.fsumm, QString("3000"));
        QCOMPARE(int(p.objects.size()), 1);
        QCOMPARE(p.objects[0].id, 7);
        QCOMPARE(p.objects[0].fquantity, 2);
        QCOMPARE(p.objects[0].fsumm, QString("1500"));
        QCOMPARE(int(p.objects[0].lines.size()), 1);
        QCOMPARE(p.objects[0].lines[0].id, QString("9"));
        QCOMPARE(kitLineText(p.objects[0].lines[0]),
                 QString("pro|izm|qty|cena|skidka|summ|firm|group|descr_f|Дом|Щит|articul|model|"
                         "valuta"));
        QCOMPARE(w->SQL_objects.queryText(), QString("select * from tobjects where fproject=4"));
    }

    // One object with two kit lines, as the sheet lays it out from what was read.
    void sheetOfAGatheredProject() {
        TestProgram t;
        t.execute(QStringList{project(1, " Дом ", "300"), object(1, 1, "Щит", "150", 2),
                              kitLine("Дом", "Щит", "Автомат", "100"),
                              kitLine("Дом", "Щит", "Кабель", "50")}
                      .join(";\n"));
        t.start();
        t.program.aForm1->MenuItem3Click();
        Tf_otchet* w = t.program.f_otchet;
        const ReportProject p =
            gatherProject(currentSubject(w->SQL_projects), w->SQL_objects, w->SQL_my_complects);
        QCOMPARE(sheetName(p), QString("Проект Дом"));
        const std::vector<SheetOp> ops = layoutProject(p);
        QCOMPARE(contentOf(ops, "A2").text, QString("Щит"));
        QCOMPARE(contentOf(ops, "A3").text, QString("Автомат"));
        QCOMPARE(contentOf(ops, "A4").text, QString("Кабель"));
        QCOMPARE(contentOf(ops, "F3").text, QString("=product(C3;D3;E3)"));
        QCOMPARE(contentOf(ops, "D3").number, 50.0);  // 100 roubles for 2
        QCOMPARE(contentOf(ops, "F5").text, QString("=sum(F3:F4)"));
        QCOMPARE(contentOf(ops, "A6").text, QString("<none>"));
    }

    // The note's column «Сумма с коэф.» adds up to each object's cost to the kopeck: lines
    // rounded on their own (three times 11,055 → 11,06) would print 33,18 under a cost of 33,16.
    void sumsWithCoefficientsAddUpPerObject_data() {
        QTest::addColumn<QStringList>("objects");
        QTest::addColumn<QStringList>("sums");
        QTest::addColumn<QStringList>("coefficients");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("exact products") << QStringList{"А", "А"} << QStringList{"1000", "500"}
                                        << QStringList{"1,1", "1,05"} << QStringList{"1100", "525"};
        QTest::newRow("ties that would add a kopeck each")
            << QStringList{"А", "А", "А"} << QStringList{"10,05", "10,05", "10,05"}
            << QStringList{"1,1", "1,1", "1,1"} << QStringList{"11,06", "11,05", "11,05"};
        QTest::newRow("the largest fraction is rounded up")
            << QStringList{"А", "А", "А"} << QStringList{"0,01", "0,03", "0,05"}
            << QStringList{"1,3", "1,3", "1,3"} << QStringList{"0,01", "0,04", "0,07"};
        QTest::newRow("objects apart, names trimmed, lines interleaved")
            << QStringList{"А", "Б", " А "} << QStringList{"10,05", "10,05", "10,05"}
            << QStringList{"1,1", "1,1", "1,1"} << QStringList{"11,06", "11,06", "11,05"};
        QTest::newRow("empty coefficient 1, empty sum 0, unreadable left empty")
            << QStringList{"А", "А", "А", "А"} << QStringList{"7,5", "", "2 шт", "1"}
            << QStringList{"", "1,5", "1", "нэт"} << QStringList{"7,5", "0", "", ""};
    }

    void sumsWithCoefficientsAddUpPerObject() {
        QFETCH(QStringList, objects);
        QFETCH(QStringList, sums);
        QFETCH(QStringList, coefficients);
        QFETCH(QStringList, shown);
        std::vector<KitLineSum> lines;
        for (qsizetype i = 0; i < objects.size(); ++i)
            lines.push_back({objects[i], sums[i], coefficients[i]});
        QCOMPARE(sumsWithCoefficients(lines), shown);
    }

    // A kit line whose quantity carries its unit ("2 шт") would give the product 1 in the
    // sheet. «Вывод в Calc» stops with the text and the line named before any office is
    // reached, and names the object that was never costed.
    void calcButtonStopsOnUnreadableNumbersBeforeCalc() {
        TestProgram t;
        t.execute(QStringList{project(1, "Дом", "300"), object(1, 1, "Щит", "150", 2),
                              object(2, 1, "Навес", QString()), kitLine("Дом", "Щит", "Автомат"),
                              "update tmy_complects set fquantity='2 шт', fsumm='0'"}
                      .join(";\n"));
        t.start();
        t.program.aForm1->MenuItem3Click();
        Tf_otchet* w = t.program.f_otchet;
        t.prompts.clear();
        w->btn_calc->click();
        QCOMPARE(t.prompts.errors().size(), 1);
        const QString error = t.prompts.errors().first();
        QVERIFY2(error.contains("объект «Щит», строка 1 комплекта «Автомат»: количество «2 шт» "
                                "не число"),
                 qPrintable(error));
        QVERIFY(error.contains("объект «Навес»: стоимость объекта не рассчитана"));
        QVERIFY(error.contains("Документ Calc не создан"));
    }
};

QTEST_MAIN(ReportQueryTest)
#include "tst_report_query.moc"
