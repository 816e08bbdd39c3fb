#include "reports/print/report_designer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "reports/engine/display_format.h"
#include "reports/engine/expression.h"
#include "reports/engine/report_render.h"
#include "reports/engine/template_file.h"
#include "reports/print/report_preview.h"
#include "reports/print/screen_fit.h"
#include "store/app_error.h"
#include "ui/prompts.h"

namespace report {

// One undoable step: the whole template before and after it. Templates are small, and
// a snapshot cannot get out of step with the edit it undoes.
class TemplateChange : public QUndoCommand {
  public:
    TemplateChange(ReportDesigner* designer, ReportTemplate before, ReportTemplate after,
                   const QString& what, QString mergeKey)
        : QUndoCommand(what),
          designer_(designer),
          before_(std::move(before)),
          after_(std::move(after)),
          mergeKey_(std::move(mergeKey)) {}

    void undo() override { designer_->setLayoutState(before_); }
    void redo() override { designer_->setLayoutState(after_); }
    // Only steps of one property of one item, in a row, are undone together.
    int id() const override { return mergeKey_.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const TemplateChange*>(other);
        if (next->mergeKey_ != mergeKey_ || next->before_ != after_) return false;
        after_ = next->after_;
        return true;
    }

  private:
    ReportDesigner* designer_;
    ReportTemplate before_;
    ReportTemplate after_;
    QString mergeKey_;
};

namespace {

QAction* namedAction(QObject* parent, const QString& name, const QString& text,
                     const QKeySequence& key = {}) {
    auto* action = new QAction(text, parent);
    action->setObjectName(name);
    action->setShortcut(key);
    return action;
}

QDoubleSpinBox* lengthBox(QWidget* parent, const QString& name, double max) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, max);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" мм"));
    box->setKeyboardTracking(false);
    return box;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

ReportDesigner::ReportDesigner(ReportTemplate layout, QString templatePath, Report report,
                               QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      layout_(std::move(layout)),
      path_(std::move(templatePath)),
      report_(std::move(report)) {
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("Редактор шаблона — %1[*]").arg(QFileInfo(path_).fileName()));
    fitToScreen(this, QSize(1280, 900));

    canvas_ = new DesignCanvas(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroll_canvas"));
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setWidget(canvas_);
    setCentralWidget(scroll);

    auto* properties = new QDockWidget(QStringLiteral("Свойства"), this);
    properties->setObjectName(QStringLiteral("dock_properties"));
    properties->setWidget(buildProperties());
    properties->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::RightDockWidgetArea, properties);
    auto* fields = new QDockWidget(QStringLiteral("Поля и переменные"), this);
    fields->setObjectName(QStringLiteral("dock_fields"));
    fields->setWidget(buildFieldList());
    fields->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, fields);
    resizeDocks({fields, properties}, {170, 380}, Qt::Horizontal);
    buildActions();
    statusBar()->showMessage(
        QStringLiteral("Перетаскивайте элементы мышью; угол выделенного элемента меняет его "
                       "размер, нижний край полосы — её высоту."));

    connect(canvas_, &DesignCanvas::selectionChanged, this, [this] { showProperties(); });
    connect(canvas_, &DesignCanvas::dragged, this, [this](const ReportTemplate& edited) {
        layout_ = edited;
        canvas_->setTemplate(&layout_);
        showProperties();
    });
    connect(canvas_, &DesignCanvas::dragFinished, this,
            [this](const ReportTemplate& before, const QString& what) {
                undo_.push(new TemplateChange(this, before, layout_, what, {}));
            });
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
    QAction* act_undo = undo_.createUndoAction(this, QStringLiteral("Отменить"));
    act_undo->setObjectName(QStringLiteral("act_undo"));
    act_undo->setShortcut(QKeySequence::Undo);
    QAction* act_redo = undo_.createRedoAction(this, QStringLiteral("Повторить"));
    act_redo->setObjectName(QStringLiteral("act_redo"));
    act_redo->setShortcut(QKeySequence::Redo);
    auto* act_add_text = namedAction(this, QStringLiteral("act_add_text"), QStringLiteral("Текст"));
    auto* act_add_line = namedAction(this, QStringLiteral("act_add_line"), QStringLiteral("Линия"));
    auto* act_add_rect = namedAction(this, QStringLiteral("act_add_rect"), QStringLiteral("Рамка"));
    auto* act_delete = namedAction(this, QStringLiteral("act_delete"), QStringLiteral("Удалить"),
                                   QKeySequence::Delete);

    bandMenu_ = new QMenu(QStringLiteral("Полоса"), this);
    bandMenu_->setObjectName(QStringLiteral("menu_bands"));
    for (int k = 0; k < BandKindCount; ++k) {
        const auto kind = BandKind(k);
        auto* action = bandMenu_->addAction(bandKindCaption(kind));
        action->setObjectName(QStringLiteral("act_band_") +
                              bandKindKey(kind).replace(QLatin1Char('-'), QLatin1Char('_')));
        connect(action, &QAction::triggered, this, [this, kind] { addBand(kind); });
    }

    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->addActions({act_open, act_save, act_preview});
    file->addSeparator();
    file->addAction(act_close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Правка"));
    edit->addActions({act_undo, act_redo});
    edit->addSeparator();
    edit->addActions({act_add_text, act_add_line, act_add_rect});
    edit->addMenu(bandMenu_);
    edit->addSeparator();
    edit->addAction(act_delete);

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
    tools->addActions({act_add_text, act_add_line, act_add_rect, act_delete});

    connect(act_open, &QAction::triggered, this, &ReportDesigner::act_openClick);
    connect(act_save, &QAction::triggered, this, &ReportDesigner::act_saveClick);
    connect(act_preview, &QAction::triggered, this, &ReportDesigner::act_previewClick);
    connect(act_close, &QAction::triggered, this, &QWidget::close);
    connect(act_add_text, &QAction::triggered, this, &ReportDesigner::act_add_textClick);
    connect(act_add_line, &QAction::triggered, this, &ReportDesigner::act_add_lineClick);
    connect(act_add_rect, &QAction::triggered, this, &ReportDesigner::act_add_rectClick);
    connect(act_delete, &QAction::triggered, this, &ReportDesigner::act_deleteClick);
}

QWidget* ReportDesigner::buildProperties() {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);

    bandPanel_ = new QGroupBox(QStringLiteral("Полоса"), panel);
    auto* bandForm = new QFormLayout(bandPanel_);
    e_band_height_ = lengthBox(bandPanel_, QStringLiteral("e_band_height"), 1000);
    bandForm->addRow(QStringLiteral("Высота"), e_band_height_);
    chk_repeat_ = checkBox(bandPanel_, QStringLiteral("chk_repeat"),
                           QStringLiteral("Повторять на каждой странице"));
    chk_repeat_->setToolTip(
        QStringLiteral("Заголовок группы печатается снова вверху страницы, на которую "
                       "переходят строки группы"));
    bandForm->addRow(chk_repeat_);
    column->addWidget(bandPanel_);

    auto* groupBox = new QGroupBox(QStringLiteral("Группы"), panel);
    auto* groupForm = new QFormLayout(groupBox);
    e_group_ = new QLineEdit(groupBox);
    e_group_->setObjectName(QStringLiteral("e_group"));
    e_group_->setToolTip(
        QStringLiteral("Строки с одинаковым значением, например [fobject], "
                       "образуют группу"));
    groupForm->addRow(QStringLiteral("Группировать по"), e_group_);
    column->addWidget(groupBox);

    itemPanel_ = new QGroupBox(QStringLiteral("Элемент"), panel);
    auto* itemForm = new QFormLayout(itemPanel_);
    const QString geometryNames[] = {QStringLiteral("e_x"), QStringLiteral("e_y"),
                                     QStringLiteral("e_w"), QStringLiteral("e_h")};
    const QString geometryCaptions[] = {QStringLiteral("Слева"), QStringLiteral("Сверху"),
                                        QStringLiteral("Ширина"), QStringLiteral("Высота")};
    for (int i = 0; i < 4; ++i) {
        e_geometry_[i] = lengthBox(itemPanel_, geometryNames[i], 1000);
        itemForm->addRow(geometryCaptions[i], e_geometry_[i]);
    }
    e_line_width_ = lengthBox(itemPanel_, QStringLiteral("e_line_width"), 5);
    e_line_width_->setDecimals(2);
    e_line_width_->setSingleStep(0.05);
    itemForm->addRow(QStringLiteral("Толщина линий"), e_line_width_);
    column->addWidget(itemPanel_);

    textPanel_ = new QGroupBox(QStringLiteral("Текст"), panel);
    auto* textForm = new QFormLayout(textPanel_);
    e_text_ = new QLineEdit(textPanel_);
    e_text_->setObjectName(QStringLiteral("e_text"));
    e_text_->setToolTip(QStringLiteral("Текст; выражения в квадратных скобках: [fdescr_f]"));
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
    auto* borders = new QHBoxLayout;
    const QString borderNames[] = {
        QStringLiteral("chk_border_left"), QStringLiteral("chk_border_top"),
        QStringLiteral("chk_border_right"), QStringLiteral("chk_border_bottom")};
    const QString borderCaptions[] = {QStringLiteral("слева"), QStringLiteral("сверху"),
                                      QStringLiteral("справа"), QStringLiteral("снизу")};
    for (int i = 0; i < 4; ++i) {
        chk_borders_[i] = checkBox(textPanel_, borderNames[i], borderCaptions[i]);
        borders->addWidget(chk_borders_[i]);
    }
    textForm->addRow(QStringLiteral("Рамка"), borders);
    chk_wrap_ = checkBox(textPanel_, QStringLiteral("chk_wrap"),
                         QStringLiteral("Переносить по словам (полоса растёт)"));
    textForm->addRow(chk_wrap_);
    cb_format_ = new QComboBox(textPanel_);
    cb_format_->setObjectName(QStringLiteral("cb_format"));
    cb_format_->setEditable(true);
    cb_format_->setInsertPolicy(QComboBox::NoInsert);
    cb_format_->lineEdit()->setPlaceholderText(QStringLiteral("как есть"));
    cb_format_->addItem(QString());
    cb_format_->setItemData(0, QStringLiteral("Значения как есть"), Qt::ToolTipRole);
    QString formatHelp = QStringLiteral(
        "Как показывать числа и даты в выражениях этого текста. Числа: «# ##0,00» — "
        "разряды через пробел, два знака после запятой; «#» после запятой — знак, "
        "который показывается, только если он не ноль. Даты: буквы d, M, y.");
    for (const FormatPreset& preset : formatPresets()) {
        cb_format_->addItem(preset.format);
        cb_format_->setItemData(cb_format_->count() - 1, preset.caption, Qt::ToolTipRole);
        formatHelp += QStringLiteral("\n%1 — %2").arg(preset.format, preset.caption);
    }
    cb_format_->setToolTip(formatHelp);
    textForm->addRow(QStringLiteral("Формат"), cb_format_);
    column->addWidget(textPanel_);
    column->addStretch();

    connect(e_band_height_, &QDoubleSpinBox::valueChanged, this, [this](double height) {
        const int band = selection().band;
        change(
            QStringLiteral("Высота полосы"),
            [&](ReportTemplate& t) { t.bands[size_t(band)].height = height; },
            QStringLiteral("height@%1").arg(band));
    });
    connect(chk_repeat_, &QCheckBox::toggled, this, [this](bool on) {
        const int band = selection().band;
        change(QStringLiteral("Повтор полосы"),
               [&](ReportTemplate& t) { t.bands[size_t(band)].repeatOnEveryPage = on; });
    });
    connect(e_group_, &QLineEdit::textEdited, this, [this] {
        change(
            QStringLiteral("Группировка"),
            [&](ReportTemplate& t) { t.setGroupExpression(0, e_group_->text()); },
            QStringLiteral("group"));
    });
    for (int i = 0; i < 4; ++i) {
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
        connect(chk_borders_[i], &QCheckBox::toggled, this, [this, i](bool on) {
            editItem([&](ReportItem& item) {
                const int side = 1 << i;
                item.borders = on ? item.borders | side : item.borders & ~side;
            });
        });
    }
    connect(e_line_width_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editItem([&](ReportItem& item) { item.lineWidth = v; }, QStringLiteral("lineWidth"));
    });
    // The text applies as it is typed, so nothing typed is lost to a save or a close.
    connect(e_text_, &QLineEdit::textEdited, this, [this] {
        editItem([&](ReportItem& item) { item.text = e_text_->text(); }, QStringLiteral("text"));
    });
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
    connect(cb_align_, &QComboBox::currentIndexChanged, this,
            [this](int i) { editItem([&](ReportItem& item) { item.hAlign = HAlign(i); }); });
    connect(cb_valign_, &QComboBox::currentIndexChanged, this,
            [this](int i) { editItem([&](ReportItem& item) { item.vAlign = VAlign(i); }); });
    connect(chk_wrap_, &QCheckBox::toggled, this,
            [this](bool on) { editItem([&](ReportItem& item) { item.wordWrap = on; }); });
    return panel;
}

QWidget* ReportDesigner::buildFieldList() {
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("list_fields"));
    list->setToolTip(QStringLiteral("Двойной щелчок вставляет имя в текст выделенного элемента"));
    const auto add = [list](const QStringList& names, const QString& kind) {
        for (const QString& name : names) {
            auto* entry = new QListWidgetItem(QStringLiteral("[%1]").arg(name), list);
            entry->setToolTip(kind);
        }
    };
    add(report_.data ? report_.data->fieldNames() : kitLineFields(), QStringLiteral("Поле"));
    add(report_.variableNames, QStringLiteral("Переменная программы"));
    add(builtinNames(), QStringLiteral("Страница, дата, заголовок и суммы"));
    connect(list, &QListWidget::itemDoubleClicked, this, &ReportDesigner::insertField);
    return list;
}

void ReportDesigner::select(Selection selection) {
    canvas_->setSelection(selection);
    showProperties();
}

void ReportDesigner::setLayoutState(const ReportTemplate& layout) {
    layout_ = layout;
    Selection s = canvas_->selection();
    if (s.band >= int(layout_.bands.size())) s = {};
    if (s.band >= 0 && s.item >= int(layout_.bands[size_t(s.band)].items.size())) s.item = -1;
    canvas_->setTemplate(&layout_);
    canvas_->setSelection(s);
    for (QAction* action : bandMenu_->actions())
        action->setEnabled(!layout_.band(BandKind(bandMenu_->actions().indexOf(action))));
    showProperties();
}

void ReportDesigner::change(const QString& what, const std::function<void(ReportTemplate&)>& edit,
                            const QString& mergeKey) {
    ReportTemplate next = layout_;
    edit(next);
    if (next == layout_) return;
    undo_.push(new TemplateChange(this, layout_, std::move(next), what, mergeKey));
}

ReportItem* ReportDesigner::selectedItem(ReportTemplate& layout) const {
    const Selection s = selection();
    if (s.band < 0 || s.item < 0) return nullptr;
    return &layout.bands[size_t(s.band)].items[size_t(s.item)];
}

const ReportItem* ReportDesigner::selectedItem() const {
    return selectedItem(const_cast<ReportTemplate&>(layout_));
}

void ReportDesigner::editItem(const std::function<void(ReportItem&)>& edit,
                              const QString& property) {
    if (!selectedItem()) return;
    const Selection s = selection();
    const QString key = property.isEmpty()
                            ? QString()
                            : QStringLiteral("%1@%2/%3").arg(property).arg(s.band).arg(s.item);
    change(
        QStringLiteral("Свойства"), [&](ReportTemplate& t) { edit(*selectedItem(t)); }, key);
}

void ReportDesigner::applyPendingInput() {
    // Spin boxes take typed digits only on Enter or leaving the field.
    for (QDoubleSpinBox* box : findChildren<QDoubleSpinBox*>())
        if (box->isEnabled()) box->interpretText();
}

void ReportDesigner::showProperties() {
    const QList<QWidget*> inputs = findChildren<QWidget*>();
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(size_t(inputs.size()));
    for (QWidget* input : inputs) blockers.emplace_back(input);

    const Selection s = selection();
    const ReportItem* item = selectedItem();
    bandPanel_->setEnabled(s.band >= 0 && !item);
    itemPanel_->setEnabled(item != nullptr);
    textPanel_->setEnabled(item && item->kind == ItemKind::Text);
    // Fields are set only when they differ, so the cursor stays where the user types.
    if (e_group_->text() != layout_.groupExpression()) e_group_->setText(layout_.groupExpression());
    const Band* band = s.band >= 0 ? &layout_.bands[size_t(s.band)] : nullptr;
    chk_repeat_->setEnabled(band && !item && band->kind == BandKind::GroupHeader);
    chk_repeat_->setChecked(band && band->repeatOnEveryPage);
    if (band) e_band_height_->setValue(band->height);
    if (!item) return;
    const QRectF& g = item->geometry;
    const double values[] = {g.x(), g.y(), g.width(), g.height()};
    for (int i = 0; i < 4; ++i) {
        e_geometry_[i]->setValue(values[i]);
        chk_borders_[i]->setChecked(item->borders & (1 << i));
    }
    e_line_width_->setValue(item->lineWidth);
    if (e_text_->text() != item->text) e_text_->setText(item->text);
    if (cb_format_->currentText() != item->format) cb_format_->setCurrentText(item->format);
    cb_font_->setCurrentFont(QFont(item->font.family));
    e_font_size_->setValue(item->font.pointSize);
    chk_bold_->setChecked(item->font.bold);
    chk_italic_->setChecked(item->font.italic);
    chk_underline_->setChecked(item->font.underline);
    cb_align_->setCurrentIndex(int(item->hAlign));
    cb_valign_->setCurrentIndex(int(item->vAlign));
    chk_wrap_->setChecked(item->wordWrap);
}

void ReportDesigner::insertField(QListWidgetItem* entry) {
    const ReportItem* item = selectedItem();
    if (item && item->kind == ItemKind::Text) {
        e_text_->insert(entry->text());
        editItem([&](ReportItem& edited) { edited.text = e_text_->text(); });
        return;
    }
    if (selection().band < 0) return;
    act_add_textClick();
    editItem([&](ReportItem& edited) { edited.text = entry->text(); });
}

void ReportDesigner::addBand(BandKind kind) {
    if (layout_.band(kind)) return;
    change(QStringLiteral("Новая полоса"), [&](ReportTemplate& t) { t.addBand(kind); });
    const auto& bands = layout_.bands;
    const auto it =
        std::find_if(bands.begin(), bands.end(), [kind](const Band& b) { return b.kind == kind; });
    select({int(it - bands.begin()), -1});
}

void ReportDesigner::addItem(ItemKind kind) {
    int band = selection().band;
    if (band < 0 && layout_.band(BandKind::Data))
        band = int(layout_.band(BandKind::Data) - &layout_.bands[0]);
    if (band < 0 && !layout_.bands.empty()) band = 0;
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
           [&](ReportTemplate& t) { t.bands[size_t(band)].items.push_back(item); });
    select({band, int(layout_.bands[size_t(band)].items.size()) - 1});
}

void ReportDesigner::act_add_textClick() { addItem(ItemKind::Text); }
void ReportDesigner::act_add_lineClick() { addItem(ItemKind::Line); }
void ReportDesigner::act_add_rectClick() { addItem(ItemKind::Rect); }

void ReportDesigner::act_deleteClick() {
    const Selection s = selection();
    if (s.band < 0) return;
    if (s.item >= 0) {
        change(QStringLiteral("Удаление элемента"), [&](ReportTemplate& t) {
            auto& items = t.bands[size_t(s.band)].items;
            items.erase(items.begin() + s.item);
        });
        select({s.band, -1});
        return;
    }
    change(QStringLiteral("Удаление полосы"),
           [&](ReportTemplate& t) { t.bands.erase(t.bands.begin() + s.band); });
    select({});
}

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
    undo_.clear();
    canvas_->setSelection({});
    setLayoutState(*opened);
    if (modified) markModified();
    statusBar()->showMessage(QStringLiteral("Открыт шаблон: %1").arg(path_));
}

bool ReportDesigner::save() {
    applyPendingInput();
    try {
        saveTemplate(layout_, path_);
    } catch (const AppError& e) {
        prompts().error(this, e.message());
        return false;
    }
    undo_.setClean();
    statusBar()->showMessage(QStringLiteral("Шаблон сохранён: %1").arg(path_));
    return true;
}

void ReportDesigner::act_saveClick() { save(); }

void ReportDesigner::act_previewClick() {
    static const TableDataSet noRows(kitLineFields(), {});
    const DataSet& data = report_.data ? *report_.data : noRows;
    auto* preview = new ReportPreview(
        report::render(layout_, data, report_.variables, {report_.title, QDate::currentDate()}),
        this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
}

void ReportDesigner::closeEvent(QCloseEvent* event) {
    applyPendingInput();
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
