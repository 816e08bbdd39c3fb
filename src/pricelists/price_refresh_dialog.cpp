/*
 * Shows a price refresh plan for review before anything is written. The plan is moved into the
 * dialog and never copied again. Each of the four tabs (changed, new, missing, ambiguous) is a
 * SummaryModel whose column lambdas read `m_plan` whenever a cell is drawn. Each model sits behind
 * a QSortFilterProxyModel that sorts on Qt::UserRole. «Применить» only emits applyRequested(), and
 * the receiver can ask removeMissing(). Saving to CSV writes summaryCsv(m_plan), and «Отмена»
 * rejects the dialog.
 */
#include "pricelists/price_refresh_dialog.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "store/app_error.h"
#include "store/textnum.h"
#include "ui/action.h"
#include "ui/named_widgets.h"
#include "ui/prompts.h"

using namespace pricelist;

// One table of the summary, read straight from the plan. Text columns sort as text,
// price and percent columns as numbers (a price that is not a number sorts first).
class SummaryModel : public QAbstractTableModel {
  public:
    // A column with `number` set sorts by that number and is right-aligned; one without it sorts
    // and shows by `text`.
    struct Column {
        QString title;
        std::function<QString(int row)> text;
        std::function<double(int row)> number;  // empty for a text column
    };

    // The row count is fixed here, so every lambda of the columns must accept each row index below
    // `rows`.
    SummaryModel(int rows, std::vector<Column> columns, QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows), m_columns(std::move(columns)) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    // Qt::UserRole is the proxy's sort role, so this decides sort order: the number for a numeric
    // column, else the same text that is shown.
    QVariant data(const QModelIndex& index, int role) const override {
        const Column& column = m_columns[index.column()];
        if (role == Qt::DisplayRole) return column.text(index.row());
        if (role == Qt::UserRole)
            return column.number ? QVariant(column.number(index.row()))
                                 : QVariant(column.text(index.row()));
        if (role == Qt::TextAlignmentRole && column.number)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    // Only horizontal titles come from the columns; vertical headers fall back to the base class
    // and are hidden in addTable anyway.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_columns[section].title;
        return QAbstractTableModel::headerData(section, orientation, role);
    }

  private:
    int m_rows;
    std::vector<Column> m_columns;
};

namespace {

// A price is shown as text trimmed by textnum, never reformatted as a number.
QString shownPrice(const QString& price) { return textnum::trimmed(price); }

// A price that textnum::read cannot read becomes minus infinity, so it sorts before every real
// price ascending and after them descending.
double priceNumber(const QString& price) {
    return textnum::read(price).value_or(-std::numeric_limits<double>::infinity());
}

// File record numbers are shown as plain integers.
QString record(int number) { return QString::number(number); }

// The entries of the ambiguous keys one per row: every item, then every record.
struct AmbiguousRow {
    const Ambiguity* ambiguity;
    const RefreshItem* item;      // or
    const RefreshRecord* record;  // one of the two
};

// Rows are grouped by key: an ambiguity with two items and one record gives three consecutive
// rows, items first. The pointers point into the plan passed in, so they stay valid only while its
// vectors are unchanged.
std::vector<AmbiguousRow> ambiguousRows(const RefreshPlan& plan) {
    std::vector<AmbiguousRow> rows;
    for (const Ambiguity& a : plan.ambiguous) {
        for (const RefreshItem& i : a.items) rows.push_back({&a, &i, nullptr});
        for (const RefreshRecord& r : a.records) rows.push_back({&a, nullptr, &r});
    }
    return rows;
}

}  // namespace

// Every lambda below captures `this` and reads `m_plan` at display time. The models are parented
// to the dialog and so are destroyed with the plan's owner.
Tf_refresh_summary::Tf_refresh_summary(RefreshPlan plan, QWidget* parent)
    : QDialog(parent), m_plan(std::move(plan)) {
    setObjectName("f_refresh_summary");
    setWindowTitle("Обновление прайса");
    resize(1100, 660);
    const RefreshPlan& p = m_plan;

    auto* heading = new QLabel(QStringLiteral("Поставщик «%1», группа «%2»; валюта нового "
                                              "прайса %3. Пока ничего не записано.")
                                   .arg(p.firmName, p.groupName, p.currency));
    heading->setWordWrap(true);
    // The ambiguous figure counts file records only, via ambiguousRecords(), while the ambiguous
    // tab also lists the price-list items that share a key.
    l_counts = new QLabel(QStringLiteral("Новых: %1    Изменилось: %2    Без изменений: %3    "
                                         "Нет в новом файле: %4    Неоднозначных: %5")
                              .arg(p.added.size())
                              .arg(p.changed.size())
                              .arg(p.unchanged)
                              .arg(p.missing.size())
                              .arg(p.ambiguousRecords()));
    l_counts->setObjectName("l_counts");
    QFont bold = l_counts->font();
    bold.setBold(true);
    l_counts->setFont(bold);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName("PageControl1");

    const auto& changed = p.changed;
    grid_changed = addTable(
        "grid_changed", QStringLiteral("Изменились (%1)").arg(changed.size()),
        new SummaryModel(
            int(changed.size()),
            {{"Наименование", [this](int r) { return m_plan.changed[r].item.name; }, {}},
             {"Артикул",
              [this](int r) { return textnum::trimmed(m_plan.changed[r].item.article); },
              {}},
             {"Старая цена", [this](int r) { return shownPrice(m_plan.changed[r].item.price); },
              [this](int r) { return priceNumber(m_plan.changed[r].item.price); }},
             {"Новая цена", [this](int r) { return shownPrice(m_plan.changed[r].price); },
              [this](int r) { return priceNumber(m_plan.changed[r].price); }},
             {"Валюта",
              [this](int r) {
                  // Only the old currency is trimmed before comparing. If it matches the new one a
                  // single code is shown; otherwise both are shown, e.g. "USD → RUB".
                  const QString old = textnum::trimmed(m_plan.changed[r].item.currency);
                  return old == m_plan.changed[r].currency
                             ? old
                             : old + " → " + m_plan.changed[r].currency;
              },
              {}},
             {"Изменение, %",
              [this](int r) {
                  // With no percent the cell is empty and sorts as minus infinity, below every
                  // real change.
                  return m_plan.changed[r].percent ? percentText(*m_plan.changed[r].percent)
                                                   : QString();
              },
              [this](int r) {
                  return m_plan.changed[r].percent.value_or(
                      -std::numeric_limits<double>::infinity());
              }},
             {"Запись файла", [this](int r) { return record(m_plan.changed[r].record); },
              [this](int r) { return double(m_plan.changed[r].record); }}},
            this));

    const auto& added = p.added;
    grid_added = addTable(
        "grid_added", QStringLiteral("Новые (%1)").arg(added.size()),
        new SummaryModel(
            int(added.size()),
            {{"Наименование", [this](int r) { return m_plan.added[r].name; }, {}},
             {"Артикул", [this](int r) { return textnum::trimmed(m_plan.added[r].article); }, {}},
             {"Цена", [this](int r) { return shownPrice(m_plan.added[r].price); },
              [this](int r) { return priceNumber(m_plan.added[r].price); }},
             {"Запись файла", [this](int r) { return record(m_plan.added[r].number); },
              [this](int r) { return double(m_plan.added[r].number); }}},
            this));

    const auto& missing = p.missing;
    grid_missing = addTable(
        "grid_missing", QStringLiteral("Нет в новом файле (%1)").arg(missing.size()),
        new SummaryModel(
            int(missing.size()),
            {{"Наименование", [this](int r) { return m_plan.missing[r].name; }, {}},
             {"Артикул", [this](int r) { return textnum::trimmed(m_plan.missing[r].article); }, {}},
             {"Цена", [this](int r) { return shownPrice(m_plan.missing[r].price); },
              [this](int r) { return priceNumber(m_plan.missing[r].price); }},
             {"Валюта", [this](int r) { return m_plan.missing[r].currency; }, {}}},
            this));

    // The rows live in a shared vector so the five column lambdas can share one copy by value. Its
    // pointers lead into `m_plan`, because `p` refers to it.
    auto rows = std::make_shared<std::vector<AmbiguousRow>>(ambiguousRows(p));
    const auto where = [rows](int r) {
        const AmbiguousRow& row = (*rows)[r];
        return row.item ? QStringLiteral("в прайсе")
                        : QStringLiteral("в файле, запись %1").arg(row.record->number);
    };
    grid_ambiguous = addTable(
        "grid_ambiguous", QStringLiteral("Неоднозначные (%1)").arg(p.ambiguousRecords()),
        new SummaryModel(
            int(rows->size()),
            {{"Артикул или наименование", [rows](int r) { return (*rows)[r].ambiguity->key; }, {}},
             {"Где", where, {}},
             {"Наименование",
              [rows](int r) {
                  const AmbiguousRow& row = (*rows)[r];
                  return row.item ? row.item->name : row.record->name;
              },
              {}},
             {"Артикул",
              [rows](int r) {
                  const AmbiguousRow& row = (*rows)[r];
                  return textnum::trimmed(row.item ? row.item->article : row.record->article);
              },
              {}},
             {"Цена",
              [rows](int r) {
                  const AmbiguousRow& row = (*rows)[r];
                  return shownPrice(row.item ? row.item->price : row.record->price);
              },
              [rows](int r) {
                  const AmbiguousRow& row = (*rows)[r];
                  return priceNumber(row.item ? row.item->price : row.record->price);
              }}},
            this));

    // The count in the label is the same missing count shown in the tab title.
    cb_remove_missing =
        new QCheckBox(QStringLiteral("Удалить из прайса позиции, которых нет в новом файле (%1)")
                          .arg(missing.size()));
    cb_remove_missing->setObjectName("cb_remove_missing");
    // With nothing missing the box is disabled, and removeMissing() then returns false even if it
    // was checked.
    cb_remove_missing->setEnabled(!missing.empty());
    auto* ambiguousNote = new QLabel(
        "Неоднозначные позиции не меняются: одинаковый артикул (или наименование) "
        "у двух позиций прайса или у двух записей файла.");
    ambiguousNote->setWordWrap(true);

    btn_save_csv = namedButton("btn_save_csv", "Сохранить в CSV…", "Сохранить сводку в CSV-файл");
    btn_apply = namedButton("btn_apply", "Применить", "Записать изменения в прайс");
    btn_cancel = namedButton("btn_cancel", "Отмена", "Закрыть, ничего не меняя");
    // Enter in the dialog presses «Применить».
    btn_apply->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_save_csv);
    buttons->addStretch();
    buttons->addWidget(btn_apply);
    buttons->addWidget(btn_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(l_counts);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(ambiguousNote);
    layout->addWidget(cb_remove_missing);
    layout->addLayout(buttons);

    connect(btn_save_csv, &QPushButton::clicked, this, &Tf_refresh_summary::btn_save_csvClick);
    connect(btn_apply, &QPushButton::clicked, this, &Tf_refresh_summary::btn_applyClick);
    connect(btn_cancel, &QPushButton::clicked, this, &Tf_refresh_summary::btn_cancelClick);
}

QTableView* Tf_refresh_summary::addTable(const QString& name, const QString& title,
                                         SummaryModel* model) {
    // The proxy belongs to the dialog, the view to the tab widget once added; the model stays the
    // proxy's source for the dialog's life.
    auto* proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model);
    proxy->setSortRole(Qt::UserRole);
    // Locale-aware comparison matters only for text columns, whose UserRole value is a string.
    proxy->setSortLocaleAware(true);
    auto* view = new QTableView;
    view->setObjectName(name);
    view->setModel(proxy);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // File order until the user clicks a column title.
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(true);
    view->horizontalHeader()->setSortIndicatorShown(true);
    // Fitted to the first rows, within bounds, so that every column shows at once.
    view->horizontalHeader()->setResizeContentsPrecision(200);
    view->resizeColumnsToContents();
    // Each width is clamped to 70–420 pixels: a fitted 30 becomes 70, a fitted 600 becomes 420.
    for (int column = 0; column < model->columnCount(); ++column)
        view->setColumnWidth(column, std::clamp(view->columnWidth(column), 70, 420));
    // The last column takes whatever width is left over.
    view->horizontalHeader()->setStretchLastSection(true);
    PageControl1->addTab(view, title);
    return view;
}

// Both conditions are needed so that a disabled box never asks for deletions.
bool Tf_refresh_summary::removeMissing() const {
    return cb_remove_missing->isEnabled() && cb_remove_missing->isChecked();
}

void Tf_refresh_summary::btn_save_csvClick() {
    // The body runs inside runAction, so an AppError thrown below ends the action there rather
    // than escaping the slot.
    runAction(this, [this] {
        const QString path =
            prompts().saveFile(this, "Сохранить сводку", "CSV-файл (*.csv);;Все (*)", "csv");
        // An empty path means the user closed the file prompt; nothing is written.
        if (path.isEmpty()) return;
        QSaveFile file(path);
        const QByteArray csv = summaryCsv(m_plan);
        // QSaveFile writes to a temporary file and replaces the target only on commit(). A failed
        // open, a short write or a failed commit throws with the path and the file's error text,
        // and an existing file is left as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
            throw AppError(
                QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
    });
}

// The dialog stays open here; per the header, refreshApply() writes the plan and closes the
// summary only if that succeeds.
void Tf_refresh_summary::btn_applyClick() { Q_EMIT applyRequested(); }

// Closes with QDialog::Rejected; nothing in the plan has been written.
void Tf_refresh_summary::btn_cancelClick() { reject(); }
