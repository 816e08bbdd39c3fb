/*
 * Tests that a report rendered by the engine and written with writePdf comes out right, by reading
 * the file back with the pdftotext, pdfinfo, pdfimages and pdftoppm command-line tools run as
 * child processes. Helpers build kit-line rows, answer the program's cost variables, and pull
 * text, page size, word boxes, embedded images and pixels out of the written file. Each test
 * builds a template, either loaded from disk or assembled in code, renders it over a TableDataSet,
 * writes it into a QTemporaryDir and inspects the result. A tool that fails or runs longer than 60
 * s yields an empty result, so the test fails on its checks instead of hanging.
 */
#include <QtTest>

#include "reports/engine/page_paint.h"
#include "reports/engine/template_file.h"
#include "reports/report_query.h"
#include "store/app_error.h"

using namespace report;

namespace {

// Cells follow the order of kitLineFields(), so the row stays aligned whatever that order is. Any
// field not named here gets an empty string, which is why ffirm is blank unless a test sets it.
// The article is "ART-" plus the name's last two characters, so "ВА47-29 3Р 16А" gives "ART-6А".
// The coefficient column is worked out through sumsWithCoefficients with the row's own object, sum
// and coefficient 1,1.
QStringList kitLine(const QString& object, const QString& name, const QString& sum) {
    QStringList row;
    for (const QString& field : kitLineFields()) {
        if (field == "fobject")
            row << object;
        else if (field == "fproject")
            row << QStringLiteral("Жилой дом №3");
        else if (field == "fdescr_f")
            row << name;
        else if (field == "farticul")
            row << "ART-" + name.right(2);
        else if (field == "fizm")
            row << QStringLiteral("шт");
        else if (field == "fquantity")
            row << QStringLiteral("2");
        else if (field == "fcena")
            row << QStringLiteral("10,5");
        else if (field == "fvaluta")
            row << QStringLiteral("EUR");
        else if (field == "fskidka")
            row << QStringLiteral("1,1");
        else if (field == "fsumm")
            row << sum;
        else if (field == kSumWithCoefficientField)
            row << sumsWithCoefficients({{object, sum, QStringLiteral("1,1")}}).front();
        else
            row << QString();
    }
    return row;
}

// What the program answers: the stored cost of the object of the row, the number of such
// objects, their cost together, and the project cost.
VariableSource objectCosts(const DataSet& data) {
    // The lambda holds data by reference, so the DataSet must outlive every call made during
    // render. A row without fobject counts as not "Щит 1". The figures agree with one another:
    // 12345,67 × 2 = 24691,34 and 890,12 × 3 = 2670,36, and their total is 27361,70. Any other
    // name gets std::nullopt.
    return [&data](const QString& name, int row) -> std::optional<QString> {
        const bool shield = data.value(row, "fobject").value_or(QString()) == "Щит 1";
        if (name == "sumObName") return shield ? "12345,67" : "890,12";
        if (name == "countObName") return shield ? "2" : "3";
        if (name == "totalObName") return shield ? "24691,34" : "2670,36";
        if (name == "sumProject") return QStringLiteral("27361,7");
        return std::nullopt;
    };
}

// With -layout, the cells of one table row stay on one output line, and "-" sends the text to
// stdout. Pages are separated by form feeds, which the tests split on. A timeout or a nonzero exit
// gives an empty string.
QString pdfText(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, "-"});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0) return {};
    // Thousands are grouped with a narrow no-break space.
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).replace(QChar(0x202F), u' ');
}

// Returns the tool's stdout. It returns an empty string when the tool does not finish within 60 s
// or exits nonzero, so callers see a failure as a missing match.
QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The first page's size in points, as pdfinfo reads it.
QSizeF pdfPageSize(const QString& path) {
    // Compiled once. The two groups capture width and height in points. When there is no match, an
    // empty QSizeF is returned and the size comparison fails.
    static const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
    const auto match = size.match(run(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

// One word of the PDF. page counts from zero in the order the page tags appear.
struct Word {
    int page;
    QRectF rect;  // millimetres from the paper's top left corner
    QString text;
};

// Every word of the PDF with its place, as pdftotext -bbox finds it.
std::vector<Word> pdfWords(const QString& path) {
    // With -bbox, pdftotext writes page elements and word elements whose coordinates are points
    // measured from the top left corner.
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, "-"});
    // The alternation matches either a page opening tag or a whole word element, so the global
    // match meets them in document order and each word belongs to the last page tag seen before
    // it.
    static const QRegularExpression word(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Word> out;
    // Starts below zero so that the first page tag makes it 0.
    int page = -1;
    // About 0.3528 mm per point; for example, 56.7 pt becomes 20.0 mm.
    constexpr double kMmPerPt = 25.4 / 72;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        const QPointF from(m.captured(1).toDouble() * kMmPerPt,
                           m.captured(2).toDouble() * kMmPerPt);
        const QPointF to(m.captured(3).toDouble() * kMmPerPt, m.captured(4).toDouble() * kMmPerPt);
        // The word text is taken as raw markup text, so an entity such as &amp; stays undecoded
        // and only plain words match exactly in findWord.
        out.push_back({page, QRectF(from, to), m.captured(5)});
    }
    return out;
}

// Returns the first word whose text matches exactly, or nullptr when there is none.
const Word* findWord(const std::vector<Word>& words, const QString& text) {
    const auto it =
        std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
    return it == words.end() ? nullptr : &*it;
}

// The first page as a picture at the resolution, in pixels per millimetre.
QImage pdfPicture(const QString& path, double pixelsPerMm) {
    // The directory is removed when the function returns. The QImage is loaded in the return
    // expression before that, so the pixels stay in memory.
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    // -r takes dots per inch, so pixels per millimetre are multiplied by 25.4; 4 px/mm gives 101.6
    // dpi. -singlefile renders only the first page into stem.png without a page suffix. If the
    // tool fails, the returned QImage is null.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
         QString::number(pixelsPerMm * 25.4), path, stem});
    return QImage(stem + ".png");
}

// Encodes the image as PNG into memory, in the form ReportItem::imageData takes.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The geometry is in millimetres from the top left of the band's content area, as
// paperOfTheTemplate shows: an item at 0,0 with a left margin of 20 starts near 20.5 mm on paper.
ReportItem textAt(double x, double y, double w, double h, const QString& text) {
    ReportItem item;
    item.geometry = QRectF(x, y, w, h);
    item.text = text;
    return item;
}

}  // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name.
class TestReportPdf : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void defaultTemplateAsPdf();
    void longReportNumbersItsPages();
    void unwritablePdfIsAnError();
    void paperOfTheTemplate_data();
    void paperOfTheTemplate();
    void pictureAndColours();
    void nestedGroupsNewPagesAndConditions();
    void logoOnEveryPageIsStoredOnceAndExactly_data();
    void logoOnEveryPageIsStoredOnceAndExactly();
};

void TestReportPdf::defaultTemplateAsPdf() {
    // The template path comes from the build-time macro, and a failed load gives an empty
    // optional.
    const auto layout = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    QVERIFY(layout.has_value());
    TableDataSet data(kitLineFields(), {});
    data.addRow(kitLine("Щит 1", "Автоматический выключатель ВА47-29 3Р 16А", "4620,5"));
    data.addRow(kitLine("Щит 1", "Кабель ВВГнг 3х2,5", "7725,17"));
    data.addRow(kitLine("Шкаф связи", "Патч-панель 24 порта", "890,12"));
    const RenderedReport report =
        render(*layout, data, objectCosts(data), {QStringLiteral("Накладная"), QDate(2024, 5, 17)});
    // Three rows in two object groups fit on one page, which the "Страница 1 из 1" check relies
    // on.
    QCOMPARE(int(report.pages.size()), 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("накладная.pdf"));
    writePdf(report, path);
    const QString text = pdfText(path);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    const QStringList expected = {
        "Накладная",
        "Проект: Жилой дом №3",
        "Дата: 17.05.2024",
        "Объект: Щит 1",
        "Автоматический выключатель",
        "ART-6А",
        "2",
        "10,50",
        "EUR",
        "1,10",
        "5 082,55",  // the line's sum with its coefficient, 4620,5 × 1,1
        "Кабель ВВГнг 3х2,5",
        "8 497,69",
        "Стоимость одного объекта (сумма строк × коэффициенты), руб.:",
        "12 345,67",
        "Количество таких объектов в проекте, шт.:",
        "2",
        "Стоимость объектов в проекте (стоимость × количество), руб.:",
        "24 691,34",
        "Объект: Шкаф связи",
        "Патч-панель 24 порта",
        "979,13",
        "3",
        "2 670,36",
        "Стоимость проекта, руб.:",
        "27 361,70",
        "Стоимость проекта — сумма по всем объектам проекта",
        "Страница 1 из 1",
    };
    // Each piece is looked for from the end of the previous match, so the pieces must appear in
    // this order. A short piece such as "2" therefore matches its next occurrence, not the first
    // one in the text.
    qsizetype at = 0;
    for (const QString& piece : expected) {
        const qsizetype found = text.indexOf(piece, at);
        QVERIFY2(
            found >= 0,
            qPrintable(QStringLiteral("«%1» missing or out of order in:\n%2").arg(piece, text)));
        // The money figures show the output format: 7725,17 × 1,1 = 8497,687 prints as "8 497,69"
        // and 890,12 × 1,1 = 979,132 as "979,13", with two decimals and grouped thousands, so the
        // variable value 27361,7 prints as "27 361,70".
        at = found + piece.size();
    }
    // A plain sum of the line sums, which is no figure of the project, is not printed
    // (4620,5 + 7725,17 + 890,12).
    QVERIFY2(!text.contains(QStringLiteral("13 235,79")), qPrintable(text));
}

// 120 rows, 60 for each object, are meant to overflow onto at least three pages, so page numbering
// and group continuation across breaks are both exercised.
void TestReportPdf::longReportNumbersItsPages() {
    const auto layout = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    QVERIFY(layout.has_value());
    TableDataSet data(kitLineFields(), {});
    for (int i = 1; i <= 120; ++i)
        data.addRow(kitLine(i <= 60 ? "Щит 1" : "Шкаф связи",
                            QStringLiteral("Позиция %1").arg(i, 3, 10, QLatin1Char('0')), "1"));
    const RenderedReport report = render(*layout, data, objectCosts(data), {});
    const int pages = int(report.pages.size());
    QVERIFY(pages >= 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    writePdf(report, path);
    // pdftotext ends each page with a form feed. SkipEmptyParts drops the empty piece after the
    // last one, so the count equals the page count.
    const QStringList pageTexts = pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pageTexts.size(), pages);
    for (int p = 0; p < pages; ++p)
        QVERIFY(pageTexts[p].contains(QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages)));
    // Every line is printed exactly once, in order, across the pages.
    const QString all = pageTexts.join(QString());
    qsizetype at = 0;
    for (int i = 1; i <= 120; ++i) {
        const QString name = QStringLiteral("Позиция %1").arg(i, 3, 10, QLatin1Char('0'));
        at = all.indexOf(name, at);
        QVERIFY2(at >= 0, qPrintable(name));
        // A count of exactly one catches a row printed both before and after a page break.
        QCOMPARE(all.count(name), 1);
    }
    QVERIFY(all.contains(QStringLiteral("27 361,70")));
    // Each page a group goes on to names the group's object again.
    for (int p = 1; p < pages; ++p)
        QVERIFY2(pageTexts[p].contains(QRegularExpression("Объект: (Щит 1|Шкаф связи)")),
                 qPrintable(pageTexts[p]));
    QVERIFY(all.contains(QStringLiteral("Объект: Щит 1 (продолжение)")));
}

// The subdirectory "нет" does not exist in the fresh temporary directory, so the file cannot be
// created, and writePdf must throw AppError even for a report with no pages.
void TestReportPdf::unwritablePdfIsAnError() {
    QTemporaryDir dir;
    const RenderedReport report{QStringLiteral("Накладная"), {}};
    QVERIFY_THROWS_EXCEPTION(AppError, writePdf(report, dir.filePath("нет/отчёт.pdf")));
}

void TestReportPdf::paperOfTheTemplate_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSizeF>("points");
    // Sizes are in points, the millimetre size × 72 / 25.4; A4 is 210 × 297 mm, so 595.28 ×
    // 841.89. In landscape, width and height swap.
    QTest::newRow("A4 portrait") << int(PaperSize::A4) << false << QSizeF(595.28, 841.89);
    QTest::newRow("A4 landscape") << int(PaperSize::A4) << true << QSizeF(841.89, 595.28);
    QTest::newRow("A5 portrait") << int(PaperSize::A5) << false << QSizeF(419.53, 595.28);
    QTest::newRow("A5 landscape") << int(PaperSize::A5) << true << QSizeF(595.28, 419.53);
    QTest::newRow("A3 landscape") << int(PaperSize::A3) << true << QSizeF(1190.55, 841.89);
    // Letter is 8.5 × 11 inches, so 612 × 792 points exactly.
    QTest::newRow("Letter") << int(PaperSize::Letter) << false << QSizeF(612, 792);
}

// The PDF has the template's paper; the texts stand where the template puts them, in
// from the margins, also at the far side of a landscape sheet.
void TestReportPdf::paperOfTheTemplate() {
    QFETCH(int, paper);
    QFETCH(bool, landscape);
    QFETCH(QSizeF, points);
    ReportTemplate t;
    t.page.marginLeft = 20;
    t.page.marginTop = 12;
    t.page.setPaper(PaperSize(paper), landscape ? Orientation::Landscape : Orientation::Portrait);
    // Only the left and top margins are set, so the right edge comes from the template's own right
    // margin for this paper. "Край" ends exactly at the content's right edge and is right-aligned
    // against it.
    const double right = t.page.contentWidth();
    ReportItem corner = textAt(0, 0, 40, 6, QStringLiteral("Угол"));
    ReportItem far = textAt(right - 40, 0, 40, 6, QStringLiteral("Край"));
    far.hAlign = HAlign::Right;
    t.addBand(BandKind::ReportTitle, 6);
    t.band(BandKind::ReportTitle)->items = {corner, far};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("paper.pdf"));
    // Rendered with no variable source, because the items hold no variables.
    writePdf(render(t, TableDataSet(kitLineFields(), {}), {}), path);

    const QSizeF size = pdfPageSize(path);
    // A tolerance of half a point absorbs the rounding pdfinfo prints.
    QVERIFY2(std::abs(size.width() - points.width()) < 0.5 &&
                 std::abs(size.height() - points.height()) < 0.5,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    const auto words = pdfWords(path);
    const Word* left = findWord(words, QStringLiteral("Угол"));
    const Word* edge = findWord(words, QStringLiteral("Край"));
    QVERIFY(left && edge);
    // Half a millimetre of padding inside the item, then the glyphs.
    QVERIFY2(std::abs(left->rect.left() - 20.5) < 1,
             qPrintable(QString::number(left->rect.left())));
    // The glyph box starts a little below the item's top edge, so it is only required to fall
    // within 2 mm under the 12 mm top margin.
    QVERIFY(left->rect.top() > 12 && left->rect.top() < 14);
    // The right-aligned word ends 0.5 mm of padding inside the right margin, on portrait and
    // landscape paper alike.
    QVERIFY2(std::abs(edge->rect.right() - (t.page.width - t.page.marginRight - 0.5)) < 1,
             qPrintable(QString::number(edge->rect.right())));
}

void TestReportPdf::pictureAndColours() {
    // A solid red 60 × 30 picture has the 2:1 ratio the fitting checks below rely on.
    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(QColor(255, 0, 0));
    ReportTemplate t;
    t.page.marginLeft = 10;
    t.page.marginTop = 10;
    ReportItem image;
    image.kind = ItemKind::Image;
    // On paper, with the 10 mm margins, the picture spans x 10–50 and y 20–40, leaving white from
    // y 10 to 20.
    image.geometry = QRectF(0, 0, 40, 40);  // 2:1 picture: 40 x 20 in the middle
    image.imageData = png(logo);
    // The text item spans x 60–140 and y 10–30 on paper. The rectangle next to it spans x 150–170
    // and y 10–30.
    ReportItem text = textAt(50, 0, 80, 20, QStringLiteral("ЖЖЖЖ"));
    text.font.pointSize = 40;
    text.font.bold = true;
    text.color = QColor(0, 0, 255);
    text.background = QColor(255, 255, 0);
    ReportItem rect;
    rect.kind = ItemKind::Rect;
    rect.geometry = QRectF(140, 0, 20, 20);
    rect.background = QColor(0, 200, 0);
    rect.color = QColor(0, 0, 0);
    rect.lineWidth = 1;
    t.addBand(BandKind::ReportTitle, 40);
    t.band(BandKind::ReportTitle)->items = {image, text, rect};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("colours.pdf"));
    writePdf(render(t, TableDataSet(kitLineFields(), {}), {}), path);

    // The picture is in the file once, at its own size.
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                   .split('\n', Qt::SkipEmptyParts);
    // pdfimages -list prints two header lines and then one line per image.
    QCOMPARE(images.size(), 3);  // two heading lines, one picture
    // After simplified(), fields 3 and 4 are the width and height, so the picture is stored at its
    // own 60 × 30 pixels.
    QCOMPARE(images[2].simplified().section(' ', 3, 4), QStringLiteral("60 30"));

    // At 4 px/mm, a pixel is 0.25 mm, the step of the blue scan below.
    const double k = 4;  // pixels per millimetre
    const QImage page = pdfPicture(path, k);
    QVERIFY(!page.isNull());
    // Millimetres become pixel indices by truncation; (30, 12) becomes pixel (120, 48).
    const auto at = [&](double x, double y) { return page.pixelColor(int(x * k), int(y * k)); };
    // Each channel may differ by up to 40 from the expected colour.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
               std::abs(a.blue() - b.blue()) < 40;
    };
    QVERIFY(near(at(30, 30), Qt::red));             // the picture's middle
    QVERIFY(near(at(30, 12), Qt::white));           // above it: kept proportions leave a margin
    // x = 139 lies inside the text's yellow box (60–140) but to the right of the glyphs.
    QVERIFY(near(at(139, 29), Qt::yellow));         // the text's background, right of the text
    QVERIFY(near(at(160, 20), QColor(0, 200, 0)));  // the rectangle's fill
    // y = 10.2 falls in the top frame line of the rectangle, whose 1 mm line starts at y = 10.
    QVERIFY(near(at(150, 10.2), Qt::black));        // its frame
    // Some of the text's pixels are the text's blue.
    bool blue = false;
    // Scanning the text box a pixel at a time stops at the first blue pixel found.
    for (double x = 60; x < 130 && !blue; x += 0.25)
        for (double y = 10; y < 30 && !blue; y += 0.25) blue = near(at(x, y), Qt::blue);
    QVERIFY(blue);
}

void TestReportPdf::nestedGroupsNewPagesAndConditions() {
    ReportTemplate t;
    // Groups are added outer first: level 0 groups by object, level 1 by supplier.
    t.addGroup(QStringLiteral("[fobject]"));
    t.addGroup(QStringLiteral("[ffirm]"));
    const auto band = [&](BandKind kind, int level, const QString& text) {
        // Each band is 6 mm high and carries one text item, addressed through the index that
        // addBand hands back.
        t.bands[size_t(*t.addBand(kind, 6, level))].items = {textAt(0, 0, 150, 6, text)};
    };
    band(BandKind::GroupHeader, 0, QStringLiteral("Объект: [fobject]"));
    band(BandKind::GroupHeader, 1, QStringLiteral("Поставщик: [ffirm]"));
    band(BandKind::Data, 0, QStringLiteral("Строка: [fdescr_f]"));
    band(BandKind::GroupFooter, 1, QStringLiteral("Итого по поставщику [ffirm]: [SUM(fsumm)]"));
    band(BandKind::GroupFooter, 0, QStringLiteral("Итого по объекту [fobject]: [SUM(fsumm)]"));
    // Only the object header starts a new page. Exactly two pages are expected, so the first group
    // must not push out an empty leading page.
    t.band(BandKind::GroupHeader, 0)->startNewPage = true;
    // The condition drops the "Кабель" line, whose sum is 0. Its sum would add nothing to the
    // totals either way.
    t.band(BandKind::Data)->printIf = QStringLiteral("[fsumm] > 0");
    TableDataSet data(kitLineFields(), {});
    data.addRow(kitLine("Щит 1", "Автомат", "100"));
    data.addRow(kitLine("Щит 1", "Кабель", "0"));
    QStringList row = kitLine("Щит 1", "Шина", "50");
    // kitLine leaves ffirm empty. Naming a supplier on this one row starts a second supplier group
    // inside "Щит 1".
    row[kitLineFields().indexOf("ffirm")] = QStringLiteral("IEK");
    data.addRow(row);
    data.addRow(kitLine("Шкаф связи", "Патч-панель", "7"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("groups.pdf"));
    writePdf(render(t, data, {}), path);

    const QStringList pages = pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    // Trimming and dropping blank lines makes the comparison independent of layout spacing.
    const auto lines = [](const QString& page) {
        QStringList out;
        for (const QString& line : page.split('\n', Qt::SkipEmptyParts))
            if (!line.trimmed().isEmpty()) out << line.trimmed();
        return out;
    };
    // An empty ffirm prints as "Поставщик:" and "Итого по поставщику : 100" after trimming. The
    // object total 150 is 100 + 50.
    QCOMPARE(lines(pages[0]),
             QStringList({"Объект: Щит 1", "Поставщик:", "Строка: Автомат",
                          "Итого по поставщику : 100", "Поставщик: IEK", "Строка: Шина",
                          "Итого по поставщику IEK: 50", "Итого по объекту Щит 1: 150"}));
    QCOMPARE(lines(pages[1]),
             QStringList({"Объект: Шкаф связи", "Поставщик:", "Строка: Патч-панель",
                          "Итого по поставщику : 7", "Итого по объекту Шкаф связи: 7"}));
}

void TestReportPdf::logoOnEveryPageIsStoredOnceAndExactly_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("encoding");
    // The encoding column holds pdfimages' enc value: "image" for raw pixel data, "jpeg" for an
    // embedded JPEG stream.
    QTest::newRow("PNG logo, kept exact") << QByteArray("PNG") << "image";
    QTest::newRow("JPEG photo, kept as JPEG") << QByteArray("JPEG") << "jpeg";
}

// A logo in the page header of a long report: every page shows it, the file holds it once;
// a PNG logo is not turned into a blurred JPEG.
void TestReportPdf::logoOnEveryPageIsStoredOnceAndExactly() {
    QFETCH(QByteArray, format);
    QFETCH(QString, encoding);
    // A gradient that changes pixel by pixel, so any resampling or lossy recoding of the PNG would
    // change the data.
    QImage logo(400, 200, QImage::Format_RGB32);
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) logo.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, format.constData());
    ReportTemplate t;
    ReportItem image;
    image.kind = ItemKind::Image;
    image.geometry = QRectF(0, 0, 40, 20);
    image.imageData = bytes;
    t.addBand(BandKind::PageHeader, 20);
    t.band(BandKind::PageHeader)->items = {image};
    t.addBand(BandKind::Data, 10);
    t.band(BandKind::Data)->items = {textAt(0, 0, 100, 10, QStringLiteral("[fdescr_f]"))};
    TableDataSet data(kitLineFields(), {});
    // 100 data bands of 10 mm each cannot fit on one page, which forces the four or more pages
    // checked below.
    for (int i = 0; i < 100; ++i)
        data.addRow(kitLine("Щит", QStringLiteral("Строка %1").arg(i), "1"));
    const RenderedReport report = render(t, data, {});
    QVERIFY(report.pages.size() >= 4);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.pdf"));
    writePdf(report, path);

    // page num type width height color comp bpc enc interp object ID ...
    QStringList rows = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                           .split('\n', Qt::SkipEmptyParts)
                           .mid(2);
    // One row per page means the header's logo is placed on every page.
    QCOMPARE(rows.size(), int(report.pages.size()));
    QSet<QString> objects;
    for (const QString& row : rows) {
        const QStringList columns = row.simplified().split(' ');
        // Field 8 is the encoding and field 10 the object number.
        QCOMPARE(columns.value(8), encoding);
        objects << columns.value(10);
    }
    // A single object number means every page points at the same stored image.
    QCOMPARE(objects.size(), 1);
}

QTEST_MAIN(TestReportPdf)
#include "tst_report_pdf.moc"
