/*
 * Drives the report designer and preview windows as a user would, with every dialog replaced by
 * ScriptedPrompts. Each test sets answers and file paths in advance and reads back the messages
 * and errors shown. init installs the scripted prompts through setPrompts before each test, and
 * cleanup removes them and resets the recorded state, so no answer or message carries into the
 * next test. Designer tests trigger actions and find property widgets by object name, drag on the
 * canvas, and check the layout, the undo stack and the saved file. Preview tests render the
 * shipped template over generated kit lines and check paging, search, zoom and PDF output,
 * comparing PDF pages as text extracted by the pdftotext program.
 */
#include <QPrinter>
#include <QtTest>
#include <QtWidgets>

#include "reports/engine/template_file.h"
#include "reports/print/report_designer.h"
#include "reports/print/report_preview.h"
#include "ui/prompts.h"

using namespace report;

namespace {

// Stands in for the user: questions return the preset answer, file dialogs return the preset path,
// and texts are recorded. Questions and plain messages go into the same list, so a count of
// messages includes questions asked.
class ScriptedPrompts : public Prompts {
  public:
    void message(QWidget*, const QString&, const QString& text) override { messages << text; }
    bool question(QWidget*, const QString&, const QString& text) override {
        messages << text;
        return answer;
    }
    void error(QWidget*, const QString& text) override { errors << text; }
    // An empty openPath or savePath stands for a cancelled dialog.
    QString openFile(QWidget*, const QString&, const QString&) override { return openPath; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return savePath;
    }

    QString savePath;
    QString openPath;
    bool answer = false;
    QStringList messages;
    QStringList errors;
};

// Builds a table with the kit line fields and count rows. Only fdescr_f, fobject and fsumm are
// filled: the rows are named Строка 1 to Строка count, all share one fobject, and each fsumm is 1.
// The other columns stay empty strings.
std::shared_ptr<TableDataSet> kitLines(int count) {
    auto data = std::make_shared<TableDataSet>(kitLineFields(), std::vector<QStringList>{});
    for (int i = 0; i < count; ++i) {
        QStringList row(kitLineFields().size());
        row[kitLineFields().indexOf("fdescr_f")] = QStringLiteral("Строка %1").arg(i + 1);
        row[kitLineFields().indexOf("fobject")] = QStringLiteral("Щит");
        row[kitLineFields().indexOf("fsumm")] = QStringLiteral("1");
        data->addRow(row);
    }
    return data;
}

// One Data band 10 mm high with no items, so an item added in the designer lands in band 0.
ReportTemplate dataBandOnly() {
    ReportTemplate t;
    t.addBand(BandKind::Data, 10);
    return t;
}

// Runs pdftotext with -layout and output to standard output ("-"), waits up to 60 s, and splits
// the text at the form feeds that pdftotext writes between pages. Empty parts are skipped, so the
// result holds one entry per page with text, and the comparison needs pdftotext installed.
QStringList pdfPages(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, "-"});
    pdftotext.waitForFinished(60000);
    return QString::fromUtf8(pdftotext.readAllStandardOutput())
        .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

// Looks the action up by object name; findChild gives a null pointer when no action has that name.
QAction* action(QWidget* window, const char* name) {
    return window->findChild<QAction*>(QString::fromLatin1(name));
}

// The press, a move to the midpoint, a move to the end and the release give the canvas a movement
// between press and release.
void drag(QWidget* canvas, QPoint from, QPoint to) {
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, (from + to) / 2);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
}

}  // namespace

class TestReportWindows : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Installed before every test, because the windows show their dialogs through the prompts set
    // here.
    void init() { setPrompts(&prompts_); }
    void cleanup() {
        setPrompts(nullptr);
        // Assigning a fresh object clears the recorded messages and errors, empties both paths and
        // sets the answer back to false.
        prompts_ = ScriptedPrompts();
    }
    void designerAddMoveUndoSave();
    void designerEditsPropertiesResizesAndUndoes();
    void designerBandsAndDeletion();
    void designerUndoesOneEditAtATime();
    void designerSavesWhatIsBeingTyped();
    void designerBandCaptionsAreNotClipped();
    void designerOpensATemplateFile();
    void designerOpensAnotherTemplateWithBlankFields();
    void windowsFitTheScreen();
    void previewFindsText();
    void previewAsksBeforeReplacingAPdf();
    void previewNavigatesAndTitles();
    void previewPrintsAndSavesTheSamePages();

  private:
    ScriptedPrompts prompts_;
};

void TestReportWindows::designerAddMoveUndoSave() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form1.lrf"));
    ReportDesigner designer(dataBandOnly(), path,
                            {QStringLiteral("Накладная"), kitLines(3), {}, {}});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));

    // Adding a text selects the new item as band 0, item 0, with the default text and a 40 x 5 mm
    // box at the band's origin, and marks the window modified.
    action(&designer, "act_add_text")->trigger();
    QCOMPARE(designer.selection(), (Selection{0, 0}));
    const ReportItem& added = designer.layout().bands[0].items.at(0);
    QCOMPARE(added.text, QStringLiteral("Текст"));
    QCOMPARE(added.geometry, QRectF(0, 0, 40, 5));
    QVERIFY(designer.isWindowModified());

    auto* canvas = designer.findChild<DesignCanvas*>(QStringLiteral("canvas"));
    QVERIFY(canvas);
    // The grip is taken at the centre of the item's screen rectangle, so the press lands inside
    // the item and starts a move rather than a resize.
    const QPoint grip = canvas->itemRect(0, 0).center().toPoint();
    // 4 pixels to the millimetre: 40 px right, 8 px down.
    drag(canvas, grip, grip + QPoint(40, 8));
    // The drag moves the item from (0, 0) to (10, 2) mm and keeps its 40 x 5 size.
    QCOMPARE(designer.layout().bands[0].items.at(0).geometry, QRectF(10, 2, 40, 5));

    // The whole drag is one undo step: one undo returns to the origin and one redo restores the
    // move.
    action(&designer, "act_undo")->trigger();
    QCOMPARE(designer.layout().bands[0].items.at(0).geometry, QRectF(0, 0, 40, 5));
    action(&designer, "act_redo")->trigger();
    QCOMPARE(designer.layout().bands[0].items.at(0).geometry, QRectF(10, 2, 40, 5));

    // Saving writes the file at the path given to the constructor, reports no error and clears the
    // modified flag, and the file reads back equal to the layout.
    action(&designer, "act_save")->trigger();
    QVERIFY(prompts_.errors.isEmpty());
    QVERIFY(!designer.isWindowModified());
    const auto saved = loadTemplate(path);
    QVERIFY(saved.has_value());
    QVERIFY(*saved == designer.layout());
    QCOMPARE(saved->bands.at(0).items.at(0).geometry, QRectF(10, 2, 40, 5));
}

void TestReportWindows::designerEditsPropertiesResizesAndUndoes() {
    QTemporaryDir dir;
    ReportDesigner designer(dataBandOnly(), dir.filePath("form1.lrf"), {});
    designer.show();
    action(&designer, "act_add_text")->trigger();
    // Returns a copy of the item each time, so every check reads the layout as it is after the
    // latest edit.
    const auto item = [&] { return designer.layout().bands[0].items.at(0); };

    // Each widget change is applied to the selected item at once, with no confirm step; index 2 of
    // cb_align is right alignment, as the check of hAlign shows.
    auto* text = designer.findChild<QPlainTextEdit*>(QStringLiteral("e_text"));
    text->setPlainText(QStringLiteral("Итого: [SUM(fsumm)]"));
    designer.findChild<QCheckBox*>(QStringLiteral("chk_bold"))->click();
    designer.findChild<QComboBox*>(QStringLiteral("cb_align"))->setCurrentIndex(2);
    designer.findChild<QCheckBox*>(QStringLiteral("chk_border_bottom"))->click();
    designer.findChild<QCheckBox*>(QStringLiteral("chk_wrap"))->click();
    designer.findChild<QDoubleSpinBox*>(QStringLiteral("e_font_size"))->setValue(12);
    QCOMPARE(item().text, QStringLiteral("Итого: [SUM(fsumm)]"));
    QVERIFY(item().font.bold);
    QCOMPARE(item().hAlign, HAlign::Right);
    QCOMPARE(item().borders, int(BorderBottom));
    QVERIFY(item().wordWrap);
    QCOMPARE(item().font.pointSize, 12.0);

    // The corner grip resizes; the band's bottom edge sets its height.
    auto* canvas = designer.findChild<DesignCanvas*>(QStringLiteral("canvas"));
    // At 4 px per mm, a drag of 20 px right and 12 px down grows the 40 x 5 mm box by 5 x 3 mm to
    // 45 x 8.
    const QPoint corner = canvas->itemRect(0, 0).bottomRight().toPoint();
    drag(canvas, corner, corner + QPoint(20, 12));
    QCOMPARE(item().geometry, QRectF(0, 0, 45, 8));
    // An item index of -1 selects the band itself, with no item.
    designer.select({0, -1});
    const QPointF edge = canvas->bandRect(0).bottomLeft() + QPointF(300, 0);
    // A 20 px drag on the band's bottom edge adds 5 mm: the height goes from 10 to 15 mm.
    drag(canvas, edge.toPoint(), edge.toPoint() + QPoint(0, 20));
    QCOMPARE(designer.layout().bands[0].height, 15.0);

    // The property panel follows undo, one step per edit.
    designer.select({0, 0});
    auto& undo = designer.undoStack();
    // The three undos run in reverse order of the edits: band height, resize, then font size, and
    // the spin box shows the restored size.
    undo.undo();  // band height
    undo.undo();  // resize
    QCOMPARE(item().geometry, QRectF(0, 0, 40, 5));
    undo.undo();  // font size
    QCOMPARE(designer.findChild<QDoubleSpinBox*>(QStringLiteral("e_font_size"))->value(),
             item().font.pointSize);
    while (undo.canUndo() && undo.index() > 1) undo.undo();
    QCOMPARE(item().text, QStringLiteral("Текст"));
    QVERIFY(!item().font.bold);
    QCOMPARE(designer.findChild<QPlainTextEdit*>(QStringLiteral("e_text"))->toPlainText(),
             QStringLiteral("Текст"));
}

void TestReportWindows::designerBandsAndDeletion() {
    QTemporaryDir dir;
    // An empty template has no band, so the add actions have nowhere to put an item.
    ReportDesigner designer(ReportTemplate{}, dir.filePath("form1.lrf"), {});
    // Without a band there is nowhere to put an item: the user is told so.
    action(&designer, "act_add_text")->trigger();
    // One message tells the user, and no band is created on the user's behalf.
    QCOMPARE(prompts_.messages.size(), 1);
    QVERIFY(designer.layout().bands.empty());

    QAction* footer = action(&designer, "act_band_page_footer");
    QAction* title = action(&designer, "act_band_report_title");
    // The page footer is added first, yet the report title ends up as band 0, so bands are kept in
    // kind order; the newly added band is selected.
    footer->trigger();
    title->trigger();
    // An action for a band kind that already exists is disabled, so a kind cannot be added twice.
    QVERIFY(!footer->isEnabled());
    QCOMPARE(designer.layout().bands.size(), size_t(2));
    QCOMPARE(designer.layout().bands[0].kind, BandKind::ReportTitle);
    QCOMPARE(designer.selection(), (Selection{0, -1}));

    action(&designer, "act_add_line")->trigger();
    QCOMPARE(designer.layout().bands[0].items.at(0).kind, ItemKind::Line);
    // Delete removes the selected item first; with no item selected, it removes the band itself.
    action(&designer, "act_delete")->trigger();  // the line
    QVERIFY(designer.layout().bands[0].items.empty());
    action(&designer, "act_delete")->trigger();  // the band it was in
    QCOMPARE(designer.layout().bands.size(), size_t(1));
    // Once the title band is gone, its action is enabled again.
    QVERIFY(title->isEnabled());
    // Two undos bring back the band and then the line inside it.
    designer.undoStack().undo();
    designer.undoStack().undo();
    QCOMPARE(designer.layout().bands[0].items.size(), size_t(1));

    // Closing with changes asks; "No" leaves the file unwritten.
    prompts_.answer = false;
    // Answering no to the question closes the window without writing the file.
    QVERIFY(designer.close());
    QCOMPARE(prompts_.messages.last(), QStringLiteral("Сохранить изменения шаблона?"));
    QVERIFY(!QFile::exists(dir.filePath("form1.lrf")));
}

// The undo steps of the designer: one per edit; only repeated edits of one property of
// one item (typing, spinning) are merged into one.
void TestReportWindows::designerUndoesOneEditAtATime() {
    QTemporaryDir dir;
    ReportTemplate t;
    t.addBand(BandKind::ReportTitle, 10);
    ReportItem date;
    date.text = QStringLiteral("Дата");
    date.geometry = QRectF(0, 0, 40, 5);
    ReportItem projectName = date;
    projectName.text = QStringLiteral("Проект");
    projectName.geometry.moveLeft(50);
    t.bands[0].items = {date, projectName};
    // Both items sit in the report title band, 50 mm apart, so edits can be switched between two
    // items of one band.
    ReportDesigner designer(t, dir.filePath("form1.lrf"), {});
    const auto item = [&](int i) { return designer.layout().bands[0].items.at(size_t(i)); };
    auto* bold = designer.findChild<QCheckBox*>(QStringLiteral("chk_bold"));
    auto* italic = designer.findChild<QCheckBox*>(QStringLiteral("chk_italic"));
    auto* size = designer.findChild<QDoubleSpinBox*>(QStringLiteral("e_font_size"));
    auto* text = designer.findChild<QPlainTextEdit*>(QStringLiteral("e_text"));
    auto& undo = designer.undoStack();

    designer.select({0, 0});
    bold->click();
    // Three successive values of one property of one item merge into a single undo step.
    size->setValue(10);
    size->setValue(11);
    size->setValue(12);  // spun up: one step
    designer.select({0, 1});
    italic->click();
    for (const QString& typed : {"Проект:", "Проект: [", "Проект: [fproject]"}) {
        text->setPlainText(typed);
    }
    designer.select({0, 0});
    // Typing on the first item again does not merge with the typing on the second one, because
    // another item was edited in between; the five steps are bold, size, italic, typing on the
    // second item and typing on the first.
    text->setPlainText("Дата:");
    QCOMPARE(undo.count(), 5);

    undo.undo();  // the typing on «Дата»
    QCOMPARE(item(0).text, QStringLiteral("Дата"));
    QCOMPARE(item(1).text, QStringLiteral("Проект: [fproject]"));
    undo.undo();  // all the typing on «Проект»
    QCOMPARE(item(1).text, QStringLiteral("Проект"));
    QVERIFY(item(1).font.italic);
    undo.undo();  // italic on «Проект» alone
    QVERIFY(!item(1).font.italic);
    QCOMPARE(item(0).font.pointSize, 12.0);
    QVERIFY(item(0).font.bold);
    undo.undo();  // the spinning of the size
    QCOMPARE(item(0).font.pointSize, 9.0);
    QVERIFY(item(0).font.bold);
    undo.undo();  // bold
    QVERIFY(!item(0).font.bold);
    QVERIFY(!undo.canUndo());
}

// «Сохранить» writes what is still being typed: the text field applies as it is typed,
// and a number typed into a spin box counts without leaving the field.
void TestReportWindows::designerSavesWhatIsBeingTyped() {
    QTemporaryDir dir;
    const QString path = dir.filePath("form1.lrf");
    ReportDesigner designer(dataBandOnly(), path, {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    action(&designer, "act_add_text")->trigger();
    auto* text = designer.findChild<QPlainTextEdit*>(QStringLiteral("e_text"));
    // Key clicks go through the focused widgets as a user types; focus stays in the spin box while
    // saving, so the typed 14 must count without the field being left.
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, "Total: [SUM(fsumm)]");
    auto* size = designer.findChild<QDoubleSpinBox*>(QStringLiteral("e_font_size"));
    size->setFocus();
    size->selectAll();
    QTest::keyClicks(size, "14");
    action(&designer, "act_save")->trigger();
    const auto saved = loadTemplate(path);
    QVERIFY(saved.has_value());
    QCOMPARE(saved->bands[0].items.at(0).text, QStringLiteral("Total: [SUM(fsumm)]"));
    QCOMPARE(saved->bands[0].items.at(0).font.pointSize, 14.0);
    // Saving what was typed also clears the modified flag.
    QVERIFY(!designer.isWindowModified());
}

// The band captions stand whole beside the paper, with the mark of a repeated band.
void TestReportWindows::designerBandCaptionsAreNotClipped() {
    QTemporaryDir dir;
    ReportTemplate t;
    // One band of every kind, added in kind order, so band index k holds kind k.
    for (int k = 0; k < BandKindCount; ++k) t.addBand(BandKind(k), 6);
    t.band(BandKind::GroupHeader)->repeatOnEveryPage = true;
    ReportDesigner designer(t, dir.filePath("form1.lrf"), {});
    auto* canvas = designer.findChild<DesignCanvas*>(QStringLiteral("canvas"));
    QFont small = canvas->font();
    small.setPointSizeF(7);
    const QFontMetrics metrics(small);
    // The paper's width in pixels is the page width in mm times the canvas scale; the captions go
    // in the space to its right.
    const double paper = t.page.width * DesignCanvas::kPixelsPerMm;
    for (int k = 0; k < BandKindCount; ++k) {
        const int needed = metrics.horizontalAdvance(bandKindCaption(BandKind(k)));
        // Each caption, measured in a 7-point font, must fit between the paper and the canvas edge
        // with 4 px to spare.
        QVERIFY2(canvas->width() - paper - 4 >= needed, qPrintable(bandKindCaption(BandKind(k))));
    }

    // The band panel marks a group header to repeat on each page; other bands cannot be.
    auto* repeat = designer.findChild<QCheckBox*>(QStringLiteral("chk_repeat"));
    // Selection uses the band index; the kind value can be used because the bands were added one
    // per kind in kind order.
    designer.select({int(BandKind::Data), -1});
    QVERIFY(!repeat->isEnabled());
    designer.select({int(BandKind::GroupHeader), -1});
    QVERIFY(repeat->isEnabled());
    QVERIFY(repeat->isChecked());
    // Clicking the checked box clears the flag on the group header in the designer's layout.
    repeat->click();
    QVERIFY(!designer.layout().band(BandKind::GroupHeader)->repeatOnEveryPage);

    // The display format of a text, from the list or typed.
    t.bands[size_t(int(BandKind::Data))].items = {ReportItem{}};
    ReportDesigner second(t, dir.filePath("form1.lrf"), {});
    second.select({int(BandKind::Data), 0});
    auto* format = second.findChild<QComboBox*>(QStringLiteral("cb_format"));
    // A format picked from the list is stored as its text, and text typed into the editable box is
    // stored as well.
    format->setCurrentIndex(format->findText("# ##0,00"));
    QCOMPARE(second.layout().band(BandKind::Data)->items[0].format, QStringLiteral("# ##0,00"));
    format->setEditText("0,0");
    QCOMPARE(second.layout().band(BandKind::Data)->items[0].format, QStringLiteral("0,0"));
}

// «Открыть…» opens a template file, even a damaged one: what can be read is shown, the
// user told what was left out, and a save writes the mended file.
void TestReportWindows::designerOpensATemplateFile() {
    QTemporaryDir dir;
    ReportDesigner designer(dataBandOnly(), dir.filePath("form1.lrf"), {});

    const QString other = dir.filePath("копия.lrf");
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "<?xml version=\"1.0\"?>\n"
        "<zelmo-report version=\"1\">\n"
        "  <band kind=\"page-header\" height=\"7\">\n"
        "    <text x=\"0\" w=\"50\" h=\"7\">Наименование</text>\n"
        "    <text x=\"50\" w=\"20\" h=\"7\" align=\"сбоку\">Плохой</text>\n"
        "  </band>\n"
        "  <band kind=\"sidebar\" height=\"7\"><text>Чужая</text></band>\n"
        "  <band kind=\"data\" height=\"5\">\n"
        "    <text x=\"0\" w=\"50\" h=\"5\">[fdescr_f]</text>\n"
        "    <text x=\"50\" w=\"20\" h=\"5\">[fsumm]\n");  // breaks off
    file.close();
    prompts_.openPath = other;
    // The open action takes its path from the scripted open dialog and reads the file leniently.
    action(&designer, "act_open")->trigger();
    QCOMPARE(prompts_.messages.size(), 1);
    const QString told = prompts_.messages[0];
    QVERIFY2(told.contains("повреждён") && told.contains("строке 5") && told.contains("«сбоку»") &&
                 told.contains("«sidebar»"),
             qPrintable(told));
    const ReportTemplate& opened = designer.layout();
    // Only the page header and data bands survive: the bad text and the unknown band are left out,
    // and so is the cut-off text.
    QCOMPARE(opened.bands.size(), size_t(2));
    QCOMPARE(opened.bands[0].items.size(), size_t(1));
    QCOMPARE(opened.bands[0].items[0].text, QStringLiteral("Наименование"));
    QCOMPARE(opened.bands[1].items.at(0).text, QStringLiteral("[fdescr_f]"));
    QVERIFY(designer.windowTitle().contains("копия.lrf"));
    // The mended template counts as modified, and saving writes it to the opened file, not to the
    // path the designer started with.
    QVERIFY(designer.isWindowModified());
    action(&designer, "act_save")->trigger();
    QVERIFY(prompts_.errors.isEmpty());
    QVERIFY(*loadTemplate(other) == opened);
    QVERIFY(!QFile::exists(dir.filePath("form1.lrf")));

    // A file with nothing of a template: the shipped template is offered instead.
    QFile alien(dir.filePath("чужой.lrf"));
    QVERIFY(alien.open(QIODevice::WriteOnly));
    alien.write("<html><body>не шаблон</body></html>");
    alien.close();
    prompts_.openPath = alien.fileName();
    prompts_.messages.clear();
    prompts_.answer = false;
    action(&designer, "act_open")->trigger();
    // A file with nothing of a template leads to a question that says so; answering no keeps the
    // current layout.
    QVERIFY(prompts_.messages.last().contains("это не шаблон отчёта"));
    QVERIFY(designer.layout() == opened);
    prompts_.answer = true;
    action(&designer, "act_open")->trigger();
    // Answering yes replaces the layout with the shipped template and marks it modified, since it
    // is not yet saved under the opened name.
    QVERIFY(designer.layout() == *loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE)));
    QVERIFY(designer.isWindowModified());
}

// An item of one template was being edited when another template is opened: nothing is
// selected in the new one, and the greyed fields show none of the old item's values.
void TestReportWindows::designerOpensAnotherTemplateWithBlankFields() {
    QTemporaryDir dir;
    ReportDesigner designer(dataBandOnly(), dir.filePath("form1.lrf"), {});
    designer.show();
    action(&designer, "act_add_text")->trigger();
    auto* text = designer.findChild<QPlainTextEdit*>(QStringLiteral("e_text"));
    auto* size = designer.findChild<QDoubleSpinBox*>(QStringLiteral("e_font_size"));
    text->setPlainText(QStringLiteral("Прежний текст"));
    size->setValue(14);
    const QString other = dir.filePath("другой.lrf");
    saveTemplate(dataBandOnly(), other);
    // The scripted no answers the question about unsaved changes, so the first template is left
    // unsaved and the other one is opened.
    prompts_.answer = false;  // the first one is not saved
    prompts_.openPath = other;
    action(&designer, "act_open")->trigger();
    QVERIFY(designer.layout() == dataBandOnly());
    // With nothing selected in the new template, the text field is disabled and empty, and the
    // size box no longer shows the old value.
    QVERIFY(!text->isEnabled());
    QCOMPARE(text->toPlainText(), QString());
    QVERIFY(size->value() != 14);
}

void TestReportWindows::previewNavigatesAndTitles() {
    const auto layout = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    QVERIFY(layout.has_value());
    // 150 rows over the shipped template give at least three pages, which lets next, previous,
    // first and last all be checked.
    const auto data = kitLines(150);
    ReportPreview preview(render(*layout, *data, {}, {QStringLiteral("Накладная")}));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QVERIFY(preview.windowTitle().contains(QStringLiteral("Накладная")));
    const int pages = preview.pageCount();
    QVERIFY(pages >= 3);
    auto* label = preview.findChild<QLabel*>(QStringLiteral("label_page"));
    const auto button = [&](const char* name) {
        return preview.findChild<QPushButton*>(QString::fromLatin1(name));
    };
    // The label counts pages from 1, while currentPage() counts from 0, so the last page is pages
    // - 1.
    QCOMPARE(label->text(), QStringLiteral("Страница 1 из %1").arg(pages));
    // The previous button is disabled on the first page and the next button on the last.
    QVERIFY(!button("btn_prev")->isEnabled());
    QTest::mouseClick(button("btn_next"), Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("Страница 2 из %1").arg(pages));
    QTest::mouseClick(button("btn_last"), Qt::LeftButton);
    QCOMPARE(preview.currentPage(), pages - 1);
    QVERIFY(!button("btn_next")->isEnabled());
    QTest::mouseClick(button("btn_first"), Qt::LeftButton);
    QCOMPARE(preview.currentPage(), 0);

    auto* view = preview.findChild<QWidget*>(QStringLiteral("page_view"));
    const int width = view->width();
    preview.findChild<QComboBox*>(QStringLiteral("cb_zoom"))
        ->setCurrentText(QStringLiteral("200%"));
    // Choosing 200% sets the zoom to 2.0, and the page view must grow to more than one and a half
    // times its earlier width.
    QCOMPARE(preview.zoom(), 2.0);
    QVERIFY(view->width() > width * 3 / 2);
}

void TestReportWindows::previewPrintsAndSavesTheSamePages() {
    const auto layout = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    QVERIFY(layout.has_value());
    // 90 rows give several pages, enough to compare the saved and printed documents page by page.
    const auto data = kitLines(90);
    ReportPreview preview(render(*layout, *data, {}, {QStringLiteral("Накладная")}));
    QTemporaryDir dir;

    prompts_.savePath = dir.filePath(QStringLiteral("saved.pdf"));
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btn_pdf")), Qt::LeftButton);
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    // The printer chooser is replaced so that printing writes a PDF to a known file instead of
    // opening a print dialog.
    preview.setPrinterChooser([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btn_print")), Qt::LeftButton);
    QVERIFY(prompts_.errors.isEmpty());

    const QStringList saved = pdfPages(prompts_.savePath);
    // The saved PDF has as many pages as the preview, and the printed one has the same text on
    // each page.
    QCOMPARE(saved.size(), preview.pageCount());
    QCOMPARE(pdfPages(printed), saved);
    // The last page carries the total line of the shipped template.
    QVERIFY(saved.last().contains(QStringLiteral("Стоимость проекта, руб.:")));

    // A cancelled dialog writes nothing; an unwritable file is reported, not thrown.
    prompts_.savePath.clear();
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btn_pdf")), Qt::LeftButton);
    prompts_.savePath = dir.filePath(QStringLiteral("нет/отчёт.pdf"));
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btn_pdf")), Qt::LeftButton);
    // Only the save into the missing folder gives an error, so the count of one also shows that
    // the cancelled save reported nothing.
    QCOMPARE(prompts_.errors.size(), 1);
    QVERIFY(prompts_.errors[0].contains(QStringLiteral("отчёт.pdf")));
}

void TestReportWindows::windowsFitTheScreen() {
    const auto layout = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    ReportPreview preview(render(*layout, *kitLines(3), {}, {QStringLiteral("Накладная")}));
    QTemporaryDir dir;
    ReportDesigner designer(*layout, dir.filePath("form1.lrf"), {});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (QWidget* window : {static_cast<QWidget*>(&preview), static_cast<QWidget*>(&designer)}) {
        // Room is left for the frame and title bar the window manager adds.
        QVERIFY2(window->width() + 16 <= area.width() && window->height() + 48 <= area.height(),
                 qPrintable(window->objectName()));
        QVERIFY(area.contains(window->pos()));
    }
    // The navigation buttons carry icons, not symbols the fonts lack, and Russian tips.
    for (const char* name : {"btn_first", "btn_prev", "btn_next", "btn_last"}) {
        // Each navigation button has an icon, no text, and a tooltip containing "страница".
        auto* button = preview.findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(!button->icon().isNull(), name);
        QVERIFY(button->text().isEmpty());
        QVERIFY(button->toolTip().contains(QStringLiteral("страница")));
    }
}

void TestReportWindows::previewFindsText() {
    const auto layout = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    const auto data = kitLines(150);
    ReportPreview preview(render(*layout, *data, {}, {QStringLiteral("Накладная")}));
    auto* find = preview.findChild<QLineEdit*>(QStringLiteral("e_find"));
    auto* found = preview.findChild<QLabel*>(QStringLiteral("label_found"));
    const auto button = [&](const char* name) {
        return preview.findChild<QPushButton*>(QString::fromLatin1(name));
    };

    // Lowercase input finds the capitalised row text, so the search ignores case; only row 140
    // matches.
    find->setText(QStringLiteral("строка 140"));  // any case
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(found->text(), QStringLiteral("1 из 1"));
    const ReportPreview::Match match = preview.currentMatch();
    // Finding a match moves the preview to the match's page; a row that far down is past page 0,
    // and the match's rectangle is not empty.
    QCOMPARE(preview.currentPage(), match.page);
    QVERIFY(match.page > 0);
    QVERIFY(!match.rect.isEmpty());

    // "Строка 14" is in Строка 14 and Строка 140 to 149: eleven lines, cycled through.
    find->setText(QStringLiteral("Строка 14"));
    button("btn_first")->click();
    // Searching from the first page, match 1 is on page 0.
    QTest::mouseClick(button("btn_find_next"), Qt::LeftButton);
    QCOMPARE(found->text(), QStringLiteral("1 из 11"));
    QCOMPARE(preview.currentPage(), 0);
    // Going back from match 1 wraps to match 11 on the last page, and going forward from there
    // wraps to match 1.
    QTest::mouseClick(button("btn_find_prev"), Qt::LeftButton);
    QCOMPARE(found->text(), QStringLiteral("11 из 11"));
    QCOMPARE(preview.currentPage(), preview.pageCount() - 1);
    QTest::mouseClick(button("btn_find_next"), Qt::LeftButton);
    QCOMPARE(found->text(), QStringLiteral("1 из 11"));

    find->setText(QStringLiteral("Нет такого"));
    QTest::mouseClick(button("btn_find_next"), Qt::LeftButton);
    // With no match the label says so and currentMatch() gives a negative page.
    QCOMPARE(found->text(), QStringLiteral("Не найдено"));
    QVERIFY(preview.currentMatch().page < 0);
}

void TestReportWindows::previewAsksBeforeReplacingAPdf() {
    // Two rows over a single data band make a one-page report, enough for writing a PDF.
    ReportPreview preview(render(dataBandOnly(), *kitLines(2), {}, {QStringLiteral("Накладная")}));
    QTemporaryDir dir;
    prompts_.savePath = dir.filePath(QStringLiteral("накладная.pdf"));
    QFile existing(prompts_.savePath);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("прежний файл");
    existing.close();

    prompts_.answer = false;
    // The save path points at an existing file, so the user is asked before it is replaced;
    // answering no keeps the old content.
    preview.btn_pdfClick();
    QCOMPARE(prompts_.messages.size(), 1);
    QVERIFY(prompts_.messages[0].contains(QStringLiteral("уже существует. Заменить его?")));
    QFile kept(prompts_.savePath);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(kept.readAll()), QStringLiteral("прежний файл"));
    kept.close();

    prompts_.answer = true;
    // Answering yes replaces the file with the PDF, whose content starts with the PDF signature.
    preview.btn_pdfClick();
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll().startsWith("%PDF"));
}

// QTEST_MAIN is used here rather than the GUI-less variant, because the windows need a widget
// application.
QTEST_MAIN(TestReportWindows)
#include "tst_report_windows.moc"
