#include <QtTest>

#include "reports/object_cost_lookup.h"

using Objects = std::vector<ObjectCost>;
Q_DECLARE_METATYPE(Objects)

class ObjectCostTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void costOfTheKitLinesObject_data() {
        QTest::addColumn<Objects>("objects");
        QTest::addColumn<QString>("kitObject");
        QTest::addColumn<QString>("cost");
        const Objects shields = {{"Щит 2", "200"}, {"Щит", "100"}, {"Шкаф", " 300,5 "}};
        QTest::newRow("exact match beats an earlier prefix") << shields << "Щит"
                                                             << "100";
        QTest::newRow("the longer name itself") << shields << "Щит 2"
                                                << "200";
        QTest::newRow("cost trimmed") << shields << "Шкаф"
                                      << "300,5";
        QTest::newRow("kit name trimmed for the exact match") << shields << "  Щит\t"
                                                              << "100";
        QTest::newRow("object name trimmed for the exact match")
            << Objects{{"Щит 2", "200"}, {" Щит ", "100"}} << "Щит"
            << "100";
        QTest::newRow("prefix when nothing is equal")
            << Objects{{"Шкаф", "1"}, {"Щит 1", "11"}, {"Щит 2", "22"}} << "Щит"
            << "11";
        QTest::newRow("no match gives no cost") << shields << "Пульт"
                                                << "";
        QTest::newRow("a longer kit name is no prefix") << shields << "Щит 25"
                                                        << "";
        QTest::newRow("case differs") << shields << "щит"
                                      << "";
        QTest::newRow("project without objects") << Objects{} << "Щит"
                                                 << "";
        QTest::newRow("object never costed") << Objects{{"Щит", ""}} << "Щит"
                                             << "";
    }

    void costOfTheKitLinesObject() {
        QFETCH(Objects, objects);
        QFETCH(QString, kitObject);
        QFETCH(QString, cost);
        QCOMPARE(objectCostFor(objects, kitObject), cost);
    }

    void answersOnlyItsOwnName() {
        const report::TableDataSet lines({"fobject", "fdescr_f"}, {{"Щит", "Автомат"}});
        const Objects objects = {{"Щит 2", "200"}, {"Щит", "100"}};
        QCOMPARE(objectCostVariable(lines, objects, "sumObName", 0), std::optional<QString>("100"));
        QCOMPARE(objectCostVariable(lines, objects, "SumObName", 0), std::nullopt);
        QCOMPARE(objectCostVariable(lines, objects, "sumobname", 0), std::nullopt);
        QCOMPARE(objectCostVariable(lines, objects, "fdescr_f", 0), std::nullopt);
        // A report over no kit lines stands at no row.
        QCOMPARE(objectCostVariable(lines, objects, "sumObName", -1), std::optional<QString>(""));
    }
};

QTEST_MAIN(ObjectCostTest)
#include "tst_object_cost.moc"
