#pragma once

#include <QMainWindow>
#include <QUndoStack>
#include <functional>
#include <memory>

#include "reports/engine/data_set.h"
#include "reports/engine/report_template.h"
#include "reports/print/design_canvas.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;

namespace report {

// The template designer: bands and items are added, moved, resized and deleted with the
// mouse, their properties edited in the panel on the right, every change can be undone,
// and "Сохранить" writes the template back to the file it came from.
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
    Selection selection() const { return canvas_->selection(); }
    void select(Selection selection);
    QUndoStack& undoStack() { return undo_; }
    // What "Открыть" does; nothing unless the program sets it.
    void setLoadCallback(std::function<void()> load) { load_ = std::move(load); }

    void act_openClick();
    void act_saveClick();
    void act_previewClick();
    void act_add_textClick();
    void act_add_lineClick();
    void act_add_rectClick();
    void act_deleteClick();
    void addBand(BandKind kind);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    friend class TemplateChange;

    void buildActions();
    QWidget* buildProperties();
    QWidget* buildFieldList();
    void setLayoutState(const ReportTemplate& layout);
    // Applies the edit to a copy of the template and records it for undo.
    void change(const QString& what, const std::function<void(ReportTemplate&)>& edit);
    void addItem(ItemKind kind);
    ReportItem* selectedItem(ReportTemplate& layout) const;
    const ReportItem* selectedItem() const;
    void showProperties();
    void editItem(const std::function<void(ReportItem&)>& edit);
    void insertField(QListWidgetItem* entry);
    bool save();

    ReportTemplate layout_;
    QString path_;
    Report report_;
    std::function<void()> load_;
    QUndoStack undo_;
    DesignCanvas* canvas_ = nullptr;
    QMenu* bandMenu_ = nullptr;

    QLineEdit* e_text_ = nullptr;
    QFontComboBox* cb_font_ = nullptr;
    QDoubleSpinBox* e_font_size_ = nullptr;
    QCheckBox* chk_bold_ = nullptr;
    QCheckBox* chk_italic_ = nullptr;
    QCheckBox* chk_underline_ = nullptr;
    QComboBox* cb_align_ = nullptr;
    QComboBox* cb_valign_ = nullptr;
    QCheckBox* chk_borders_[4] = {};
    QCheckBox* chk_wrap_ = nullptr;
    QDoubleSpinBox* e_line_width_ = nullptr;
    QDoubleSpinBox* e_geometry_[4] = {};
    QDoubleSpinBox* e_band_height_ = nullptr;
    QLineEdit* e_group_ = nullptr;
    QWidget* itemPanel_ = nullptr;
    QWidget* textPanel_ = nullptr;
    QWidget* bandPanel_ = nullptr;
};

}  // namespace report
