/*
 * Checks the report engine by building small templates in code, rendering them over hand-made
 * kit-line tables and comparing the text, lines, fills and images placed on each page. The helpers
 * in the anonymous namespace create items, bands, tables and two stock templates: one with every
 * band kind and one level of grouping, and one grouped by object and then by supplier. Each slot
 * then renders through render() or calls expandText, applyFormat, conditionHolds or conditionError
 * directly with a hand-filled EvalContext. Expected results are given in millimetres, with a
 * decimal comma in numbers.
 */
#include <QtTest>

#include "reports/engine/display_format.h"
#include "reports/engine/expression.h"
#include "reports/engine/report_render.h"

using namespace report;

namespace {

// Item geometry is relative to its band, so the top is always 0 and only the left edge, width and
// height vary.
ReportItem textItem(double x, double w, double h, const QString& text) {
    ReportItem item;
    item.geometry = QRectF(x, 0, w, h);
    item.text = text;
    return item;
}

// addBand returns something that must be dereferenced to get the new band's index, and that index
// is then used to put the items in the template's band list. The items are moved in after the band
// is created, because addBand takes only the kind and height.
void addBand(ReportTemplate& t, BandKind kind, double height, std::vector<ReportItem> items) {
    const int index = *t.addBand(kind, height);
    t.bands[size_t(index)].items = std::move(items);
}

// A small page (80 mm tall, 55 mm of body between the margins and the footer) with every
// band kind, each 5 mm tall except the 10 mm title.
ReportTemplate everyBand() {
    ReportTemplate t;
    // Every side has a 10 mm margin, which leaves an 80 by 60 mm frame. With the 5 mm page footer,
    // 55 mm of body remains, and the footer's top lands at 80 - 10 - 5 = 65, which the first test
    // checks.
    t.page = {100, 80, 10, 10, 10, 10};
    // Level 0 groups the rows by object, so the group header and footer below frame each run of
    // equal fobject values.
    t.setGroupExpression(0, QStringLiteral("[fobject]"));
    addBand(t, BandKind::PageFooter, 5, {textItem(0, 80, 5, "Стр. [PAGE] из [PAGES]")});
    addBand(t, BandKind::Summary, 5, {textItem(0, 80, 5, "Всего [SUM(fsumm)] = [TOTAL(fsumm)]")});
    addBand(t, BandKind::GroupFooter, 5,
            {textItem(0, 80, 5, "Итого [fobject]: [SUM(fsumm)] из [TOTAL(fsumm)]; [sumObName]")});
    addBand(t, BandKind::Data, 5,
            {textItem(0, 40, 5, "[fdescr_f]"), textItem(40, 20, 5, "[fsumm]")});
    addBand(t, BandKind::GroupHeader, 5, {textItem(0, 80, 5, "Объект [fobject]")});
    addBand(t, BandKind::PageHeader, 5, {textItem(0, 80, 5, "Наименование")});
    addBand(t, BandKind::ReportTitle, 10, {textItem(0, 80, 5, "[TITLE] от [DATE]")});
    return t;
}

// Builds one row per pair in the order of kitLineFields, leaving every other column empty. The
// counter n runs across the whole table, so descriptions number the rows globally: the first row
// of the second object in the first test is Б-6, not Б-1.
TableDataSet rows(const std::vector<std::pair<QString, QString>>& objectAndSum) {
    // The second constructor argument is empty, so the table starts with no rows and addRow fills
    // it.
    TableDataSet data(kitLineFields(), {});
    int n = 0;
    for (const auto& [object, sum] : objectAndSum) {
        QStringList row;
        for (const QString& field : kitLineFields()) {
            if (field == "fobject")
                row << object;
            else if (field == "fsumm")
                row << sum;
            else if (field == "fdescr_f")
                row << QStringLiteral("%1-%2").arg(object).arg(++n);
            else
                row << QString();
        }
        data.addRow(row);
    }
    return data;
}

// Kit lines of two objects with two suppliers each (Щит: ABB then IEK; Пульт: IEK), as
// the rows come from the database: sorted by object and supplier.
TableDataSet objectsAndSuppliers(int rowsPerSupplier = 2) {
    // With the default of 2 rows per supplier, the table holds 6 rows with sums 1 to 6. Each
    // supplier's rows come in one run.
    TableDataSet data(kitLineFields(), {});
    const std::vector<std::pair<QString, QString>> groups = {
        {"Щит", "ABB"}, {"Щит", "IEK"}, {"Пульт", "IEK"}};
    int n = 0;
    for (const auto& [object, firm] : groups) {
        // The description reuses n right after fsumm has incremented it. The tests expect the
        // first supplier's first two rows to print as suffix 1 and 2 with a total of 3, so each
        // suffix matches the row's own sum.
        for (int i = 0; i < rowsPerSupplier; ++i) {
            QStringList row;
            for (const QString& field : kitLineFields()) {
                if (field == "fobject")
                    row << object;
                else if (field == "ffirm")
                    row << firm;
                else if (field == "fsumm")
                    row << QString::number(++n);
                else if (field == "fdescr_f")
                    row << QStringLiteral("%1-%2").arg(firm).arg(n);
                else if (field == "fvaluta")
                    row << (n % 2 ? QStringLiteral("EUR") : QStringLiteral("RUB"));
                else
                    row << QString();
            }
            data.addRow(row);
        }
    }
    return data;
}

// Grouped by object, then by supplier, each level with a header and a footer that sums.
ReportTemplate objectThenSupplier() {
    ReportTemplate t;
    // This page has no page footer, so the body is the full 60 mm between the margins. That is
    // twelve 5 mm bands: the page header and eleven others.
    t.page = {100, 80, 10, 10, 10, 10};
    t.addGroup(QStringLiteral("[fobject]"));
    t.addGroup(QStringLiteral("[ffirm]"));
    addBand(t, BandKind::Data, 5, {textItem(0, 80, 5, "[fdescr_f]")});
    addBand(t, BandKind::PageHeader, 5, {textItem(0, 80, 5, "Шапка")});
    // The third argument of addBand is the group level, 0 for object and 1 for supplier. The
    // headers are added outer first and the footers inner first, though the tests expect the
    // output order to follow the levels either way.
    t.bands[size_t(*t.addBand(BandKind::GroupHeader, 5, 0))].items = {
        textItem(0, 80, 5, "Объект [fobject] [CONTINUED]")};
    t.bands[size_t(*t.addBand(BandKind::GroupHeader, 5, 1))].items = {
        textItem(0, 80, 5, "Поставщик [ffirm] [CONTINUED]")};
    t.bands[size_t(*t.addBand(BandKind::GroupFooter, 5, 1))].items = {
        textItem(0, 80, 5, "Итого [ffirm]: [SUM(fsumm)]")};
    t.bands[size_t(*t.addBand(BandKind::GroupFooter, 5, 0))].items = {
        textItem(0, 80, 5, "Итого [fobject]: [SUM(fsumm)]")};
    return t;
}

// Joins the text lines of all pages in page order, for checks that do not care where the page
// breaks fall.
QStringList allLines(const RenderedReport& report) {
    QStringList out;
    for (const RenderedPage& page : report.pages) out << page.textLines();
    return out;
}

}  // namespace

// Each private slot is one test run by QTest. Slots ending in _data supply the rows for the slot
// of the same name, which reads them with QFETCH.
class TestReportRender : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void everyBandKindPagesGroupsAndSums();
    void emptyDataSetPrintsTheFrameOnly();
    void emptyTemplateGivesOneBlankPage();
    void wrappedTextGrowsTheRowAndItsCells();
    void bandTallerThanThePageStillEnds();
    void expressions_data();
    void expressions();
    void displayFormats_data();
    void displayFormats();
    void formatAppliesToEveryExpressionOfItsItem();
    void groupHeaderRepeatsOnAContinuedPage();
    void groupHeaderSumsItsOwnGroup();
    void codesAreNotBrokenInsideAWord_data();
    void codesAreNotBrokenInsideAWord();
    void nestedGroupsFrameTheirRowsInOrder();
    void nestedGroupHeadersRepeatOuterFirst();
    void groupsGatherRowsThatAreApart();
    void newPageBands();
    void printIfLeavesBandsOut();
    void conditions_data();
    void conditions();
    void conditionErrors_data();
    void conditionErrors();
    void deepConditionsDoNotEndTheProgram();
    void renderingCanBeStopped();
    void coloursBackgroundsAndFrameWidths();
    void ownLineBreaksGrowTheBand();
    void picturesKeepTheirProportions();
};

// Page 1 holds the title, page header, header А, five rows and footer А, using 10 + 5 + 5 + 25 + 5
// = 50 of the 55 mm. Header Б plus its first row would need 10 mm, so both move on.
void TestReportRender::everyBandKindPagesGroupsAndSums() {
    // Group А fills page 1 so that the header of Б moves with its first row to page 2;
    // the footer of В no longer fits page 2 and opens page 3. Empty and unreadable
    // sums add nothing.
    const TableDataSet data = rows({{"А", "1,5"},
                                    {"А", "2"},
                                    {"А", "0,25"},
                                    {"А", "10"},
                                    {"А", ""},
                                    {"Б", "1"},
                                    {"Б", "1"},
                                    {"Б", "1"},
                                    {"Б", "1"},
                                    {"Б", "1"},
                                    {"Б", "1"},
                                    {"В", "abc"}});
    QList<int> askedRows;
    // The source answers only sumObName and records each row it is asked for. Returning nullopt
    // for every other name leaves fields and built-ins to the engine.
    const VariableSource variables = [&](const QString& name, int row) -> std::optional<QString> {
        if (name != "sumObName") return std::nullopt;
        askedRows << row;
        return "стоимость " + data.value(row, "fobject").value();
    };
    // The braces fill the options' title and date. The title is also copied to report.title, and
    // the date prints in dotted day.month.year form.
    const RenderedReport report =
        render(everyBand(), data, variables, {QStringLiteral("Накладная"), QDate(2024, 3, 5)});

    QCOMPARE(report.title, QStringLiteral("Накладная"));
    QCOMPARE(int(report.pages.size()), 3);
    QCOMPARE(report.pages[0].textLines(),
             QStringList({"Накладная от 05.03.2024", "Наименование", "Объект А", "А-1", "1,5",
                          "А-2", "2", "А-3", "0,25", "А-4", "10", "А-5",
                          "Итого А: 13,75 из 19,75; стоимость А", "Стр. 1 из 3"}));
    // Page 2 uses 5 + 5 + 30 + 5 = 45 mm for the page header and group Б, then 10 mm for header В
    // and its row, which fills the 55 mm exactly. So footer В has to open page 3.
    QCOMPARE(report.pages[1].textLines(),
             QStringList({"Наименование", "Объект Б", "Б-6", "1", "Б-7", "1", "Б-8", "1", "Б-9",
                          "1", "Б-10", "1", "Б-11", "1", "Итого Б: 6 из 19,75; стоимость Б",
                          "Объект В", "В-12", "abc", "Стр. 2 из 3"}));
    QCOMPARE(report.pages[2].textLines(),
             QStringList({"Наименование", "Итого В: 0 из 19,75; стоимость В", "Всего 19,75 = 19,75",
                          "Стр. 3 из 3"}));
    // Each group footer asked for its own object: it stands at its group's last row, not
    // at the next group's first.
    QVERIFY(askedRows.contains(4) && !askedRows.contains(5));

    // The page footer sits at the bottom of the page whatever the body above it.
    for (const RenderedPage& page : report.pages) {
        QCOMPARE(page.size, QSizeF(100, 80));
        const auto footer =
            std::find_if(page.texts.begin(), page.texts.end(),
                         [](const TextRun& r) { return r.text.startsWith("Стр."); });
        QVERIFY(footer != page.texts.end());
        QCOMPARE(footer->rect.top(), 65.0);
    }
}

// With no rows there are no group or data bands at all. Only the title, page header, summary with
// zero sums and page footer print, and the variable source is never called.
void TestReportRender::emptyDataSetPrintsTheFrameOnly() {
    QList<int> askedRows;
    const VariableSource variables = [&](const QString&, int row) -> std::optional<QString> {
        askedRows << row;
        return QStringLiteral("x");
    };
    const RenderedReport report =
        render(everyBand(), rows({}), variables, {QStringLiteral("Н"), QDate(2024, 1, 2)});
    QCOMPARE(int(report.pages.size()), 1);
    QCOMPARE(report.pages[0].textLines(),
             QStringList({"Н от 02.01.2024", "Наименование", "Всего 0 = 0", "Стр. 1 из 1"}));
    QVERIFY(askedRows.isEmpty());
}

void TestReportRender::emptyTemplateGivesOneBlankPage() {
    // A default template has no bands, yet one page still comes out, at the default 210 by 297 mm
    // size, even though the data has a row.
    const RenderedReport report = render(ReportTemplate{}, rows({{"А", "1"}}), {});
    QCOMPARE(int(report.pages.size()), 1);
    QCOMPARE(report.pages[0].size, QSizeF(210, 297));
    QVERIFY(report.pages[0].texts.empty());
}

// The name cell wraps a long description within 20 mm. The sum cell beside it has to stretch to
// the same height so that the borders of the row line up.
void TestReportRender::wrappedTextGrowsTheRowAndItsCells() {
    ReportTemplate t;
    ReportItem name = textItem(0, 20, 5, "[fdescr_f]");
    name.wordWrap = true;
    name.borders = AllBorders;
    ReportItem sum = textItem(20, 20, 5, "[fsumm]");
    sum.borders = AllBorders;
    addBand(t, BandKind::Data, 5, {name, sum});
    // Both rows are copies of one row, so each row has the same wrapped height and the second
    // row's top can be checked against the first row's bottom.
    TableDataSet data(kitLineFields(), {});
    QStringList row(kitLineFields().size());
    row[kitLineFields().indexOf("fdescr_f")] = "Кабель силовой медный бронированный ВБбШв 5х240";
    row[kitLineFields().indexOf("fsumm")] = "7";
    data.addRow(row);
    data.addRow(row);

    const RenderedPage page = render(t, data, {}).pages.at(0);
    // Two one-line rows would give 4 lines. More than 6 shows the description broke over several
    // lines in each row.
    QVERIFY2(page.textLines().size() > 6, qPrintable(page.textLines().join('|')));
    // The cells of row one meet at x = 35 mm; both borders there end at one bottom edge,
    // below the band's 5 mm, and row two starts on it.
    const auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
    std::vector<double> bottoms;
    // Keeps only vertical segments at x = 35 that start at the first row's top, y = 10: the name
    // cell's right border and the sum cell's left border. Their ends are the row's grown bottom.
    for (const LineRun& line : page.lines)
        if (near(line.from.x(), 35) && near(line.to.x(), 35) && near(line.from.y(), 10))
            bottoms.push_back(line.to.y());
    QCOMPARE(int(bottoms.size()), 2);
    QVERIFY(near(bottoms[0], bottoms[1]));
    // The bottom must lie below 10 + 5 * 2 = 20, so one wrapped row is taller than two unwrapped
    // rows together.
    QVERIFY(bottoms[0] > 10 + 5 * 2);
    const auto onEdge = std::count_if(page.lines.begin(), page.lines.end(), [&](const LineRun& l) {
        return near(l.from.y(), bottoms[0]) && near(l.to.y(), bottoms[0]);
    });
    QCOMPARE(onEdge, 4);  // bottoms of row one and tops of row two, two cells each
}

// Each 200 mm data band exceeds the 60 mm frame. Each row is put on a page of its own instead of
// looping for ever, so 3 rows give exactly 3 pages and the last page holds А-3.
void TestReportRender::bandTallerThanThePageStillEnds() {
    ReportTemplate t;
    t.page = {100, 80, 10, 10, 10, 10};
    addBand(t, BandKind::Data, 200, {textItem(0, 80, 5, "[fdescr_f]")});
    const RenderedReport report = render(t, rows({{"А", ""}, {"А", ""}, {"А", ""}}), {});
    QCOMPARE(int(report.pages.size()), 3);
    QCOMPARE(report.pages[2].textLines(), QStringList({"А-3"}));
}

// Each row expands one text against the context built in expressions(): row 1, a group of rows 0
// and 1, page 3 of 7, and a fixed date and title.
void TestReportRender::expressions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field") << "[fdescr_f] x"
                           << "А-2 x";
    QTest::newRow("blanks inside brackets") << "[ fsumm ]"
                                            << "2,5";
    QTest::newRow("pages") << "[PAGE]/[PAGES]"
                           << "3/7";
    QTest::newRow("date") << "[DATE]"
                          << "31.12.2023";
    QTest::newRow("title") << "[TITLE]"
                           << "Накладная";
    QTest::newRow("variable") << "[sumObName]"
                              << "100,5";
    QTest::newRow("unknown name is empty") << "<[nope]>"
                                           << "<>";
    // Lookups are case sensitive, so both names are unknown and each expands to nothing.
    QTest::newRow("names keep case") << "[FSUMM][SumObName]"
                                     << "";
    QTest::newRow("bracket left open") << "a [b"
                                       << "a [b";
    // SUM covers the group's rows 0 and 1, 1,25 + 2,5 = 3,75. TOTAL covers all three rows, giving
    // 1003,75. A field that is not numeric sums to 0.
    QTest::newRow("group sum") << "[SUM(fsumm)]"
                               << "3,75";
    QTest::newRow("report sum") << "[TOTAL( fsumm )]"
                                << "1003,75";
    QTest::newRow("sum of text field") << "[SUM(fdescr_f)]"
                                       << "0";
}

void TestReportRender::expressions() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // rows() numbers descriptions from 1, so row 1 reads А-2 and its sum is 2,5.
    const TableDataSet data = rows({{"А", "1,25"}, {"А", "2,5"}, {"Б", "1000"}});
    // The variable answers only for row 1, so a correct value proves that expandText passes the
    // context's row to the source.
    const VariableSource variables = [](const QString& name, int row) -> std::optional<QString> {
        if (name == "sumObName" && row == 1) return QStringLiteral("100,5");
        return std::nullopt;
    };
    // A default EvalContext is filled by hand. data and variables hold pointers to locals, so the
    // context is valid only while those locals live.
    EvalContext context;
    context.data = &data;
    context.variables = &variables;
    context.row = 1;
    context.groupFirst = 0;
    context.groupLast = 1;
    context.pageNumber = 3;
    context.pageCount = 7;
    context.date = QDate(2023, 12, 31);
    context.title = QStringLiteral("Накладная");
    QCOMPARE(expandText(text, context), expected);
}

void TestReportRender::displayFormats_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // U+202F is the narrow no-break space. The formatter uses it as the thousands separator
    // wherever the format has a blank before ##0.
    const QString nb = QString(QChar(0x202F));
    QTest::newRow("money groups thousands") << "268248,2"
                                            << "# ##0,00"
                                            << "268" + nb + "248,20";
    QTest::newRow("money, millions and a minus") << "-1234567,891"
                                                 << "# ##0,00"
                                                 << "-1" + nb + "234" + nb + "567,89";
    // These two rows check rounding at the half cent: 0,125 goes down to 0,12 and 0,135 goes up to
    // 0,14, so both land on the even cent.
    QTest::newRow("money tie goes to the even cent") << "0,125"
                                                     << "# ##0,00"
                                                     << "0,12";
    QTest::newRow("money tie up to the even cent") << "0,135"
                                                   << "# ##0,00"
                                                   << "0,14";
    QTest::newRow("below a thousand, blanks around") << " 999,5 "
                                                     << "# ##0,00"
                                                     << "999,50";
    QTest::newRow("no grouping without a blank") << "12345,6"
                                                 << "0,00"
                                                 << "12345,60";
    // Each 0 after the comma is a required decimal and each # is an optional one, filled only as
    // far as the value needs. 10,1234 keeps four decimals, while 12,5 is padded to the two
    // required ones.
    QTest::newRow("optional decimals, price") << "10,1234"
                                              << "# ##0,00##"
                                              << "10,1234";
    QTest::newRow("optional decimals dropped when zero") << "12,5"
                                                         << "# ##0,00##"
                                                         << "12,50";
    QTest::newRow("quantity whole") << "2"
                                    << "# ##0,####"
                                    << "2";
    QTest::newRow("quantity with a fraction") << "2,5"
                                              << "# ##0,####"
                                              << "2,5";
    QTest::newRow("integer rounds") << "1499,5"
                                    << "# ##0"
                                    << "1" + nb + "500";
    // Values that do not read as a number or as a date, as well as empty ones, are returned
    // unchanged instead of being turned into 0 or an error.
    QTest::newRow("not a number shown as it is") << "2 шт"
                                                 << "# ##0,00"
                                                 << "2 шт";
    QTest::newRow("empty stays empty") << ""
                                       << "# ##0,00"
                                       << "";
    QTest::newRow("no format") << "268248,2"
                               << ""
                               << "268248,2";
    // Date formats accept a dotted day-month-year value as well as ISO year-month-day. The month
    // name comes out in the Russian genitive.
    QTest::newRow("date with month name") << "17.12.2026"
                                          << "d MMMM yyyy г."
                                          << "17 декабря 2026 г.";
    QTest::newRow("ISO date") << "2026-03-01"
                              << "dd.MM.yyyy"
                              << "01.03.2026";
    QTest::newRow("not a date shown as it is") << "завтра"
                                               << "dd.MM.yyyy"
                                               << "завтра";
}

void TestReportRender::displayFormats() {
    QFETCH(QString, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(applyFormat(value, format), expected);
}

void TestReportRender::formatAppliesToEveryExpressionOfItsItem() {
    ReportTemplate t;
    // The number format applies to every bracketed expression in this item. The total 268000 +
    // 248,2 = 268248,2 is grouped and given two decimals, while the date, not being a number,
    // passes through in its dotted form.
    ReportItem total = textItem(0, 80, 5, "Итого: [TOTAL(fsumm)] руб., [DATE]");
    total.format = "# ##0,00";
    ReportItem date = textItem(0, 80, 5, "[DATE]");
    // This item formats the same date with a month name. It sits 5 mm lower in the same 10 mm
    // summary band.
    date.format = "d MMMM yyyy г.";
    date.geometry.moveTop(5);
    addBand(t, BandKind::Summary, 10, {total, date});
    const RenderedPage page =
        render(t, rows({{"А", "268000"}, {"А", "248,2"}}), {}, {.date = QDate(2026, 12, 17)})
            .pages.at(0);
    QCOMPARE(page.textLines(),
             (QStringList{"Итого: 268" + QString(QChar(0x202F)) + "248,20 руб., 17.12.2026",
                          "17 декабря 2026 г."}));
}

// The page holds the title, the header and five rows: a group of nine rows goes on to the
// next page, where its header is printed again below the page header, marked as a
// continuation; a header without the mark is not.
void TestReportRender::groupHeaderRepeatsOnAContinuedPage() {
    // The same template is rendered twice. In the run without repeatOnEveryPage, [CONTINUED] never
    // shows, and the continued group's rows follow the page header directly.
    for (const bool repeat : {true, false}) {
        ReportTemplate t = everyBand();
        // [CONTINUED] expands to nothing on the group's first page, as page one's plain "Объект
        // Щит" shows, and to " (продолжение)" when the header is repeated.
        t.band(BandKind::GroupHeader)->items[0].text = "Объект [fobject] [CONTINUED]";
        t.band(BandKind::GroupHeader)->repeatOnEveryPage = repeat;
        std::vector<std::pair<QString, QString>> data(9, {"Щит", "1"});
        data.push_back({"Пульт", "2"});
        const RenderedReport report = render(t, rows(data), {});
        QVERIFY(report.pages.size() >= 2);
        const QStringList second = report.pages[1].textLines();
        QCOMPARE(second.at(0), QStringLiteral("Наименование"));
        if (repeat) {
            QCOMPARE(second.at(1), QStringLiteral("Объект Щит (продолжение)"));
            QVERIFY(second.at(2).startsWith("Щит-"));
        } else {
            QVERIFY2(second.at(1).startsWith("Щит-"), qPrintable(second.join('|')));
        }
        // The first page's header carries no mark.
        QVERIFY(report.pages[0].textLines().contains("Объект Щит"));
    }
}

// A group header is printed before its rows, yet [SUM(fsumm)] in it already covers the whole
// group: 1 + 2 = 3 for А and 10 for Б.
void TestReportRender::groupHeaderSumsItsOwnGroup() {
    ReportTemplate t = everyBand();
    t.band(BandKind::GroupHeader)->items[0].text = "Объект [fobject]: [SUM(fsumm)]";
    const RenderedReport report = render(t, rows({{"А", "1"}, {"А", "2"}, {"Б", "10"}}), {});
    QCOMPARE(allLines(report).filter("Объект"), QStringList({"Объект А: 3", "Объект Б: 10"}));
}

// Each code is a little wider than an 18 mm cell at 8 pt. The wrap column checks that the
// shrinking happens whether or not the item wraps.
void TestReportRender::codesAreNotBrokenInsideAWord_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("wrap");
    QTest::newRow("article in a wrapped cell") << "MVA40-1-016-C" << true;
    QTest::newRow("long code without breaks") << "EKF4729C25ABCD" << true;
    QTest::newRow("code in a one-line cell") << "ВА47-29-3Р-25А" << false;
}

// A code a little wider than its cell is set smaller, whole, on one line, rather than
// split or drawn over the next cell.
void TestReportRender::codesAreNotBrokenInsideAWord() {
    QFETCH(QString, code);
    QFETCH(bool, wrap);
    ReportTemplate t;
    // The cell is 18 mm wide and 5 mm tall, with the font set to 8 pt before rendering so that the
    // result can be compared with it.
    ReportItem article = textItem(0, 18, 5, "[farticul]");
    article.font.pointSize = 8;
    article.wordWrap = wrap;
    addBand(t, BandKind::Data, 5, {article});
    TableDataSet data(kitLineFields(), {});
    QStringList row(kitLineFields().size());
    row[kitLineFields().indexOf("farticul")] = code;
    data.addRow(row);
    const RenderedPage page = render(t, data, {}).pages.at(0);
    QCOMPARE(page.textLines(), QStringList{code});
    // The text run must come back smaller than 8 pt but not below 60 % of it, that is at least 4.8
    // pt.
    QVERIFY(page.texts[0].font.pointSize < 8);
    QVERIFY(page.texts[0].font.pointSize >= 8 * 0.6);
}

void TestReportRender::nestedGroupsFrameTheirRowsInOrder() {
    ReportTemplate t = objectThenSupplier();
    // Growing the page to 297 mm keeps the six rows and their group bands on one page, so only the
    // order is under test.
    t.page.height = 297;
    const RenderedReport report = render(t, objectsAndSuppliers(), {});
    QCOMPARE(int(report.pages.size()), 1);
    // The supplier IEK under Щит and under Пульт are two groups: inner groups end with
    // their outer group.
    QCOMPARE(allLines(report),
             QStringList({"Шапка", "Объект Щит", "Поставщик ABB", "ABB-1", "ABB-2", "Итого ABB: 3",
                          "Поставщик IEK", "IEK-3", "IEK-4", "Итого IEK: 7", "Итого Щит: 10",
                          "Объект Пульт", "Поставщик IEK", "IEK-5", "IEK-6", "Итого IEK: 11",
                          "Итого Пульт: 11"}));

    // Without an expression, or without bands of its own, a level does not group.
    t.groups[0].expression.clear();
    QCOMPARE(allLines(render(t, objectsAndSuppliers(1), {})),
             QStringList({"Шапка", "Поставщик ABB", "ABB-1", "Итого ABB: 1", "Поставщик IEK",
                          "IEK-2", "IEK-3", "Итого IEK: 5"}));
}

// A page holds the page header and eleven 5 mm bands: after the two group headers nine
// rows of ABB fit, and Щит's first supplier runs on to page 2,
// where both headers are printed again, the object's first.
void TestReportRender::nestedGroupHeadersRepeatOuterFirst() {
    ReportTemplate t = objectThenSupplier();
    // Both levels are marked to repeat, so a supplier that crosses a page brings back its object's
    // header above its own.
    t.band(BandKind::GroupHeader, 0)->repeatOnEveryPage = true;
    t.band(BandKind::GroupHeader, 1)->repeatOnEveryPage = true;
    // With 10 rows per supplier there are 30 rows. The first supplier of Щит has rows 1 to 10, the
    // second rows 11 to 20, and Пульт's only supplier rows 21 to 30.
    const RenderedReport report = render(t, objectsAndSuppliers(10), {});
    QVERIFY(report.pages.size() >= 3);
    // Page 1 holds Шапка, two headers and rows 1 to 9, which is 12 bands filling 60 mm. Row 10
    // opens page 2 under both repeated headers, outer first.
    QCOMPARE(report.pages[1].textLines().mid(0, 4),
             QStringList(
                 {"Шапка", "Объект Щит (продолжение)", "Поставщик ABB (продолжение)", "ABB-10"}));
    // Only the marked level repeats.
    t.band(BandKind::GroupHeader, 0)->repeatOnEveryPage = false;
    QCOMPARE(render(t, objectsAndSuppliers(10), {}).pages[1].textLines().mid(0, 3),
             QStringList({"Шапка", "Поставщик ABB (продолжение)", "ABB-10"}));
    // Headers keep with their first row: the two headers of Пульт and its first row
    // never end a page apart.
    for (const RenderedPage& page : report.pages) {
        const QStringList lines = page.textLines();
        const qsizetype at = lines.indexOf("Объект Пульт");
        if (at >= 0) QCOMPARE(lines.value(at + 2), QStringLiteral("IEK-21"));
    }
}

void TestReportRender::newPageBands() {
    ReportTemplate t = objectThenSupplier();
    t.page.height = 297;
    // Both group headers start a new page. A header already at the top of a page, such as the
    // supplier header right after its object header, must not open a second page.
    t.band(BandKind::GroupHeader, 0)->startNewPage = true;
    t.band(BandKind::GroupHeader, 1)->startNewPage = true;
    addBand(t, BandKind::Summary, 5, {textItem(0, 80, 5, "Всего [TOTAL(fsumm)]")});
    addBand(t, BandKind::ReportTitle, 5, {textItem(0, 80, 5, "Предложение")});
    // The title is on page 1, so the first object still starts there. Pages 2 and 3 are opened by
    // Щит's second supplier and by Пульт.
    RenderedReport report = render(t, objectsAndSuppliers(), {});
    // The first object follows the title, its first supplier follows the object's header;
    // Щит's second supplier and the next object begin pages.
    QCOMPARE(int(report.pages.size()), 3);
    QCOMPARE(report.pages[0].textLines().mid(0, 4),
             QStringList({"Предложение", "Шапка", "Объект Щит", "Поставщик ABB"}));
    QCOMPARE(report.pages[1].textLines().mid(0, 2), QStringList({"Шапка", "Поставщик IEK"}));
    t.band(BandKind::GroupHeader, 1)->startNewPage = false;
    report = render(t, objectsAndSuppliers(), {});
    // With only the object level starting pages there are two pages, and the summary, 1 + 2 + ...
    // + 6 = 21, ends the last one.
    QCOMPARE(int(report.pages.size()), 2);
    QCOMPARE(report.pages[1].textLines().mid(0, 2), QStringList({"Шапка", "Объект Пульт"}));
    QVERIFY(report.pages[1].textLines().endsWith("Всего 21"));

    // A summary so marked gets a page of its own; every row of a data band so marked too.
    t.band(BandKind::Summary)->startNewPage = true;
    report = render(t, objectsAndSuppliers(), {});
    QCOMPARE(int(report.pages.size()), 3);
    QCOMPARE(report.pages[2].textLines(), QStringList({"Шапка", "Всего 21"}));
    // A group so marked that already starts a page (as the object's) begins no other.
    QCOMPARE(report.pages[1].textLines().mid(0, 2), QStringList({"Шапка", "Объект Пульт"}));
    // Clearing the groups leaves the header and footer bands in the template, but they no longer
    // print. Each of the 3 rows then gets its own page, the last one holding only Шапка and IEK-3.
    ReportTemplate rows = objectThenSupplier();
    rows.groups.clear();
    rows.page.height = 297;
    rows.band(BandKind::Data)->startNewPage = true;
    report = render(rows, objectsAndSuppliers(1), {});
    QCOMPARE(int(report.pages.size()), 3);
    QCOMPARE(report.pages[2].textLines(), QStringList({"Шапка", "IEK-3"}));
}

void TestReportRender::printIfLeavesBandsOut() {
    ReportTemplate t = objectThenSupplier();
    t.page.height = 297;
    // Only the EUR rows with sums 1, 3 and 5 print. The supplier footer needs a sum of 7 or more,
    // so the first supplier's 3 is dropped while 7 and 11 stay. The object header is dropped for
    // Пульт, and the page header is dropped on a one-page report.
    t.band(BandKind::Data)->printIf = QStringLiteral("[fvaluta] = \"EUR\"");
    t.band(BandKind::GroupFooter, 1)->printIf = QStringLiteral("[SUM(fsumm)] >= 7");
    t.band(BandKind::GroupHeader, 0)->printIf = QStringLiteral("[fobject] <> Пульт");
    t.band(BandKind::PageHeader)->printIf = QStringLiteral("[PAGE] > 1");
    // Rows left out still count in the sums.
    QCOMPARE(allLines(render(t, objectsAndSuppliers(), {})),
             QStringList({"Объект Щит", "Поставщик ABB", "ABB-1", "Поставщик IEK", "IEK-3",
                          "Итого IEK: 7", "Итого Щит: 10", "Поставщик IEK", "IEK-5",
                          "Итого IEK: 11", "Итого Пульт: 11"}));
    // A condition with a slip prints the band rather than lose it.
    t.band(BandKind::Data)->printIf = QStringLiteral("[fvaluta] = \"EUR");
    QVERIFY(allLines(render(t, objectsAndSuppliers(), {})).contains("ABB-2"));
}

// Every row must both hold or fail as given and be free of syntax errors. The context is row 0 of
// a two-row group on page 3.
void TestReportRender::conditions_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("holds");
    // The row: fsumm 1234,5, fvaluta "EUR", fmodel empty, fskidka "1,10", fizm " шт ".
    QTest::newRow("empty condition") << "" << true;
    QTest::newRow("number greater") << "[fsumm] > 0" << true;
    // Compared as texts, "1234,5" would sort before "999". True here shows that both sides are
    // read as numbers once both parse.
    QTest::newRow("numbers, not texts") << "[fsumm] > 999" << true;
    QTest::newRow("decimal comma") << "[fsumm] = 1234,50" << true;
    QTest::newRow("decimal point") << "[fsumm] < 1234.6" << true;
    QTest::newRow("less or equal") << "[fskidka] <= 1,1" << true;
    QTest::newRow("greater or equal, false") << "[fskidka] >= 2" << false;
    QTest::newRow("quoted text") << "[fvaluta] = \"EUR\"" << true;
    QTest::newRow("bare word") << "[fvaluta] == RUB" << false;
    QTest::newRow("text not equal") << "[fvaluta] <> \"RUB\"" << true;
    QTest::newRow("other not-equal") << "[fvaluta] != EUR" << false;
    QTest::newRow("text keeps case") << "[fvaluta] = eur" << false;
    QTest::newRow("blanks around values do not count") << "[fizm] = \"шт\"" << true;
    QTest::newRow("quote inside quotes") << "\"a\"\"b\" = \"a\"\"b\"" << true;
    QTest::newRow("value alone") << "[fvaluta]" << true;
    QTest::newRow("empty value alone") << "[fmodel]" << false;
    QTest::newRow("zero alone") << "0,00" << false;
    QTest::newRow("false alone") << "FALSE" << false;
    QTest::newRow("not") << "not [fmodel]" << true;
    QTest::newRow("and") << "[fsumm] > 0 and [fvaluta] = RUB" << false;
    QTest::newRow("or") << "[fsumm] > 0 or [fvaluta] = RUB" << true;
    QTest::newRow("and binds tighter than or") << "1 or 0 and 0" << true;
    QTest::newRow("parentheses") << "(1 or 0) and 0" << false;
    QTest::newRow("Russian words") << "не [fmodel] и ([PAGE] = 2 или [PAGE] = 3)" << true;
    // The group is rows 0 and 1, so SUM is 1234,5 + 1 = 1235,5, which is greater than 1234,5.
    QTest::newRow("sum of the group") << "[SUM(fsumm)] > 1234,5" << true;
    QTest::newRow("unknown name is empty") << "[nope] = \"\"" << true;
}

void TestReportRender::conditions() {
    QFETCH(QString, condition);
    QFETCH(bool, holds);
    TableDataSet data(kitLineFields(), {});
    QStringList row(kitLineFields().size());
    row[kitLineFields().indexOf("fsumm")] = "1234,5";
    row[kitLineFields().indexOf("fvaluta")] = "EUR";
    row[kitLineFields().indexOf("fskidka")] = "1,10";
    row[kitLineFields().indexOf("fizm")] = " шт ";
    data.addRow(row);
    // The second row differs only in fsumm. It exists so that SUM has a group of two rows to add.
    row[kitLineFields().indexOf("fsumm")] = "1";
    data.addRow(row);
    EvalContext context;
    context.data = &data;
    context.row = 0;
    context.groupFirst = 0;
    context.groupLast = 1;
    context.pageNumber = 3;
    QCOMPARE(conditionHolds(condition, context), holds);
    QCOMPARE(conditionError(condition), QString());
}

// Each detail is a fragment the message must contain. It names the broken token or the limit, so
// the designer can show the user what to change.
void TestReportRender::conditionErrors_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("detail");
    QTest::newRow("bracket left open") << "[fsumm > 0"
                                       << "«[»";
    QTest::newRow("quote left open") << "[fvaluta] = \"EUR"
                                     << "кавычка";
    QTest::newRow("parenthesis left open") << "(1 or 0"
                                           << "«(»";
    QTest::newRow("unknown comparison") << "[fsumm] => 0"
                                        << "«=>»";
    QTest::newRow("nothing to compare with") << "[fsumm] >"
                                             << "обрывается";
    QTest::newRow("two values") << "[fsumm] 0"
                                << "лишнее «0»";
    QTest::newRow("and without a value") << "and 1"
                                         << "«and»";
    // 4000 nested parentheses fit within the length limit but exceed the depth limit of 200, so
    // the error names the depth. The same goes for 2000 stacked nots.
    QTest::newRow("parentheses 4,000 deep")
        << QString(4000, u'(') + "1" + QString(4000, u')') << "вложены глубже 200 уровней";
    QTest::newRow("not 2,000 times") << QStringLiteral("not ").repeated(2000) + "1"
                                     << "вложены глубже 200 уровней";
    // A million "not " make 4,000,000 characters, so the length check of 10000 fires before any
    // parsing depth matters.
    QTest::newRow("4 MB of not") << QStringLiteral("not ").repeated(1'000'000)
                                 << "условие длиннее 10000 знаков";
}

void TestReportRender::conditionErrors() {
    QFETCH(QString, condition);
    QFETCH(QString, detail);
    const QString error = conditionError(condition);
    QVERIFY2(error.startsWith(QStringLiteral("Условие печати «")), qPrintable(error));
    QVERIFY2(error.contains(detail), qPrintable(error));
    // The designer shows it under the field: a long condition is named by its start.
    QVERIFY2(error.size() < 400, qPrintable(error.left(400)));
    // Printing takes a condition that does not read as holding.
    QVERIFY(conditionHolds(condition, {}));
}

// A template damaged or forged to nest a condition a hundred thousand deep is read
// without running out of stack, in the preview and in the designer alike.
void TestReportRender::deepConditionsDoNotEndTheProgram() {
    // 200,001 characters exceed the length limit, so conditionError reports length. conditionHolds
    // still returns true without recursing a hundred thousand levels.
    const QString deep = QString(100'000, u'(') + "1" + QString(100'000, u')');
    QVERIFY(conditionHolds(deep, {}));
    QVERIFY(conditionError(deep).contains(QStringLiteral("длиннее")));
    // This condition is 8001 characters, within the length limit, but it nests deeper than 200. So
    // it holds even though its value is 0.
    const QString deepWithinLength = QString(4000, u'(') + "0" + QString(4000, u')');
    QVERIFY(conditionHolds(deepWithinLength, {}));
    // 200 levels still read.
    QVERIFY(!conditionHolds(QString(199, u'(') + "0" + QString(199, u')'), {}));
    QCOMPARE(conditionError(QStringLiteral("not ").repeated(199) + "0"), QString());
}

// «Прервать» in the preview's progress: the rendering stops at the next row.
void TestReportRender::renderingCanBeStopped() {
    ReportTemplate t;
    addBand(t, BandKind::Data, 5, {textItem(0, 40, 5, "[fsumm]")});
    std::vector<std::pair<QString, QString>> many;
    for (int i = 0; i < 500; ++i) many.push_back({"А", QString::number(i)});
    int asked = 0;
    RenderOptions options;
    // keepGoing receives the rows done and the total. It returns false once done reaches 100, so
    // it is called 101 times, for done = 0 to 100, before render throws RenderStopped.
    options.keepGoing = [&](int done, int total) {
        ++asked;
        // QVERIFY returns from the function it sits in on failure, which a bool lambda cannot do.
        // Wrapping it in an immediately called void lambda makes the check compile there.
        [&] { QVERIFY(done < total); }();
        return done < 100;
    };
    QVERIFY_THROWS_EXCEPTION(RenderStopped, render(t, rows(many), {}, options));
    QCOMPARE(asked, 101);
    options.keepGoing = [](int, int) { return true; };
    // An always-true callback lets all 500 five-millimetre rows render across several pages.
    QVERIFY(render(t, rows(many), {}, options).pages.size() > 1);
}

void TestReportRender::coloursBackgroundsAndFrameWidths() {
    ReportTemplate t;
    ReportItem text = textItem(5, 40, 6, "[fdescr_f]");
    text.color = QColor(0x20, 0x40, 0x80);
    text.background = QColor(Qt::yellow);
    // The top border is left out. lineWidth sets the width of every border, and borderWidths
    // overrides the bottom side alone.
    text.borders = BorderLeft | BorderBottom | BorderRight;
    text.lineWidth = 0.3;
    text.borderWidths[SideBottom] = 1.2;
    ReportItem rect;
    rect.kind = ItemKind::Rect;
    rect.geometry = QRectF(50, 1, 10, 4);
    rect.color = QColor(Qt::red);
    rect.background = QColor(Qt::green);
    ReportItem line;
    line.kind = ItemKind::Line;
    line.geometry = QRectF(0, 6, 80, 0);
    line.color = QColor(Qt::blue);
    addBand(t, BandKind::Data, 6, {text, rect, line});
    const RenderedPage page = render(t, rows({{"А", "1"}}), {}).pages.at(0);
    QCOMPARE(int(page.texts.size()), 1);
    QCOMPARE(page.texts[0].color, text.color);
    QCOMPARE(int(page.fills.size()), 2);
    // The item's left edge of 5 mm and top of 0 land at 20 and 10 on the page, so the default page
    // puts the band's origin at x = 15 and y = 10.
    QCOMPARE(page.fills[0].rect, QRectF(20, 10, 40, 6));
    QCOMPARE(page.fills[0].color, QColor(Qt::yellow));
    // Fills come in item order, the text background first and then the rectangle's. The
    // rectangle's outline goes to boxes, not to lines.
    QCOMPARE(page.fills[1].color, QColor(Qt::green));
    QCOMPARE(int(page.boxes.size()), 1);
    QCOMPARE(page.boxes[0].color, QColor(Qt::red));
    // Left, right and bottom of the frame: the bottom with its own width.
    std::vector<std::pair<double, QColor>> widths;
    for (const LineRun& l : page.lines) widths.push_back({l.width, l.color});
    QCOMPARE(int(widths.size()), 4);
    QCOMPARE(widths[0].first, 0.3);
    QCOMPARE(widths[1].first, 0.3);
    QCOMPARE(widths[2].first, 1.2);
    // The bottom border is black although the text colour was set, so borders do not take the
    // item's colour. The fourth line is the line item, drawn in its own blue.
    QCOMPARE(widths[2].second, QColor(Qt::black));
    QCOMPARE(widths[3].second, QColor(Qt::blue));
}

void TestReportRender::ownLineBreaksGrowTheBand() {
    ReportTemplate t;
    // The text has two hard line breaks, so it takes three lines, more than the 5 mm band can
    // hold.
    ReportItem address = textItem(0, 80, 5, "ООО «Зельмо»\nг. Москва, ул. Ленина, 1\nИНН [fmodel]");
    ReportItem cell = textItem(80, 20, 5, "x");
    cell.borders = AllBorders;
    addBand(t, BandKind::Data, 5, {address, cell});
    TableDataSet data(kitLineFields(), {});
    QStringList row(kitLineFields().size());
    row[kitLineFields().indexOf("fmodel")] = "7701234567";
    data.addRow(row);
    data.addRow(row);
    const RenderedPage page = render(t, data, {}).pages.at(0);
    // The expected list puts the cell's x right after the first address line, as both stand on the
    // band's first line.
    QCOMPARE(page.textLines().mid(0, 4),
             QStringList({"ООО «Зельмо»", "x", "г. Москва, ул. Ленина, 1", "ИНН 7701234567"}));
    // Three lines do not fit 5 mm: the band grows and the second row starts below them.
    const double third = page.texts[2].rect.bottom();
    // The third text run ends below the band's nominal bottom of 10 + 5 = 15 mm, so the hard
    // breaks grew the band.
    QVERIFY(third > 10 + 5);
    const auto second = std::find_if(page.texts.begin() + 3, page.texts.end(),
                                     [](const TextRun& r) { return r.text == "ООО «Зельмо»"; });
    QVERIFY(second != page.texts.end());
    QVERIFY(second->rect.top() >= third - 1e-6);
}

void TestReportRender::picturesKeepTheirProportions() {
    // A 300 by 100 pixel image, a 3:1 ratio, is encoded to PNG in memory and stored as the item's
    // raw image data.
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    ReportTemplate t;
    ReportItem logo;
    logo.kind = ItemKind::Image;
    logo.geometry = QRectF(0, 0, 40, 20);
    logo.imageData = png;
    // The copy differs only in keepAspect and position. It fills its 40 by 20 mm box exactly,
    // starting at 50 + 15 = 65 on the page.
    ReportItem stretched = logo;
    stretched.keepAspect = false;
    stretched.geometry.moveLeft(50);
    addBand(t, BandKind::ReportTitle, 20, {logo, stretched});
    const RenderedPage page = render(t, rows({}), {}).pages.at(0);
    QCOMPARE(int(page.images.size()), 2);
    // 3:1 in 40 x 20: 40 wide, 13.3 tall, centred.
    const QRectF kept = page.images[0].rect;
    QCOMPARE(kept.width(), 40.0);
    QVERIFY(std::abs(kept.height() - 40.0 / 3) < 1e-6);
    QVERIFY(std::abs(kept.center().y() - (10 + 10)) < 1e-6);
    QCOMPARE(page.images[1].rect, QRectF(65, 10, 40, 20));
    // The rendered image keeps its source pixel size. Only its placement rectangle is scaled.
    QCOMPARE(page.images[0].image.size(), QSize(300, 100));
}

// Defines main, which runs every private slot of the class. The member defined after it is still
// one of those slots, since the class declares it above.
QTEST_MAIN(TestReportRender)

// Kit lines are stored in the order they were matched, so one supplier's lines lie apart.
// Grouped by object and then by supplier, each supplier's lines print together under one
// header with one total, in the order the groups first come; the program's variables are
// asked for the row as it is in the data.
void TestReportRender::groupsGatherRowsThatAreApart() {
    ReportTemplate t = objectThenSupplier();
    t.page.height = 297;
    // The data band adds the row variable, so each printed line also shows the row index the
    // source was asked for.
    t.band(BandKind::Data)->items = {textItem(0, 80, 5, "[fdescr_f] [rowNo]")};
    TableDataSet data(kitLineFields(), {});
    // One object's rows are interleaved with the other's. Each supplier's rows are two apart, at
    // indexes 0 and 3, 2 and 5, and 1 and 4.
    const std::vector<std::tuple<QString, QString, QString>> lines = {
        {"Щит", "IEK", "1"}, {"Пульт", "ABB", "2"}, {"Щит", "ABB", "3"},
        {"Щит", "IEK", "4"}, {"Пульт", "ABB", "5"}, {"Щит", "ABB", "6"}};
    int n = 0;
    for (const auto& [object, firm, sum] : lines) {
        QStringList row;
        for (const QString& field : kitLineFields())
            row << (field == "fobject"    ? object
                    : field == "ffirm"    ? firm
                    : field == "fsumm"    ? sum
                    : field == "fdescr_f" ? QStringLiteral("%1-%2").arg(firm).arg(++n)
                                          : QString());
        data.addRow(row);
    }
    const VariableSource rowNo = [](const QString& name, int row) -> std::optional<QString> {
        if (name != "rowNo") return std::nullopt;
        return QStringLiteral("№%1").arg(row);
    };
    // Groups come in order of first appearance: Щит's second supplier (1 + 4 = 5), then its first
    // (3 + 6 = 9), giving 14, then Пульт's first supplier (2 + 5 = 7). The row numbers shown are
    // the original indexes.
    QCOMPARE(allLines(render(t, data, rowNo)),
             QStringList({"Шапка", "Объект Щит", "Поставщик IEK", "IEK-1 №0", "IEK-4 №3",
                          "Итого IEK: 5", "Поставщик ABB", "ABB-3 №2", "ABB-6 №5", "Итого ABB: 9",
                          "Итого Щит: 14", "Объект Пульт", "Поставщик ABB", "ABB-2 №1", "ABB-5 №4",
                          "Итого ABB: 7", "Итого Пульт: 7"}));
}
#include "tst_report_render.moc"
