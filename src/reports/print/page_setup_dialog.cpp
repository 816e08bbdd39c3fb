/*
 * Builds the page setup form in code, fills it from the PageSetup it is given and hands the result
 * back through page(). paperChosen keeps the width and height fields in step with the paper and
 * orientation, and lets the user type a size only for a custom paper. accept() stays on the dialog
 * and shows an error while the margins leave less than kMinContent millimetres across or down the
 * sheet.
 */
#include "reports/print/page_setup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace report {

namespace {

// Spin boxes share one decimal, a step of 1 mm and the Russian locale, so the decimal separator
// does not depend on the system's locale.
QDoubleSpinBox* millimetres(QWidget* parent, const QString& name, double min, double max) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(min, max);
    box->setDecimals(1);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" мм"));
    box->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    return box;
}

// The least room between the margins that a band can be laid out in.
constexpr double kMinContent = 20;

}  // namespace

PageSetupDialog::PageSetupDialog(const PageSetup& page, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlg_page_setup"));
    setWindowTitle(QStringLiteral("Параметры страницы"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);

    cb_paper_ = new QComboBox(this);
    cb_paper_->setObjectName(QStringLiteral("cb_paper"));
    // Each entry carries its PaperSize as int data, which findData and currentData use instead of
    // the caption; Custom comes last.
    for (PaperSize paper : {PaperSize::A4, PaperSize::A3, PaperSize::A5, PaperSize::Letter}) {
        const QSizeF size = paperSizeMm(paper);
        cb_paper_->addItem(
            QStringLiteral("%1 (%2 × %3 мм)")
                .arg(paperKey(paper), QLocale(QLocale::Russian).toString(size.width()),
                     QLocale(QLocale::Russian).toString(size.height())),
            int(paper));
    }
    cb_paper_->addItem(QStringLiteral("Другой размер"), int(PaperSize::Custom));
    form->addRow(QStringLiteral("Бумага"), cb_paper_);
    cb_orientation_ = new QComboBox(this);
    cb_orientation_->setObjectName(QStringLiteral("cb_orientation"));
    cb_orientation_->addItem(QStringLiteral("Книжная"), int(Orientation::Portrait));
    cb_orientation_->addItem(QStringLiteral("Альбомная"), int(Orientation::Landscape));
    form->addRow(QStringLiteral("Ориентация"), cb_orientation_);
    e_width_ = millimetres(this, QStringLiteral("e_page_width"), 50, 2000);
    e_height_ = millimetres(this, QStringLiteral("e_page_height"), 50, 2000);
    form->addRow(QStringLiteral("Ширина"), e_width_);
    form->addRow(QStringLiteral("Высота"), e_height_);
    const QString names[] = {QStringLiteral("e_margin_left"), QStringLiteral("e_margin_top"),
                             QStringLiteral("e_margin_right"), QStringLiteral("e_margin_bottom")};
    const QString captions[] = {QStringLiteral("Поле слева"), QStringLiteral("Поле сверху"),
                                QStringLiteral("Поле справа"), QStringLiteral("Поле снизу")};
    // The margins are kept as left, top, right, bottom; the constructor and page() both index them
    // in this order.
    for (int i = 0; i < 4; ++i) {
        e_margins_[i] = millimetres(this, names[i], 0, 500);
        form->addRow(captions[i], e_margins_[i]);
    }
    label_error_ = new QLabel(this);
    label_error_->setObjectName(QStringLiteral("label_error"));
    label_error_->setStyleSheet(QStringLiteral("color: #b00000"));
    label_error_->setWordWrap(true);
    column->addWidget(label_error_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PageSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    cb_paper_->setCurrentIndex(cb_paper_->findData(int(page.paper)));
    cb_orientation_->setCurrentIndex(cb_orientation_->findData(int(page.orientation)));
    e_width_->setValue(page.width);
    e_height_->setValue(page.height);
    const double margins[] = {page.marginLeft, page.marginTop, page.marginRight, page.marginBottom};
    for (int i = 0; i < 4; ++i) e_margins_[i]->setValue(margins[i]);
    // Run once by hand and connected only afterwards, so the values set above do not trigger it,
    // and the width and height are brought in line with the chosen paper before the dialog is
    // shown.
    paperChosen();
    connect(cb_paper_, &QComboBox::currentIndexChanged, this, &PageSetupDialog::paperChosen);
    connect(cb_orientation_, &QComboBox::currentIndexChanged, this, &PageSetupDialog::paperChosen);
}

void PageSetupDialog::paperChosen() {
    const auto paper = PaperSize(cb_paper_->currentData().toInt());
    const bool custom = paper == PaperSize::Custom;
    // Only a custom paper lets the user type its size.
    e_width_->setEnabled(custom);
    e_height_->setEnabled(custom);
    PageSetup shown;
    shown.width = e_width_->value();
    shown.height = e_height_->value();
    // The fields' current size goes through setPaper, and whatever width and height it leaves are
    // shown.
    shown.setPaper(paper, Orientation(cb_orientation_->currentData().toInt()));
    e_width_->setValue(shown.width);
    e_height_->setValue(shown.height);
}

PageSetup PageSetupDialog::page() const {
    PageSetup page;
    page.width = e_width_->value();
    page.height = e_height_->value();
    page.setPaper(PaperSize(cb_paper_->currentData().toInt()),
                  Orientation(cb_orientation_->currentData().toInt()));
    page.marginLeft = e_margins_[0]->value();
    page.marginTop = e_margins_[1]->value();
    page.marginRight = e_margins_[2]->value();
    page.marginBottom = e_margins_[3]->value();
    return page;
}

void PageSetupDialog::accept() {
    // Commits text that is still being typed in a spin box, so page() reads what the user sees
    // when OK is pressed.
    for (QDoubleSpinBox* box : findChildren<QDoubleSpinBox*>()) box->interpretText();
    const PageSetup p = page();
    // Height 297 with margins of 150 and 130 leaves 17 mm, which is under 20, so the dialog stays
    // open with the error shown.
    if (p.contentWidth() < kMinContent || p.height - p.marginTop - p.marginBottom < kMinContent) {
        label_error_->setText(
            QStringLiteral("Поля слишком широки: между ними должно оставаться не меньше %1 мм "
                           "по ширине и по высоте листа.")
                .arg(kMinContent));
        return;
    }
    // Reached only when the content fits both ways.
    QDialog::accept();
}

}  // namespace report
