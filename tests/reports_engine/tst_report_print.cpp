/*
 * Tests ReportPreview's printing and zooming. RecordedPrompts replaces the application's prompts,
 * so any message or question is recorded and later fails the test instead of waiting for a user.
 * The printer chooser is replaced by a lambda that records the page layout the preview prepared
 * and routes the output to a PDF file, which pdfinfo and pdftotext then check. A second test shows
 * the preview window and follows its zoom modes as the zoom box and the window size change.
 */
#include <QPrinter>
#include <QtTest>
#include <QtWidgets>

#include "reports/engine/page_paint.h"
#include "reports/print/report_preview.h"
#include "ui/prompts.h"

using namespace report;

// Printing from the preview: the print dialog is offered the template's paper,
// orientation and margins, and the printed pages stand on that paper as on screen.
namespace {

// Records the text of every message, question and error. question answers false, and both file
// choosers return an empty path.
class RecordedPrompts : public Prompts {
  public:
    void message(QWidget*, const QString&, const QString& text) override { errors << text; }
    bool question(QWidget*, const QString&, const QString& text) override {
        errors << text;
        return false;
    }
    void error(QWidget*, const QString& text) override { errors << text; }
    QString openFile(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QStringList errors;
};

// Returns the tool's stdout, or an empty string on a nonzero exit or after 60 s.
QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class TestReportPrint : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Installs the recorder before any test runs. prompts_ lives as long as the test object.
    void initTestCase() { setPrompts(&prompts_); }
    void printDialogGetsTheTemplatesPaper_data();
    void printDialogGetsTheTemplatesPaper();
    void landscapePageOpensFittedToTheWindow();

  private:
    RecordedPrompts prompts_;
};

void TestReportPrint::printDialogGetsTheTemplatesPaper_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("pageSizeId");
    QTest::addColumn<QSizeF>("points");
    // In landscape, A4's width and height in points are swapped.
    QTest::newRow("A4 landscape") << int(PaperSize::A4) << true << int(QPageSize::A4)
                                  << QSizeF(841.89, 595.28);
    QTest::newRow("A5 portrait") << int(PaperSize::A5) << false << int(QPageSize::A5)
                                 << QSizeF(419.53, 595.28);
    QTest::newRow("Letter") << int(PaperSize::Letter) << false << int(QPageSize::Letter)
                            << QSizeF(612, 792);
}

void TestReportPrint::printDialogGetsTheTemplatesPaper() {
    QFETCH(int, paper);
    QFETCH(bool, landscape);
    QFETCH(int, pageSizeId);
    QFETCH(QSizeF, points);
    ReportTemplate t;
    t.page.setPaper(PaperSize(paper), landscape ? Orientation::Landscape : Orientation::Portrait);
    t.page.marginLeft = 25;
    t.page.marginTop = 15;
    t.page.marginRight = 12;
    t.page.marginBottom = 18;
    ReportItem text;
    text.geometry = QRectF(0, 0, 60, 6);
    text.text = QStringLiteral("Коммерческое предложение");
    t.addBand(BandKind::ReportTitle, 6);
    t.band(BandKind::ReportTitle)->items = {text};
    // Only the "КП" title is given, and no variable source is needed because the item holds plain
    // text.
    ReportPreview preview(render(t, TableDataSet(kitLineFields(), {}), {}, {QStringLiteral("КП")}));

    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    QPageLayout offered;
    // Runs instead of the print dialog. It records the layout first, so the check sees what the
    // preview set up, then sends the output to a PDF file instead of a device.
    preview.setPrinterChooser([&](QPrinter& printer, QWidget*) {
        offered = printer.pageLayout();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btn_print")), Qt::LeftButton);
    QVERIFY2(prompts_.errors.isEmpty(), qPrintable(prompts_.errors.join('\n')));

    // The paper must reach the dialog as the matching standard page size id, not only as a custom
    // size.
    QCOMPARE(int(offered.pageSize().id()), pageSizeId);
    QCOMPARE(offered.orientation(), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QMarginsF margins = offered.margins(QPageLayout::Millimeter);
    // QMarginsF takes left, top, right, bottom, matching the four margins set above in
    // millimetres.
    QCOMPARE(margins, QMarginsF(25, 15, 12, 18));

    // The printer writes whole points.
    const QString info = run(QStringLiteral("pdfinfo"), {printed});
    // Unlike the PDF test's pattern, this one does not require "pts" after the numbers.
    static const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+))"));
    const auto sized = size.match(info);
    QVERIFY2(sized.hasMatch(), qPrintable(info));
    QVERIFY2(std::abs(sized.captured(1).toDouble() - points.width()) < 1 &&
                 std::abs(sized.captured(2).toDouble() - points.height()) < 1,
             qPrintable(info));
    // The text begins at the left margin (and half a millimetre of padding), not twice in.
    const QString bbox = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), printed, "-"});
    // Only the first word element is read, which here is the first word of the single text item.
    static const QRegularExpression first(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)")re"));
    const auto match = first.match(bbox);
    QVERIFY(match.hasMatch());
    // Points become millimetres; 72.28 pt is about 25.5 mm, the 25 mm margin plus 0.5 mm padding.
    const double leftMm = match.captured(1).toDouble() * 25.4 / 72;
    QVERIFY2(std::abs(leftMm - 25.5) < 1, qPrintable(QString::number(leftMm)));
}

void TestReportPrint::landscapePageOpensFittedToTheWindow() {
    ReportTemplate t;
    // A3 landscape is 420 mm wide, too wide for the preview window at 100%.
    t.page.setPaper(PaperSize::A3, Orientation::Landscape);
    t.addBand(BandKind::ReportTitle, 6);
    ReportPreview preview(render(t, TableDataSet(kitLineFields(), {}), {}, {QStringLiteral("КП")}));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto* scroll = preview.findChild<QScrollArea*>(QStringLiteral("scroll_page"));
    auto* view = preview.findChild<QWidget*>(QStringLiteral("page_view"));
    auto* zoom = preview.findChild<QComboBox*>(QStringLiteral("cb_zoom"));
    // A page wider than the window opens in fit-to-width mode, below 100%.
    QCOMPARE(zoom->currentText(), QStringLiteral("По ширине"));
    QVERIFY(preview.zoom() < 1);
    QVERIFY(view->width() <= scroll->viewport()->width());
    // The page must nearly fill the viewport's width, so the fit is not just any smaller zoom.
    QVERIFY(view->width() > scroll->viewport()->width() * 9 / 10);

    // In whole-page mode, the page must fit both dimensions of the viewport.
    zoom->setCurrentText(QStringLiteral("Вся страница"));
    QVERIFY(view->height() <= scroll->viewport()->height());
    QVERIFY(view->width() <= scroll->viewport()->width());
    // Fitted, the page follows the window's size.
    const int before = view->height();
    preview.resize(preview.width(), preview.height() * 2 / 3);
    // QTRY_VERIFY keeps processing events until the resize has re-laid the page or the timeout
    // passes.
    QTRY_VERIFY(view->height() < before);
    QVERIFY(view->height() <= scroll->viewport()->height());

    zoom->setCurrentText(QStringLiteral("100%"));
    QCOMPARE(preview.zoom(), 1.0);
    // A portrait A4 page fits the preview and opens at its own size.
    ReportTemplate portrait;
    // A default template with no title.
    ReportPreview small(render(portrait, TableDataSet(kitLineFields(), {}), {}, {}));
    small.show();
    QVERIFY(QTest::qWaitForWindowExposed(&small));
    // This page fits, so it opens at zoom 1.0.
    QCOMPARE(small.zoom(), 1.0);
}

QTEST_MAIN(TestReportPrint)
#include "tst_report_print.moc"
