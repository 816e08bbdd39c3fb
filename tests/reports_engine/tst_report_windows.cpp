#include <QPrinter>
#include <QtTest>
#include <QtWidgets>

#include "reports/engine/template_file.h"
#include "reports/print/report_designer.h"
#include "reports/print/report_preview.h"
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
    QString openFile(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return savePath;
    }

    QString savePath;
    bool answer = false;
    QStringList messages;
    QStringList errors;
};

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

ReportTemplate dataBandOnly() {
    ReportTemplate t;
    t.addBand(BandKind::Data, 10);
    return t;
}

QStringList pdfPages(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, "-"});
    pdftotext.waitForFinished(60000);
    return QString::fromUtf8(pdftotext.readAllStandardOutput())
        .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

QAction* action(QWidget* window, const char* name) {
    return window->findChild<QAction*>(QString::fromLatin1(name));
}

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
    void init() { setPrompts(&prompts_); }
    void cleanup() {
        setPrompts(nullptr);
        prompts_ = ScriptedPrompts();
    }
    void designerAddMoveUndoSave();
    void designerEditsPropertiesResizesAndUndoes();
    void designerBandsAndDeletion();
    void designerOpenCommandLoadsNothing();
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

    action(&designer, "act_add_text")->trigger();
    QCOMPARE(designer.selection(), (Selection{0, 0}));
    const ReportItem& added = designer.layout().bands[0].items.at(0);
    QCOMPARE(added.text, QStringLiteral("Текст"));
    QCOMPARE(added.geometry, QRectF(0, 0, 40, 5));
    QVERIFY(designer.isWindowModified());

    auto* canvas = designer.findChild<DesignCanvas*>(QStringLiteral("canvas"));
    QVERIFY(canvas);
    const QPoint grip = canvas->itemRect(0, 0).center().toPoint();
    // 4 pixels to the millimetre: 40 px right, 8 px down.
    drag(canvas, grip, grip + QPoint(40, 8));
    QCOMPARE(designer.layout().bands[0].items.at(0).geometry, QRectF(10, 2, 40, 5));

    action(&designer, "act_undo")->trigger();
    QCOMPARE(designer.layout().bands[0].items.at(0).geometry, QRectF(0, 0, 40, 5));
    action(&designer, "act_redo")->trigger();
    QCOMPARE(designer.layout().bands[0].items.at(0).geometry, QRectF(10, 2, 40, 5));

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
    const auto item = [&] { return designer.layout().bands[0].items.at(0); };

    auto* text = designer.findChild<QLineEdit*>(QStringLiteral("e_text"));
    text->setText(QStringLiteral("Итого: [SUM(fsumm)]"));
    Q_EMIT text->editingFinished();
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
    const QPoint corner = canvas->itemRect(0, 0).bottomRight().toPoint();
    drag(canvas, corner, corner + QPoint(20, 12));
    QCOMPARE(item().geometry, QRectF(0, 0, 45, 8));
    designer.select({0, -1});
    const QPointF edge = canvas->bandRect(0).bottomLeft() + QPointF(300, 0);
    drag(canvas, edge.toPoint(), edge.toPoint() + QPoint(0, 20));
    QCOMPARE(designer.layout().bands[0].height, 15.0);

    // The property panel follows undo, one step per edit.
    designer.select({0, 0});
    auto& undo = designer.undoStack();
    undo.undo();  // band height
    undo.undo();  // resize
    QCOMPARE(item().geometry, QRectF(0, 0, 40, 5));
    undo.undo();  // font size
    QCOMPARE(designer.findChild<QDoubleSpinBox*>(QStringLiteral("e_font_size"))->value(),
             item().font.pointSize);
    while (undo.canUndo() && undo.index() > 1) undo.undo();
    QCOMPARE(item().text, QStringLiteral("Текст"));
    QVERIFY(!item().font.bold);
    QCOMPARE(designer.findChild<QLineEdit*>(QStringLiteral("e_text"))->text(),
             QStringLiteral("Текст"));
}

void TestReportWindows::designerBandsAndDeletion() {
    QTemporaryDir dir;
    ReportDesigner designer(ReportTemplate{}, dir.filePath("form1.lrf"), {});
    // Without a band there is nowhere to put an item: the user is told so.
    action(&designer, "act_add_text")->trigger();
    QCOMPARE(prompts_.messages.size(), 1);
    QVERIFY(designer.layout().bands.empty());

    QAction* footer = action(&designer, "act_band_page_footer");
    QAction* title = action(&designer, "act_band_report_title");
    footer->trigger();
    title->trigger();
    QVERIFY(!footer->isEnabled());
    QCOMPARE(designer.layout().bands.size(), size_t(2));
    QCOMPARE(designer.layout().bands[0].kind, BandKind::ReportTitle);
    QCOMPARE(designer.selection(), (Selection{0, -1}));

    action(&designer, "act_add_line")->trigger();
    QCOMPARE(designer.layout().bands[0].items.at(0).kind, ItemKind::Line);
    action(&designer, "act_delete")->trigger();  // the line
    QVERIFY(designer.layout().bands[0].items.empty());
    action(&designer, "act_delete")->trigger();  // the band it was in
    QCOMPARE(designer.layout().bands.size(), size_t(1));
    QVERIFY(title->isEnabled());
    designer.undoStack().undo();
    designer.undoStack().undo();
    QCOMPARE(designer.layout().bands[0].items.size(), size_t(1));

    // Closing with changes asks; "No" leaves the file unwritten.
    prompts_.answer = false;
    QVERIFY(designer.close());
    QCOMPARE(prompts_.messages.last(), QStringLiteral("Сохранить изменения шаблона?"));
    QVERIFY(!QFile::exists(dir.filePath("form1.lrf")));
}

void TestReportWindows::designerOpenCommandLoadsNothing() {
    QTemporaryDir dir;
    ReportDesigner designer(dataBandOnly(), dir.filePath("form1.lrf"), {});
    action(&designer, "act_open")->trigger();  // no callback set: nothing happens
    int calls = 0;
    designer.setLoadCallback([&] { ++calls; });
    action(&designer, "act_open")->trigger();
    QCOMPARE(calls, 1);
    QVERIFY(designer.layout() == dataBandOnly());
    QVERIFY(designer.undoStack().isClean());
}

void TestReportWindows::previewNavigatesAndTitles() {
    const auto layout = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    QVERIFY(layout.has_value());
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
    QCOMPARE(label->text(), QStringLiteral("Страница 1 из %1").arg(pages));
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
    QCOMPARE(preview.zoom(), 2.0);
    QVERIFY(view->width() > width * 3 / 2);
}

void TestReportWindows::previewPrintsAndSavesTheSamePages() {
    const auto layout = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    QVERIFY(layout.has_value());
    const auto data = kitLines(90);
    ReportPreview preview(render(*layout, *data, {}, {QStringLiteral("Накладная")}));
    QTemporaryDir dir;

    prompts_.savePath = dir.filePath(QStringLiteral("saved.pdf"));
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btn_pdf")), Qt::LeftButton);
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    preview.setPrinterChooser([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btn_print")), Qt::LeftButton);
    QVERIFY(prompts_.errors.isEmpty());

    const QStringList saved = pdfPages(prompts_.savePath);
    QCOMPARE(saved.size(), preview.pageCount());
    QCOMPARE(pdfPages(printed), saved);
    QVERIFY(saved.last().contains(QStringLiteral("Стоимость проекта, руб.:")));

    // A cancelled dialog writes nothing; an unwritable file is reported, not thrown.
    prompts_.savePath.clear();
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btn_pdf")), Qt::LeftButton);
    prompts_.savePath = dir.filePath(QStringLiteral("нет/отчёт.pdf"));
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btn_pdf")), Qt::LeftButton);
    QCOMPARE(prompts_.errors.size(), 1);
    QVERIFY(prompts_.errors[0].contains(QStringLiteral("отчёт.pdf")));
}

QTEST_MAIN(TestReportWindows)
#include "tst_report_windows.moc"
