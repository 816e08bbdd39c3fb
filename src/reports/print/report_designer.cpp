/*
 * A Qt main window for editing a report template: a canvas with rulers in the middle, a dock with
 * fields to drag on the left, and a property panel on the right. Every edit goes through change(),
 * which copies the template, applies a lambda to the copy and, if anything differs, pushes a
 * TemplateChange holding whole before and after snapshots. QUndoStack::push runs redo at once, and
 * redo and undo both call setLayoutState. That method stores the template, hands it to the canvas,
 * drops selections that no longer exist, and refreshes the panel, rulers and actions.
 * showProperties fills the panel with every child widget's signals blocked, so filling it never
 * comes back as an edit.
 */
#include "reports/print/report_designer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "reports/engine/display_format.h"
#include "reports/engine/expression.h"
#include "reports/engine/report_render.h"
#include "reports/engine/template_file.h"
#include "reports/print/design_bands.h"
#include "reports/print/design_ruler.h"
#include "reports/print/page_setup_dialog.h"
#include "reports/print/report_preview.h"
#include "reports/print/screen_fit.h"
#include "store/app_error.h"
#include "ui/prompts.h"

namespace report {

// One undoable step: the whole template before and after it. Templates are small, and
// a snapshot cannot get out of step with the edit it undoes.
class TemplateChange : public QUndoCommand {
  public:
    // designer_ is called on every undo and redo, so the designer must outlive the command; the
    // snapshots are moved in, so the caller's copies are not kept.
    TemplateChange(ReportDesigner* designer, ReportTemplate before, ReportTemplate after,
                   const QString& what, QString mergeKey)
        : QUndoCommand(what),
          designer_(designer),
          before_(std::move(before)),
          after_(std::move(after)),
          mergeKey_(std::move(mergeKey)) {}

    // Undo and redo replace the whole template rather than reversing a step, so selection pruning
    // and panel refresh in setLayoutState run both ways.
    void undo() override { designer_->setLayoutState(before_); }
    void redo() override { designer_->setLayoutState(after_); }
    // Only steps of one property of one item, in a row, are undone together.
    int id() const override { return mergeKey_.isEmpty() ? -1 : 1; }
    // Two steps merge only if they share a key and the new step starts from exactly the template
    // this one ends at. For example, typing two letters gives T0→T1 and T1→T2; they become T0→T2,
    // and one undo restores T0.
    bool mergeWith(const QUndoCommand* other) override {
        // Qt offers mergeWith only a command with the same id, and every command pushed in this
        // file is a TemplateChange, so the downcast matches the object.
        const auto* next = static_cast<const TemplateChange*>(other);
        if (next->mergeKey_ != mergeKey_ || next->before_ != after_) return false;
        after_ = next->after_;
        return true;
    }

  private:
    ReportDesigner* designer_;
    // before_ stays fixed, while after_ moves forward with each merged step.
    ReportTemplate before_;
    ReportTemplate after_;
    // An empty key makes id() return -1, which Qt never merges.
    QString mergeKey_;
};

namespace {

// The action is owned by parent; a default, empty key sequence leaves it without a shortcut.
QAction* namedAction(QObject* parent, const QString& name, const QString& text,
                     const QKeySequence& key = {}) {
    auto* action = new QAction(text, parent);
    action->setObjectName(name);
    action->setShortcut(key);
    return action;
}

// Keyboard tracking is off, so valueChanged fires on Enter, on leaving the field or on the arrows,
// not on each digit; applyPendingInput commits what is still only typed.
QDoubleSpinBox* lengthBox(QWidget* parent, const QString& name, double max) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, max);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" мм"));
    box->setKeyboardTracking(false);
    box->setLocale(QLocale(QLocale::Russian, QLocale::Russia));  // a decimal comma
    return box;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// What the names of the list of fields hold, as the author needs to know it.
QString describeName(const QString& name) {
    // Built once on first call; value() gives an empty string for names not listed, and
    // buildFieldList then shows the bare name.
    static const QHash<QString, QString> known{
        {QStringLiteral("_id"), QStringLiteral("номер строки комплекта в базе")},
        {QStringLiteral("fdescr_pro"), QStringLiteral("наименование по проекту")},
        {QStringLiteral("fizm"), QStringLiteral("единица измерения")},
        {QStringLiteral("fquantity"), QStringLiteral("количество")},
        {QStringLiteral("fcena"), QStringLiteral("цена в валюте строки")},
        {QStringLiteral("fskidka"), QStringLiteral("коэффициент строки")},
        {QStringLiteral("fsumm"), QStringLiteral("сумма строки, руб.")},
        {QStringLiteral("ffirm"), QStringLiteral("поставщик")},
        {QStringLiteral("fgroup"), QStringLiteral("группа товаров")},
        {QStringLiteral("fdescr_f"), QStringLiteral("наименование по прайс-листу")},
        {QStringLiteral("fproject"), QStringLiteral("проект")},
        {QStringLiteral("fobject"), QStringLiteral("объект")},
        {QStringLiteral("farticul"), QStringLiteral("артикул")},
        {QStringLiteral("fmodel"), QStringLiteral("модель по проекту")},
        {QStringLiteral("fvaluta"), QStringLiteral("валюта цены (RUB, USD, EUR)")},
        {QStringLiteral("sumObName"), QStringLiteral("стоимость одного объекта строки")},
        {QStringLiteral("countObName"), QStringLiteral("число таких объектов в проекте")},
        {QStringLiteral("totalObName"), QStringLiteral("стоимость всех таких объектов")},
        {QStringLiteral("sumProject"), QStringLiteral("стоимость проекта")},
        {QStringLiteral("kursCB"), QStringLiteral("курсы валют, по которым считан комплект")},
        {QStringLiteral("PAGE"), QStringLiteral("номер страницы")},
        {QStringLiteral("PAGES"), QStringLiteral("число страниц")},
        {QStringLiteral("DATE"), QStringLiteral("сегодняшняя дата")},
        {QStringLiteral("TITLE"), QStringLiteral("заголовок отчёта")},
        {QStringLiteral("CONTINUED"),
         QStringLiteral("«(продолжение)» в заголовке группы на следующей странице")},
        {QStringLiteral("SUM(fsumm)"), QStringLiteral("сумма строк группы, руб.")},
        {QStringLiteral("TOTAL(fsumm)"), QStringLiteral("сумма всех строк отчёта, руб.")},
    };
    return known.value(name);
}

// The list of fields hands the name in brackets to a drag, ready to drop on the canvas.
class FieldList : public QListWidget {
  public:
    using QListWidget::QListWidget;

  protected:
    // An empty selection yields no data, so no drag starts. Only the first entry travels, as its
    // bracketed UserRole text; heading rows have no flags and cannot be dragged.
    QMimeData* mimeData(const QList<QListWidgetItem*>& entries) const override {
        if (entries.isEmpty()) return nullptr;
        auto* data = new QMimeData;
        data->setText(entries.first()->data(Qt::UserRole).toString());
        return data;
    }
};

// A small picture of an alignment for the toolbar: the guide line and two items.
QIcon alignIcon(AlignOp op) {
    // A 20×20 transparent pixmap: items in blue, the guide line in red.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor item(70, 110, 190);
    const QColor guide(200, 40, 40);
    switch (op) {
        case AlignOp::Left:
        case AlignOp::Right:
        case AlignOp::HCenters: {
            // Column of the guide: 3 for left, 16 for right, 10 for centres.
            const int x = op == AlignOp::Left ? 3 : op == AlignOp::Right ? 16 : 10;
            const int w1 = 12, w2 = 7;
            const auto left = [&](int w) {
                // Left edge of an item of width w. Right keeps the right edge at 17 (w 12 gives
                // 5..16, touching the guide at 16); centres use 10 - w/2 (w 12 gives 4..15, w 7
                // gives 7..13).
                return op == AlignOp::Left ? 3 : op == AlignOp::Right ? 17 - w : 10 - w / 2;
            };
            p.fillRect(left(w1), 4, w1, 4, item);
            p.fillRect(left(w2), 12, w2, 4, item);
            p.fillRect(x, 1, 1, 18, guide);
            break;
        }
        case AlignOp::Top:
        case AlignOp::Bottom:
        case AlignOp::VCenters: {
            const int y = op == AlignOp::Top ? 3 : op == AlignOp::Bottom ? 16 : 10;
            // Same scheme turned on its side: top edge 3, bottom edge 17 - h, or centred on 10.
            const auto top = [&](int h) {
                return op == AlignOp::Top ? 3 : op == AlignOp::Bottom ? 17 - h : 10 - h / 2;
            };
            p.fillRect(4, top(12), 4, 12, item);
            p.fillRect(12, top(7), 4, 7, item);
            p.fillRect(1, y, 18, 1, guide);
            break;
        }
        // Two bars of equal length for same width, and two of equal height below.
        case AlignOp::SameWidth:
            p.fillRect(3, 4, 14, 4, item);
            p.fillRect(3, 12, 14, 4, item);
            break;
        case AlignOp::SameHeight:
            p.fillRect(4, 3, 4, 14, item);
            p.fillRect(12, 3, 4, 14, item);
            break;
        // Three bars at equal spacing (1, 8, 15) for the distribute operations.
        case AlignOp::DistributeH:
            for (int x : {1, 8, 15}) p.fillRect(x, 5, 4, 10, item);
            break;
        case AlignOp::DistributeV:
            for (int y : {1, 8, 15}) p.fillRect(5, y, 10, 4, item);
            break;
    }
    return QIcon(pixmap);
}

// Zoom levels of the list and of Ctrl+wheel, Ctrl+plus and Ctrl+minus.
constexpr double kZoomLevels[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
// Negative values mark the fit modes in the zoom combo's data, so the code tests for any value
// below zero instead of each constant.
constexpr double kFitWidth = -1;
constexpr double kFitPage = -2;

}  // namespace

// Order matters here: canvas_ has to exist before buildCanvasArea places it and before
// buildZoomAndGrid reads its grid settings, and setLayoutState runs last because it touches the
// band menu, zoom combo, panel and rulers built here.
ReportDesigner::ReportDesigner(ReportTemplate layout, QString templatePath, Report report,
                               QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      layout_(std::move(layout)),
      path_(std::move(templatePath)),
      report_(std::move(report)) {
    setObjectName(QStringLiteral("ReportDesigner"));
    // The [*] marker is shown by Qt only while setWindowModified(true), which the undo stack's
    // clean state drives below.
    setWindowTitle(QStringLiteral("Редактор шаблона — %1[*]").arg(QFileInfo(path_).fileName()));
    fitToScreen(this, QSize(1560, 940));

    canvas_ = new DesignCanvas(this);
    setCentralWidget(buildCanvasArea());

    auto* properties = new QDockWidget(QStringLiteral("Свойства"), this);
    properties->setObjectName(QStringLiteral("dock_properties"));
    properties->setWidget(buildProperties());
    // Movable only: the docks cannot be closed or floated off.
    properties->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::RightDockWidgetArea, properties);
    auto* fields = new QDockWidget(QStringLiteral("Поля и переменные"), this);
    fields->setObjectName(QStringLiteral("dock_fields"));
    fields->setWidget(buildFieldList());
    fields->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, fields);
    // Starting widths in pixels: 250 for the field list, 430 for the properties.
    resizeDocks({fields, properties}, {250, 430}, Qt::Horizontal);
    buildActions();
    statusBar()->showMessage(
        QStringLiteral("Перетаскивайте элементы мышью; угол выделенного элемента меняет его "
                       "размер, нижний край полосы — её высоту. Shift+щелчок или рамка "
                       "выделяют несколько элементов, стрелки сдвигают их."));

    // Selection changes from the canvas refresh the panel, the enabled actions and the ruler
    // marks.
    connect(canvas_, &DesignCanvas::selectionChanged, this, [this] {
        showProperties();
        updateActions();
        updateRulers();
    });
    // During a drag the template is replaced live without an undo step; the canvas is pointed at
    // layout_ again after the assignment.
    connect(canvas_, &DesignCanvas::dragged, this, [this](const ReportTemplate& edited) {
        layout_ = edited;
        canvas_->setTemplate(&layout_);
        showProperties();
        updateRulers();
    });
    connect(canvas_, &DesignCanvas::nudged, this, &ReportDesigner::nudge);
    connect(canvas_, &DesignCanvas::zoomStepped, this,
            [this](int steps, QPointF at) { stepZoom(steps, at); });
    connect(canvas_, &DesignCanvas::textDropped, this, &ReportDesigner::addTextAt);
    // At the end of a drag one unmerged step goes on the stack: the canvas's snapshot from before
    // the drag, and layout_ as the drag left it. Its redo sets the same template again, which only
    // refreshes.
    connect(canvas_, &DesignCanvas::dragFinished, this,
            [this](const ReportTemplate& before, const QString& what) {
                undo_.push(new TemplateChange(this, before, layout_, what, {}));
            });
    // Undo, redo and save move the stack to or from its clean index, which shows or hides the [*]
    // marker.
    connect(&undo_, &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    setLayoutState(layout_);
}

void ReportDesigner::buildActions() {
    auto* act_open = namedAction(this, QStringLiteral("act_open"), QStringLiteral("Открыть…"),
                                 QKeySequence::Open);
    auto* act_save = namedAction(this, QStringLiteral("act_save"), QStringLiteral("Сохранить"),
                                 QKeySequence::Save);
    auto* act_preview =
        namedAction(this, QStringLiteral("act_preview"), QStringLiteral("Просмотр"));
    auto* act_close = namedAction(this, QStringLiteral("act_close"), QStringLiteral("Закрыть"));
    // The menu says what would be undone ("Отменить: Вставка"); the toolbar keeps it short.
    const auto stepAction = [this](const QString& name, const QString& verb,
                                   const QKeySequence& key) {
        auto* action = namedAction(this, name, verb, key);
        action->setIconText(verb);
        // Disabled at first; canUndoChanged and canRedoChanged switch them on and off from then
        // on.
        action->setEnabled(false);
        return action;
    };
    QAction* act_undo =
        stepAction(QStringLiteral("act_undo"), QStringLiteral("Отменить"), QKeySequence::Undo);
    QAction* act_redo =
        stepAction(QStringLiteral("act_redo"), QStringLiteral("Повторить"), QKeySequence::Redo);
    connect(act_undo, &QAction::triggered, &undo_, &QUndoStack::undo);
    connect(act_redo, &QAction::triggered, &undo_, &QUndoStack::redo);
    connect(&undo_, &QUndoStack::canUndoChanged, act_undo, &QAction::setEnabled);
    connect(&undo_, &QUndoStack::canRedoChanged, act_redo, &QAction::setEnabled);
    // The stack's text is empty when there is nothing to undo, and then the plain verb is shown.
    connect(&undo_, &QUndoStack::undoTextChanged, act_undo, [act_undo](const QString& what) {
        act_undo->setText(what.isEmpty() ? QStringLiteral("Отменить")
                                         : QStringLiteral("Отменить: ") + what);
    });
    connect(&undo_, &QUndoStack::redoTextChanged, act_redo, [act_redo](const QString& what) {
        act_redo->setText(what.isEmpty() ? QStringLiteral("Повторить")
                                         : QStringLiteral("Повторить: ") + what);
    });
    auto* act_add_text = namedAction(this, QStringLiteral("act_add_text"), QStringLiteral("Текст"));
    auto* act_add_line = namedAction(this, QStringLiteral("act_add_line"), QStringLiteral("Линия"));
    auto* act_add_rect = namedAction(this, QStringLiteral("act_add_rect"), QStringLiteral("Рамка"));
    auto* act_add_image =
        namedAction(this, QStringLiteral("act_add_image"), QStringLiteral("Рисунок…"));
    act_add_image->setToolTip(
        QStringLiteral("Рисунок из файла (логотип), хранится в самом шаблоне"));
    auto* act_page_setup =
        namedAction(this, QStringLiteral("act_page_setup"), QStringLiteral("Параметры страницы…"));
    auto* act_delete = namedAction(this, QStringLiteral("act_delete"), QStringLiteral("Удалить"),
                                   QKeySequence::Delete);
    auto* act_copy = namedAction(this, QStringLiteral("act_copy"), QStringLiteral("Копировать"),
                                 QKeySequence::Copy);
    auto* act_cut =
        namedAction(this, QStringLiteral("act_cut"), QStringLiteral("Вырезать"), QKeySequence::Cut);
    auto* act_paste = namedAction(this, QStringLiteral("act_paste"), QStringLiteral("Вставить"),
                                  QKeySequence::Paste);
    act_paste->setToolTip(
        QStringLiteral("Вставить элементы в выделенную полосу или в полосу выделенного элемента"));
    auto* act_duplicate =
        namedAction(this, QStringLiteral("act_duplicate"), QStringLiteral("Дублировать"),
                    QKeySequence(Qt::CTRL | Qt::Key_D));
    // updateActions enables these only while at least one item is selected.
    selectionActions_ = {act_copy, act_cut, act_duplicate};

    bandMenu_ = new QMenu(QStringLiteral("Полоса"), this);
    bandMenu_->setObjectName(QStringLiteral("menu_bands"));
    // One action per BandKind, in enum order. setLayoutState turns an action's position in this
    // menu back into a BandKind, so the menu must hold these actions and nothing else.
    for (int k = 0; k < BandKindCount; ++k) {
        const auto kind = BandKind(k);
        auto* action = bandMenu_->addAction(bandKindCaption(kind));
        // The key's hyphens become underscores in the object name.
        action->setObjectName(QStringLiteral("act_band_") +
                              bandKindKey(kind).replace(QLatin1Char('-'), QLatin1Char('_')));
        connect(action, &QAction::triggered, this, [this, kind] { addBand(kind); });
    }

    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->addActions({act_open, act_save, act_preview});
    file->addSeparator();
    file->addAction(act_page_setup);
    file->addSeparator();
    file->addAction(act_close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Правка"));
    edit->addActions({act_undo, act_redo});
    edit->addSeparator();
    edit->addActions({act_cut, act_copy, act_paste, act_duplicate});
    edit->addSeparator();
    edit->addActions({act_add_text, act_add_line, act_add_rect, act_add_image});
    edit->addMenu(bandMenu_);
    edit->addSeparator();
    edit->addAction(act_delete);

    QMenu* align = menuBar()->addMenu(QStringLiteral("Выравнивание"));
    align->setObjectName(QStringLiteral("menu_align"));
    QToolBar* alignBar = new QToolBar(QStringLiteral("Выравнивание"), this);
    alignBar->setObjectName(QStringLiteral("tb_align"));
    alignBar->setIconSize(QSize(20, 20));
    // Each alignment action keeps its op as int data, which updateActions reads back to decide
    // whether it needs two or three items.
    for (const AlignAction& a : alignActions()) {
        auto* action = namedAction(this, QString::fromLatin1(a.name), QString::fromUtf8(a.caption));
        action->setIcon(alignIcon(a.op));
        action->setData(int(a.op));
        const AlignOp op = a.op;
        connect(action, &QAction::triggered, this, [this, op] { alignSelection(op); });
        align->addAction(action);
        alignBar->addAction(action);
        // A separator follows the last of each group: after the centre alignments and after the
        // same-size pair.
        if (a.op == AlignOp::VCenters || a.op == AlignOp::SameHeight) {
            align->addSeparator();
            alignBar->addSeparator();
        }
        alignActions_ << action;
    }

    QToolBar* tools = addToolBar(QStringLiteral("Инструменты"));
    tools->setObjectName(QStringLiteral("tb_main"));
    tools->addActions({act_save, act_preview});
    tools->addSeparator();
    tools->addActions({act_undo, act_redo});
    tools->addSeparator();
    auto* bands = new QToolButton(tools);
    bands->setObjectName(QStringLiteral("btn_bands"));
    bands->setText(QStringLiteral("Полоса"));
    bands->setMenu(bandMenu_);
    bands->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(bands);
    tools->addActions({act_add_text, act_add_line, act_add_rect, act_add_image, act_delete});
    tools->addSeparator();
    tools->addAction(act_page_setup);
    // The view toolbar and the alignment toolbar start on a second row.
    addToolBarBreak();
    QToolBar* view = addToolBar(QStringLiteral("Вид"));
    view->setObjectName(QStringLiteral("tb_view"));
    buildZoomAndGrid(view);
    addToolBar(alignBar);
    // Sets the enabled state of selection and alignment actions before any selection exists.
    updateActions();

    connect(act_open, &QAction::triggered, this, &ReportDesigner::act_openClick);
    connect(act_save, &QAction::triggered, this, &ReportDesigner::act_saveClick);
    connect(act_preview, &QAction::triggered, this, &ReportDesigner::act_previewClick);
    connect(act_close, &QAction::triggered, this, &QWidget::close);
    connect(act_add_text, &QAction::triggered, this, &ReportDesigner::act_add_textClick);
    connect(act_add_line, &QAction::triggered, this, &ReportDesigner::act_add_lineClick);
    connect(act_add_rect, &QAction::triggered, this, &ReportDesigner::act_add_rectClick);
    connect(act_add_image, &QAction::triggered, this, &ReportDesigner::act_add_imageClick);
    connect(act_page_setup, &QAction::triggered, this, &ReportDesigner::act_page_setupClick);
    connect(act_delete, &QAction::triggered, this, &ReportDesigner::act_deleteClick);
    connect(act_copy, &QAction::triggered, this, &ReportDesigner::act_copyClick);
    connect(act_cut, &QAction::triggered, this, &ReportDesigner::act_cutClick);
    connect(act_paste, &QAction::triggered, this, &ReportDesigner::act_pasteClick);
    connect(act_duplicate, &QAction::triggered, this, &ReportDesigner::act_duplicateClick);
}

// A 2×2 grid: a blank corner square, the horizontal ruler on top, the vertical ruler on the left,
// and the scrolling canvas.
QWidget* ReportDesigner::buildCanvasArea() {
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    scroll_ = new QScrollArea(area);
    scroll_->setObjectName(QStringLiteral("scroll_canvas"));
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setWidget(canvas_);
    // The viewport's resizes reach eventFilter, which refits the zoom in a fit mode.
    scroll_->viewport()->installEventFilter(this);
    rulerTop_ = new DesignRuler(Qt::Horizontal, area);
    rulerLeft_ = new DesignRuler(Qt::Vertical, area);
    auto* corner = new QWidget(area);
    corner->setFixedSize(DesignRuler::kThickness, DesignRuler::kThickness);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(rulerTop_, 0, 1);
    grid->addWidget(rulerLeft_, 1, 0);
    grid->addWidget(scroll_, 1, 1);
    // Scrolling moves the canvas under the rulers, so each scroll step moves their origin too.
    for (QScrollBar* bar : {scroll_->horizontalScrollBar(), scroll_->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { updateRulers(); });
    return area;
}

// The fit entries come first; the fixed levels carry their factor as data and show it in percent,
// for example 1.25 as "125 %".
void ReportDesigner::buildZoomAndGrid(QToolBar* tools) {
    auto* zoomLabel = new QLabel(QStringLiteral(" Масштаб "), tools);
    tools->addWidget(zoomLabel);
    cb_zoom_ = new QComboBox(tools);
    cb_zoom_->setObjectName(QStringLiteral("cb_zoom"));
    cb_zoom_->setToolTip(QStringLiteral("Масштаб листа; Ctrl+колесо мыши, Ctrl+плюс, Ctrl+минус"));
    cb_zoom_->addItem(QStringLiteral("По ширине"), kFitWidth);
    cb_zoom_->addItem(QStringLiteral("Вся страница"), kFitPage);
    for (double level : kZoomLevels)
        cb_zoom_->addItem(QStringLiteral("%1 %").arg(qRound(level * 100)), level);
    // The start index is set before the connect below, so the first choice does not run
    // setZoomChoice.
    cb_zoom_->setCurrentIndex(cb_zoom_->findData(1.0));
    tools->addWidget(cb_zoom_);
    connect(cb_zoom_, &QComboBox::currentIndexChanged, this, &ReportDesigner::setZoomChoice);

    auto* act_zoom_in = namedAction(this, QStringLiteral("act_zoom_in"), QStringLiteral("Крупнее"),
                                    QKeySequence::ZoomIn);
    auto* act_zoom_out = namedAction(this, QStringLiteral("act_zoom_out"), QStringLiteral("Мельче"),
                                     QKeySequence::ZoomOut);
    // Ctrl+= as well: on most keyboards plus is Shift+=.
    act_zoom_in->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    // Added to the window so their shortcuts work although they sit in no menu or toolbar.
    addActions({act_zoom_in, act_zoom_out});
    connect(act_zoom_in, &QAction::triggered, this, [this] { stepZoom(1); });
    connect(act_zoom_out, &QAction::triggered, this, [this] { stepZoom(-1); });

    tools->addSeparator();
    act_grid_ = namedAction(this, QStringLiteral("act_grid"), QStringLiteral("Сетка"));
    act_grid_->setCheckable(true);
    // The check state mirrors the canvas and is connected afterwards, so setting it does not call
    // the canvas back.
    act_grid_->setChecked(canvas_->gridShown());
    act_grid_->setToolTip(
        QStringLiteral("Показывать сетку; пока она видна, элементы встают на её узлы"));
    tools->addAction(act_grid_);
    connect(act_grid_, &QAction::toggled, canvas_, &DesignCanvas::setGridShown);
    cb_grid_step_ = new QComboBox(tools);
    cb_grid_step_->setObjectName(QStringLiteral("cb_grid_step"));
    cb_grid_step_->setToolTip(
        QStringLiteral("Шаг сетки; на него же сдвигают стрелки, Shift+стрелки — на 0,1 мм"));
    for (double step : {0.5, 1.0, 2.0, 2.5, 5.0})
        cb_grid_step_->addItem(QLocale(QLocale::Russian).toString(step) + QStringLiteral(" мм"),
                               step);
    // findData gives -1 if the canvas's step is not one of the five listed, and the combo then
    // shows no entry.
    cb_grid_step_->setCurrentIndex(cb_grid_step_->findData(canvas_->gridStep()));
    tools->addWidget(cb_grid_step_);
    connect(cb_grid_step_, &QComboBox::currentIndexChanged, this,
            [this] { canvas_->setGridStep(cb_grid_step_->currentData().toDouble()); });
}

QWidget* ReportDesigner::buildProperties() {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);

    bandPanel_ = new QGroupBox(QStringLiteral("Полоса"), panel);
    auto* bandForm = new QFormLayout(bandPanel_);
    // Band height from 0 to 1000 mm.
    e_band_height_ = lengthBox(bandPanel_, QStringLiteral("e_band_height"), 1000);
    bandForm->addRow(QStringLiteral("Высота"), e_band_height_);
    chk_repeat_ = checkBox(bandPanel_, QStringLiteral("chk_repeat"),
                           QStringLiteral("Печатать на каждой странице"));
    chk_repeat_->setToolTip(
        QStringLiteral("Заголовок группы печатается снова вверху страницы, на которую "
                       "переходят строки группы"));
    bandForm->addRow(chk_repeat_);
    chk_new_page_ = checkBox(bandPanel_, QStringLiteral("chk_new_page"),
                             QStringLiteral("Начинать с новой страницы"));
    chk_new_page_->setToolTip(
        QStringLiteral("Полоса печатается с начала новой страницы, если страница уже начата"));
    bandForm->addRow(chk_new_page_);
    e_print_if_ = new QLineEdit(bandPanel_);
    e_print_if_->setObjectName(QStringLiteral("e_print_if"));
    e_print_if_->setPlaceholderText(QStringLiteral("всегда"));
    e_print_if_->setToolTip(QStringLiteral(
        "Условие, при котором полоса печатается, например:\n[fsumm] > 0\n[fvaluta] = \"EUR\"\n"
        "[fskidka] <> 1 и не [fmodel]\nСравнения: = <> < <= > >=; слова и, или, не; скобки. "
        "Пусто — печатается всегда."));
    bandForm->addRow(QStringLiteral("Печатать, если"), e_print_if_);
    label_print_if_error_ = new QLabel(bandPanel_);
    label_print_if_error_->setObjectName(QStringLiteral("label_print_if_error"));
    label_print_if_error_->setStyleSheet(QStringLiteral("color: #b00000"));
    label_print_if_error_->setWordWrap(true);
    label_print_if_error_->hide();
    bandForm->addRow(label_print_if_error_);
    column->addWidget(bandPanel_);

    auto* groupBox = new QGroupBox(QStringLiteral("Группы"), panel);
    auto* groupForm = new QFormLayout(groupBox);
    list_groups_ = new QListWidget(groupBox);
    list_groups_->setObjectName(QStringLiteral("list_groups"));
    list_groups_->setToolTip(
        QStringLiteral("Уровни группировки строк, от внешнего к внутреннему: например, по "
                       "объекту, затем по поставщику"));
    // About four rows of text tall, plus 8 pixels of frame.
    list_groups_->setMaximumHeight(list_groups_->fontMetrics().lineSpacing() * 4 + 8);
    groupForm->addRow(list_groups_);
    e_group_ = new QLineEdit(groupBox);
    e_group_->setObjectName(QStringLiteral("e_group"));
    e_group_->setToolTip(
        QStringLiteral("Строки с одинаковым значением, например [fobject], "
                       "образуют группу"));
    groupForm->addRow(QStringLiteral("Группировать по"), e_group_);
    auto* groupButtons = new QHBoxLayout;
    auto* btn_group_add = new QPushButton(QStringLiteral("Добавить группу"), groupBox);
    btn_group_add->setObjectName(QStringLiteral("btn_group_add"));
    btn_group_add->setToolTip(
        QStringLiteral("Новый внутренний уровень группировки с заголовком и итогом"));
    btn_group_remove_ = new QPushButton(QStringLiteral("Удалить группу"), groupBox);
    btn_group_remove_->setObjectName(QStringLiteral("btn_group_remove"));
    btn_group_remove_->setToolTip(
        QStringLiteral("Удалить выбранный уровень вместе с его заголовком и итогом"));
    groupButtons->addWidget(btn_group_add);
    groupButtons->addWidget(btn_group_remove_);
    groupForm->addRow(groupButtons);
    column->addWidget(groupBox);

    itemPanel_ = new QGroupBox(QStringLiteral("Элемент"), panel);
    auto* itemForm = new QFormLayout(itemPanel_);
    // Index 0..3 means left, top, width, height here, in the value lambda below and in
    // showProperties.
    const QString geometryNames[] = {QStringLiteral("e_x"), QStringLiteral("e_y"),
                                     QStringLiteral("e_w"), QStringLiteral("e_h")};
    const QString geometryCaptions[] = {QStringLiteral("Слева"), QStringLiteral("Сверху"),
                                        QStringLiteral("Ширина"), QStringLiteral("Высота")};
    for (int i = 0; i < 4; ++i) {
        e_geometry_[i] = lengthBox(itemPanel_, geometryNames[i], 1000);
        itemForm->addRow(geometryCaptions[i], e_geometry_[i]);
    }
    // Line width from 0 to 5 mm, in steps of 0.05.
    e_line_width_ = lengthBox(itemPanel_, QStringLiteral("e_line_width"), 5);
    e_line_width_->setDecimals(2);
    e_line_width_->setSingleStep(0.05);
    e_line_width_->setToolTip(
        QStringLiteral("Толщина линии, рамки и тех сторон рамки текста, у которых нет своей"));
    itemForm->addRow(QStringLiteral("Толщина линий"), e_line_width_);
    auto* colours = new QHBoxLayout;
    btn_color_ = new QPushButton(QStringLiteral("Цвет…"), itemPanel_);
    btn_color_->setObjectName(QStringLiteral("btn_color"));
    btn_color_->setToolTip(QStringLiteral("Цвет текста, линии или рамки"));
    btn_background_ = new QPushButton(QStringLiteral("Фон…"), itemPanel_);
    btn_background_->setObjectName(QStringLiteral("btn_background"));
    btn_background_->setToolTip(QStringLiteral("Заливка текста или рамки"));
    btn_no_background_ = new QPushButton(QStringLiteral("Без фона"), itemPanel_);
    btn_no_background_->setObjectName(QStringLiteral("btn_no_background"));
    colours->addWidget(btn_color_);
    colours->addWidget(btn_background_);
    colours->addWidget(btn_no_background_);
    itemForm->addRow(colours);
    column->addWidget(itemPanel_);

    imagePanel_ = new QGroupBox(QStringLiteral("Рисунок"), panel);
    auto* imageForm = new QFormLayout(imagePanel_);
    chk_keep_aspect_ = checkBox(imagePanel_, QStringLiteral("chk_keep_aspect"),
                                QStringLiteral("Сохранять пропорции"));
    imageForm->addRow(chk_keep_aspect_);
    auto* btn_image_file = new QPushButton(QStringLiteral("Другой рисунок…"), imagePanel_);
    btn_image_file->setObjectName(QStringLiteral("btn_image_file"));
    imageForm->addRow(btn_image_file);
    column->addWidget(imagePanel_);

    textPanel_ = new QGroupBox(QStringLiteral("Текст"), panel);
    auto* textForm = new QFormLayout(textPanel_);
    e_text_ = new QPlainTextEdit(textPanel_);
    e_text_->setObjectName(QStringLiteral("e_text"));
    e_text_->setToolTip(
        QStringLiteral("Текст, можно в несколько строк; выражения в квадратных скобках: "
                       "[fdescr_f]"));
    e_text_->setTabChangesFocus(true);
    e_text_->installEventFilter(this);
    e_text_->setFixedHeight(e_text_->fontMetrics().lineSpacing() * 4 + 12);
    textForm->addRow(QStringLiteral("Текст"), e_text_);
    cb_font_ = new QFontComboBox(textPanel_);
    cb_font_->setObjectName(QStringLiteral("cb_font"));
    textForm->addRow(QStringLiteral("Шрифт"), cb_font_);
    e_font_size_ = new QDoubleSpinBox(textPanel_);
    e_font_size_->setObjectName(QStringLiteral("e_font_size"));
    e_font_size_->setRange(1, 200);
    e_font_size_->setDecimals(1);
    e_font_size_->setSingleStep(0.5);
    e_font_size_->setSuffix(QStringLiteral(" пт"));
    e_font_size_->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    e_font_size_->setKeyboardTracking(false);
    textForm->addRow(QStringLiteral("Размер"), e_font_size_);
    auto* styles = new QHBoxLayout;
    chk_bold_ = checkBox(textPanel_, QStringLiteral("chk_bold"), QStringLiteral("Жирный"));
    chk_italic_ = checkBox(textPanel_, QStringLiteral("chk_italic"), QStringLiteral("Курсив"));
    chk_underline_ =
        checkBox(textPanel_, QStringLiteral("chk_underline"), QStringLiteral("Подчёркнутый"));
    styles->addWidget(chk_bold_);
    styles->addWidget(chk_italic_);
    styles->addWidget(chk_underline_);
    textForm->addRow(styles);
    cb_align_ = new QComboBox(textPanel_);
    cb_align_->setObjectName(QStringLiteral("cb_align"));
    cb_align_->addItems(
        {QStringLiteral("Слева"), QStringLiteral("По центру"), QStringLiteral("Справа")});
    textForm->addRow(QStringLiteral("По горизонтали"), cb_align_);
    cb_valign_ = new QComboBox(textPanel_);
    cb_valign_->setObjectName(QStringLiteral("cb_valign"));
    cb_valign_->addItems(
        {QStringLiteral("Сверху"), QStringLiteral("По центру"), QStringLiteral("Снизу")});
    textForm->addRow(QStringLiteral("По вертикали"), cb_valign_);
    auto* borders = new QGridLayout;
    // The order left, top, right, bottom gives bit 1 << i in item.borders and the BorderSide(i)
    // used in showProperties.
    const QString sides[] = {QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("right"),
                             QStringLiteral("bottom")};
    const QString borderCaptions[] = {QStringLiteral("слева"), QStringLiteral("сверху"),
                                      QStringLiteral("справа"), QStringLiteral("снизу")};
    for (int i = 0; i < 4; ++i) {
        chk_borders_[i] =
            checkBox(textPanel_, QStringLiteral("chk_border_") + sides[i], borderCaptions[i]);
        e_border_widths_[i] =
            lengthBox(textPanel_, QStringLiteral("e_border_width_") + sides[i], 5);
        e_border_widths_[i]->setDecimals(2);
        e_border_widths_[i]->setSingleStep(0.05);
        e_border_widths_[i]->setToolTip(QStringLiteral("Толщина линии рамки ") + borderCaptions[i]);
        // Two rows of check box and width: left and top on the first row, right and bottom on the
        // second.
        borders->addWidget(chk_borders_[i], i / 2, (i % 2) * 2);
        borders->addWidget(e_border_widths_[i], i / 2, (i % 2) * 2 + 1);
    }
    textForm->addRow(QStringLiteral("Рамка"), borders);
    chk_wrap_ = checkBox(textPanel_, QStringLiteral("chk_wrap"),
                         QStringLiteral("Переносить по словам (полоса растёт)"));
    textForm->addRow(chk_wrap_);
    cb_format_ = new QComboBox(textPanel_);
    cb_format_->setObjectName(QStringLiteral("cb_format"));
    // Editable, with no insert, so a typed format is used without being added to the list; the
    // empty first entry means values as they are.
    cb_format_->setEditable(true);
    cb_format_->setInsertPolicy(QComboBox::NoInsert);
    cb_format_->lineEdit()->setPlaceholderText(QStringLiteral("как есть"));
    cb_format_->addItem(QString());
    cb_format_->setItemData(0, QStringLiteral("Значения как есть"), Qt::ToolTipRole);
    QString formatHelp = QStringLiteral(
        "Как показывать числа и даты в выражениях этого текста. Числа: «# ##0,00» — "
        "разряды через пробел, два знака после запятой; «#» после запятой — знак, "
        "который показывается, только если он не ноль. Даты: буквы d, M, y.");
    // Each preset goes into the list with its caption as tooltip, and into the help text as
    // "format — caption".
    for (const FormatPreset& preset : formatPresets()) {
        cb_format_->addItem(preset.format);
        cb_format_->setItemData(cb_format_->count() - 1, preset.caption, Qt::ToolTipRole);
        formatHelp += QStringLiteral("\n%1 — %2").arg(preset.format, preset.caption);
    }
    cb_format_->setToolTip(formatHelp);
    textForm->addRow(QStringLiteral("Формат"), cb_format_);
    column->addWidget(textPanel_);
    column->addStretch();

    // The band panel is enabled only with a band and no item selected, so selection().band is a
    // band here. The key per band merges a run of steps on one band's height into one undo step.
    connect(e_band_height_, &QDoubleSpinBox::valueChanged, this, [this](double height) {
        const int band = selection().band;
        change(
            QStringLiteral("Высота полосы"),
            [&](ReportTemplate& t) { bandAt(t, band).height = height; },
            QStringLiteral("height@%1").arg(band));
    });
    // No merge key: each toggle of these two check boxes is an undo step of its own.
    connect(chk_repeat_, &QCheckBox::toggled, this, [this](bool on) {
        const int band = selection().band;
        change(QStringLiteral("Повтор полосы"),
               [&](ReportTemplate& t) { bandAt(t, band).repeatOnEveryPage = on; });
    });
    connect(chk_new_page_, &QCheckBox::toggled, this, [this](bool on) {
        const int band = selection().band;
        change(QStringLiteral("С новой страницы"),
               [&](ReportTemplate& t) { bandAt(t, band).startNewPage = on; });
    });
    // textEdited comes only from the user, not from setText, and the condition is stored trimmed;
    // typing merges per band.
    connect(e_print_if_, &QLineEdit::textEdited, this, [this](const QString& condition) {
        const int band = selection().band;
        change(
            QStringLiteral("Условие печати"),
            [&](ReportTemplate& t) { bandAt(t, band).printIf = condition.trimmed(); },
            QStringLiteral("printIf@%1").arg(band));
    });
    // The key carries the level, so typing an expression for one level merges, and switching to
    // another starts a new step.
    connect(e_group_, &QLineEdit::textEdited, this, [this] {
        const int level = groupLevel();
        change(
            QStringLiteral("Группировка"),
            [&](ReportTemplate& t) { t.setGroupExpression(level, e_group_->text()); },
            QStringLiteral("group@%1").arg(level));
    });
    // showProperties and setLayoutState set the current row with signals blocked, so this handler
    // does not call itself.
    connect(list_groups_, &QListWidget::currentRowChanged, this, [this] {
        showProperties();
        setLayoutState(layout_);  // the band menu adds bands of the chosen level
    });
    connect(btn_group_add, &QPushButton::clicked, this, &ReportDesigner::btn_group_addClick);
    connect(btn_group_remove_, &QPushButton::clicked, this, &ReportDesigner::btn_group_removeClick);
    for (int i = 0; i < 4; ++i) {
        // moveLeft and moveTop keep the size, setWidth and setHeight keep the top-left corner;
        // each coordinate merges separately.
        connect(e_geometry_[i], &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
            editItem(
                [&](ReportItem& item) {
                    QRectF& g = item.geometry;
                    if (i == 0) g.moveLeft(v);
                    if (i == 1) g.moveTop(v);
                    if (i == 2) g.setWidth(v);
                    if (i == 3) g.setHeight(v);
                },
                QStringLiteral("geometry%1").arg(i));
        });
        // Sets or clears bit 1 << i of the borders mask; for example with borders 0b0101 (left,
        // right) turning on top gives 0b0111.
        connect(chk_borders_[i], &QCheckBox::toggled, this, [this, i](bool on) {
            editItem([&](ReportItem& item) {
                const int side = 1 << i;
                item.borders = on ? item.borders | side : item.borders & ~side;
            });
        });
        connect(e_border_widths_[i], &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
            editItem([&](ReportItem& item) { item.borderWidths[size_t(i)] = v; },
                     QStringLiteral("borderWidth%1").arg(i));
        });
    }
    connect(e_line_width_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editItem([&](ReportItem& item) { item.lineWidth = v; }, QStringLiteral("lineWidth"));
    });
    connect(btn_color_, &QPushButton::clicked, this, &ReportDesigner::btn_colorClick);
    connect(btn_background_, &QPushButton::clicked, this, &ReportDesigner::btn_backgroundClick);
    // An invalid QColor means no background.
    connect(btn_no_background_, &QPushButton::clicked, this,
            [this] { editItem([](ReportItem& item) { item.background = QColor(); }); });
    connect(chk_keep_aspect_, &QCheckBox::toggled, this,
            [this](bool on) { editItem([&](ReportItem& item) { item.keepAspect = on; }); });
    connect(btn_image_file, &QPushButton::clicked, this, &ReportDesigner::btn_image_fileClick);
    // The text applies as it is typed, so nothing typed is lost to a save or a close.
    connect(e_text_, &QPlainTextEdit::textChanged, this, [this] {
        editItem([&](ReportItem& item) { item.text = e_text_->toPlainText(); },
                 QStringLiteral("text"), true);
    });
    // currentTextChanged also fires when showProperties sets the text, but signals are blocked
    // there.
    connect(cb_format_, &QComboBox::currentTextChanged, this, [this](const QString& format) {
        editItem([&](ReportItem& item) { item.format = format.trimmed(); },
                 QStringLiteral("format"));
    });
    connect(cb_font_, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        editItem([&](ReportItem& item) { item.font.family = font.family(); });
    });
    connect(e_font_size_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editItem([&](ReportItem& item) { item.font.pointSize = v; }, QStringLiteral("size"));
    });
    connect(chk_bold_, &QCheckBox::toggled, this,
            [this](bool on) { editItem([&](ReportItem& item) { item.font.bold = on; }); });
    connect(chk_italic_, &QCheckBox::toggled, this,
            [this](bool on) { editItem([&](ReportItem& item) { item.font.italic = on; }); });
    connect(chk_underline_, &QCheckBox::toggled, this,
            [this](bool on) { editItem([&](ReportItem& item) { item.font.underline = on; }); });
    // The combo's row order is taken as the HAlign and VAlign order.
    connect(cb_align_, &QComboBox::currentIndexChanged, this,
            [this](int i) { editItem([&](ReportItem& item) { item.hAlign = HAlign(i); }); });
    connect(cb_valign_, &QComboBox::currentIndexChanged, this,
            [this](int i) { editItem([&](ReportItem& item) { item.vAlign = VAlign(i); }); });
    connect(chk_wrap_, &QCheckBox::toggled, this,
            [this](bool on) { editItem([&](ReportItem& item) { item.wordWrap = on; }); });

    // The panel scrolls where the screen is too low for all of it.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroll_properties"));
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // Wide enough for the panel plus a vertical scroll bar, so the bar appearing does not squeeze
    // the fields.
    scroll->setMinimumWidth(panel->sizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width());
    return scroll;
}

// Three sections, each under a bold heading with no flags; only entries carry the bracketed name
// in UserRole, so headings cannot be dragged and insertField ignores them.
QWidget* ReportDesigner::buildFieldList() {
    auto* list = new FieldList(this);
    list->setObjectName(QStringLiteral("list_fields"));
    list->setToolTip(
        QStringLiteral("Перетащите имя на полосу или щёлкните его дважды: оно встанет в текст "
                       "выделенного элемента или новым элементом в выделенную полосу"));
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setWordWrap(true);
    const auto add = [list](const QStringList& names, const QString& heading) {
        auto* head = new QListWidgetItem(heading, list);
        QFont bold = list->font();
        bold.setBold(true);
        head->setFont(bold);
        head->setFlags(Qt::NoItemFlags);
        for (const QString& name : names) {
            const QString what = describeName(name);
            auto* entry = new QListWidgetItem(
                what.isEmpty() ? name : QStringLiteral("%1 — %2").arg(name, what), list);
            entry->setData(Qt::UserRole, QStringLiteral("[%1]").arg(name));
            entry->setToolTip(QStringLiteral("[%1]").arg(name));
        }
    };
    // The data set's own field names when there is one, otherwise the fixed kit line fields.
    add(report_.data ? report_.data->fieldNames() : kitLineFields(),
        QStringLiteral("Поля строки комплекта"));
    add(report_.variableNames, QStringLiteral("Переменные программы"));
    add(builtinNames(), QStringLiteral("Страница, дата, суммы"));
    connect(list, &QListWidget::itemDoubleClicked, this, &ReportDesigner::insertField);
    return list;
}

// One selected item, or a band alone with item -1, or nothing with the default Selection.
void ReportDesigner::select(Selection selection) {
    canvas_->setSelection(selection);
    showProperties();
    updateActions();
    updateRulers();
}

// The last of the list becomes the current item, which the panel shows and alignment takes as its
// reference.
void ReportDesigner::selectItems(const QList<Selection>& items) {
    canvas_->setSelection(items, items.isEmpty() ? Selection{} : items.last());
    showProperties();
    updateActions();
    updateRulers();
}

// Runs after every undo and redo. Selections are checked against the new template first: undoing
// an insertion can leave an index past its band's end, and such entries are dropped before the
// canvas sees the template.
void ReportDesigner::setLayoutState(const ReportTemplate& layout) {
    layout_ = layout;
    const auto valid = [this](Selection s) {
        return s.band >= 0 && s.band < bandCount(layout_) &&
               s.item < int(bandAt(layout_, s.band).items.size());
    };
    Selection current = canvas_->selection();
    if (!valid(current)) current = {};
    QList<Selection> items;
    for (const Selection& s : canvas_->selectedItems())
        if (valid(s)) items << s;
    canvas_->setTemplate(&layout_);
    canvas_->setSelection(items, current);
    // A band kind that already exists is disabled: group bands are checked at the current group
    // level, others at level 0, since a template has at most one band of a kind per level.
    for (QAction* action : bandMenu_->actions()) {
        const auto kind = BandKind(bandMenu_->actions().indexOf(action));
        const bool grouped = kind == BandKind::GroupHeader || kind == BandKind::GroupFooter;
        action->setEnabled(!layout_.band(kind, grouped ? groupLevel() : 0));
    }
    // In a fit mode the zoom is recomputed, because the new template may have another page size.
    if (cb_zoom_ && cb_zoom_->currentData().toDouble() < 0) fitZoom();
    showProperties();
    updateActions();
    updateRulers();
}

// Edits that change nothing push nothing, so setting a field to its current value adds no undo
// step. push runs redo, which applies next through setLayoutState.
void ReportDesigner::change(const QString& what, const std::function<void(ReportTemplate&)>& edit,
                            const QString& mergeKey) {
    ReportTemplate next = layout_;
    edit(next);
    if (next == layout_) return;
    undo_.push(new TemplateChange(this, layout_, std::move(next), what, mergeKey));
}

// The layout argument lets the same selection address a copy of the template as well as layout_.
// No item is found when the band or item index is negative; other indexes are taken as valid,
// which setLayoutState keeps true.
ReportItem* ReportDesigner::selectedItem(ReportTemplate& layout) const {
    const Selection s = selection();
    if (s.band < 0 || s.item < 0) return nullptr;
    return &bandAt(layout, s.band).items[size_t(s.item)];
}

const ReportItem* ReportDesigner::selectedItem() const {
    // The cast only lets the shared overload run; the result is handed out as const.
    return selectedItem(const_cast<ReportTemplate&>(layout_));
}

// Nothing happens without a current item. With a property name, the merge key lists every edited
// item, for example "size@2/0@2/3", so edits merge only while the same property of the same set of
// items changes; an empty name means no merging.
void ReportDesigner::editItem(const std::function<void(ReportItem&)>& edit, const QString& property,
                              bool currentOnly) {
    if (!selectedItem()) return;
    const QList<Selection> items = currentOnly ? QList<Selection>{selection()} : selectedItems();
    QString key;
    if (!property.isEmpty()) {
        key = property;
        for (const Selection& s : items) key += QStringLiteral("@%1/%2").arg(s.band).arg(s.item);
    }
    change(
        QStringLiteral("Свойства"),
        [&](ReportTemplate& t) {
            for (const Selection& s : items) edit(bandAt(t, s.band).items[size_t(s.item)]);
        },
        key);
}

// Disabled boxes are skipped, since they show placeholders rather than a selection's values.
void ReportDesigner::applyPendingInput() {
    // Spin boxes take typed digits only on Enter or leaving the field.
    for (QDoubleSpinBox* box : findChildren<QDoubleSpinBox*>())
        if (box->isEnabled()) box->interpretText();
}

// Every child widget's signals are blocked until the blockers go out of scope at return, so
// setting fields here does not run their edit handlers and push changes.
void ReportDesigner::showProperties() {
    const QList<QWidget*> inputs = findChildren<QWidget*>();
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(size_t(inputs.size()));
    for (QWidget* input : inputs) blockers.emplace_back(input);

    const Selection s = selection();
    const ReportItem* item = selectedItem();
    // The band fields are for a band with no item selected; each item panel is enabled only for
    // its item kind.
    bandPanel_->setEnabled(s.band >= 0 && !item);
    itemPanel_->setEnabled(item != nullptr);
    textPanel_->setEnabled(item && item->kind == ItemKind::Text);
    imagePanel_->setEnabled(item && item->kind == ItemKind::Image);
    showGroups();
    const Band* band = s.band >= 0 ? &bandAt(layout_, s.band) : nullptr;
    // Repeating on every page is offered only for group headers.
    chk_repeat_->setEnabled(band && !item && band->kind == BandKind::GroupHeader);
    chk_repeat_->setChecked(band && band->repeatOnEveryPage);
    chk_new_page_->setChecked(band && band->startNewPage);
    const QString condition = band ? band->printIf : QString();
    if (e_print_if_->text() != condition) e_print_if_->setText(condition);
    // A condition that does not read is printed as if it held: say so while it is typed.
    const QString wrong = conditionError(condition);
    label_print_if_error_->setText(wrong.isEmpty()
                                       ? QString()
                                       : wrong + QStringLiteral(" Пока условие не исправлено, "
                                                                "полоса печатается всегда."));
    label_print_if_error_->setVisible(!wrong.isEmpty());
    // Greyed fields show nothing of another template's, or another selection's, values.
    e_band_height_->setValue(band ? band->height : e_band_height_->minimum());
    // A default item feeds the greyed fields when nothing is selected.
    static const ReportItem kNoItem;
    const ReportItem* shown = item ? item : &kNoItem;
    const QRectF& g = shown->geometry;
    const double values[] = {g.x(), g.y(), g.width(), g.height()};
    for (int i = 0; i < 4; ++i) {
        e_geometry_[i]->setValue(values[i]);
        // Each side's check box reads its bit of the mask, and its width box is enabled only while
        // that side is on.
        chk_borders_[i]->setChecked(shown->borders & (1 << i));
        e_border_widths_[i]->setValue(shown->borderWidth(BorderSide(i)));
        e_border_widths_[i]->setEnabled(shown->borders & (1 << i));
    }
    e_line_width_->setValue(shown->lineWidth);
    // Background applies to text and frames only, and "no background" only while one is set.
    btn_background_->setEnabled(shown->kind == ItemKind::Text || shown->kind == ItemKind::Rect);
    btn_no_background_->setEnabled(btn_background_->isEnabled() && shown->background.isValid());
    btn_color_->setEnabled(shown->kind != ItemKind::Image);
    // The buttons show the colours they set.
    const auto swatch = [](const QColor& colour) {
        // A 14×14 swatch, transparent for an invalid colour, with a grey frame drawn at 0..13.
        QPixmap pixmap(14, 14);
        pixmap.fill(colour.isValid() ? colour : QColor(Qt::transparent));
        QPainter p(&pixmap);
        p.setPen(Qt::gray);
        p.drawRect(0, 0, 13, 13);
        return QIcon(pixmap);
    };
    btn_color_->setIcon(swatch(shown->color));
    btn_background_->setIcon(swatch(shown->background));
    chk_keep_aspect_->setChecked(shown->keepAspect);
    // Text and format are set only when they differ, so the cursor stays put while the user types.
    if (e_text_->toPlainText() != shown->text) e_text_->setPlainText(shown->text);
    if (cb_format_->currentText() != shown->format) cb_format_->setCurrentText(shown->format);
    cb_font_->setCurrentFont(QFont(shown->font.family));
    e_font_size_->setValue(shown->font.pointSize);
    chk_bold_->setChecked(shown->font.bold);
    chk_italic_->setChecked(shown->font.italic);
    chk_underline_->setChecked(shown->font.underline);
    cb_align_->setCurrentIndex(int(shown->hAlign));
    cb_valign_->setCurrentIndex(int(shown->vAlign));
    chk_wrap_->setChecked(shown->wordWrap);
}

// Falls back to 0 when no row is current or the row is beyond the template's groups.
int ReportDesigner::groupLevel() const {
    const int row = list_groups_->currentRow();
    return row >= 0 && row < int(layout_.groups.size()) ? row : 0;
}

// Runs with signals blocked from showProperties.
void ReportDesigner::showGroups() {
    // A group band selected on the canvas chooses its level in the list.
    int level = groupLevel();
    const Selection s = selection();
    if (s.band >= 0) {
        const Band& band = bandAt(layout_, s.band);
        if (band.kind == BandKind::GroupHeader || band.kind == BandKind::GroupFooter)
            level = band.groupLevel;
    }
    QStringList rows;
    for (size_t i = 0; i < layout_.groups.size(); ++i) {
        const QString expression = layout_.groups[i].expression;
        // Rows are numbered from 1, for example "1. [fobject]", with a placeholder when the
        // expression is empty.
        rows << QStringLiteral("%1. %2").arg(i + 1).arg(
            expression.isEmpty() ? QStringLiteral("(не задано)") : expression);
    }
    QStringList shown;
    for (int i = 0; i < list_groups_->count(); ++i) shown << list_groups_->item(i)->text();
    // The list is rebuilt only when its texts differ, so the current row and scroll position
    // survive a refresh.
    if (shown != rows) {
        list_groups_->clear();
        list_groups_->addItems(rows);
    }
    // With no groups the list is empty and no row is set.
    if (level < list_groups_->count()) list_groups_->setCurrentRow(level);
    btn_group_remove_->setEnabled(!layout_.groups.empty());
    // Fields are set only when they differ, so the cursor stays where the user types.
    const QString expression = layout_.groupExpression(level);
    if (e_group_->text() != expression) e_group_->setText(expression);
}

// The edit lambda runs once on the copy, so level receives the new group's index. Header and
// footer are added 8 mm high, and the new header is then selected so the expression is typed for
// it.
void ReportDesigner::btn_group_addClick() {
    int level = 0;
    change(QStringLiteral("Новая группа"), [&](ReportTemplate& t) {
        level = t.addGroup(QString());
        t.addBand(BandKind::GroupHeader, 8, level);
        t.addBand(BandKind::GroupFooter, 8, level);
    });
    for (int b = 0; b < bandCount(layout_); ++b) {
        const Band& band = bandAt(layout_, b);
        if (band.kind == BandKind::GroupHeader && band.groupLevel == level) select({b, -1});
    }
    e_group_->setFocus();
}

// The selection is cleared because removing a level removes its bands and band indexes shift.
void ReportDesigner::btn_group_removeClick() {
    if (layout_.groups.empty()) return;
    const int level = groupLevel();
    change(QStringLiteral("Удаление группы"), [&](ReportTemplate& t) { t.removeGroup(level); });
    select({});
}

// The dialog starts from the item's background, or white when it has none, or the text colour when
// not choosing a background. It is opened without blocking and deletes itself on close; the chosen
// colour goes to every selected item.
void ReportDesigner::chooseColor(bool background) {
    const ReportItem* item = selectedItem();
    if (!item) return;
    auto* dialog = new QColorDialog(background && item->background.isValid() ? item->background
                                    : background                             ? QColor(Qt::white)
                                                                             : item->color,
                                    this);
    dialog->setObjectName(QStringLiteral("dlg_color"));
    dialog->setWindowTitle(background ? QStringLiteral("Цвет фона") : QStringLiteral("Цвет"));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, [this, background](const QColor& c) {
        editItem([&](ReportItem& edited) { (background ? edited.background : edited.color) = c; });
    });
    dialog->open();
}

void ReportDesigner::btn_colorClick() { chooseColor(false); }
void ReportDesigner::btn_backgroundClick() { chooseColor(true); }

// Returns empty when the user cancels or the file cannot be read; a read error is shown to the
// user first.
QByteArray ReportDesigner::askForPicture() {
    const QString path = prompts().openFile(
        this, QStringLiteral("Выбрать рисунок"),
        QStringLiteral("Рисунки (*.png *.jpg *.jpeg *.bmp *.gif *.svg);;Все файлы (*)"));
    if (path.isEmpty()) return {};
    try {
        return readImageFile(path);
    } catch (const AppError& e) {
        prompts().error(this, e.message());
        return {};
    }
}

// The image is decoded only to size it. For a 300×100 picture the height is 40 × 100 / 300 =
// 13.33, rounded to 13.3 mm; data that does not decode gives 20 mm. The band grows to hold the
// item, and the new last item is selected.
void ReportDesigner::act_add_imageClick() {
    const int band = targetBand();
    if (band < 0) {
        prompts().message(this, QStringLiteral("Редактор шаблона"),
                          QStringLiteral("Сначала добавьте полосу: элементы лежат в полосах."));
        return;
    }
    const QByteArray data = askForPicture();
    if (data.isEmpty()) return;
    ReportItem item;
    item.kind = ItemKind::Image;
    item.imageData = data;
    // 40 mm wide, as high as the picture's proportions make it.
    QImage image;
    image.loadFromData(data);
    const double height = image.isNull() || image.width() == 0
                              ? 20.0
                              : std::clamp(40.0 * image.height() / image.width(), 1.0, 200.0);
    item.geometry = QRectF(0, 0, 40, std::round(height * 10) / 10);
    change(QStringLiteral("Новый рисунок"), [&](ReportTemplate& t) {
        Band& target = bandAt(t, band);
        target.items.push_back(item);
        target.height = std::max(target.height, item.geometry.bottom());
    });
    select({band, int(bandAt(layout_, band).items.size()) - 1});
}

// Only the current item gets the new picture, as its own unmerged undo step.
void ReportDesigner::btn_image_fileClick() {
    const ReportItem* item = selectedItem();
    if (!item || item->kind != ItemKind::Image) return;
    const QByteArray data = askForPicture();
    if (data.isEmpty()) return;
    editItem([&](ReportItem& edited) { edited.imageData = data; }, {}, true);
}

// The dialog starts from the current page; the page is taken only on accept, and the dialog
// deletes itself when closed.
void ReportDesigner::act_page_setupClick() {
    auto* dialog = new PageSetupDialog(layout_.page, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const PageSetup page = dialog->page();
        change(QStringLiteral("Параметры страницы"), [&](ReportTemplate& t) { t.page = page; });
        if (cb_zoom_->currentData().toDouble() < 0) fitZoom();
    });
    dialog->open();
}

// Heading rows carry no name and are ignored. With a text item current, the name goes in at the
// text field's cursor, and textChanged turns it into an edit; otherwise it becomes a new text item
// at the band's corner.
void ReportDesigner::insertField(QListWidgetItem* entry) {
    const QString name = entry->data(Qt::UserRole).toString();
    if (name.isEmpty()) return;
    const ReportItem* item = selectedItem();
    if (item && item->kind == ItemKind::Text) {
        e_text_->insertPlainText(name);
        return;
    }
    const int band = targetBand();
    if (band < 0) return;
    addTextAt(band, {}, name);
}

// A 40×5 mm text item with its corner at the drop point; the band's height is left as it is.
void ReportDesigner::addTextAt(int band, QPointF at, const QString& text) {
    ReportItem item;
    item.kind = ItemKind::Text;
    item.text = text;
    item.geometry = QRectF(at, QSizeF(40, 5));
    change(QStringLiteral("Новый элемент"),
           [&](ReportTemplate& t) { bandAt(t, band).items.push_back(item); });
    select({band, int(bandAt(layout_, band).items.size()) - 1});
}

// Refuses a kind that already exists at the level, adds the band 10 mm high, then selects it by
// finding the band of that kind and level.
void ReportDesigner::addBand(BandKind kind) {
    const bool grouped = kind == BandKind::GroupHeader || kind == BandKind::GroupFooter;
    const int level = grouped ? groupLevel() : 0;
    if (layout_.band(kind, level)) return;
    change(QStringLiteral("Новая полоса"), [&](ReportTemplate& t) { t.addBand(kind, 10, level); });
    for (int b = 0; b < bandCount(layout_); ++b) {
        const Band& band = bandAt(layout_, b);
        if (band.kind == kind && band.groupLevel == level) select({b, -1});
    }
}

// The band new and pasted items go to: the selected band or the band of the selected
// item, else the data band, else the first.
int ReportDesigner::targetBand() const {
    // A selected item's band counts as well, since the selection then carries its band.
    if (selection().band >= 0) return selection().band;
    const int data = bandIndexOf(layout_, BandKind::Data);
    if (data >= 0) return data;
    return bandCount(layout_) > 0 ? 0 : -1;
}

// New items are 40 mm wide and 5 mm high; lines get zero height, and text starts with a
// placeholder word.
void ReportDesigner::addItem(ItemKind kind) {
    const int band = targetBand();
    if (band < 0) {
        prompts().message(this, QStringLiteral("Редактор шаблона"),
                          QStringLiteral("Сначала добавьте полосу: элементы лежат в полосах."));
        return;
    }
    ReportItem item;
    item.kind = kind;
    item.geometry = QRectF(0, 0, 40, kind == ItemKind::Line ? 0 : 5);
    if (kind == ItemKind::Text) item.text = QStringLiteral("Текст");
    change(QStringLiteral("Новый элемент"),
           [&](ReportTemplate& t) { bandAt(t, band).items.push_back(item); });
    select({band, int(bandAt(layout_, band).items.size()) - 1});
}

void ReportDesigner::act_add_textClick() { addItem(ItemKind::Text); }
void ReportDesigner::act_add_lineClick() { addItem(ItemKind::Line); }
void ReportDesigner::act_add_rectClick() { addItem(ItemKind::Rect); }

namespace {

// Erases the items from their bands; later items first, so the indexes stay right.
void eraseItems(ReportTemplate& t, QList<Selection> items) {
    // Sorted by band, then item, both descending: for items 1 and 3 of one band, 3 goes first;
    // erasing 1 first would move 3 to index 2.
    std::sort(items.begin(), items.end(), [](Selection a, Selection b) {
        return a.band != b.band ? a.band > b.band : a.item > b.item;
    });
    for (const Selection& s : items) {
        auto& list = bandAt(t, s.band).items;
        list.erase(list.begin() + s.item);
    }
}

}  // namespace

// With items selected only they are removed and their band stays selected; with a band alone
// selected the band itself is removed and the selection cleared.
void ReportDesigner::act_deleteClick() {
    const Selection s = selection();
    if (s.band < 0) return;
    const QList<Selection> items = selectedItems();
    if (!items.isEmpty()) {
        change(items.size() > 1 ? QStringLiteral("Удаление элементов")
                                : QStringLiteral("Удаление элемента"),
               [&](ReportTemplate& t) { eraseItems(t, items); });
        select({s.band, -1});
        return;
    }
    change(QStringLiteral("Удаление полосы"), [&](ReportTemplate& t) { removeBand(t, s.band); });
    select({});
}

// Needs at least one selected item. Items from several bands go into one data band, each shifted
// by its band's top minus the first band's top: an item at 2 mm in a band starting at 35 mm, with
// the first band at 20 mm, lands at 17 mm.
ReportTemplate ReportDesigner::copiedItems() const {
    QList<Selection> items = selectedItems();
    std::sort(items.begin(), items.end(), [](Selection a, Selection b) {
        return a.band != b.band ? a.band < b.band : a.item < b.item;
    });
    ReportTemplate clip;
    clip.page = layout_.page;
    clip.addBand(BandKind::Data, 0);
    Band& band = *clip.band(BandKind::Data);
    const double top = canvas_->bandTopMm(items.first().band);
    for (const Selection& s : items) {
        ReportItem item = bandAt(layout_, s.band).items[size_t(s.item)];
        item.geometry.translate(0, canvas_->bandTopMm(s.band) - top);
        band.height = std::max(band.height, item.geometry.bottom());
        band.items.push_back(item);
    }
    return clip;
}

// The clip goes on the clipboard twice: as template XML under the items type, which paste reads
// back, and as the text items' texts, one per line, for other programs.
void ReportDesigner::act_copyClick() {
    if (selectedItems().isEmpty()) return;
    const ReportTemplate clip = copiedItems();
    auto* data = new QMimeData;
    data->setData(kItemsMimeType, templateToXml(clip));
    QStringList texts;
    for (const ReportItem& item : clip.band(BandKind::Data)->items)
        if (item.kind == ItemKind::Text) texts << item.text;
    data->setText(texts.join(QLatin1Char('\n')));
    QGuiApplication::clipboard()->setMimeData(data);
    statusBar()->showMessage(
        QStringLiteral("Скопировано элементов: %1").arg(clip.band(BandKind::Data)->items.size()));
}

// Copies first, then removes as one undo step, and selects the band of the last cut item.
void ReportDesigner::act_cutClick() {
    const QList<Selection> items = selectedItems();
    if (items.isEmpty()) return;
    act_copyClick();
    change(QStringLiteral("Вырезание"), [&](ReportTemplate& t) { eraseItems(t, items); });
    select({items.last().band, -1});
}

// Content without the items type is refused with a status message; a clip that does not parse
// raises AppError, shown as an error.
void ReportDesigner::act_pasteClick() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(kItemsMimeType)) {
        statusBar()->showMessage(QStringLiteral("В буфере обмена нет элементов шаблона"));
        return;
    }
    const int band = targetBand();
    if (band < 0) {
        prompts().message(this, QStringLiteral("Редактор шаблона"),
                          QStringLiteral("Сначала добавьте полосу: элементы лежат в полосах."));
        return;
    }
    try {
        pasteItems(parseTemplate(data->data(kItemsMimeType), QStringLiteral("буфер обмена")), band,
                   false);
    } catch (const AppError& e) {
        prompts().error(this, e.message());
    }
}

// Only the clip's data band is read. If any pasted item has exactly the geometry of an item
// already in the target band, all are moved by the grid step but at least 2 mm: with a 0.5 mm
// grid, by 2 mm right and down.
void ReportDesigner::pasteItems(ReportTemplate copied, int band, bool shifted) {
    const Band* from = copied.band(BandKind::Data);
    if (!from || from->items.empty()) return;
    std::vector<ReportItem> items = from->items;
    const auto& there = bandAt(layout_, band).items;
    // Pasted onto the very place of the originals, the copies would hide behind them.
    const bool onTop = std::any_of(items.begin(), items.end(), [&](const ReportItem& item) {
        return std::any_of(there.begin(), there.end(),
                           [&](const ReportItem& old) { return old.geometry == item.geometry; });
    });
    if (shifted || onTop) {
        const double step = std::max(2.0, canvas_->gridStep());
        for (ReportItem& item : items) item.geometry.translate(step, step);
    }
    // The band's size before the push, so the pasted items are at first .. first + n - 1
    // afterwards.
    const int first = int(there.size());
    change(QStringLiteral("Вставка"), [&](ReportTemplate& t) {
        Band& target = bandAt(t, band);
        for (const ReportItem& item : items) {
            target.items.push_back(item);
            target.height = std::max(target.height, item.geometry.bottom());
        }
    });
    QList<Selection> pasted;
    for (int i = 0; i < int(items.size()); ++i) pasted << Selection{band, first + i};
    selectItems(pasted);
}

// Each copy goes into its original's band, moved by the grid step but at least 2 mm, and the band
// grows to hold it; the lambda runs once, so copies holds the new indexes.
void ReportDesigner::act_duplicateClick() {
    const QList<Selection> items = selectedItems();
    if (items.isEmpty()) return;
    const double step = std::max(2.0, canvas_->gridStep());
    QList<Selection> copies;
    change(QStringLiteral("Дублирование"), [&](ReportTemplate& t) {
        for (const Selection& s : items) {
            Band& band = bandAt(t, s.band);
            ReportItem copy = band.items[size_t(s.item)];
            copy.geometry.translate(step, step);
            band.height = std::max(band.height, copy.geometry.bottom());
            band.items.push_back(copy);
            copies << Selection{s.band, int(band.items.size()) - 1};
        }
    });
    selectItems(copies);
}

// Needs two items. The current item is the reference; if it is not among the selected, indexOf
// gives -1 and the first item is used. The undo text is the action's caption, and an alignment
// that moves nothing pushes no step.
void ReportDesigner::alignSelection(AlignOp op) {
    const QList<Selection> items = selectedItems();
    if (items.size() < 2) return;
    std::vector<QRectF> rects;
    for (const Selection& s : items)
        rects.push_back(bandAt(layout_, s.band).items[size_t(s.item)].geometry);
    const auto reference = size_t(std::max<qsizetype>(0, items.indexOf(selection())));
    alignRects(rects, op, reference);
    QString what;
    for (const AlignAction& a : alignActions())
        if (a.op == op) what = QString::fromUtf8(a.caption);
    change(what, [&](ReportTemplate& t) {
        for (size_t i = 0; i < rects.size(); ++i) {
            const Selection& s = items[qsizetype(i)];
            bandAt(t, s.band).items[size_t(s.item)].geometry = rects[i];
        }
    });
}

void ReportDesigner::nudge(QPointF delta, bool autoRepeat) {
    const QList<Selection> items = selectedItems();
    if (items.isEmpty()) return;
    // A new key press starts a new merge key, so steps of one held key merge into one undo step
    // while separate presses stay separate.
    if (!autoRepeat) ++nudgePress_;
    // The selection moves as one: it stops where its first item meets the band's edge.
    for (const Selection& s : items) {
        const QRectF& g = bandAt(layout_, s.band).items[size_t(s.item)].geometry;
        // The limit is -min(left, right), so only moves toward the top or left are held back: an
        // item at left 1.0 with a step of -2 moves by -1.
        delta.setX(std::max(delta.x(), -std::min(g.left(), g.right())));
        delta.setY(std::max(delta.y(), -std::min(g.top(), g.bottom())));
    }
    // A step fully held back at the edge pushes nothing.
    if (delta.isNull()) return;
    change(
        QStringLiteral("Сдвиг"),
        [&](ReportTemplate& t) {
            for (const Selection& s : items) {
                QRectF& g = bandAt(t, s.band).items[size_t(s.item)].geometry;
                g.translate(delta);
                // Tenths of a millimetre, without the binary fractions of repeated steps.
                g.moveTo(std::round(g.x() * 1000) / 1000, std::round(g.y() * 1000) / 1000);
            }
        },
        QStringLiteral("nudge#%1").arg(nudgePress_));
}

// Align and same-size actions need two items, distribute needs three.
void ReportDesigner::updateActions() {
    const qsizetype count = selectedItems().size();
    for (QAction* action : selectionActions_) action->setEnabled(count > 0);
    for (QAction* action : alignActions_) {
        const auto op = AlignOp(action->data().toInt());
        const bool spread = op == AlignOp::DistributeH || op == AlignOp::DistributeV;
        action->setEnabled(count >= (spread ? 3 : 2));
    }
}

// The canvas point under the anchor keeps its place in the view. For example, scroll 100 with a
// page of 600 gives anchor 400, 300 into the view; at twice the zoom it is 800, so the scroll goes
// to 500. The ratio uses the zoom the canvas reports after setting it.
void ReportDesigner::setZoomChoice(int index) {
    const double level = cb_zoom_->itemData(index).toDouble();
    if (level < 0) {
        fitZoom();
        return;
    }
    // The point under the mouse (Ctrl+wheel), or else the middle of the view, stays put.
    QScrollBar* h = scroll_->horizontalScrollBar();
    QScrollBar* v = scroll_->verticalScrollBar();
    const QPointF onCanvas = zoomAnchor_.value_or(
        QPointF(h->value() + h->pageStep() / 2.0, v->value() + v->pageStep() / 2.0));
    zoomAnchor_.reset();
    const QPointF inView(onCanvas.x() - h->value(), onCanvas.y() - v->value());
    const double was = canvas_->zoom();
    canvas_->setZoom(level);
    // The sheet scales from the canvas's corner.
    const QPointF now = onCanvas * (canvas_->zoom() / was);
    h->setValue(qRound(now.x() - inView.x()));
    v->setValue(qRound(now.y() - inView.y()));
    updateRulers();
}

// Width fit: the viewport width less the caption gutter and 4 pixels, divided by the page width in
// pixels at zoom 1. Whole page takes the smaller of the width and height fits.
void ReportDesigner::fitZoom() {
    const double mode = cb_zoom_->currentData().toDouble();
    const QSize room = scroll_->viewport()->size();
    const double byWidth = (room.width() - DesignCanvas::kCaptionGutter - 4) /
                           (layout_.page.width * DesignCanvas::kPixelsPerMm);
    const double byHeight =
        (room.height() - 4) / (layout_.page.height * DesignCanvas::kPixelsPerMm);
    canvas_->setZoom(mode == kFitPage ? std::min(byWidth, byHeight) : byWidth);
    updateRulers();
}

// Up goes to the first level above the current zoom, down to the last below, with 1e-6 of slack;
// from a fitted 0.83, up gives 1.0 and down 0.75. At either end nothing changes.
void ReportDesigner::stepZoom(int steps, std::optional<QPointF> anchor) {
    const double now = canvas_->zoom();
    double next = now;
    if (steps > 0) {
        for (double level : kZoomLevels)
            if (level > now + 1e-6) {
                next = level;
                break;
            }
    } else {
        for (double level : kZoomLevels)
            if (level < now - 1e-6) next = level;
    }
    if (next == now) return;
    // setCurrentIndex runs setZoomChoice at once, which reads the anchor; it is cleared again in
    // case the index did not change.
    zoomAnchor_ = anchor;
    cb_zoom_->setCurrentIndex(cb_zoom_->findData(next));
    zoomAnchor_.reset();
}

void ReportDesigner::updateRulers() {
    // Does nothing until the rulers exist.
    if (!rulerTop_) return;
    // The canvas origin in the scroll area's coordinates, so the rulers' zero follows scrolling.
    const QPoint at = canvas_->mapTo(scroll_, QPoint(0, 0));
    const double scale = canvas_->pixelsPerMm();
    const PageSetup& page = layout_.page;
    rulerTop_->setScale(at.x(), scale);
    rulerLeft_->setScale(at.y(), scale);
    rulerTop_->setPaper(page.width, page.marginLeft, page.marginRight);
    rulerLeft_->setPaper(page.height, page.marginTop, page.marginBottom);
    const ReportItem* item = selectedItem();
    if (!item) {
        rulerTop_->setMark(0, 0);
        rulerLeft_->setMark(0, 0);
        return;
    }
    // Normalized so the marks run from low to high even for a negative width or height. The
    // horizontal mark adds the left margin; the vertical one adds the top of the item's band.
    const QRectF g = item->geometry.normalized();
    const double top = canvas_->bandTopMm(selection().band);
    rulerTop_->setMark(page.marginLeft + g.left(), page.marginLeft + g.right());
    rulerLeft_->setMark(top + g.top(), top + g.bottom());
}

// Accepting the override for Ctrl+D in the text field lets the key reach the field instead of the
// window's duplicate shortcut.
bool ReportDesigner::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+D while typing a text is the text field's, not the duplicating of the item.
    if (watched == e_text_ && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->keyCombination() ==
            QKeyCombination(Qt::ControlModifier, Qt::Key_D)) {
        event->accept();
        return true;
    }
    // In a fit mode a viewport resize refits the zoom; the rulers follow either way.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        if (cb_zoom_->currentData().toDouble() < 0) fitZoom();
        updateRulers();
    }
    return QMainWindow::eventFilter(watched, event);
}

// A damaged file opens with what could be read, listing the parts dropped; a missing or unreadable
// one may be replaced by the default template. Both set modified, so saving writes a corrected
// file. Declining gives nullopt.
std::optional<ReportTemplate> ReportDesigner::readForEditing(QWidget* parent, const QString& path,
                                                             bool& modified) {
    const QString caption = QStringLiteral("Редактор шаблона");
    const QString shown = QFileInfo(path).absoluteFilePath();
    modified = false;
    const TemplateReading reading = readTemplateLeniently(path);
    if (reading.layout) {
        if (!reading.dropped.isEmpty()) {
            modified = true;
            prompts().message(
                parent, caption,
                QStringLiteral("Шаблон «%1» повреждён. Открыто то, что удалось прочитать; "
                               "пропущено:\n%2\n\nСохраните шаблон, чтобы записать "
                               "исправленный файл.")
                    .arg(shown,
                         QStringLiteral("• ") + reading.dropped.join(QStringLiteral("\n• "))));
        }
        return reading.layout;
    }
    const QString why = reading.failure.isEmpty()
                            ? QStringLiteral("Шаблон отчёта «%1» не найден.").arg(shown)
                            : reading.failure;
    if (!prompts().question(parent, caption,
                            why + QStringLiteral(" Открыть шаблон, который поставляется с "
                                                 "программой? Файл будет записан, когда вы "
                                                 "сохраните шаблон.")))
        return std::nullopt;
    modified = true;
    return defaultTemplate();
}

void ReportDesigner::act_openClick() {
    applyPendingInput();
    // With unsaved changes the user is asked: yes saves, and a failed save stops the open; no
    // discards the changes.
    if (!undo_.isClean() &&
        prompts().question(
            this, QStringLiteral("Редактор шаблона"),
            QStringLiteral("Сохранить изменения шаблона перед открытием другого?")) &&
        !save())
        return;
    const QString path =
        prompts().openFile(this, QStringLiteral("Открыть шаблон отчёта"),
                           QStringLiteral("Шаблоны отчётов (*.lrf);;Все файлы (*)"));
    if (path.isEmpty()) return;
    bool modified = false;
    std::optional<ReportTemplate> opened;
    try {
        opened = readForEditing(this, path, modified);
    } catch (const AppError& e) {
        prompts().error(this, e.message());
        return;
    }
    if (!opened) return;
    path_ = path;
    setWindowTitle(QStringLiteral("Редактор шаблона — %1[*]").arg(QFileInfo(path_).fileName()));
    // The undo history and selection are cleared before the new template arrives, so no step can
    // undo into the old file and no old index reaches the new bands. Loading is not an undo step.
    undo_.clear();
    canvas_->setSelection({});
    setLayoutState(*opened);
    if (modified) markModified();
    statusBar()->showMessage(QStringLiteral("Открыт шаблон: %1").arg(path_));
}

bool ReportDesigner::save() {
    // Commits digits still being typed in a spin box, which may push a change, before writing
    // layout_.
    applyPendingInput();
    try {
        saveTemplate(layout_, path_);
    } catch (const AppError& e) {
        prompts().error(this, e.message());
        return false;
    }
    // The current step becomes the clean one, which hides the [*] marker.
    undo_.setClean();
    statusBar()->showMessage(QStringLiteral("Шаблон сохранён: %1").arg(path_));
    return true;
}

void ReportDesigner::act_saveClick() { save(); }

void ReportDesigner::act_previewClick() {
    // Without report data an empty table with the kit line fields is rendered, so the layout still
    // shows its bands without rows.
    static const TableDataSet noRows(kitLineFields(), {});
    const DataSet& data = report_.data ? *report_.data : noRows;
    auto rendered = renderWithProgress(this, layout_, data, report_.variables,
                                       {report_.title, QDate::currentDate(), {}});
    // No result from rendering means no preview window is opened.
    if (!rendered) return;
    auto* preview = new ReportPreview(std::move(*rendered), this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
}

void ReportDesigner::closeEvent(QCloseEvent* event) {
    applyPendingInput();
    // The same question as on open: a failed save ignores the close event and keeps the window
    // open.
    if (!undo_.isClean() &&
        prompts().question(this, QStringLiteral("Редактор шаблона"),
                           QStringLiteral("Сохранить изменения шаблона?")) &&
        !save()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace report
