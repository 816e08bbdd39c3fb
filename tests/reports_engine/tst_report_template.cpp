/*
 * Round-trips report templates through the file functions and checks what the reader accepts,
 * mends and refuses. Templates are built in memory, by everything() with every band kind and item
 * property set and by changes() with one newer property at a time. They are written with
 * saveTemplate, read back with loadTemplate, parseTemplate or readTemplateLeniently, and compared
 * both with operator== and as the XML text from templateToXml, so a difference also shows as
 * differing text. Hand-written XML of format versions 1 and 2 checks group placement, paper naming
 * and lenient dropping. A table of damaged files checks that each failure raises AppError naming
 * the file's absolute path and the cause.
 */
#include <QtTest>
#include <functional>

#include "reports/engine/template_file.h"
#include "store/app_error.h"

using namespace report;

namespace {

// Every band kind and every item property away from its default.
ReportTemplate everything() {
    ReportTemplate t;
    // The size 148 x 210 already matches A5 portrait, so the reader's rule that the size decides
    // the paper name (see paperNameThatDoesNotFitTheSizeIsPutRight) leaves this page unchanged on
    // reading.
    t.page = {148, 210, 12.5, 8, 9, 11, PaperSize::A5};
    // The expression holds &, < and >, which the writer must escape and the reader must restore
    // exactly.
    t.setGroupExpression(0, QStringLiteral("[fobject] & <[ffirm]>"));
    // Bands are added from the last kind down to kind 0, with height 7 + k (kind 0 gets 7, kind 1
    // gets 8), so every band has its own height and the order of adding differs from kind order.
    for (int k = BandKindCount - 1; k >= 0; --k) t.addBand(BandKind(k), 7 + k);
    ReportItem text;
    text.geometry = QRectF(1.25, 2, 30.5, 6);
    // Leading and trailing spaces, a line break, XML special characters, quotes and Cyrillic text
    // must all come back unchanged, so the reader may neither trim nor re-escape text.
    text.text = QStringLiteral("  Строка 1 <&> \"кавычки\"\nСтрока 2 [SUM(fsumm)]  ");
    text.font = {QStringLiteral("DejaVu Serif"), 11.5, true, true, true};
    text.hAlign = HAlign::Right;
    text.vAlign = VAlign::Bottom;
    text.borders = BorderLeft | BorderBottom;
    text.lineWidth = 0.35;
    text.wordWrap = true;
    // The format string contains a space and a decimal comma, so it must be stored as plain text,
    // not parsed as a number.
    text.format = QStringLiteral("# ##0,00##");
    ReportItem line;
    line.kind = ItemKind::Line;
    // A line has zero height; the reader must accept a zero size here.
    line.geometry = QRectF(0, 3, 100, 0);
    line.lineWidth = 0.5;
    ReportItem rect;
    rect.kind = ItemKind::Rect;
    rect.geometry = QRectF(5, 1, 20, 4);
    ReportItem plain;
    plain.geometry = QRectF(0, 0, 10, 5);
    // The untouched item "plain" checks that an item left entirely at its defaults also
    // round-trips.
    t.band(BandKind::Data)->items = {text, line, rect, plain};
    t.band(BandKind::PageFooter)->items = {plain};
    // Only the group header is marked to repeat, so a reader that copies the flag to other bands
    // would break the comparison.
    t.band(BandKind::GroupHeader)->repeatOnEveryPage = true;
    return t;
}

// Encodes a solid-colour image as PNG bytes in memory; the QBuffer writes straight into the
// returned array, so nothing touches the disk.
QByteArray pngOf(QSize size, QColor fill) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Each newer property away from its default, one at a time, so that a property the
// writer leaves out (or the reader drops) shows by name.
struct Change {
    // Used as the data row name, so a failing property is reported by this text.
    const char* name;
    // Mutates the base template built in eachNewPropertySurvivesTheFile; it may add items or bands
    // as well as change fields.
    std::function<void(ReportTemplate&)> apply;
};

// Refers to the text item that eachNewPropertySurvivesTheFile places first in the Data band.
ReportItem& firstItem(ReportTemplate& t) { return t.band(BandKind::Data)->items.at(0); }

const std::vector<Change>& changes() {
    // Built once on the first call and shared by the _data function and the test itself; each data
    // row stores only the index into this list.
    static const std::vector<Change> list = {
        {"paper A3 portrait",
         [](auto& t) { t.page.setPaper(PaperSize::A3, Orientation::Portrait); }},
        {"paper A4 landscape",
         [](auto& t) { t.page.setPaper(PaperSize::A4, Orientation::Landscape); }},
        {"paper A5 landscape",
         [](auto& t) { t.page.setPaper(PaperSize::A5, Orientation::Landscape); }},
        {"paper Letter",
         [](auto& t) { t.page.setPaper(PaperSize::Letter, Orientation::Portrait); }},
        {"custom paper",
         [](auto& t) {
             // A Custom paper with a non-round height checks that a size matching no named paper
             // is kept as it is.
             t.page.width = 100;
             t.page.height = 150.5;
             t.page.paper = PaperSize::Custom;
         }},
        {"text colour", [](auto& t) { firstItem(t).color = QColor(0x20, 0x40, 0x80); }},
        {"background", [](auto& t) { firstItem(t).background = QColor(0xf0, 0xe0, 0x10); }},
        {"one side's frame width", [](auto& t) { firstItem(t).borderWidths[SideBottom] = 0.8; }},
        {"every side's frame width",
         [](auto& t) {
             // All four sides get different widths, one of them zero, so a reader that fills
             // missing sides from one value would be caught.
             firstItem(t).borderWidths = {0.1, 0.25, 1.5, 0};
         }},
        {"several lines",
         [](auto& t) { firstItem(t).text = QStringLiteral("Строка 1\nСтрока 2\n\n  [fsumm]"); }},
        {"line colour",
         [](auto& t) {
             // The added line keeps its default geometry; only its colour is away from the
             // default.
             ReportItem line;
             line.kind = ItemKind::Line;
             line.color = QColor(Qt::red);
             t.band(BandKind::Data)->items.push_back(line);
         }},
        {"filled rectangle",
         [](auto& t) {
             ReportItem rect;
             rect.kind = ItemKind::Rect;
             rect.background = QColor(Qt::yellow);
             t.band(BandKind::Data)->items.push_back(rect);
         }},
        {"image",
         [](auto& t) {
             ReportItem image;
             image.kind = ItemKind::Image;
             image.geometry = QRectF(1, 2, 40, 15);
             image.imageData = pngOf({30, 10}, Qt::blue);
             t.band(BandKind::Data)->items.push_back(image);
         }},
        {"stretched image",
         [](auto& t) {
             ReportItem image;
             image.kind = ItemKind::Image;
             // keepAspect is turned off and the picture is 3 x 4 pixels, so both the flag and a
             // very small picture must survive.
             image.keepAspect = false;
             image.imageData = pngOf({3, 4}, Qt::green);
             t.band(BandKind::Data)->items.push_back(image);
         }},
        {"image without a picture yet",
         [](auto& t) {
             // An image item with no picture data must still round-trip as an image with empty
             // data.
             ReportItem image;
             image.kind = ItemKind::Image;
             t.band(BandKind::Data)->items.push_back(image);
         }},
        {"new page", [](auto& t) { t.band(BandKind::Data)->startNewPage = true; }},
        {"print if",
         [](auto& t) { t.band(BandKind::Data)->printIf = QStringLiteral("[fvaluta] = \"EUR\""); }},
        {"two group levels",
         [](auto& t) {
             // Level 0 keeps its expression and gains bands, and addGroup adds level 1 with an
             // expression that must be escaped; each level has its own header and footer.
             t.setGroupExpression(0, QStringLiteral("[fobject]"));
             t.addGroup(QStringLiteral("[ffirm] <&>"));
             t.addBand(BandKind::GroupHeader, 6, 0);
             t.addBand(BandKind::GroupFooter, 7, 0);
             t.addBand(BandKind::GroupHeader, 8, 1);
             t.addBand(BandKind::GroupFooter, 9, 1);
             // The repeat flag and the print condition are set on level 1 only, so a reader that
             // mixes levels up fails the comparison.
             t.band(BandKind::GroupHeader, 1)->repeatOnEveryPage = true;
             t.band(BandKind::GroupFooter, 1)->printIf = QStringLiteral("[SUM(fsumm)] > 0");
         }},
        {"inner group without bands of its own",
         [](auto& t) {
             // The level-0 header is added before addGroup, and the new inner group gets no bands;
             // the group itself must still be written and read back.
             t.addBand(BandKind::GroupHeader, 6, 0);
             t.addGroup(QStringLiteral("[ffirm]"));
         }},
        {"three group levels, footers only",
         [](auto& t) {
             // Footers are added at levels 2 and 0 before level 2 gets its expression, and the
             // file must give back the same groups, expressions and footers.
             t.addBand(BandKind::GroupFooter, 5, 2);
             t.addBand(BandKind::GroupFooter, 6, 0);
             t.setGroupExpression(2, QStringLiteral("[fgroup]"));
         }},
    };
    return list;
}

// Every call writes the same file name in the directory, so a later call overwrites the file of an
// earlier one.
QString writeFile(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath(QStringLiteral("form1.lrf"));
    QFile file(path);
    // An empty path is returned when the file cannot be opened or only part of the content is
    // written; an empty content counts as written, because 0 bytes written equals size 0.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return {};
    return path;
}

}  // namespace

// Each private slot is one test case run by Qt Test, and each slot ending in _data supplies the
// rows for the slot of the same name.
class TestReportTemplate : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void saveLoadSaveKeepsEverything();
    void eachNewPropertySurvivesTheFile_data();
    void eachNewPropertySurvivesTheFile();
    void firstFormatGroupIsTheOuterLevel();
    void paperNameThatDoesNotFitTheSizeIsPutRight();
    void imageFileIsMadeReadyToEmbed();
    void damagedPartsOfANewFileAreLeftOutLeniently();
    void defaultTemplateLoadsAndRoundTrips();
    void missingFileIsNoTemplate();
    void damagedFileIsAClearError_data();
    void damagedFileIsAClearError();
    void failedSaveNamesTheFile();
};

// everything() covers all band kinds and item properties at once, so a single save, load and
// compare checks the whole format.
void TestReportTemplate::saveLoadSaveKeepsEverything() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form1.lrf"));
    const ReportTemplate original = everything();
    saveTemplate(original, path);
    const auto loaded = loadTemplate(path);
    QVERIFY(loaded.has_value());
    QVERIFY(*loaded == original);
    // The XML text is compared too, so a failure shows where the two serialized templates differ.
    QCOMPARE(templateToXml(*loaded), templateToXml(original));
}

void TestReportTemplate::eachNewPropertySurvivesTheFile_data() {
    QTest::addColumn<int>("change");
    // One row per entry of changes(), named by its name and carrying its index.
    for (size_t i = 0; i < changes().size(); ++i) QTest::newRow(changes()[i].name) << int(i);
}

void TestReportTemplate::eachNewPropertySurvivesTheFile() {
    QFETCH(int, change);
    // The base template has one Data band holding one text item, which gives each change a band
    // and a first item to work on.
    ReportTemplate original;
    original.addBand(BandKind::Data, 6);
    ReportItem text;
    text.geometry = QRectF(0, 0, 30, 6);
    text.text = QStringLiteral("[fdescr_f]");
    original.band(BandKind::Data)->items.push_back(text);
    changes()[size_t(change)].apply(original);
    // Guards against a change that leaves the template at its defaults, which would prove nothing.
    QVERIFY(!(original == ReportTemplate{}));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form1.lrf"));
    saveTemplate(original, path);
    const auto loaded = loadTemplate(path);
    QVERIFY(loaded.has_value());
    // On failure the loaded template's XML is printed.
    QVERIFY2(*loaded == original, templateToXml(*loaded).constData());
    QCOMPARE(templateToXml(*loaded), templateToXml(original));
    // A valid file read leniently must drop nothing and give the same layout as the strict reader.
    const TemplateReading lenient = readTemplateLeniently(path);
    QVERIFY(lenient.dropped.isEmpty());
    QVERIFY(*lenient.layout == original);
}

// A file of the first format, as the designer of the time saved it: its one group with
// header and footer among the other bands; an old A5 page in landscape.
void TestReportTemplate::firstFormatGroupIsTheOuterLevel() {
    // Format version 1 keeps the group as an empty element and its header and footer as plain
    // bands, in any order; the page is 210 x 148 with no paper name.
    const QByteArray old =
        "<zelmo-report version=\"1\">"
        "<page width=\"210\" height=\"148\" left=\"10\"/>"
        "<band kind=\"group-footer\" height=\"4\"><text w=\"9\">Итого</text></band>"
        "<group expression=\"[fobject]\"/>"
        "<band kind=\"data\" height=\"5\"/>"
        "<band kind=\"group-header\" height=\"3\" repeat=\"1\"/>"
        "</zelmo-report>";
    // The bands outside the group element must be tied to group level 0, and the size must be read
    // as A5 in landscape.
    const ReportTemplate t = parseTemplate(old, QStringLiteral("old.lrf"));
    QCOMPARE(int(t.groups.size()), 1);
    QCOMPARE(t.groupExpression(0), QStringLiteral("[fobject]"));
    QVERIFY(t.band(BandKind::GroupHeader, 0) &&
            t.band(BandKind::GroupHeader, 0)->repeatOnEveryPage);
    QCOMPARE(t.band(BandKind::GroupFooter, 0)->items.at(0).text, QStringLiteral("Итого"));
    QCOMPARE(t.page.paper, PaperSize::A5);
    QCOMPARE(t.page.orientation, Orientation::Landscape);
    QCOMPARE(QSizeF(t.page.width, t.page.height), QSizeF(210, 148));
    // Frames, colours and images of the new format are at their defaults.
    const ReportItem& item = t.band(BandKind::GroupFooter, 0)->items.at(0);
    QCOMPARE(item.color, QColor(Qt::black));
    QVERIFY(!item.background.isValid());
    // With no width given per side, the frame width of a side equals the item's line width.
    QCOMPARE(item.borderWidth(SideTop), item.lineWidth);
    // Saved again, the group carries its bands.
    const ReportTemplate again = parseTemplate(templateToXml(t), QStringLiteral("new.lrf"));
    QVERIFY(again == t);
    // The group element is now written open rather than self-closing, because its bands are
    // written inside it.
    QVERIFY(templateToXml(t).contains("<group expression=\"[fobject]\">"));
}

void TestReportTemplate::paperNameThatDoesNotFitTheSizeIsPutRight() {
    // Hand-edited: the layout was made for 148 x 210; the size wins, the name follows it.
    const ReportTemplate t = parseTemplate(
        "<zelmo-report version=\"2\"><page width=\"148\" height=\"210\" paper=\"A4\" "
        "orientation=\"landscape\"/></zelmo-report>",
        "x");
    // The declared A4 landscape does not fit 148 x 210, so the name and orientation are derived
    // from the size: A5, portrait, width 148 kept.
    QCOMPARE(t.page.paper, PaperSize::A5);
    QCOMPARE(t.page.orientation, Orientation::Portrait);
    QCOMPARE(t.page.width, 148.0);
    // A named paper without a size gives its size.
    const ReportTemplate named = parseTemplate(
        "<zelmo-report version=\"2\"><page paper=\"A3\" orientation=\"landscape\"/>"
        "</zelmo-report>",
        "x");
    // A3 in landscape with no size takes the A3 size turned: 420 wide by 297 high.
    QCOMPARE(QSizeF(named.page.width, named.page.height), QSizeF(420, 297));
}

void TestReportTemplate::imageFileIsMadeReadyToEmbed() {
    QTemporaryDir dir;
    const QByteArray png = pngOf({40, 20}, Qt::red);
    // A small PNG comes back byte for byte, with no re-encoding.
    QCOMPARE(readImageFile(writeFile(dir, png)), png);
    // A huge picture is scaled down, proportions kept.
    const QByteArray big = readImageFile(writeFile(dir, pngOf({4000, 1000}, Qt::red)));
    // A 4000 x 1000 picture is scaled so its longer side becomes kMaxImageSide; the 4:1 ratio
    // gives a height of kMaxImageSide / 4.
    QCOMPARE(QImage::fromData(big).size(), QSize(kMaxImageSide, kMaxImageSide / 4));
    // A BMP becomes a PNG.
    QImage bmp(5, 5, QImage::Format_RGB32);
    bmp.fill(Qt::green);
    QByteArray bmpBytes;
    QBuffer buffer(&bmpBytes);
    buffer.open(QIODevice::WriteOnly);
    bmp.save(&buffer, "BMP");
    // The result is checked only by the PNG signature at its start.
    QVERIFY(readImageFile(writeFile(dir, bmpBytes)).startsWith("\x89PNG"));
    // The first path holds text that is no picture and the second names a file that does not
    // exist; both must throw an AppError whose message names the file.
    for (const QString& path :
         {writeFile(dir, "это не картинка"), dir.filePath(QStringLiteral("нет.png"))}) {
        try {
            readImageFile(path);
            QFAIL("no picture was accepted");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(QFileInfo(path).fileName()), qPrintable(e.message()));
        }
    }
}

// The designer opens what it can: a broken picture and a stray band inside a group are
// left out and named; the groups, their bands and the rest stay.
void TestReportTemplate::damagedPartsOfANewFileAreLeftOutLeniently() {
    QTemporaryDir dir;
    const QString path = writeFile(
        dir,
        "<zelmo-report version=\"2\">\n"
        "<page paper=\"A5\" orientation=\"landscape\"/>\n"
        "<group expression=\"[fobject]\">\n"
        "  <band kind=\"group-header\" height=\"6\" new-page=\"1\"><text>Объект</text></band>\n"
        "  <band kind=\"summary\"/>\n"
        "</group>\n"
        "<group expression=\"[ffirm]\">\n"
        "  <band kind=\"group-footer\" print-if=\"[SUM(fsumm)] &gt; 0\"/>\n"
        "</group>\n"
        "<band kind=\"report-title\">\n"
        "  <image w=\"20\" h=\"10\">bm90IGEgcGljdHVyZQ==</image>\n"
        "  <text color=\"#123456\">Логотип не прочитан</text>\n"
        "</band>\n"
        "</zelmo-report>\n");
    const TemplateReading reading = readTemplateLeniently(path);
    QVERIFY(reading.layout.has_value());
    // Exactly two parts are dropped, reported in the order they appear in the file.
    QCOMPARE(reading.dropped.size(), 2);
    QVERIFY2(reading.dropped[0].contains("строке 5") &&
                 reading.dropped[0].contains("не может стоять в группе"),
             qPrintable(reading.dropped.join('|')));
    QVERIFY2(reading.dropped[1].contains("строке 11") && reading.dropped[1].contains("картинк"),
             qPrintable(reading.dropped.join('|')));
    const ReportTemplate& t = *reading.layout;
    QCOMPARE(t.page.paper, PaperSize::A5);
    // A5 in landscape with no size gives a width of 210.
    QCOMPARE(t.page.width, 210.0);
    QCOMPARE(int(t.groups.size()), 2);
    QVERIFY(t.band(BandKind::GroupHeader, 0)->startNewPage);
    QCOMPARE(t.band(BandKind::GroupFooter, 1)->printIf, QStringLiteral("[SUM(fsumm)] > 0"));
    // The summary band that stood inside a group is dropped entirely, not moved out to the top
    // level.
    QVERIFY(!t.band(BandKind::Summary));
    // The broken image is dropped but the text after it in the same band stays, so dropping works
    // per item, not per band.
    QCOMPARE(int(t.band(BandKind::ReportTitle)->items.size()), 1);
    QCOMPARE(t.band(BandKind::ReportTitle)->items[0].color, QColor(0x12, 0x34, 0x56));
}

void TestReportTemplate::defaultTemplateLoadsAndRoundTrips() {
    // The shipped template's path comes from the ZELMO_REPORT_TEMPLATE macro; it must have one
    // band of each kind and group on [fobject].
    const auto shipped = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    QVERIFY(shipped.has_value());
    QCOMPARE(int(shipped->bands.size()), BandKindCount);
    // groupExpression() called with no argument is compared with the single group of the shipped
    // template.
    QCOMPARE(shipped->groupExpression(), QStringLiteral("[fobject]"));
    QVERIFY(parseTemplate(templateToXml(*shipped), "x") == *shipped);
}

void TestReportTemplate::missingFileIsNoTemplate() {
    QTemporaryDir dir;
    // A missing file gives an empty result, not an exception; damaged files throw instead (see
    // damagedFileIsAClearError).
    QVERIFY(!loadTemplate(dir.filePath(QStringLiteral("form1.lrf"))).has_value());
}

void TestReportTemplate::damagedFileIsAClearError_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("detail");
    // A valid serialized template cut in half gives broken XML that still starts like a template.
    const QByteArray good = templateToXml(everything());
    QTest::newRow("cut short") << good.left(good.size() / 2) << "разметка XML";
    QTest::newRow("empty") << QByteArray() << "разметка XML";
    QTest::newRow("another program's file")
        << QByteArray("<LazReport><Pages/></LazReport>") << "не шаблон";
    QTest::newRow("newer version") << QByteArray("<zelmo-report version=\"3\"/>") << "версия";
    QTest::newRow("no version") << QByteArray("<zelmo-report/>") << "версия";
    // A document type declaration is refused and the message names the DTD, so the entity is never
    // expanded into the text.
    QTest::newRow("entity declaration")
        << QByteArray(
               "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
               "<zelmo-report version=\"1\"><band kind=\"data\"><text>&x;</text></band>"
               "</zelmo-report>")
        << "DTD";
    // Without a declaration the entity reference is an XML error of its own, with a different
    // message from the DTD case.
    QTest::newRow("undeclared entity")
        << QByteArray(
               "<zelmo-report version=\"1\"><band kind=\"data\"><text>&x;</text></band>"
               "</zelmo-report>")
        << "разметка XML";
    QTest::newRow("unknown band") << QByteArray(
                                         "<zelmo-report version=\"1\"><band kind=\"x\"/>"
                                         "</zelmo-report>")
                                  << "неизвестная полоса";
    QTest::newRow("band twice") << QByteArray(
                                       "<zelmo-report version=\"1\"><band kind=\"data\"/>"
                                       "<band kind=\"data\"/></zelmo-report>")
                                << "повторяется";
    // Numbers take a decimal point; a decimal comma is refused and the message quotes the value.
    QTest::newRow("bad number")
        << QByteArray(
               "<zelmo-report version=\"1\"><band kind=\"data\"><text x=\"1,5\"/></band>"
               "</zelmo-report>")
        << "«1,5»";
    QTest::newRow("negative size")
        << QByteArray(
               "<zelmo-report version=\"1\"><band kind=\"data\" height=\"-3\"/>"
               "</zelmo-report>")
        << "отрицательный";
    // The margins add up to 60 + 50 = 110 mm on a page 100 mm high, which leaves no printable
    // height.
    QTest::newRow("margins eat the page")
        << QByteArray(
               "<zelmo-report version=\"1\"><page height=\"100\" top=\"60\" bottom=\"50\"/>"
               "</zelmo-report>")
        << "размеры страницы";
    QTest::newRow("bad alignment")
        << QByteArray(
               "<zelmo-report version=\"1\"><band kind=\"data\"><text align=\"middle\"/>"
               "</band></zelmo-report>")
        << "«middle»";
    QTest::newRow("element inside text")
        << QByteArray(
               "<zelmo-report version=\"1\"><band kind=\"data\"><text>a<b/></text></band>"
               "</zelmo-report>")
        << "разметка XML";
    QTest::newRow("unknown paper") << QByteArray(
                                          "<zelmo-report version=\"2\"><page paper=\"B7\"/>"
                                          "</zelmo-report>")
                                   << "«B7»";
    QTest::newRow("bad colour")
        << QByteArray(
               "<zelmo-report version=\"2\"><band kind=\"data\"><text color=\"red\"/>"
               "</band></zelmo-report>")
        << "цвет «red»";
    QTest::newRow("bad frame widths")
        << QByteArray(
               "<zelmo-report version=\"2\"><band kind=\"data\">"
               "<text border-widths=\"1 2 3\"/></band></zelmo-report>")
        << "толщины рамки";
    QTest::newRow("image not base64")
        << QByteArray(
               "<zelmo-report version=\"2\"><band kind=\"data\"><image>**</image></band>"
               "</zelmo-report>")
        << "картинка";
    QTest::newRow("image of no known format")
        << QByteArray("<zelmo-report version=\"2\"><band kind=\"data\"><image>" +
                      QByteArray("просто текст").toBase64() + "</image></band></zelmo-report>")
        << "картинка";
    QTest::newRow("data band inside a group")
        << QByteArray(
               "<zelmo-report version=\"2\"><group expression=\"[fobject]\">"
               "<band kind=\"data\"/></group></zelmo-report>")
        << "не может стоять в группе";
}

void TestReportTemplate::damagedFileIsAClearError() {
    QFETCH(QByteArray, content);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    // writeFile returns an empty path only when the file could not be written, so the check here
    // catches a failed setup rather than a reader fault.
    const QString path = writeFile(dir, content);
    QVERIFY(!path.isEmpty());
    try {
        loadTemplate(path);
        QFAIL("a damaged template was accepted");
    } catch (const AppError& e) {
        // Every error opens with the same phrase, followed by the file's absolute path in quotes.
        QVERIFY2(e.message().startsWith(QStringLiteral("Шаблон отчёта «")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(QFileInfo(path).absoluteFilePath()), qPrintable(e.message()));
        QVERIFY2(e.message().contains(detail), qPrintable(e.message()));
        // One full stop at the end, not Qt's reason's and ours around the bracket.
        QVERIFY2(!e.message().contains(QStringLiteral(".).")), qPrintable(e.message()));
        // The message ends with exactly one full stop, even when Qt's own error text already ends
        // with one.
        QVERIFY2(e.message().endsWith(u'.') && !e.message().endsWith(QStringLiteral("..")),
                 qPrintable(e.message()));
    }
}

void TestReportTemplate::failedSaveNamesTheFile() {
    QTemporaryDir dir;
    // The folder does not exist, so saving must throw, and the message names the path including
    // the missing folder.
    const QString path = dir.filePath(QStringLiteral("нет такой папки/form1.lrf"));
    try {
        saveTemplate(everything(), path);
        QFAIL("saving into a missing folder succeeded");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("нет такой папки/form1.lrf")),
                 qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestReportTemplate)
#include "tst_report_template.moc"
