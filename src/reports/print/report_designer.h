#pragma once

#include <QMainWindow>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <optional>

#include "reports/engine/data_set.h"
#include "reports/engine/report_template.h"
#include "reports/print/design_canvas.h"
#include "reports/print/item_align.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QScrollArea;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;

namespace report {

class DesignRuler;

// The template designer: bands and items are added, moved, resized and deleted with the
// mouse, lined up, copied and pasted (also between two designer windows), their properties
// edited in the panel on the right, every change can be undone, and "Сохранить" writes the
// template back to the file it came from.
class ReportDesigner : public QMainWindow {
    Q_OBJECT

  public:
    struct Report {
        QString title;
        std::shared_ptr<const DataSet> data;
        VariableSource variables;
        // Names the program answers through variables, offered in the list of fields.
        QStringList variableNames;
    };

    ReportDesigner(ReportTemplate layout, QString templatePath, Report report,
                   QWidget* parent = nullptr);

    const ReportTemplate& layout() const { return layout_; }
    // The band or item last clicked; selectedItems() has all the selected items.
    Selection selection() const { return canvas_->selection(); }
    QList<Selection> selectedItems() const { return canvas_->selectedItems(); }
    void select(Selection selection);
    // Several items; the last is the current one.
    void selectItems(const QList<Selection>& items);
    DesignCanvas* canvas() const { return canvas_; }
    double zoom() const { return canvas_->zoom(); }
    QUndoStack& undoStack() { return undo_; }
    QString templatePath() const { return path_; }
    // What is shown differs from the file (a damaged or missing one was replaced): closing
    // asks to save.
    void markModified() { undo_.resetClean(); }

    // The template of the file for editing, read leniently: what is damaged is left out
    // and the user told what was; a file that holds nothing readable, or none at all,
    // makes the user choose the template that ships with the program or nothing.
    // modified says the result differs from the file (so that closing asks to save).
    static std::optional<ReportTemplate> readForEditing(QWidget* parent, const QString& path,
                                                        bool& modified);

    // Asks for a template file and edits it in place of the current one; "Сохранить"
    // then writes to it. Unsaved changes are offered to be saved first.
    void act_openClick();
    void act_saveClick();
    void act_previewClick();
    void act_add_textClick();
    void act_add_lineClick();
    void act_add_rectClick();
    // Asks for a picture file and puts it in as an image item, keeping its proportions.
    void act_add_imageClick();
    // Opens "Параметры страницы" (without blocking); accepted, it changes the page.
    void act_page_setupClick();
    void act_deleteClick();
    void act_copyClick();
    void act_cutClick();
    void act_pasteClick();
    void act_duplicateClick();
    void alignSelection(AlignOp op);
    void addBand(BandKind kind);
    // Colour dialogs open without blocking, named "dlg_color".
    void btn_colorClick();
    void btn_backgroundClick();
    void btn_image_fileClick();
    // A group level, innermost, with its header and footer bands.
    void btn_group_addClick();
    void btn_group_removeClick();

    // The clipboard format of copied items: a template file holding them.
    static inline const QString kItemsMimeType = QStringLiteral("application/x-zelmo-report-items");

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class TemplateChange;

    void buildActions();
    void buildZoomAndGrid(QToolBar* tools);
    QWidget* buildCanvasArea();
    QWidget* buildProperties();
    QWidget* buildFieldList();
    void setLayoutState(const ReportTemplate& layout);
    // Applies the edit to a copy of the template and records it for undo. Edits with the
    // same non-empty mergeKey in a row are undone together (typing into one field, spinning
    // one value); any other edit is a step of its own.
    void change(const QString& what, const std::function<void(ReportTemplate&)>& edit,
                const QString& mergeKey = {});
    void addItem(ItemKind kind);
    ReportItem* selectedItem(ReportTemplate& layout) const;
    const ReportItem* selectedItem() const;
    void showProperties();
    // property names what is edited: repeated edits of one property of one item merge;
    // an empty name never merges (a tick, a choice).
    // The edit applies to every selected item, or with currentOnly to the current one.
    void editItem(const std::function<void(ReportItem&)>& edit, const QString& property = {},
                  bool currentOnly = false);
    // The value still being typed into a field counts before a save.
    void applyPendingInput();
    void insertField(QListWidgetItem* entry);
    void addTextAt(int band, QPointF at, const QString& text);
    void nudge(QPointF delta, bool autoRepeat);
    // Items in clipboard form: positions relative to the topmost item's band, so that
    // items of several bands keep their places to one another.
    ReportTemplate copiedItems() const;
    void pasteItems(ReportTemplate copied, int band, bool shifted);
    int targetBand() const;
    void chooseColor(bool background);
    QByteArray askForPicture();
    // The group level the group list has chosen (0 when it is empty).
    int groupLevel() const;
    void showGroups();
    void setZoomChoice(int index);
    // anchor: the point of the canvas that stays under the mouse.
    void stepZoom(int steps, std::optional<QPointF> anchor = {});
    void fitZoom();
    void updateRulers();
    void updateActions();
    bool save();

    ReportTemplate layout_;
    QString path_;
    Report report_;
    QUndoStack undo_;
    DesignCanvas* canvas_ = nullptr;
    QMenu* bandMenu_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    DesignRuler* rulerTop_ = nullptr;
    DesignRuler* rulerLeft_ = nullptr;
    QComboBox* cb_zoom_ = nullptr;
    QComboBox* cb_grid_step_ = nullptr;
    QAction* act_grid_ = nullptr;
    QList<QAction*> selectionActions_;
    QList<QAction*> alignActions_;
    // Arrow presses of one key held down merge into one undo step; each new press counts.
    int nudgePress_ = 0;
    std::optional<QPointF> zoomAnchor_;

    QPlainTextEdit* e_text_ = nullptr;
    QFontComboBox* cb_font_ = nullptr;
    QDoubleSpinBox* e_font_size_ = nullptr;
    QCheckBox* chk_bold_ = nullptr;
    QCheckBox* chk_italic_ = nullptr;
    QCheckBox* chk_underline_ = nullptr;
    QComboBox* cb_align_ = nullptr;
    QComboBox* cb_valign_ = nullptr;
    QCheckBox* chk_borders_[4] = {};
    QDoubleSpinBox* e_border_widths_[4] = {};
    QPushButton* btn_color_ = nullptr;
    QPushButton* btn_background_ = nullptr;
    QPushButton* btn_no_background_ = nullptr;
    QCheckBox* chk_keep_aspect_ = nullptr;
    QCheckBox* chk_new_page_ = nullptr;
    QLineEdit* e_print_if_ = nullptr;
    QLabel* label_print_if_error_ = nullptr;
    QListWidget* list_groups_ = nullptr;
    QPushButton* btn_group_remove_ = nullptr;
    QWidget* imagePanel_ = nullptr;
    QCheckBox* chk_wrap_ = nullptr;
    QComboBox* cb_format_ = nullptr;
    QCheckBox* chk_repeat_ = nullptr;
    QDoubleSpinBox* e_line_width_ = nullptr;
    QDoubleSpinBox* e_geometry_[4] = {};
    QDoubleSpinBox* e_band_height_ = nullptr;
    QLineEdit* e_group_ = nullptr;
    QWidget* itemPanel_ = nullptr;
    QWidget* textPanel_ = nullptr;
    QWidget* bandPanel_ = nullptr;
};

}  // namespace report
