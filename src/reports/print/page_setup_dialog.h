#pragma once

#include <QDialog>

#include "reports/engine/report_template.h"

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;

namespace report {

// "Параметры страницы": paper, orientation and margins of the template. The designer
// opens it without blocking (open()) and takes page() when it is accepted.
class PageSetupDialog : public QDialog {
    Q_OBJECT

  public:
    explicit PageSetupDialog(const PageSetup& page, QWidget* parent = nullptr);

    // The page as the fields say; margins that leave no room are refused by accept().
    PageSetup page() const;

  public Q_SLOTS:
    void accept() override;

  private:
    void paperChosen();

    QComboBox* cb_paper_ = nullptr;
    QComboBox* cb_orientation_ = nullptr;
    QDoubleSpinBox* e_width_ = nullptr;
    QDoubleSpinBox* e_height_ = nullptr;
    QDoubleSpinBox* e_margins_[4] = {};
    QLabel* label_error_ = nullptr;
};

}  // namespace report
