/*
 * Tests layoutProject, which turns a report project into an ordered list of sheet operations, each
 * a kind (bold, size, width, number or money format, text, value, formula, fit) on a named cell;
 * exportProblems, sheetName and cellIndex are tested as well. Projects are built from strings as
 * they are stored, with decimal commas and stray blanks, and the results are read back cell by
 * cell through opsAt and contentAt. The expected sheet is a header row, then one block per object
 * (a heading, a row per kit line and a total row), then a summary five rows below the last block,
 * then column fits. Unreadable figures must make layoutProject throw AppError instead.
 */
#include "calc/kit_line.h"
#include "reports/calc/sheet_layout.h"
#include "store/app_error.h"

#include <QTest>
#include <optional>

namespace {

using Kind = SheetOp::Kind;

// Cost and count are kept as given, the cost as text with a decimal comma; with the default of no
// lines, the object still gets a block with one empty row.
ReportObject object(const QString& name, const QString& cost, qint64 count,
                    std::vector<ReportKitLine> lines = {}) {
    ReportObject o;
    o.fdescr = name;
    o.fsumm = cost;
    o.fquantity = count;
    o.lines = std::move(lines);
    return o;
}

ReportProject project(const QString& name, const QString& cost,
                      std::vector<ReportObject> objects = {}) {
    ReportProject p;
    p.fdescr = name;
    p.fsumm = cost;
    p.objects = std::move(objects);
    return p;
}

// Fields are filled in the order kind, cell, text, number; an unused text stays empty and an
// unused number stays 0, and layoutProject must put the same there for == to hold.
SheetOp op(Kind kind, const QString& cell, const QString& text = {}, double number = 0) {
    return {kind, cell, text, number};
}

// Every operation on one cell, formats and content alike, in list order; the result is empty when
// nothing touches the cell.
std::vector<SheetOp> opsAt(const std::vector<SheetOp>& ops, const QString& cell) {
    std::vector<SheetOp> found;
    for (const SheetOp& o : ops) {
        if (o.cell == cell) found.push_back(o);
    }
    return found;
}

// The single content operation of a cell, or nothing when the cell stays empty.
std::optional<SheetOp> contentAt(const std::vector<SheetOp>& ops, const QString& cell) {
    // Text, Value and Formula count as content; anything else on the cell is a format and is
    // skipped. A second content operation aborts the whole run with qFatal, since the value read
    // back would otherwise depend on which one came first.
    std::optional<SheetOp> content;
    for (const SheetOp& o : opsAt(ops, cell)) {
        if (o.kind != Kind::Text && o.kind != Kind::Value && o.kind != Kind::Formula) continue;
        if (content) qFatal("cell %s written twice", qPrintable(cell));
        content = o;
    }
    return content;
}

int highestRow(const std::vector<SheetOp>& ops) {
    int row = 0;
    // cellIndex counts rows from 0, hence the + 1: an operation on C17 gives row 16 and so 17. An
    // empty list gives 0.
    for (const SheetOp& o : ops) row = std::max(row, cellIndex(o.cell).row + 1);
    return row;
}

// The eight titles of A1 to H1, each bold at size 12, with A widened to 10000 and B, D, F and H to
// 5000; every width comes before its title, as formats must precede content.
std::vector<SheetOp> headerRow() {
    const QStringList titles = {"Наименование", "Ед. изм.", "Колич.", "Цена.",
                                "Коэф.1",       "Сумма",    "Коэф.2", "Стоимость"};
    std::vector<SheetOp> ops;
    for (int i = 0; i < titles.size(); ++i) {
        // i from 0 to 7 gives the letters A to H.
        const QString cell = QChar(u'A' + i) + QStringLiteral("1");
        ops.push_back(op(Kind::Bold, cell));
        ops.push_back(op(Kind::Size, cell, {}, 12));
        if (i == 0) ops.push_back(op(Kind::Width, cell, {}, 10000));
        if (QString("BDFH").contains(cell[0])) ops.push_back(op(Kind::Width, cell, {}, 5000));
        ops.push_back(op(Kind::Text, cell, titles[i]));
    }
    return ops;
}

// The four titles of the summary on the given row, at size 10, with only column A widened.
std::vector<SheetOp> summaryHeader(int row) {
    const QStringList titles = {"Наименование", "Стоимость (с НДС) руб.", "Колич. шт.",
                                "Сумма (с НДС) руб."};
    std::vector<SheetOp> ops;
    for (int i = 0; i < titles.size(); ++i) {
        const QString cell = QChar(u'A' + i) + QString::number(row);
        ops.push_back(op(Kind::Bold, cell));
        ops.push_back(op(Kind::Size, cell, {}, 10));
        if (i == 0) ops.push_back(op(Kind::Width, cell, {}, 10000));
        ops.push_back(op(Kind::Text, cell, titles[i]));
    }
    return ops;
}

void append(std::vector<SheetOp>& to, const std::vector<SheetOp>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Last, the columns B to H widened where their figures would not show whole.
std::vector<SheetOp> fitColumns() {
    // Fit is addressed through row 1 of each column; A, which the header widens, is not fitted.
    std::vector<SheetOp> ops;
    for (const char* column : {"B", "C", "D", "E", "F", "G", "H"})
        ops.push_back(op(Kind::Fit, QString(column) + "1"));
    return ops;
}

}  // namespace

class TestSheetLayout : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The whole operation list of the common case, in order.
    void oneObjectWithTwoLines() {
        // Names and units come out trimmed in the block (A2, A3, B3), but the summary row A12
        // keeps the object name with its leading blank.
        const auto p = project(" Школа ", "3001,5",
                               {object(" Корпус 1", "3001,5", 1,
                                       {kitLine(" Кабель ВВГ ", " м ", "10", "1500", "1"),
                                        kitLine("Щит", "шт", "1", "1501,5", "1,2")})});
        std::vector<SheetOp> expected = headerRow();
        // Unit prices are the line sum divided by the quantity: 1500 / 10 = 150 in D3 and 1501,5 /
        // 1 = 1501.5 in D4; F multiplies quantity, price and coefficient. Total row 5 sums F3:F4,
        // puts the object count 1 in G5 and multiplies them in H5; the project title then goes to
        // A10, five rows below it.
        append(expected, {op(Kind::Bold, "A2"),
                          op(Kind::Text, "A2", "Корпус 1"),
                          op(Kind::Text, "A3", "Кабель ВВГ"),
                          op(Kind::Text, "B3", "м"),
                          op(Kind::Number, "C3"),
                          op(Kind::Value, "C3", {}, 10),
                          op(Kind::Money, "D3"),
                          op(Kind::Value, "D3", {}, 150),
                          op(Kind::Number, "E3"),
                          op(Kind::Value, "E3", {}, 1),
                          op(Kind::Money, "F3"),
                          op(Kind::Formula, "F3", "=product(C3;D3;E3)"),
                          op(Kind::Text, "A4", "Щит"),
                          op(Kind::Text, "B4", "шт"),
                          op(Kind::Number, "C4"),
                          op(Kind::Value, "C4", {}, 1),
                          op(Kind::Money, "D4"),
                          op(Kind::Value, "D4", {}, 1501.5),
                          op(Kind::Number, "E4"),
                          op(Kind::Value, "E4", {}, 1.2),
                          op(Kind::Money, "F4"),
                          op(Kind::Formula, "F4", "=product(C4;D4;E4)"),
                          op(Kind::Bold, "F5"),
                          op(Kind::Bold, "G5"),
                          op(Kind::Bold, "H5"),
                          op(Kind::Money, "F5"),
                          op(Kind::Money, "H5"),
                          op(Kind::Formula, "F5", "=sum(F3:F4)"),
                          op(Kind::Number, "G5"),
                          op(Kind::Value, "G5", {}, 1),
                          op(Kind::Formula, "H5", "=product(F5;G5)"),
                          op(Kind::Size, "A10", {}, 12),
                          op(Kind::Bold, "A10"),
                          op(Kind::Text, "A10", "Проект Школа")});
        // The summary header follows the title, on row 11.
        append(expected, summaryHeader(11));
        // Each summary row holds the untrimmed name, the cost, the count and their product as a
        // value (3001,5 × 1 = 3001.5); the grand total two rows below, at D14, is the project's
        // stored cost, not a formula.
        append(expected, {op(Kind::Text, "A12", " Корпус 1"), op(Kind::Money, "B12"),
                          op(Kind::Value, "B12", {}, 3001.5), op(Kind::Number, "C12"),
                          op(Kind::Value, "C12", {}, 1), op(Kind::Money, "D12"),
                          op(Kind::Value, "D12", {}, 3001.5), op(Kind::Size, "C14", {}, 12),
                          op(Kind::Bold, "C14"), op(Kind::Text, "C14", "ИТОГО (с НДС) руб. "),
                          op(Kind::Size, "D14", {}, 12), op(Kind::Bold, "D14"),
                          op(Kind::Money, "D14"), op(Kind::Value, "D14", {}, 3001.5)});
        append(expected, fitColumns());

        const auto ops = layoutProject(p);
        QCOMPARE(ops.size(), expected.size());
        // Compared one by one, so a failure names the first differing position and the cells of
        // both operations.
        for (size_t i = 0; i < ops.size(); ++i) {
            if (ops[i] == expected[i]) continue;
            QFAIL(
                qPrintable(QStringLiteral("operation %1 on %2 differs from the expected one on %3")
                               .arg(i)
                               .arg(ops[i].cell, expected[i].cell)));
        }
    }

    void objectWithoutLinesSumsTheEmptyRowBelowItsHeading() {
        // An object with no lines keeps one empty row, so each block here takes three rows
        // (heading, empty row, total): the first block runs over rows 2 to 4, the second over rows
        // 5 to 7.
        const auto ops =
            layoutProject(project("П", "0", {object("Пустой", "0", 1), object("Второй", "0", 1)}));
        QCOMPARE(contentAt(ops, "A2")->text, QStringLiteral("Пустой"));
        QVERIFY(opsAt(ops, "A3").empty());
        QCOMPARE(contentAt(ops, "F4")->text, QStringLiteral("=sum(F3:F3)"));
        QCOMPARE(contentAt(ops, "G4")->number, 1.0);
        QCOMPARE(contentAt(ops, "H4")->text, QStringLiteral("=product(F4;G4)"));
        QCOMPARE(contentAt(ops, "A5")->text, QStringLiteral("Второй"));
        QCOMPARE(contentAt(ops, "F7")->text, QStringLiteral("=sum(F6:F6)"));
        // Summary from L = 7: title 12, header 13, objects 14 and 15, total 17.
        QCOMPARE(contentAt(ops, "A12")->text, QStringLiteral("Проект П"));
        QCOMPARE(contentAt(ops, "A15")->text, QStringLiteral("Второй"));
        QCOMPARE(contentAt(ops, "C17")->text, QStringLiteral("ИТОГО (с НДС) руб. "));
        // Both costs are 0 and so agree with 0 × 1 + 0 × 1; no notice follows the total, and row
        // 17 is the last.
        QCOMPARE(highestRow(ops), 17);
    }

    void projectWithoutObjects() {
        // With no objects, the title still sits five rows below the last row used (the header), at
        // A6. The summary header is on row 7, and the total, the stored cost 0, is on row 10.
        const auto ops = layoutProject(project("Пустой проект", "0"));
        std::vector<SheetOp> expected = headerRow();
        append(expected, {op(Kind::Size, "A6", {}, 12), op(Kind::Bold, "A6"),
                          op(Kind::Text, "A6", "Проект Пустой проект")});
        append(expected, summaryHeader(7));
        append(expected,
               {op(Kind::Size, "C10", {}, 12), op(Kind::Bold, "C10"),
                op(Kind::Text, "C10", "ИТОГО (с НДС) руб. "), op(Kind::Size, "D10", {}, 12),
                op(Kind::Bold, "D10"), op(Kind::Money, "D10"), op(Kind::Value, "D10", {}, 0)});
        append(expected, fitColumns());
        QVERIFY(ops == expected);
    }

    // Kit lines are found by names, so two objects of one name both carry the lines of both.
    void objectsSharingANameEachShowAllLines() {
        // Both blocks list А and Б, in rows 3-4 and 7-8; the summary therefore starts at A14, five
        // rows below row 9.
        const std::vector<ReportKitLine> both = {kitLine("А", "шт", "1", "10", "1"),
                                                 kitLine("Б", "шт", "2", "30", "1")};
        const auto ops = layoutProject(
            project("П", "80", {object("Дом", "40", 1, both), object("Дом", "40", 1, both)}));
        for (const auto& [cell, text] :
             std::vector<std::pair<QString, QString>>{{"A2", "Дом"},
                                                      {"A3", "А"},
                                                      {"A4", "Б"},
                                                      {"F5", "=sum(F3:F4)"},
                                                      {"A6", "Дом"},
                                                      {"A7", "А"},
                                                      {"A8", "Б"},
                                                      {"F9", "=sum(F7:F8)"},
                                                      {"H9", "=product(F9;G9)"},
                                                      {"A14", "Проект П"},
                                                      {"A16", "Дом"},
                                                      {"A17", "Дом"},
                                                      {"C19", "ИТОГО (с НДС) руб. "}}) {
            QCOMPARE(contentAt(ops, cell)->text, text);
        }
        // D8 is Б's sum over its quantity, 30 / 2 = 15; D19 is the stored project cost, 80.
        QCOMPARE(contentAt(ops, "D8")->number, 15.0);
        QCOMPARE(contentAt(ops, "D19")->number, 80.0);
    }

    void kitLineNumbers_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("coefficient");
        QTest::addColumn<QVariant>("c");  // double, or invalid: empty
        QTest::addColumn<QVariant>("d");
        QTest::addColumn<QVariant>("e");

        // Columns c, d and e are what C3, D3 and E3 must hold: 2,5 reads as 2.5, and the price is
        // 100 / 2.5 = 40.
        QTest::newRow("decimal comma") << "2,5"
                                       << "100"
                                       << "1" << QVariant(2.5) << QVariant(40.0) << QVariant(1.0);
        // The unit price keeps its fraction of a kopeck (the money format shows two
        // decimals), so C × D × E gives back the line's sum times its coefficient.
        QTest::newRow("half a kopeck kept")
            << "2"
            << "0,25"
            << "1" << QVariant(2.0) << QVariant(0.125) << QVariant(1.0);
        // Blanks, tabs and newlines around a figure are ignored, and 10 / 3 is not rounded.
        QTest::newRow("blanks around numbers, a third kept")
            << " 3 "
            << "\t10\n"
            << " 1,5" << QVariant(3.0) << QVariant(10.0 / 3.0) << QVariant(1.5);
        // A zero quantity with a zero sum is accepted, and D3 stays empty, with no 0 / 0 taken.
        QTest::newRow("zero quantity and zero sum have no unit price")
            << "0"
            << "0"
            << "1" << QVariant(0.0) << QVariant() << QVariant(1.0);
    }

    void kitLineNumbers() {
        QFETCH(QString, quantity);
        QFETCH(QString, sum);
        QFETCH(QString, coefficient);
        const auto ops = layoutProject(
            project("П", "1",
                    {object("О", "1", 1, {kitLine("Изделие", "шт", quantity, sum, coefficient)})}));

        // An invalid QVariant means the cell must have no content operation; otherwise it must be
        // a Value, and QCOMPARE on doubles compares with a relative tolerance.
        const auto check = [&](const QString& cell, const QVariant& expected) {
            const auto content = contentAt(ops, cell);
            if (!expected.isValid()) {
                QVERIFY2(!content, qPrintable(cell + " should stay empty"));
            } else {
                QVERIFY2(content && content->kind == Kind::Value, qPrintable(cell));
                QCOMPARE(content->number, expected.toDouble());
            }
        };
        QFETCH(QVariant, c);
        QFETCH(QVariant, d);
        QFETCH(QVariant, e);
        check("C3", c);
        check("D3", d);
        check("E3", e);
        QCOMPARE(contentAt(ops, "A3")->text, QStringLiteral("Изделие"));
        QCOMPARE(contentAt(ops, "F3")->text, QStringLiteral("=product(C3;D3;E3)"));
        QCOMPARE(contentAt(ops, "F4")->text, QStringLiteral("=sum(F3:F3)"));
        // The one block ends on row 4, so the summary runs title 9, header 10, object 11, total
        // 13.
        QCOMPARE(contentAt(ops, "C13")->text, QStringLiteral("ИТОГО (с НДС) руб. "));
    }

    // A line's C × D × E is its sum times its coefficient, so the block of an object sums to
    // the object cost the kit window stored (Σ sum × coefficient), not to a figure off by the
    // rounding of the unit prices.
    void lineProductsGiveBackTheLineSums() {
        // Per line: 3 × 1000/3 × 1,5 = 1500, 7 × 1547,85/7 × 1,05 = 1625.2425 and 6 × 0,25/6 × 1 =
        // 0.25, together 3125.4925, the stored cost; the sum must come within 1e-9 of it.
        const std::vector<ReportKitLine> lines = {kitLine("Щит", "шт", "3", "1000", "1,5"),
                                                  kitLine("Кабель", "м", "7", "1547,85", "1,05"),
                                                  kitLine("Лампа", "шт", "6", "0,25", "1")};
        const auto ops =
            layoutProject(project("П", "3125,4925", {object("О", "3125,4925", 1, lines)}));
        double block = 0;
        for (int row = 3; row <= 5; ++row) {
            const auto number = [&](QChar column) {
                return contentAt(ops, column + QString::number(row))->number;
            };
            block += number(u'C') * number(u'D') * number(u'E');
        }
        QVERIFY2(qAbs(block - 3125.4925) < 1e-9, qPrintable(QString::number(block, 'f', 10)));
        const auto isMoney = [&](const QString& cell) {
            const auto cellOps = opsAt(ops, cell);
            return std::any_of(cellOps.begin(), cellOps.end(),
                               [](const SheetOp& o) { return o.kind == Kind::Money; });
        };
        // Prices, line products, the block sum F6, the object total H6 and the summary cost,
        // summary sum and grand total all use the money format.
        for (const char* cell : {"D3", "F3", "F6", "H6", "B13", "D13", "D15"})
            QVERIFY2(isMoney(cell), cell);
        // Quantities, coefficients and the object count use the plain number format instead.
        for (const char* cell : {"C3", "E3", "G6", "C13"}) {
            QVERIFY2(!isMoney(cell), cell);
            const auto cellOps = opsAt(ops, cell);
            QVERIFY2(std::any_of(cellOps.begin(), cellOps.end(),
                                 [](const SheetOp& o) { return o.kind == Kind::Number; }),
                     cell);
        }
    }

    // Recosting one object and not the project leaves a project total that is not the sum
    // of the summary rows above it; the notice says so under the total.
    void staleProjectCostSaidUnderTheTotal() {
        // Stored cost 2300 against 1200,5 × 2 + 300 × 1 = 2701: the notice goes two rows under the
        // total, on A19, bold first, with both figures in money notation.
        const auto stale = layoutProject(project(
            "Школа", "2300", {object("Корпус А", "1200,5", 2), object("Корпус Б", "300", 1)}));
        // Blocks end on row 7; summary title 12, header 13, objects 14-15, total 17.
        QCOMPARE(contentAt(stale, "C17")->text, QStringLiteral("ИТОГО (с НДС) руб. "));
        QCOMPARE(contentAt(stale, "D17")->number, 2300.0);
        QCOMPARE(contentAt(stale, "A19")->text,
                 QStringLiteral("Стоимость проекта не пересчитана после изменения объекта "
                                "«Корпус А» или «Корпус Б»: записана 2\u202F300,00 руб., а "
                                "сумма объектов (стоимость × количество) 2\u202F701,00 руб."));
        QCOMPARE(opsAt(stale, "A19").front().kind, Kind::Bold);
        QCOMPARE(highestRow(stale), 19);

        const auto agreeing = layoutProject(project(
            "Школа", "2701", {object("Корпус А", "1200,5", 2), object("Корпус Б", "300", 1)}));
        // With 2701 stored, the figures agree and the sheet ends at the total.
        QCOMPARE(highestRow(agreeing), 17);
    }

    // A number that cannot be read would reach the sheet as an empty cell or a text, and
    // the formulas would carry a plausible, wrong total ("2 шт" as a quantity: the line's
    // product gives 1). The export stops before Calc, naming the text and the line.
    void unreadableNumbersStopTheExport_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("coefficient");
        QTest::addColumn<QString>("problem");

        // Every row sets the figures of the second kit line of object " Щит "; in the expected
        // message, names and quoted texts appear trimmed.
        QTest::newRow("quantity with its unit")
            << "2 шт"
            << "0"
            << "1"
            << "объект «Щит», строка 2 комплекта «Автомат»: количество «2 шт» не число";
        // Only a decimal comma is read as a number.
        QTest::newRow("quantity with a point")
            << " 2.5 "
            << "100"
            << "1"
            << "объект «Щит», строка 2 комплекта «Автомат»: количество «2.5» не число";
        QTest::newRow("empty quantity")
            << ""
            << "0"
            << "1"
            << "объект «Щит», строка 2 комплекта «Автомат»: количество не указано";
        // A sum that holds only blanks counts as not computed.
        QTest::newRow("sum never computed")
            << "2"
            << " "
            << "1"
            << "объект «Щит», строка 2 комплекта «Автомат»: сумма не рассчитана";
        QTest::newRow("coefficient not a number")
            << "2"
            << "10"
            << "нэт"
            << "объект «Щит», строка 2 комплекта «Автомат»: коэффициент «нэт» не число";
        // A zero quantity is refused when the sum is not zero, unlike 0 with 0 above.
        QTest::newRow("zero quantity with a sum")
            << "0"
            << "100"
            << "1"
            << "объект «Щит», строка 2 комплекта «Автомат»: количество 0 при сумме «100»";
        // All faults of one line are joined, comma separated, into a single entry.
        QTest::newRow("several faults of one line")
            << "много"
            << ""
            << "1,1"
            << "объект «Щит», строка 2 комплекта «Автомат»: количество «много» не число, "
               "сумма не рассчитана";
    }

    void unreadableNumbersStopTheExport() {
        QFETCH(QString, quantity);
        QFETCH(QString, sum);
        QFETCH(QString, coefficient);
        QFETCH(QString, problem);
        const auto p = project("Школа", "10",
                               {object(" Щит ", "10", 1,
                                       {kitLine("Кабель", "м", "1", "10", "1"),
                                        kitLine(" Автомат ", "шт", quantity, sum, coefficient)})});
        // exportProblems lists the entries without throwing. layoutProject must refuse the same
        // project with an AppError. Its message must name the project, contain the entry and say
        // that no Calc document was made.
        QCOMPARE(exportProblems(p), QStringList{problem});
        try {
            layoutProject(p);
            QFAIL("the export went on");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(problem), qPrintable(e.message()));
            QVERIFY(e.message().startsWith("Вывод в Calc остановлен: в проекте «Школа»"));
            QVERIFY(e.message().contains("Документ Calc не создан"));
        }
    }

    // A kit stores a line without an item (a section title, a line left unmatched) with its
    // sum, quantity or coefficient empty: the export goes on, names the design's line and
    // gives it no sum, so the block still adds up to the object's cost.
    void linesWithoutAnItemShownWithoutASum() {
        // A title line has every figure empty and only the design's name; the unmatched line keeps
        // its quantity 5 but has neither sum nor coefficient.
        ReportKitLine title = kitLine("", "", "", "", "");
        title.fdescr_pro = "Электроосвещение";
        ReportKitLine unmatched = kitLine("нэт", "шт", "5", "", "");
        unmatched.fdescr_pro = " Светильник Кд-1 ";
        const auto p = project(
            "Школа", "20",
            {object("Щит", "20", 1, {title, kitLine("Кабель", "м", "2", "20", "1"), unmatched})});
        // Neither line counts as a fault, although their sums and coefficients are empty.
        QVERIFY(exportProblems(p).isEmpty());
        const auto ops = layoutProject(p);
        // Such lines show the trimmed design name after a fixed label; D, E and F stay empty,
        // while the block sum still runs over F3:F5.
        QCOMPARE(contentAt(ops, "A3")->text, QStringLiteral("Без позиции: Электроосвещение"));
        QCOMPARE(contentAt(ops, "A5")->text, QStringLiteral("Без позиции: Светильник Кд-1"));
        QCOMPARE(contentAt(ops, "C5")->number, 5.0);
        for (const char* empty : {"D3", "F3", "D5", "E5", "F5"})
            QVERIFY2(!contentAt(ops, empty), empty);
        QCOMPARE(contentAt(ops, "F6")->text, QStringLiteral("=sum(F3:F5)"));
    }

    // Costs never computed are named, object by object, and the project's own.
    void costsNeverComputedAreNamed() {
        // The project name is trimmed in its entry. Empty and blank costs count as not computed,
        // 12.5 with a point is not a number, and 0,125 passes. Object entries come first and the
        // project's comes last.
        const auto p = project(" П ", " ",
                               {object("Без цены", "", 3), object("С ценой", "0,125", 3),
                                object("Кривая", "12.5", 1)});
        QCOMPARE(exportProblems(p),
                 (QStringList{"объект «Без цены»: стоимость объекта не рассчитана",
                              "объект «Кривая»: стоимость объекта «12.5» не число",
                              "проект «П»: стоимость проекта не рассчитана"}));
        QVERIFY_THROWS_EXCEPTION(AppError, layoutProject(p));
    }

    void longListsOfFaultsAreCut() {
        std::vector<ReportKitLine> lines;
        // Forty lines, each with the quantity 2 шт, give forty entries.
        for (int i = 0; i < 40; ++i) lines.push_back(kitLine("Лампа", "шт", "2 шт", "0", "1"));
        const auto p = project("П", "1", {object("Цех", "1", 1, lines)});
        QCOMPARE(exportProblems(p).size(), 40);
        // The message lists the first 15 and counts the rest: 40 − 15 = 25.
        try {
            layoutProject(p);
            QFAIL("the export went on");
        } catch (const AppError& e) {
            QVERIFY(e.message().contains("строка 15 комплекта"));
            QVERIFY(!e.message().contains("строка 16 комплекта"));
            QVERIFY(e.message().contains("… и ещё 25"));
        }
    }

    void objectNamesTrimmedInTheBlockButNotInTheSummary() {
        // A control character and the blanks around the object name are gone from heading A2.
        // Block rows 2 to 4 put the summary at title 9, header 10 and object 11, where D11 = 1 ×
        // 2.
        const auto ops = layoutProject(project("\tП\n", "1", {object("\x01 Дом 2 ", "1", 2)}));
        QCOMPARE(contentAt(ops, "A2")->text, QStringLiteral("Дом 2"));
        QCOMPARE(contentAt(ops, "A9")->text, QStringLiteral("Проект П"));
        QCOMPARE(contentAt(ops, "A11")->text, QStringLiteral("\x01 Дом 2 "));
        QCOMPARE(contentAt(ops, "D11")->number, 2.0);
    }

    void formatsComeBeforeTheContentOfTheirCell() {
        // The second object has count 0 and no lines, which adds a block with an empty row.
        const auto ops = layoutProject(project(
            "П", "1",
            {object("А", "1", 1, {kitLine("x", "y", "1", "1", "1")}), object("Б", "0", 0)}));
        QSet<QString> written;
        for (const SheetOp& o : ops) {
            if (o.kind == Kind::Fit) continue;  // the whole column, once it is filled
            const bool content =
                o.kind == Kind::Text || o.kind == Kind::Value || o.kind == Kind::Formula;
            // Any operation on a cell whose content is already written fails, so each format must
            // come first and each cell gets at most one content.
            QVERIFY2(!written.contains(o.cell), qPrintable(o.cell + " touched after its content"));
            if (content) written.insert(o.cell);
        }
    }

    void sheetNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Names are trimmed and prefixed; an empty name still gets the prefix with its blank.
        QTest::newRow("trimmed") << " \tШкола №5 \r\n"
                                 << "Проект Школа №5";
        QTest::newRow("empty") << ""
                               << "Проект ";
        QTest::newRow("characters Calc refuses") << "Дом 1/2: [А]*?\\"
                                                 << "Проект Дом 1_2_ _А____";
        // Only the final apostrophe is replaced; the one inside the name stays.
        QTest::newRow("closing apostrophe") << "Дом 'А'"
                                            << "Проект Дом 'А_";
    }

    void sheetNames() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(sheetName(project(name, "1")), expected);
    }

    void cellIndexes_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        // Column and row both count from 0; C1000 checks a row of several digits.
        QTest::newRow("A1") << "A1" << 0 << 0;
        QTest::newRow("H14") << "H14" << 7 << 13;
        QTest::newRow("C1000") << "C1000" << 2 << 999;
    }

    void cellIndexes() {
        QFETCH(QString, cell);
        QFETCH(int, column);
        QFETCH(int, row);
        QCOMPARE(cellIndex(cell).column, column);
        QCOMPARE(cellIndex(cell).row, row);
    }
};

QTEST_GUILESS_MAIN(TestSheetLayout)
#include "tst_sheet_layout.moc"
