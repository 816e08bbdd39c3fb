#include <QtTest>

#include "reports/engine/display_format.h"
#include "reports/engine/expression.h"
#include "reports/engine/report_render.h"

using namespace report;

namespace {

ReportItem textItem(double x, double w, double h, const QString& text) {
    ReportItem item;
    item.geometry = QRectF(x, 0, w, h);
    item.text = text;
    return item;
}

void addBand(ReportTemplate& t, BandKind kind, double height, std::vector<ReportItem> items) {
    const int index = *t.addBand(kind, height);
    t.bands[size_t(index)].items = std::move(items);
}

// A small page (80 mm tall, 55 mm of body between the margins and the footer) with every
// band kind, each 5 mm tall except the 10 mm title.
ReportTemplate everyBand() {
    ReportTemplate t;
    t.page = {100, 80, 10, 10, 10, 10};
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

TableDataSet rows(const std::vector<std::pair<QString, QString>>& objectAndSum) {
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

}  // namespace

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
    void codesAreNotBrokenInsideAWord_data();
    void codesAreNotBrokenInsideAWord();
};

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
    const VariableSource variables = [&](const QString& name, int row) -> std::optional<QString> {
        if (name != "sumObName") return std::nullopt;
        askedRows << row;
        return "стоимость " + data.value(row, "fobject").value();
    };
    const RenderedReport report =
        render(everyBand(), data, variables, {QStringLiteral("Накладная"), QDate(2024, 3, 5)});

    QCOMPARE(report.title, QStringLiteral("Накладная"));
    QCOMPARE(int(report.pages.size()), 3);
    QCOMPARE(report.pages[0].textLines(),
             QStringList({"Накладная от 05.03.2024", "Наименование", "Объект А", "А-1", "1,5",
                          "А-2", "2", "А-3", "0,25", "А-4", "10", "А-5",
                          "Итого А: 13,75 из 19,75; стоимость А", "Стр. 1 из 3"}));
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
    const RenderedReport report = render(ReportTemplate{}, rows({{"А", "1"}}), {});
    QCOMPARE(int(report.pages.size()), 1);
    QCOMPARE(report.pages[0].size, QSizeF(210, 297));
    QVERIFY(report.pages[0].texts.empty());
}

void TestReportRender::wrappedTextGrowsTheRowAndItsCells() {
    ReportTemplate t;
    ReportItem name = textItem(0, 20, 5, "[fdescr_f]");
    name.wordWrap = true;
    name.borders = AllBorders;
    ReportItem sum = textItem(20, 20, 5, "[fsumm]");
    sum.borders = AllBorders;
    addBand(t, BandKind::Data, 5, {name, sum});
    TableDataSet data(kitLineFields(), {});
    QStringList row(kitLineFields().size());
    row[kitLineFields().indexOf("fdescr_f")] = "Кабель силовой медный бронированный ВБбШв 5х240";
    row[kitLineFields().indexOf("fsumm")] = "7";
    data.addRow(row);
    data.addRow(row);

    const RenderedPage page = render(t, data, {}).pages.at(0);
    QVERIFY2(page.textLines().size() > 6, qPrintable(page.textLines().join('|')));
    // The cells of row one meet at x = 35 mm; both borders there end at one bottom edge,
    // below the band's 5 mm, and row two starts on it.
    const auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
    std::vector<double> bottoms;
    for (const LineRun& line : page.lines)
        if (near(line.from.x(), 35) && near(line.to.x(), 35) && near(line.from.y(), 10))
            bottoms.push_back(line.to.y());
    QCOMPARE(int(bottoms.size()), 2);
    QVERIFY(near(bottoms[0], bottoms[1]));
    QVERIFY(bottoms[0] > 10 + 5 * 2);
    const auto onEdge = std::count_if(page.lines.begin(), page.lines.end(), [&](const LineRun& l) {
        return near(l.from.y(), bottoms[0]) && near(l.to.y(), bottoms[0]);
    });
    QCOMPARE(onEdge, 4);  // bottoms of row one and tops of row two, two cells each
}

void TestReportRender::bandTallerThanThePageStillEnds() {
    ReportTemplate t;
    t.page = {100, 80, 10, 10, 10, 10};
    addBand(t, BandKind::Data, 200, {textItem(0, 80, 5, "[fdescr_f]")});
    const RenderedReport report = render(t, rows({{"А", ""}, {"А", ""}, {"А", ""}}), {});
    QCOMPARE(int(report.pages.size()), 3);
    QCOMPARE(report.pages[2].textLines(), QStringList({"А-3"}));
}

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
    QTest::newRow("names keep case") << "[FSUMM][SumObName]"
                                     << "";
    QTest::newRow("bracket left open") << "a [b"
                                       << "a [b";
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
    const TableDataSet data = rows({{"А", "1,25"}, {"А", "2,5"}, {"Б", "1000"}});
    const VariableSource variables = [](const QString& name, int row) -> std::optional<QString> {
        if (name == "sumObName" && row == 1) return QStringLiteral("100,5");
        return std::nullopt;
    };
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
    const QString nb = QString(QChar(0x202F));
    QTest::newRow("money groups thousands") << "268248,2"
                                            << "# ##0,00"
                                            << "268" + nb + "248,20";
    QTest::newRow("money, millions and a minus") << "-1234567,891"
                                                 << "# ##0,00"
                                                 << "-1" + nb + "234" + nb + "567,89";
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
    QTest::newRow("not a number shown as it is") << "2 шт"
                                                 << "# ##0,00"
                                                 << "2 шт";
    QTest::newRow("empty stays empty") << ""
                                       << "# ##0,00"
                                       << "";
    QTest::newRow("no format") << "268248,2"
                               << ""
                               << "268248,2";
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
    ReportItem total = textItem(0, 80, 5, "Итого: [TOTAL(fsumm)] руб., [DATE]");
    total.format = "# ##0,00";
    ReportItem date = textItem(0, 80, 5, "[DATE]");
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
    for (const bool repeat : {true, false}) {
        ReportTemplate t = everyBand();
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
    QVERIFY(page.texts[0].font.pointSize < 8);
    QVERIFY(page.texts[0].font.pointSize >= 8 * 0.6);
}

QTEST_MAIN(TestReportRender)
#include "tst_report_render.moc"
