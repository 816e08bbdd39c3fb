/*
 * Table-driven checks of the object-cost lookup that the printed report uses. The kit line's
 * object name, trimmed, picks the object whose trimmed name equals it, or failing that the first
 * object whose name begins with it; the match is case-sensitive and its cost comes back trimmed,
 * or empty when nothing fits. objectCostVariable and printedReportVariable answer a report
 * variable for the kit line at a given row. They return nullopt for names they do not serve, so
 * other lookups can answer those.
 */
#include <QtTest>

#include "reports/object_cost_lookup.h"

using Objects = std::vector<ObjectCost>;
// QTest::addColumn and QFETCH can carry the vector of objects only once it is a declared metatype.
Q_DECLARE_METATYPE(Objects)

class ObjectCostTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void costOfTheKitLinesObject_data() {
        QTest::addColumn<Objects>("objects");
        QTest::addColumn<QString>("kitObject");
        QTest::addColumn<QString>("cost");
        // "Щит 2" comes before "Щит" so that the prefix match is met first, and the padded cost of
        // "Шкаф" checks trimming.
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
        // Here the object name "Щит 2" is a prefix of the kit name, not the reverse, so it does
        // not match.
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

    // Only the exact spelling "sumObName" is served; even a table column such as fdescr_f gets
    // nullopt from this lookup.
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

    // The delivery note's figures per object and for the project.
    void countTotalAndProjectCost_data() {
        QTest::addColumn<QString>("kitObject");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("count") << "Щит"
                               << "countObName"
                               << "3";
        QTest::newRow("cost of all such objects") << "Щит"
                                                  << "totalObName"
                                                  << "68248,2";
        // 0,125 × 3 = 0,375, which rounds to 0,38.
        QTest::newRow("total rounded to cents") << "Шкаф"
                                                << "totalObName"
                                                << "0,38";
        // With the cost empty there is nothing to multiply, yet the count below is still given.
        QTest::newRow("cost never computed has no total") << "Пульт"
                                                          << "totalObName"
                                                          << "";
        QTest::newRow("count of an object never costed") << "Пульт"
                                                         << "countObName"
                                                         << "1";
        // With no object matching "Навес" the count is empty, while sumProject below does not
        // depend on the object.
        QTest::newRow("no object fits") << "Навес"
                                        << "countObName"
                                        << "";
        QTest::newRow("project cost as stored, trimmed") << "Навес"
                                                         << "sumProject"
                                                         << "268248,2";
        // Worked number for the row above: 22749,4 × 3 = 68248,2.
        QTest::newRow("the object's own cost") << "Щит"
                                               << "sumObName"
                                               << "22749,4";
    }

    void countTotalAndProjectCost() {
        QFETCH(QString, kitObject);
        QFETCH(QString, name);
        QFETCH(QString, value);
        const report::TableDataSet lines({"fobject"}, {{kitObject}});
        // The third value of each object is its quantity in the project, which countObName gives
        // and totalObName multiplies by.
        const Objects objects = {{"Щит", "22749,4", 3}, {"Шкаф", "0,125", 3}, {"Пульт", "", 1}};
        // The project cost is passed with blanks around it; sumProject gives it back trimmed.
        QCOMPARE(printedReportVariable(lines, objects, " 268248,2 ", name, 0),
                 std::optional<QString>(value));
        // Variable names are case-sensitive here too, so "CountObName" is not served.
        QCOMPARE(printedReportVariable(lines, objects, "1", "CountObName", 0), std::nullopt);
    }
};

QTEST_MAIN(ObjectCostTest)
#include "tst_object_cost.moc"
