/*
 * A dialog that edits a SupplierPreference. Two radio buttons choose between the cheapest item and
 * the suppliers' order, and a checkable list holds the supplier names in the order of preference.
 * edit fills the buttons and the list from a preference and the names available, and preference
 * reads them back, taking the ticked rows in list order. Rows are reordered by dragging, or by the
 * up and down buttons, which move the current row one place; updateControls enables those buttons
 * only where such a move is possible. The widgets are public members with object names.
 */
#include "assembly/match_prefer_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "store/textnum.h"
#include "ui/named_widgets.h"

MatchPreferDialog::MatchPreferDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("f_match_prefer");
    setWindowTitle("Какую позицию брать из равных");
    rb_prefer_cheapest = new QRadioButton("Самую дешёвую (в рублях по текущему курсу)");
    rb_prefer_cheapest->setObjectName("rb_prefer_cheapest");
    rb_prefer_suppliers = new QRadioButton("Позицию отмеченного поставщика, по порядку списка");
    rb_prefer_suppliers->setObjectName("rb_prefer_suppliers");
    lst_prefer_suppliers = new QListWidget;
    lst_prefer_suppliers->setObjectName("lst_prefer_suppliers");
    // InternalMove lets rows be dragged to a new place within this list only.
    lst_prefer_suppliers->setDragDropMode(QAbstractItemView::InternalMove);
    btn_prefer_up = namedButton("btn_prefer_up", "Выше", "Поставщика — выше в списке");
    btn_prefer_down = namedButton("btn_prefer_down", "Ниже", "Поставщика — ниже в списке");
    auto* hint = new QLabel(
        "Когда строке одинаково подходят несколько позиций прайс-листа, строка заполняется "
        "позицией первого отмеченного поставщика (самой дешёвой из его позиций). Если среди "
        "подходящих нет позиций отмеченных поставщиков, берётся самая дешёвая.");
    hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    btn_prefer_ok = buttons->button(QDialogButtonBox::Ok);
    btn_prefer_ok->setObjectName("btn_prefer_ok");
    btn_prefer_ok->setText("ОК");
    buttons->button(QDialogButtonBox::Cancel)->setText("Отмена");

    auto* order = new QVBoxLayout;
    order->addWidget(btn_prefer_up);
    order->addWidget(btn_prefer_down);
    order->addStretch();
    auto* list = new QHBoxLayout;
    list->addWidget(lst_prefer_suppliers, 1);
    list->addLayout(order);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rb_prefer_cheapest);
    layout->addWidget(rb_prefer_suppliers);
    layout->addLayout(list, 1);
    layout->addWidget(hint);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btn_prefer_up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(btn_prefer_down, &QPushButton::clicked, this, [this] { move(1); });
    connect(rb_prefer_suppliers, &QRadioButton::toggled, this, [this] { updateControls(); });
    connect(lst_prefer_suppliers, &QListWidget::currentRowChanged, this,
            [this] { updateControls(); });
    // Ticking a supplier means the estimator wants the suppliers' order.
    connect(lst_prefer_suppliers, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Only ticking switches the mode; unticking the last supplier leaves the supplier mode
        // chosen.
        if (item->checkState() == Qt::Checked) rb_prefer_suppliers->setChecked(true);
    });
    resize(460, 420);
}

void MatchPreferDialog::edit(const SupplierPreference& current, const QStringList& all) {
    lst_prefer_suppliers->clear();
    QStringList shown;
    // add skips names that are blank after trimming and any name already listed. A supplier that
    // is both ticked and in all therefore appears once, ticked, in its place among the ticked
    // ones. Example: current {"Бета","Альфа"} and all {"Альфа"," Гамма "} give the rows Бета✓,
    // Альфа✓, Гамма.
    auto add = [&](const QString& name, bool ticked) {
        const QString trimmed = textnum::trimmed(name);
        if (trimmed.isEmpty() || shown.contains(trimmed)) return;
        shown << trimmed;
        // Rows hold the trimmed name, so preference() returns trimmed names even when current held
        // blanks at their ends.
        auto* item = new QListWidgetItem(trimmed, lst_prefer_suppliers);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemIsDragEnabled);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    };
    // The blocker lasts until edit returns. The itemChanged signals from setCheckState therefore
    // cannot switch the radio buttons, and the currentRowChanged from setCurrentRow is silenced
    // too, which is why updateControls is called explicitly at the end.
    const QSignalBlocker quiet(lst_prefer_suppliers);
    for (const QString& name : current.suppliers) add(name, true);
    for (const QString& name : all) add(name, false);
    rb_prefer_suppliers->setChecked(current.bySuppliers);
    rb_prefer_cheapest->setChecked(!current.bySuppliers);
    // The first row becomes current, or none when the list is empty, which disables both move
    // buttons.
    lst_prefer_suppliers->setCurrentRow(lst_prefer_suppliers->count() > 0 ? 0 : -1);
    updateControls();
}

SupplierPreference MatchPreferDialog::preference() const {
    SupplierPreference p;
    // bySuppliers follows the radio button even when nothing is ticked; in that case
    // SupplierPreference::active() stays false.
    p.bySuppliers = rb_prefer_suppliers->isChecked();
    for (int i = 0; i < lst_prefer_suppliers->count(); ++i)
        if (lst_prefer_suppliers->item(i)->checkState() == Qt::Checked)
            p.suppliers << lst_prefer_suppliers->item(i)->text();
    return p;
}

void MatchPreferDialog::move(int by) {
    const int from = lst_prefer_suppliers->currentRow();
    const int to = from + by;
    // Nothing happens with no current row or when the move would go past either end.
    if (from < 0 || to < 0 || to >= lst_prefer_suppliers->count()) return;
    QListWidgetItem* item = lst_prefer_suppliers->takeItem(from);
    // After takeItem, inserting at index to lands the row one place up or down. Example: rows
    // A,B,C, current 0, by 1: taking A leaves B,C, and inserting at 1 gives B,A,C.
    lst_prefer_suppliers->insertItem(to, item);
    lst_prefer_suppliers->setCurrentRow(to);
}

void MatchPreferDialog::updateControls() {
    const int row = lst_prefer_suppliers->currentRow();
    btn_prefer_up->setEnabled(row > 0);
    btn_prefer_down->setEnabled(row >= 0 && row + 1 < lst_prefer_suppliers->count());
}
