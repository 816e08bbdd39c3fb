// The template designer driven as an author drives it: the mouse and keys on the canvas,
// the toolbar and the menus; checked through the template it saves and the pages that
// template prints.
#include <QtTest>
#include <QtWidgets>

#include "reports/engine/page_paint.h"
#include "reports/engine/report_render.h"
#include "reports/engine/template_file.h"
#include "reports/print/design_ruler.h"
#include "reports/print/page_setup_dialog.h"
#include "reports/print/report_designer.h"
#include "ui/prompts.h"

using namespace report;

namespace {

class ScriptedPrompts : public Prompts {
  public:
    void message(QWidget*, const QString&, const QString& text) override { messages << text; }
    bool question(QWidget*, const QString&, const QString& text) override {
        messages << text;
        return answer;
    }
    void error(QWidget*, const QString& text) override { errors << text; }
    QString openFile(QWidget*, const QString&, const QString&) override { return openPath; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }

    QString openPath;
    bool answer = false;
    QStringList messages;
    QStringList errors;
};

ReportItem text(const QString& content, QRectF geometry) {
    ReportItem item;
    item.text = content;
    item.geometry = geometry;
    return item;
}

// A page header with two captions and a data band with three texts, as a form starts.
ReportTemplate form() {
    ReportTemplate t;
    t.addBand(BandKind::PageHeader, 20);
    t.addBand(BandKind::Data, 30);
    t.band(BandKind::PageHeader)->items = {text("Счёт", QRectF(10, 2, 30, 5)),
                                           text("Поставщик", QRectF(60, 2, 40, 5))};
    t.band(BandKind::Data)->items = {text("Альфа", QRectF(5, 5, 20, 5)),
                                     text("Бета", QRectF(40, 10, 30, 6)),
                                     text("Гамма", QRectF(100, 20, 10, 4))};
    return t;
}

constexpr int kHeader = 0;
constexpr int kData = 1;

QRectF geometry(const ReportDesigner& d, int band, int item) {
    return d.layout().bands.at(size_t(band)).items.at(size_t(item)).geometry;
}

QAction* action(QWidget* window, const QString& name) { return window->findChild<QAction*>(name); }

void drag(QWidget* canvas, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    QTest::mousePress(canvas, Qt::LeftButton, mods, from);
    QTest::mouseMove(canvas, (from + to) / 2);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, mods, to);
}

QPoint centre(DesignCanvas* canvas, int band, int item) {
    return canvas->itemRect(band, item).center().toPoint();
}

// The words of a PDF with their top left corners in millimetres from the page's corner.
QMap<QString, QPointF> pdfWords(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, "-"});
    pdftotext.waitForFinished(60000);
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    QMap<QString, QPointF> words;
    for (const auto& m : word.globalMatch(html)) {
        const double toMm = 25.4 / 72;
        words.insert(m.captured(3),
                     QPointF(m.captured(1).toDouble() * toMm, m.captured(2).toDouble() * toMm));
    }
    return words;
}

}  // namespace

class TestReportDesigner : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init() { setPrompts(&prompts_); }
    void cleanup() {
        setPrompts(nullptr);
        prompts_ = ScriptedPrompts();
    }
    void zoomScalesCanvasRulersAndDrags_data();
    void zoomScalesCanvasRulersAndDrags();
    void zoomFitsAndSteps();
    void dragsSnapToTheGrid_data();
    void dragsSnapToTheGrid();
    void selectsSeveralAndMovesThemTogether();
    void dragsItemsIntoAnotherBand();
    void arrowKeysMoveTheSelection();
    void alignsTheSelection_data();
    void alignsTheSelection();
    void copiesCutsPastesAndDuplicates();
    void pastesIntoAnotherDesigner();
    void fieldListDescribesAndInserts();
    void designedFormPrintsWhereItWasPlaced();
    void pageSetupDialog_data();
    void pageSetupDialog();
    void textColoursFramesAndLines();
    void groupsAndBandFlags();
    void imageFromAFile();
    void groupedLandscapeFormPrints();

  private:
    ScriptedPrompts prompts_;
};

void TestReportDesigner::zoomScalesCanvasRulersAndDrags_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<double>("zoom");
    QTest::newRow("50 %") << "50 %" << 0.5;
    QTest::newRow("100 %") << "100 %" << 1.0;
    QTest::newRow("200 %") << "200 %" << 2.0;
    QTest::newRow("400 %") << "400 %" << 4.0;
}

// At every zoom the paper, the items and the rulers keep one scale, and a drag moves an
// item by the millimetres the mouse went at that scale.
void TestReportDesigner::zoomScalesCanvasRulersAndDrags() {
    QFETCH(QString, choice);
    QFETCH(double, zoom);
    QTemporaryDir dir;
    ReportDesigner designer(form(), dir.filePath("form1.lrf"), {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* zoomBox = designer.findChild<QComboBox*>("cb_zoom");
    zoomBox->setCurrentIndex(zoomBox->findText(choice));
    QCOMPARE(designer.zoom(), zoom);

    auto* canvas = designer.canvas();
    const double scale = DesignCanvas::kPixelsPerMm * zoom;
    QCOMPARE(canvas->width(), int(210 * scale) + 1 + DesignCanvas::kCaptionGutter);
    QCOMPARE(canvas->itemRect(kData, 1).width(), 30 * scale);
    auto* top = designer.findChild<DesignRuler*>("ruler_top");
    auto* left = designer.findChild<DesignRuler*>("ruler_left");
    QCOMPARE(top->pixelsPerMm(), scale);
    QCOMPARE(left->pixelsPerMm(), scale);
    // The rulers' zero is the paper's corner as the canvas shows it.
    const QPoint paper = canvas->mapToGlobal(QPoint(0, 0));
    QCOMPARE(top->mapToGlobal(QPoint(int(top->origin()), 0)).x(), paper.x());
    QCOMPARE(left->mapToGlobal(QPoint(0, int(left->origin()))).y(), paper.y());

    auto* scroll = designer.findChild<QScrollArea*>("scroll_canvas");
    scroll->ensureVisible(int(canvas->itemRect(kData, 1).center().x()),
                          int(canvas->itemRect(kData, 1).center().y()));
    const QPoint grip = centre(canvas, kData, 1);
    drag(canvas, grip, grip + QPoint(int(10 * scale), int(4 * scale)));
    QCOMPARE(geometry(designer, kData, 1), QRectF(50, 14, 30, 6));
}

void TestReportDesigner::zoomFitsAndSteps() {
    QTemporaryDir dir;
    ReportDesigner designer(form(), dir.filePath("form1.lrf"), {});
    designer.resize(1500, 950);  // the screen the designer is made for
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* zoomBox = designer.findChild<QComboBox*>("cb_zoom");
    auto* viewport = designer.findChild<QScrollArea*>("scroll_canvas")->viewport();
    auto* canvas = designer.canvas();

    zoomBox->setCurrentText(QStringLiteral("По ширине"));
    QVERIFY(canvas->width() <= viewport->width());
    QVERIFY(canvas->width() >= viewport->width() - 12);
    zoomBox->setCurrentText(QStringLiteral("Вся страница"));
    QVERIFY(297 * canvas->pixelsPerMm() <= viewport->height());
    QVERIFY(canvas->width() <= viewport->width());

    // Ctrl+wheel and Ctrl+plus/minus step through the levels of the list.
    zoomBox->setCurrentText(QStringLiteral("100 %"));
    const QPointF at = canvas->mapFrom(viewport, viewport->rect().center() + QPoint(-100, 50));
    QWheelEvent up(at, canvas->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    const QPoint before = canvas->mapTo(viewport, at.toPoint());
    QApplication::sendEvent(canvas, &up);
    QCOMPARE(designer.zoom(), 1.25);
    QCOMPARE(zoomBox->currentText(), QStringLiteral("125 %"));
    // What was under the mouse stays under it.
    QVERIFY((canvas->mapTo(viewport, (at * 1.25).toPoint()) - before).manhattanLength() <= 2);
    action(&designer, "act_zoom_out")->trigger();
    action(&designer, "act_zoom_out")->trigger();
    QCOMPARE(designer.zoom(), 0.75);
    for (int i = 0; i < 10; ++i) action(&designer, "act_zoom_in")->trigger();
    QCOMPARE(designer.zoom(), 4.0);
    // A wheel without Ctrl scrolls and leaves the zoom alone.
    QWheelEvent plain(at, canvas->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &plain);
    QCOMPARE(designer.zoom(), 4.0);
}

void TestReportDesigner::dragsSnapToTheGrid_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<double>("left");
    // At 4 pixels to the millimetre from x = 5: 26 pixels to 11,5, 34 to 13,5, 22 to 10,5.
    QTest::newRow("1 мм") << true << "1 мм" << 26 << 12.0;
    QTest::newRow("2,5 мм") << true << "2,5 мм" << 34 << 12.5;
    QTest::newRow("5 мм") << true << "5 мм" << 34 << 15.0;
    QTest::newRow("без сетки") << false << "5 мм" << 22 << 10.5;
}

void TestReportDesigner::dragsSnapToTheGrid() {
    QFETCH(bool, shown);
    QFETCH(QString, step);
    QFETCH(int, pixels);
    QFETCH(double, left);
    QTemporaryDir dir;
    const QString path = dir.filePath("form1.lrf");
    ReportDesigner designer(form(), path, {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    designer.findChild<QComboBox*>("cb_grid_step")->setCurrentText(step);
    QAction* grid = action(&designer, "act_grid");
    QVERIFY(grid->isChecked());
    if (!shown) grid->trigger();
    auto* canvas = designer.canvas();
    const QPoint grip = centre(canvas, kData, 0);
    drag(canvas, grip, grip + QPoint(pixels, 0));
    action(&designer, "act_save")->trigger();
    QCOMPARE(loadTemplate(path)->bands.at(kData).items.at(0).geometry.left(), left);
}

// A rubber band takes the items it touches, Shift+click adds and removes one, and a drag
// of any of them moves them all, undone as one step.
void TestReportDesigner::selectsSeveralAndMovesThemTogether() {
    QTemporaryDir dir;
    ReportDesigner designer(form(), dir.filePath("form1.lrf"), {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* canvas = designer.canvas();
    const QRectF data = canvas->bandRect(kData);
    // From an empty corner of the data band across «Альфа» and «Бета», short of «Гамма».
    const QPoint from = (data.topLeft() + QPointF(8, 8)).toPoint();
    const QPoint to = canvas->itemRect(kData, 1).center().toPoint();
    drag(canvas, from, to);
    QCOMPARE(designer.selectedItems(), (QList<Selection>{{kData, 0}, {kData, 1}}));

    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, centre(canvas, kHeader, 1));
    QCOMPARE(designer.selectedItems().size(), 3);
    QCOMPARE(designer.selection(), (Selection{kHeader, 1}));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, centre(canvas, kData, 0));
    QCOMPARE(designer.selectedItems(), (QList<Selection>{{kData, 1}, {kHeader, 1}}));

    const QPoint grip = centre(canvas, kData, 1);
    drag(canvas, grip, grip + QPoint(20, 8));
    QCOMPARE(geometry(designer, kData, 1), QRectF(45, 12, 30, 6));
    QCOMPARE(geometry(designer, kHeader, 1), QRectF(65, 4, 40, 5));
    QCOMPARE(geometry(designer, kData, 0), QRectF(5, 5, 20, 5));  // left out
    designer.undoStack().undo();
    QCOMPARE(geometry(designer, kData, 1), QRectF(40, 10, 30, 6));
    QCOMPARE(geometry(designer, kHeader, 1), QRectF(60, 2, 40, 5));

    // A plain click on an empty place of a band selects the band alone, and so does a click
    // on its caption beside the paper.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, from);
    QCOMPARE(designer.selection(), (Selection{kData, -1}));
    QVERIFY(designer.selectedItems().isEmpty());
    const QPointF caption(canvas->width() - 20, canvas->bandRect(kHeader).center().y());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, caption.toPoint());
    QCOMPARE(designer.selection(), (Selection{kHeader, -1}));
}

// Let go over another band, the dragged items move into it, where they were seen.
void TestReportDesigner::dragsItemsIntoAnotherBand() {
    QTemporaryDir dir;
    ReportDesigner designer(form(), dir.filePath("form1.lrf"), {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* canvas = designer.canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre(canvas, kData, 0));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, centre(canvas, kData, 1));
    // «Альфа» (y 5 in the data band, below the 20 mm header) up by 16 mm: y 9 of the header.
    const QPoint grip = centre(canvas, kData, 0);
    drag(canvas, grip, grip + QPoint(0, -64));
    const auto& bands = designer.layout().bands;
    QCOMPARE(bands[kData].items.size(), size_t(1));
    QCOMPARE(bands[kHeader].items.size(), size_t(4));
    QCOMPARE(bands[kHeader].items[2].text, QStringLiteral("Альфа"));
    QCOMPARE(bands[kHeader].items[2].geometry, QRectF(5, 9, 20, 5));
    QCOMPARE(bands[kHeader].items[3].geometry, QRectF(40, 14, 30, 6));
    QCOMPARE(designer.selectedItems(), (QList<Selection>{{kHeader, 2}, {kHeader, 3}}));
    QCOMPARE(designer.selection(), (Selection{kHeader, 2}));
    QCOMPARE(designer.undoStack().count(), 1);
    designer.undoStack().undo();
    QVERIFY(designer.layout() == form());

    // Above the first band there is none to take it: it stays at the top of its own.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre(canvas, kHeader, 0));
    const QPoint top = centre(canvas, kHeader, 0);
    drag(canvas, top, top + QPoint(0, -40));
    QCOMPARE(designer.layout().bands[kHeader].items[0].geometry, QRectF(10, 0, 30, 5));
}

void TestReportDesigner::arrowKeysMoveTheSelection() {
    QTemporaryDir dir;
    ReportDesigner designer(form(), dir.filePath("form1.lrf"), {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* canvas = designer.canvas();
    designer.findChild<QComboBox*>("cb_grid_step")->setCurrentText("2,5 мм");
    designer.selectItems({{kData, 0}, {kData, 1}});
    canvas->setFocus();
    auto& undo = designer.undoStack();

    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(geometry(designer, kData, 0), QRectF(7.5, 5.2, 20, 5));
    QCOMPARE(geometry(designer, kData, 1), QRectF(42.5, 10.2, 30, 6));
    QCOMPARE(undo.count(), 3);  // one step per press

    // A key held down repeats; its repeats are one step with the press.
    QTest::keyClick(canvas, Qt::Key_Left);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(canvas, &repeat);
    }
    // The selection stops as a whole where its first item meets the band's edge.
    QCOMPARE(geometry(designer, kData, 0), QRectF(0, 5.2, 20, 5));
    QCOMPARE(geometry(designer, kData, 1), QRectF(35, 10.2, 30, 6));
    QCOMPARE(undo.count(), 4);
    undo.undo();
    QCOMPARE(geometry(designer, kData, 0), QRectF(7.5, 5.2, 20, 5));
}

void TestReportDesigner::alignsTheSelection_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<QRectF>>("expected");
    // Альфа (5,5 20×5), Бета (40,10 30×6), Гамма (100,20 10×4); Бета clicked last.
    QTest::newRow("left") << "act_align_left"
                          << QList<QRectF>{{5, 5, 20, 5}, {5, 10, 30, 6}, {5, 20, 10, 4}};
    QTest::newRow("right") << "act_align_right"
                           << QList<QRectF>{{90, 5, 20, 5}, {80, 10, 30, 6}, {100, 20, 10, 4}};
    QTest::newRow("top") << "act_align_top"
                         << QList<QRectF>{{5, 5, 20, 5}, {40, 5, 30, 6}, {100, 5, 10, 4}};
    QTest::newRow("bottom") << "act_align_bottom"
                            << QList<QRectF>{{5, 19, 20, 5}, {40, 18, 30, 6}, {100, 20, 10, 4}};
    QTest::newRow("hcenter") << "act_align_hcenter"
                             << QList<QRectF>{
                                    {47.5, 5, 20, 5}, {42.5, 10, 30, 6}, {52.5, 20, 10, 4}};
    QTest::newRow("vcenter") << "act_align_vcenter"
                             << QList<QRectF>{
                                    {5, 12, 20, 5}, {40, 11.5, 30, 6}, {100, 12.5, 10, 4}};
    QTest::newRow("width") << "act_same_width"
                           << QList<QRectF>{{5, 5, 30, 5}, {40, 10, 30, 6}, {100, 20, 30, 4}};
    QTest::newRow("height") << "act_same_height"
                            << QList<QRectF>{{5, 5, 20, 6}, {40, 10, 30, 6}, {100, 20, 10, 6}};
    // 105 mm from 5 to 110 hold 60 mm of items: two gaps of 22,5.
    QTest::newRow("distribute h") << "act_distribute_h"
                                  << QList<QRectF>{
                                         {5, 5, 20, 5}, {47.5, 10, 30, 6}, {100, 20, 10, 4}};
    // 5 to 24 holds 15 mm: gaps of 2.
    QTest::newRow("distribute v") << "act_distribute_v"
                                  << QList<QRectF>{
                                         {5, 5, 20, 5}, {40, 12, 30, 6}, {100, 20, 10, 4}};
}

void TestReportDesigner::alignsTheSelection() {
    QFETCH(QString, name);
    QFETCH(QList<QRectF>, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("form1.lrf");
    ReportDesigner designer(form(), path, {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* canvas = designer.canvas();
    QAction* align = action(&designer, name);
    QVERIFY(align);
    QVERIFY(!align->isEnabled());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre(canvas, kData, 0));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, centre(canvas, kData, 2));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, centre(canvas, kData, 1));
    QVERIFY(align->isEnabled());
    // From the menu «Выравнивание», as the author chooses it.
    auto* menu = designer.findChild<QMenu*>("menu_align");
    QVERIFY(menu->actions().contains(align));
    align->trigger();
    action(&designer, "act_save")->trigger();
    const auto saved = loadTemplate(path);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(saved->bands.at(kData).items.at(size_t(i)).geometry, expected[i]);
    designer.undoStack().undo();
    QCOMPARE(geometry(designer, kData, 1), QRectF(40, 10, 30, 6));
}

// Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+D and Del on the canvas, between two bands.
void TestReportDesigner::copiesCutsPastesAndDuplicates() {
    QTemporaryDir dir;
    ReportDesigner designer(form(), dir.filePath("form1.lrf"), {});
    designer.show();
    designer.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&designer));
    auto* canvas = designer.canvas();
    const auto items = [&](int band) { return designer.layout().bands.at(size_t(band)).items; };

    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre(canvas, kHeader, 0));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, centre(canvas, kHeader, 1));
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    // Into the data band: clicked on an empty place of it.
    QTest::mouseClick(canvas, Qt::LeftButton, {},
                      (canvas->bandRect(kData).bottomRight() - QPointF(4, 4)).toPoint());
    QCOMPARE(designer.selection(), (Selection{kData, -1}));
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(items(kData).size(), size_t(5));
    QCOMPARE(items(kData)[3].text, QStringLiteral("Счёт"));
    QCOMPARE(items(kData)[3].geometry, QRectF(10, 2, 30, 5));
    QCOMPARE(items(kData)[4].geometry, QRectF(60, 2, 40, 5));
    QCOMPARE(designer.selectedItems(), (QList<Selection>{{kData, 3}, {kData, 4}}));

    // Pasted again on the same place, the copies step aside so they can be seen.
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(items(kData)[5].geometry, QRectF(12, 4, 30, 5));

    QTest::keyClick(canvas, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(items(kData).size(), size_t(9));
    QCOMPARE(items(kData)[7].geometry, QRectF(14, 6, 30, 5));

    QTest::keyClick(canvas, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(items(kData).size(), size_t(7));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre(canvas, kData, 2));
    QCOMPARE(designer.selection(), (Selection{kData, 2}));
    QTest::keyClick(canvas, Qt::Key_Delete);
    QCOMPARE(items(kData).size(), size_t(6));
    QCOMPARE(items(kData)[2].text, QStringLiteral("Счёт"));

    // Each was one step: undo walks back to the form as it came.
    auto& undo = designer.undoStack();
    QCOMPARE(undo.count(), 5);
    while (undo.canUndo()) undo.undo();
    QVERIFY(designer.layout() == form());
}

void TestReportDesigner::pastesIntoAnotherDesigner() {
    QTemporaryDir dir;
    ReportDesigner first(form(), dir.filePath("a.lrf"), {});
    ReportTemplate empty;
    empty.addBand(BandKind::ReportTitle, 15);
    ReportDesigner second(empty, dir.filePath("b.lrf"), {});
    first.selectItems({{kData, 1}, {kHeader, 0}});
    action(&first, "act_copy")->trigger();
    second.select({0, -1});
    action(&second, "act_paste")->trigger();
    const auto& pasted = second.layout().bands.at(0).items;
    QCOMPARE(pasted.size(), size_t(2));
    // Items of two bands keep their places to one another: the header is 20 mm high.
    QCOMPARE(pasted[0].text, QStringLiteral("Счёт"));
    QCOMPARE(pasted[0].geometry, QRectF(10, 2, 30, 5));
    QCOMPARE(pasted[1].geometry, QRectF(40, 30, 30, 6));
    QCOMPARE(second.layout().bands.at(0).height, 36.0);

    // Something else in the clipboard pastes nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("просто текст"));
    action(&second, "act_paste")->trigger();
    QCOMPARE(second.layout().bands.at(0).items.size(), size_t(2));
    QVERIFY(prompts_.errors.isEmpty());
}

void TestReportDesigner::fieldListDescribesAndInserts() {
    QTemporaryDir dir;
    ReportDesigner designer(form(), dir.filePath("form1.lrf"), {{}, {}, {}, {"sumProject"}});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* list = designer.findChild<QListWidget*>("list_fields");
    const auto entry = [&](const QString& start) -> QListWidgetItem* {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(start)) return list->item(i);
        return nullptr;
    };
    QVERIFY(entry("fdescr_f — наименование по прайс-листу"));
    QVERIFY(entry("sumProject — стоимость проекта"));
    QVERIFY(entry("PAGE — номер страницы"));

    // A double click puts the name where the text cursor stands.
    auto* canvas = designer.canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre(canvas, kData, 0));
    auto* edit = designer.findChild<QPlainTextEdit*>("e_text");
    edit->moveCursor(QTextCursor::End);
    const QRect row = list->visualItemRect(entry("fsumm"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(designer.layout().bands[kData].items[0].text, QStringLiteral("Альфа[fsumm]"));

    // Dropped on a band, a name becomes a new text at the drop point.
    const QModelIndex index = list->model()->index(list->row(entry("fobject")), 0);
    std::unique_ptr<QMimeData> mime(list->model()->mimeData({index}));
    QCOMPARE(mime->text(), QStringLiteral("[fobject]"));
    const QPointF at = canvas->bandRect(kHeader).topLeft() + QPointF(120 * 4, 10 * 4);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &enter);
    QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &drop);
    const ReportItem& added = designer.layout().bands[kHeader].items.back();
    QCOMPARE(added.text, QStringLiteral("[fobject]"));
    QCOMPARE(added.geometry.topLeft(), QPointF(120, 10));
    QCOMPARE(designer.selection(), (Selection{kHeader, 2}));
}

// What the author lays out lands on the printed page where the rulers said it would.
void TestReportDesigner::designedFormPrintsWhereItWasPlaced() {
    QTemporaryDir dir;
    const QString path = dir.filePath("form1.lrf");
    ReportDesigner designer(form(), path, {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* canvas = designer.canvas();
    designer.findChild<QComboBox*>("cb_grid_step")->setCurrentText("5 мм");
    // «Поставщик» to (70, 5) by mouse, then «Счёт» lined up with its bottom.
    const QPoint grip = centre(canvas, kHeader, 1);
    drag(canvas, grip, grip + QPoint(38, 12));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, centre(canvas, kHeader, 0));
    action(&designer, "act_align_bottom")->trigger();
    action(&designer, "act_save")->trigger();

    const auto saved = loadTemplate(path);
    QVERIFY(saved);
    const QString pdf = dir.filePath("form.pdf");
    const TableDataSet noRows(kitLineFields(), {});
    writePdf(render(*saved, noRows, {}, {QStringLiteral("Счёт")}), pdf);
    const auto words = pdfWords(pdf);
    QVERIFY2(words.contains("Поставщик") && words.contains("Счёт"),
             qPrintable(QStringList(words.keys()).join(' ')));
    // Margins of 15 mm left and 10 mm top; a text sits a little inside its item.
    const QPointF supplier = words["Поставщик"];
    const QPointF invoice = words["Счёт"];
    QVERIFY2(std::abs(supplier.x() - 85) < 1.5, qPrintable(QString::number(supplier.x())));
    QVERIFY2(std::abs(supplier.y() - 15) < 1.5, qPrintable(QString::number(supplier.y())));
    QVERIFY2(std::abs(invoice.x() - 25) < 1.5, qPrintable(QString::number(invoice.x())));
    QVERIFY(std::abs(invoice.y() - supplier.y()) < 0.2);
}

void TestReportDesigner::pageSetupDialog_data() {
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("A4 альбомная") << "A4"
                                  << "Альбомная" << QSizeF(297, 210);
    QTest::newRow("A3 книжная") << "A3"
                                << "Книжная" << QSizeF(297, 420);
    QTest::newRow("A5 альбомная") << "A5"
                                  << "Альбомная" << QSizeF(210, 148);
    QTest::newRow("Letter") << "Letter"
                            << "Книжная" << QSizeF(215.9, 279.4);
}

// "Параметры страницы" sets paper, orientation and margins of the file; the canvas and its
// rulers follow, and one undo puts the page back.
void TestReportDesigner::pageSetupDialog() {
    QFETCH(QString, paper);
    QFETCH(QString, orientation);
    QFETCH(QSizeF, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("form1.lrf");
    ReportDesigner designer(form(), path, {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    action(&designer, "act_page_setup")->trigger();
    auto* dialog = designer.findChild<PageSetupDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Параметры страницы"));
    auto* paperBox = dialog->findChild<QComboBox*>("cb_paper");
    paperBox->setCurrentIndex(paperBox->findText(paper, Qt::MatchStartsWith));
    dialog->findChild<QComboBox*>("cb_orientation")->setCurrentText(orientation);
    auto* left = dialog->findChild<QDoubleSpinBox*>("e_margin_left");
    // Margins that leave no room are refused in the dialog, which stays open.
    left->setValue(400);
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttons");
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->findChild<QLabel*>("label_error")->text().contains("Поля слишком широки"));
    left->setValue(25);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(!designer.findChild<PageSetupDialog*>() ||
            !designer.findChild<PageSetupDialog*>()->isVisible());

    const PageSetup& page = designer.layout().page;
    QCOMPARE(QSizeF(page.width, page.height), size);
    QCOMPARE(page.marginLeft, 25.0);
    QCOMPARE(designer.canvas()->width(),
             int(size.width() * DesignCanvas::kPixelsPerMm) + 1 + DesignCanvas::kCaptionGutter);
    QCOMPARE(designer.canvas()->bandRect(kData).width(),
             (size.width() - 25 - 10) * DesignCanvas::kPixelsPerMm);
    action(&designer, "act_save")->trigger();
    const auto saved = loadTemplate(path);
    QCOMPARE(paperKey(saved->page.paper), paper);
    QCOMPARE(saved->page.orientation == Orientation::Landscape, orientation == "Альбомная");
    QCOMPARE(QSizeF(saved->page.width, saved->page.height), size);
    QCOMPARE(saved->page.marginLeft, 25.0);
    designer.undoStack().undo();
    QVERIFY(designer.layout().page == form().page);
}

// Colour and background from the colour dialog, a frame side with its own width and a text
// of several lines typed with Enter, each one undo step, all in the saved file.
void TestReportDesigner::textColoursFramesAndLines() {
    QTemporaryDir dir;
    const QString path = dir.filePath("form1.lrf");
    ReportDesigner designer(form(), path, {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* canvas = designer.canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, centre(canvas, kData, 1));
    const auto item = [&] { return designer.layout().bands[kData].items[1]; };
    const auto pickColour = [&](const char* button, QColor colour) {
        QTest::mouseClick(designer.findChild<QPushButton*>(button), Qt::LeftButton);
        auto* dialog = designer.findChild<QColorDialog*>("dlg_color");
        QVERIFY(dialog && dialog->isVisible());
        dialog->setCurrentColor(colour);
        dialog->accept();
        QApplication::processEvents();
    };
    pickColour("btn_color", QColor(200, 0, 0));
    QCOMPARE(item().color, QColor(200, 0, 0));
    pickColour("btn_background", QColor(230, 240, 255));
    QCOMPARE(item().background, QColor(230, 240, 255));
    // A cancelled dialog changes nothing.
    QTest::mouseClick(designer.findChild<QPushButton*>("btn_color"), Qt::LeftButton);
    designer.findChild<QColorDialog*>("dlg_color")->reject();
    QCOMPARE(item().color, QColor(200, 0, 0));

    designer.findChild<QCheckBox*>("chk_border_left")->click();
    auto* leftWidth = designer.findChild<QDoubleSpinBox*>("e_border_width_left");
    QVERIFY(leftWidth->isEnabled());
    QCOMPARE(leftWidth->value(), 0.2);  // the item's line width until it has its own
    leftWidth->setValue(0.8);
    designer.findChild<QCheckBox*>("chk_border_bottom")->click();
    QCOMPARE(item().borders, int(BorderLeft | BorderBottom));
    QCOMPARE(item().borderWidth(SideLeft), 0.8);
    QCOMPARE(item().borderWidth(SideBottom), 0.2);

    auto* edit = designer.findChild<QPlainTextEdit*>("e_text");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "Total");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "[fsumm]");
    QCOMPARE(item().text, QStringLiteral("Total\n[fsumm]"));
    // Ctrl+D in the text field does not duplicate the item being typed into.
    designer.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&designer));
    QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(designer.layout().bands[kData].items.size(), size_t(3));

    action(&designer, "act_save")->trigger();
    const ReportItem saved = loadTemplate(path)->bands.at(kData).items.at(1);
    QCOMPARE(saved.color, QColor(200, 0, 0));
    QCOMPARE(saved.background, QColor(230, 240, 255));
    QCOMPARE(saved.borderWidth(SideLeft), 0.8);
    QCOMPARE(saved.text, QStringLiteral("Total\n[fsumm]"));

    QTest::mouseClick(designer.findChild<QPushButton*>("btn_no_background"), Qt::LeftButton);
    QVERIFY(!item().background.isValid());
    auto& undo = designer.undoStack();
    // colour, background, left side, its width, bottom side, the typing, no background
    QCOMPARE(undo.count(), 7);
    undo.undo();
    QCOMPARE(item().background, QColor(230, 240, 255));
    while (undo.canUndo()) undo.undo();
    QVERIFY(designer.layout() == form());
}

// Groups by object, then by supplier: each level with its header and footer bands in page
// order; a band printed from a new page and only if a condition holds.
void TestReportDesigner::groupsAndBandFlags() {
    QTemporaryDir dir;
    const QString path = dir.filePath("form1.lrf");
    ReportDesigner designer(form(), path, {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* add = designer.findChild<QPushButton*>("btn_group_add");
    auto* expression = designer.findChild<QLineEdit*>("e_group");
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::keyClicks(expression, "[fobject]");
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::keyClicks(expression, "[ffirm]");
    const ReportTemplate& t = designer.layout();
    QCOMPARE(t.groups.size(), size_t(2));
    QCOMPARE(t.groupExpression(0), QStringLiteral("[fobject]"));
    QCOMPARE(t.groupExpression(1), QStringLiteral("[ffirm]"));
    QStringList order;
    for (const Band& band : t.bands)
        order << QStringLiteral("%1/%2").arg(bandKindKey(band.kind)).arg(band.groupLevel);
    QCOMPARE(order, QStringList({"page-header/0", "group-header/0", "group-header/1", "data/0",
                                 "group-footer/1", "group-footer/0"}));
    auto* groups = designer.findChild<QListWidget*>("list_groups");
    QCOMPARE(groups->count(), 2);
    QCOMPARE(groups->item(1)->text(), QStringLiteral("2. [ffirm]"));

    // The object's header: on every page its lines run to; the supplier's footer: printed
    // only where the supplier has a sum.
    auto* canvas = designer.canvas();
    const auto clickBand = [&](int band) {
        QTest::mouseClick(canvas, Qt::LeftButton, {},
                          (canvas->bandRect(band).topRight() + QPointF(-4, 4)).toPoint());
        QCOMPARE(designer.selection(), (Selection{band, -1}));
    };
    clickBand(1);
    QCOMPARE(groups->currentRow(), 0);
    designer.findChild<QCheckBox*>("chk_repeat")->click();
    designer.findChild<QCheckBox*>("chk_new_page")->click();
    clickBand(4);
    QCOMPARE(groups->currentRow(), 1);
    QVERIFY(!designer.findChild<QCheckBox*>("chk_repeat")->isEnabled());
    auto* condition = designer.findChild<QLineEdit*>("e_print_if");
    auto* problem = designer.findChild<QLabel*>("label_print_if_error");
    // Half typed, the condition does not read: the panel says so until it does.
    QTest::keyClicks(condition, "[fsumm] >");
    QVERIFY(problem->isVisibleTo(&designer));
    QVERIFY(!problem->text().isEmpty());
    QTest::keyClicks(condition, " 0");
    QVERIFY(!problem->isVisibleTo(&designer));
    action(&designer, "act_save")->trigger();
    const auto saved = loadTemplate(path);
    QVERIFY(saved);
    QVERIFY(*saved == designer.layout());
    QVERIFY(saved->band(BandKind::GroupHeader, 0)->repeatOnEveryPage);
    QVERIFY(saved->band(BandKind::GroupHeader, 0)->startNewPage);
    QCOMPARE(saved->band(BandKind::GroupFooter, 1)->printIf, QStringLiteral("[fsumm] > 0"));

    // Removing the inner level takes its bands with it, in one undo step.
    groups->setCurrentRow(1);
    QTest::mouseClick(designer.findChild<QPushButton*>("btn_group_remove"), Qt::LeftButton);
    QCOMPARE(designer.layout().groups.size(), size_t(1));
    QVERIFY(!designer.layout().band(BandKind::GroupFooter, 1));
    QCOMPARE(designer.layout().bands.size(), size_t(4));
    designer.undoStack().undo();
    QVERIFY(designer.layout() == *saved);
}

void TestReportDesigner::imageFromAFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("form1.lrf");
    const QString logo = dir.filePath("логотип.png");
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 60));
    QVERIFY(picture.save(logo));
    ReportDesigner designer(form(), path, {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* canvas = designer.canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {},
                      (canvas->bandRect(kHeader).topRight() + QPointF(-4, 4)).toPoint());

    // Not a picture: told so, nothing added.
    const QString notPicture = dir.filePath("заметка.png");
    QFile note(notPicture);
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("не рисунок");
    note.close();
    prompts_.openPath = notPicture;
    action(&designer, "act_add_image")->trigger();
    QCOMPARE(prompts_.errors.size(), 1);
    QCOMPARE(designer.layout().bands[kHeader].items.size(), size_t(2));

    prompts_.openPath = logo;
    action(&designer, "act_add_image")->trigger();
    QCOMPARE(designer.selection(), (Selection{kHeader, 2}));
    const ReportItem& image = designer.layout().bands[kHeader].items[2];
    QCOMPARE(image.kind, ItemKind::Image);
    QCOMPARE(image.geometry, QRectF(0, 0, 40, 20));  // proportions of the picture
    QVERIFY(image.keepAspect);
    QVERIFY(designer.findChild<QCheckBox*>("chk_keep_aspect")->isEnabled());
    // The canvas shows it: the picture's green inside the item.
    const QImage shown = canvas->grab().toImage();
    QCOMPARE(shown.pixelColor(canvas->itemRect(kHeader, 2).center().toPoint()),
             QColor(20, 120, 60));

    action(&designer, "act_save")->trigger();
    QFile::remove(logo);  // embedded: the template no longer needs the file
    const auto saved = loadTemplate(path);
    const ReportItem& kept = saved->bands.at(kHeader).items.at(2);
    QCOMPARE(kept.kind, ItemKind::Image);
    QCOMPARE(QImage::fromData(kept.imageData).size(), QSize(200, 100));
    QCOMPARE(QImage::fromData(kept.imageData).pixelColor(5, 5), QColor(20, 120, 60));
}

// A form made in the designer from nothing but a data band: landscape paper, a group by
// object whose header prints the object's name, and a data line that prints only priced
// lines; the PDF has the paper and the lines under their objects.
void TestReportDesigner::groupedLandscapeFormPrints() {
    QTemporaryDir dir;
    const QString path = dir.filePath("form1.lrf");
    ReportTemplate start;
    start.addBand(BandKind::Data, 6);
    start.band(BandKind::Data)->items = {text("[fdescr_f]", QRectF(10, 0, 80, 5))};
    ReportDesigner designer(start, path, {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));

    action(&designer, "act_page_setup")->trigger();
    auto* dialog = designer.findChild<PageSetupDialog*>();
    dialog->findChild<QComboBox*>("cb_orientation")->setCurrentText("Альбомная");
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QTest::mouseClick(designer.findChild<QPushButton*>("btn_group_add"), Qt::LeftButton);
    QTest::keyClicks(designer.findChild<QLineEdit*>("e_group"), "[fobject]");
    // The group header is selected: a new text goes into it.
    QCOMPARE(designer.layout().bands.at(size_t(designer.selection().band)).kind,
             BandKind::GroupHeader);
    action(&designer, "act_add_text")->trigger();
    auto* edit = designer.findChild<QPlainTextEdit*>("e_text");
    edit->selectAll();
    QTest::keyClicks(edit, "Object [fobject]");
    auto* canvas = designer.canvas();
    const int data = 1;
    QTest::mouseClick(canvas, Qt::LeftButton, {},
                      (canvas->bandRect(data).topRight() + QPointF(-4, 4)).toPoint());
    QTest::keyClicks(designer.findChild<QLineEdit*>("e_print_if"), "[fsumm] > 0");
    action(&designer, "act_save")->trigger();
    QVERIFY(prompts_.errors.isEmpty());

    auto lines = std::make_shared<TableDataSet>(kitLineFields(), std::vector<QStringList>{});
    const auto add = [&](const QString& object, const QString& name, const QString& sum) {
        QStringList row(kitLineFields().size());
        row[kitLineFields().indexOf("fobject")] = object;
        row[kitLineFields().indexOf("fdescr_f")] = name;
        row[kitLineFields().indexOf("fsumm")] = sum;
        lines->addRow(row);
    };
    add("Shield", "Breaker", "100");
    add("Shield", "Free", "0");
    add("Cabinet", "Lock", "50");
    const QString pdf = dir.filePath("form.pdf");
    writePdf(render(*loadTemplate(path), *lines, {}, {QStringLiteral("Счёт")}), pdf);

    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished(60000);
    const QString facts = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(facts.contains(QRegularExpression("Page size:\\s+842 x 595 ")), qPrintable(facts));
    const auto words = pdfWords(pdf);
    QVERIFY(!words.contains("Free"));
    QVERIFY(words.contains("Shield") && words.contains("Breaker") && words.contains("Cabinet"));
    QVERIFY(words["Shield"].y() < words["Breaker"].y());
    QVERIFY(words["Breaker"].y() < words["Cabinet"].y());
    QVERIFY(words["Cabinet"].y() < words["Lock"].y());
    // The data text stands 10 mm into the band, the band at the left margin.
    QVERIFY(std::abs(words["Breaker"].x() - (designer.layout().page.marginLeft + 10)) < 1.5);
}

QTEST_MAIN(TestReportDesigner)
#include "tst_report_designer.moc"
