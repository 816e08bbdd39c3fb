#include "assembly/work_window.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <QDateEdit>
#include <QDrag>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "assembly/costing.h"
#include "assembly/kit_lines.h"
#include "assembly/match_choices.h"
#include "assembly/match_memory.h"
#include "assembly/match_offers.h"
#include "assembly/match_prefer_dialog.h"
#include "assembly/match_run.h"
#include "assembly/matching.h"
#include "assembly/rates.h"
#include "assembly/work_window_match.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/filter_choice.h"
#include "store/kept_rates.h"
#include "store/shared_state.h"
#include "store/textnum.h"
#include "store/type_ahead.h"
#include "ui/action.h"
#include "ui/busy_cursor.h"
#include "ui/check_group.h"
#include "ui/db_grid.h"
#include "ui/named_widgets.h"
#include "ui/prompts.h"

namespace {

// What a drag from the price-list grid carries: only where it comes from; the item
// itself is the price list's current row when it lands.
const QString kPriceItemMime = QStringLiteral("application/x-zelmo-price-item");

const QString kNoProject = QStringLiteral("Не выбран проект");
const QString kNoObject = QStringLiteral("Не выбран объект");
const QString kNoLines = QStringLiteral("В комплектации нет ни одной строки");
const QString kSaveCaption = QStringLiteral("Запись данных объекта");
// A line whose sum could not be computed: its price-side cells.
const QColor kNoSumColor(255, 205, 205);

// Money cells show kopecks and grouped thousands; the cell keeps its text as stored.
class MoneyDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override {
        return costing::money(value.toString());
    }

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

QLabel* namedLabel(const QString& name, const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

QGroupBox* group(const QString& caption, QLayout* content) {
    auto* box = new QGroupBox(caption);
    box->setLayout(content);
    return box;
}

template <class Layout>
Layout* layoutOf(std::initializer_list<QWidget*> widgets) {
    auto* layout = new Layout;
    for (QWidget* w : widgets) layout->addWidget(w);
    return layout;
}

// The name of the row whose _id is id, which becomes the list's current row when select
// is set; empty when the row no longer exists (a supplier or group deleted after its items
// were loaded).
QString nameById(SqlList& list, const QString& id, bool select = true) {
    list.fetchAll();
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.value(row, u"_id") != id) continue;
        if (select) list.setCurrentRow(row);
        return list.value(row, u"fdescr");
    }
    return {};
}

std::optional<qint64> objectQuantity(const SqlList& list, int row) {
    const QString text = list.value(row, u"fquantity");
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 quantity = text.toLongLong(&ok);
    if (!ok)
        throw AppError(QStringLiteral("Количество объекта «%1» («%2») не является целым числом")
                           .arg(list.value(row, u"fdescr"), text));
    return quantity;
}

}  // namespace

Tf_work::Tf_work(Database& db, QWidget* parent)
    : QWidget(parent, Qt::Window),
      db(db),
      SQL_compo(db, "SQL_compo", "select * from tcomponents", this),
      SQL_firms(db, "SQL_firms", "select * from tfirms", this),
      SQL_groups(db, "SQL_groups", "select * from tgroups", this),
      SQL_projects(db, "SQL_projects", "select * from tprojects", this),
      SQL_objects(db, "SQL_objects", "select * from tobjects", this),
      SQL_pro_complects(db, "SQL_pro_complects", "select * from tpro_complects", this),
      SQL_my_complects(db, "SQL_my_complects", "select * from tmy_complects", this) {
    setObjectName("f_work");
    setWindowTitle("Комплектация");

    DBGrid1 = new DbGrid("DBGrid1", SQL_compo,
                         {{"Наименование", "Fdescr"},
                          {"Цена", "fcena"},
                          {"Группа", "fgroup"},
                          {"Фирма", "ffirm"},
                          {"Артикул", "farticul"},
                          {"Валюта", "fvaluta"}});
    DBGrid2 = new DbGrid("DBGrid2", SQL_projects,
                         {{"ID", "_id"}, {"Наименование проекта", "fdescr"}, {"Сумма", "fsumm"}});
    DBGrid3 = new DbGrid("DBGrid3", SQL_firms, {{"ID", "_id"}, {"Наименование фирмы", "fdescr"}});
    DBGrid4 = new DbGrid("DBGrid4", SQL_objects,
                         {{"ID", "_id"},
                          {"Наименование объекта", "fdescr"},
                          {"Сумма", "fsumm"},
                          {"Кол-во", "fquantity"}});
    DBGrid5 = new DbGrid("DBGrid5", SQL_groups, {{"ID", "_id"}, {"Наименование группы", "fdescr"}});
    CheckGroup1 = new CheckGroup("CheckGroup1", {"текущий", "по фирме", "по группе"}, Qt::Vertical);
    CheckGroup2 = new CheckGroup("CheckGroup2", {"текущий", "по проекту"}, Qt::Horizontal);
    label_euro = namedLabel("label_euro", QString(22, '-'));
    label_dollar = namedLabel("label_dollar", QString(22, '-'));
    l_kurs_date = namedLabel("l_kurs_date", QString());
    l_kurs_note = namedLabel("l_kurs_note", QString());
    l_kurs_note->setStyleSheet("color: #b00000; font-weight: bold");
    // A long mark wraps rather than widening the box and squeezing the lists beside it.
    l_kurs_note->setWordWrap(true);
    l_kurs_note->hide();
    DateEdit1 = new QDateEdit(QDate::currentDate());
    DateEdit1->setObjectName("DateEdit1");
    DateEdit1->setDisplayFormat("dd.MM.yyyy");
    DateEdit1->setCalendarPopup(true);
    DateEdit1->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    // The bank's daily rates begin in July 1992; a later day than today has none yet.
    DateEdit1->setDateRange(QDate(1992, 7, 1), QDate::currentDate());
    DateEdit1->setToolTip("Курсы Центробанка на выбранную дату: сохранённые или полученные");
    btn_curr = namedButton("btn_curr", "Получить");
    btn_add_compo4 = namedButton("btn_add_compo4", "Рассчитать проект");
    btn_filtre_obj = namedButton("btn_filtre_obj", "Фильтр", "Фильтр для объектов");
    Edit1 = new QLineEdit;
    Edit1->setObjectName("Edit1");
    BitBtn1 = namedButton("BitBtn1", "Поиск в номенклатуре");
    btn_filtre = namedButton("btn_filtre", "Фильтр", "Фильтр");
    btn_add_compo = namedButton("btn_add_compo", "Загрузить из проекта");
    btn_add_my_complects = namedButton("btn_add_my_complects", "Записать в базу данных");
    btn_add_compo1 = namedButton("btn_add_compo1", "Загрузить из базы данных");
    SpinEdit1 = new QSpinBox;
    SpinEdit1->setObjectName("SpinEdit1");
    SpinEdit1->setRange(0, 100);
    btn_add_compo3 = namedButton("btn_add_compo3", "Рассчитать объест");
    l_itogo = namedLabel("l_itogo", QString(11, '-'));
    l_kit_total = namedLabel("l_kit_total", QString());
    DBGrid2->setItemDelegateForColumn(2, new MoneyDelegate(DBGrid2));
    DBGrid4->setItemDelegateForColumn(2, new MoneyDelegate(DBGrid4));

    m_match = std::make_unique<MatchState>();
    m_match->preference = readSupplierPreference(settingsFile());
    m_topPanel = buildTopPanel();
    buildKitGrid();
    connectHandlers();
    // The lists above and the kit below trade height as the user drags the bar between
    // them; both grow with the window.
    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName("split_kit");
    split->setChildrenCollapsible(false);
    split->addWidget(m_topPanel);
    split->addWidget(StringGrid1);
    split->setSizes({555, 280});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 4);
    layout->setSpacing(2);
    layout->addWidget(split, 1);
    // The running total of the kit stands on a line of its own under the kit grid, where
    // the row of the kit commands has no room left for it.
    layout->addWidget(l_kit_total);
    // The size it opens with where the screen has room.
    resize(1293, 859);
    ratesInForce() = {};
    kitIsSaved();
    FormCreate();
    m_created = true;
}

QWidget* Tf_work::buildTopPanel() {
    auto* projects = group("Проекты", layoutOf<QVBoxLayout>({DBGrid2, btn_add_compo4}));
    auto* objectFilter = layoutOf<QHBoxLayout>({CheckGroup2, btn_filtre_obj});
    auto* objects = group("Объекты проекта", layoutOf<QVBoxLayout>({DBGrid4}));
    auto* left = new QVBoxLayout;
    left->addWidget(projects, 1);
    left->addLayout(objectFilter);
    left->addWidget(objects, 1);

    auto* rateGrid = new QGridLayout;
    rateGrid->addWidget(new QLabel("EUR"), 0, 0);
    rateGrid->addWidget(label_euro, 0, 1);
    rateGrid->addWidget(new QLabel("USD"), 1, 0);
    rateGrid->addWidget(label_dollar, 1, 1);
    rateGrid->addWidget(l_kurs_date, 0, 2, 2, 1);
    rateGrid->addWidget(l_kurs_note, 2, 0, 1, 3);
    rateGrid->addWidget(new QLabel("Курс на дату"), 3, 0, 1, 2);
    rateGrid->addWidget(DateEdit1, 3, 2);
    rateGrid->addWidget(btn_curr, 4, 0, 1, 3);
    rateGrid->setColumnStretch(1, 1);
    auto* search = layoutOf<QVBoxLayout>({new QLabel("Наименование модели"), Edit1, BitBtn1});
    // Side by side, so that the lists above the kit need little height on a laptop's screen.
    auto* aside = new QHBoxLayout;
    aside->addWidget(group("Курс валют", rateGrid), 0, Qt::AlignTop);
    aside->addWidget(group("Поиск по модели", search), 0, Qt::AlignTop);
    auto* lookups = new QHBoxLayout;
    lookups->addWidget(group("Поставщики", layoutOf<QVBoxLayout>({DBGrid3})), 1);
    lookups->addWidget(group("Группы изделий", layoutOf<QVBoxLayout>({DBGrid5})), 1);
    lookups->addLayout(aside);

    auto* priceFilter = layoutOf<QVBoxLayout>({CheckGroup1, btn_filtre});
    priceFilter->addSpacing(12);
    priceFilter->addLayout(buildMatchPanel());
    priceFilter->addStretch();
    auto* prices = new QHBoxLayout;
    prices->addWidget(DBGrid1, 1);
    prices->addLayout(priceFilter);

    auto* right = new QVBoxLayout;
    right->addLayout(lookups, 2);
    right->addLayout(prices, 3);

    auto* commands = new QHBoxLayout;
    commands->addWidget(btn_add_compo);
    commands->addWidget(new QLabel("Комплектация объекта"));
    commands->addWidget(btn_add_my_complects);
    commands->addWidget(btn_add_compo1);
    commands->addSpacing(16);
    commands->addWidget(SpinEdit1);
    commands->addWidget(new QLabel("Кол-во в проекте"));
    commands->addWidget(btn_add_compo3);
    commands->addStretch();
    commands->addWidget(new QLabel("ИТОГО:"));
    commands->addWidget(l_itogo);

    auto* panel = new QWidget(this);
    panel->setObjectName("topPanel");
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addLayout(left, 0, 0);
    layout->addLayout(right, 0, 1);
    layout->addLayout(commands, 1, 0, 1, 2);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 5);
    return panel;
}

void Tf_work::buildKitGrid() {
    StringGrid1 = new QTableWidget(1, kit::kColumnCount);
    StringGrid1->setObjectName("StringGrid1");
    QStringList titles;
    for (const kit::ColumnInfo& c : kit::columns()) titles << c.title;
    StringGrid1->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < kit::kColumnCount; ++c)
        StringGrid1->setColumnWidth(c, kit::columns()[c].width);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    StringGrid1->setWordWrap(false);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setItemDelegateForColumn(kit::kSum, new MoneyDelegate(StringGrid1));
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed);
    StringGrid1->installEventFilter(this);
    StringGrid1->viewport()->setAcceptDrops(true);
    StringGrid1->viewport()->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
}

void Tf_work::connectHandlers() {
    connect(btn_curr, &QPushButton::clicked, this, &Tf_work::btn_currClick);
    // A date is taken once it is typed in full (Enter or leaving the field) or picked in the
    // calendar, not at every digit.
    connect(DateEdit1, &QDateEdit::editingFinished, this, &Tf_work::DateEdit1Change);
    connect(DateEdit1->calendarWidget(), &QCalendarWidget::clicked, this, &Tf_work::DateEdit1Change,
            Qt::QueuedConnection);
    connect(btn_add_compo, &QPushButton::clicked, this, &Tf_work::btn_add_compoClick);
    connect(btn_add_compo1, &QPushButton::clicked, this, &Tf_work::btn_add_compo1Click);
    connect(btn_add_my_complects, &QPushButton::clicked, this, &Tf_work::btn_add_my_complectsClick);
    connect(btn_add_compo3, &QPushButton::clicked, this, &Tf_work::btn_add_compo3Click);
    connect(btn_add_compo4, &QPushButton::clicked, this, &Tf_work::btn_add_compo4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tf_work::BitBtn1Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &Tf_work::BitBtn1Click);
    connect(btn_filtre, &QPushButton::clicked, this, &Tf_work::btn_filtreClick);
    connect(btn_filtre_obj, &QPushButton::clicked, this, &Tf_work::btn_filtre_objClick);
    connect(DBGrid1, &DbGrid::utf8KeyPress, this, &Tf_work::DBGrid1UTF8KeyPress);
    connect(DBGrid2, &DbGrid::utf8KeyPress, this, &Tf_work::DBGrid2UTF8KeyPress);
    connect(DBGrid3, &DbGrid::utf8KeyPress, this, &Tf_work::DBGrid3UTF8KeyPress);
    connect(DBGrid4, &DbGrid::utf8KeyPress, this, &Tf_work::DBGrid4UTF8KeyPress);
    connect(DBGrid5, &DbGrid::utf8KeyPress, this, &Tf_work::DBGrid5UTF8KeyPress);
    // A line chosen in the kit shows what matching offers for it.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row) { showChoicesFor(row + 1); });
    connect(StringGrid1, &QTableWidget::cellClicked, this,
            [this](int row) { showChoicesFor(row + 1); });
    // Only what a cell holds counts: the colours of marks are no change of the kit.
    connect(
        StringGrid1->model(), &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
                kitCellsChanged(from.row(), to.row());
        });
    connect(StringGrid1->model(), &QAbstractItemModel::rowsRemoved, this,
            [this] { kitCellsChanged(0, -1); });
    connect(&SQL_objects, &SqlList::currentRowChanged, this, &Tf_work::showObjectQuantity);
}

void Tf_work::FormCreate() { btn_currClick(); }

// --- the kit grid's cells, by kit line (1 … lineCount) and column ---

int Tf_work::lineCount() const { return StringGrid1->rowCount(); }

QString Tf_work::cell(int line, int column) const {
    const QTableWidgetItem* item = StringGrid1->item(line - 1, column);
    return item ? item->text() : QString();
}

void Tf_work::setCell(int line, int column, const QString& text) {
    if (QTableWidgetItem* item = StringGrid1->item(line - 1, column)) {
        item->setText(text);
        return;
    }
    StringGrid1->setItem(line - 1, column, new QTableWidgetItem(text));
}

// --- rates ---

void Tf_work::btn_currClick() {
    if (!MyKurs) btn_curr->setText("Отключено в настройках");
    showRates(DateEdit1->date(), false);
}

void Tf_work::DateEdit1Change() {
    const QDate day = DateEdit1->date();
    if (day == m_ratesAsked) return;
    showRates(day, day < QDate::currentDate());
}

void Tf_work::showRates(QDate day, bool keptFirst) {
    // The program may run past midnight: today moves on.
    DateEdit1->setMaximumDate(QDate::currentDate());
    m_ratesAsked = day;
    RatesOutcome outcome;
    {
        const BusyCursor busy;
        outcome = obtainRates(db, MyKurs, readRatesConfig(settingsFile()), day, keptFirst, m_rates,
                              [this](const QString& question) {
                                  return prompts().question(this, "Курс валют", question);
                              });
        // At start-up nothing else holds the database: reading the kept rates must not leave
        // it locked until the first window opens.
        if (!m_created && db.isConnected()) runAction(this, [this] { db.commit(); });
    }
    if (outcome.wroteKept && m_created) runAction(this, [this] { db.dataOpen1(); });
    // The box comes first; the kept rates that stand in for the failed fetch come after it.
    if (!outcome.failure.isEmpty())
        prompts().message(this, "Курс валют", kRatesFetchFailed + "\n" + outcome.failure);
    // Reading or keeping the rates is often the first use of the database at start-up: its
    // failure is the connection's, and the box names the connection.
    if (!outcome.keepFailure.isEmpty()) {
        QString connection;
        try {
            connection = db.connection().title();
        } catch (const AppError&) {
            connection = db.isPostgres() ? QStringLiteral("PostgreSQL") : db.fileName();
        }
        prompts().message(this, "База данных: " + connection, outcome.keepFailure);
    }
    if (outcome.shown) {
        m_rates = outcome.shown;
        label_euro->setText(m_rates->euro);
        label_dollar->setText(m_rates->dollar);
        l_kurs_date->setText(m_rates->date.isValid() ? "на " + m_rates->date.toString("dd.MM.yyyy")
                                                     : QString());
        l_kurs_note->setText(keptRatesNote(*m_rates, QDate::currentDate()));
        l_kurs_note->setVisible(!l_kurs_note->text().isEmpty());
        ratesInForce() = {m_rates->euro, m_rates->dollar, m_rates->date, l_kurs_note->text()};
    }
}

// --- loads ---

void Tf_work::btn_add_compoClick() {
    runAction(this, [this] {
        const qint64 projectId = requireId(SQL_projects, kNoProject);
        const qint64 objectId = requireId(SQL_objects, kNoObject);
        // The lines are those of the selected project and object, so these are their names.
        const QString projectName = SQL_projects.field(u"fdescr");
        const QString objectName = SQL_objects.field(u"fdescr");
        if (!keepKitChanges()) return;
        SQL_pro_complects.setQueryText(
            "select * from tpro_complects where fproject=" + QString::number(projectId) +
            " and fobject=" + QString::number(objectId));
        SQL_pro_complects.open();
        SQL_pro_complects.fetchAll();
        const int lines = SQL_pro_complects.rowCount();
        forgetMatch();
        l_match->clear();
        l_match->setToolTip(QString());
        // The documentation's lines start with nothing on the price side: another object's
        // items, prices and sums must never pass for this one's.
        StringGrid1->setRowCount(0);
        StringGrid1->setRowCount(lines);
        m_sumFailure.clear();
        for (int line = 1; line <= lines; ++line) {
            const int row = line - 1;
            setCell(line, kit::kName, SQL_pro_complects.value(row, u"fdescr"));
            setCell(line, kit::kModel, SQL_pro_complects.value(row, u"fmodel"));
            setCell(line, kit::kUnit, SQL_pro_complects.value(row, u"fizm"));
            setCell(line, kit::kQuantity, SQL_pro_complects.value(row, u"fquantity"));
            setCell(line, kit::kProject, projectName);
            setCell(line, kit::kObject, objectName);
        }
        kitIsSaved();
    });
}

void Tf_work::btn_add_compo1Click() {
    runAction(this, [this] {
        requireId(SQL_projects, kNoProject);
        requireId(SQL_objects, kNoObject);
        const QString projectName = SQL_projects.field(u"fdescr");
        const QString objectName = SQL_objects.field(u"fdescr");
        if (!keepKitChanges()) return;
        const kit::SavedKitQuery query = kit::savedKitQuery(db, projectName, objectName);
        SQL_my_complects.setQueryText(query.sql, query.parameters);
        SQL_my_complects.open();
        SQL_my_complects.fetchAll();
        const int lines = SQL_my_complects.rowCount();
        const std::map<int, LineOffers> kept = offers::load(db, projectName, objectName);
        forgetMatch();
        l_match->clear();
        l_match->setToolTip(QString());
        StringGrid1->setRowCount(0);
        StringGrid1->setRowCount(lines);
        m_sumFailure.clear();
        std::vector<kit::Row> loaded;
        for (int line = 1; line <= lines; ++line) {
            const kit::Row stored = kit::savedRow(SQL_my_complects, line - 1);
            for (int c = 0; c < kit::kColumnCount; ++c) setCell(line, c, stored[c]);
            loaded.push_back(stored);
        }
        restoreKeptOffers(kept);
        m_kitBase.reset();
        if (!loaded.empty()) m_kitBase = kit::SavedKit{kit::storedUnder(loaded), kit::kitDigest(loaded)};
        kitIsSaved();
    });
}

// --- unsaved changes, marks of lines without a sum, the running total ---

std::vector<kit::Row> Tf_work::kitRows() const {
    std::vector<kit::Row> rows(static_cast<size_t>(lineCount()));
    for (int line = 1; line <= lineCount(); ++line)
        for (int c = 0; c < kit::kColumnCount; ++c) rows[size_t(line - 1)][c] = cell(line, c);
    return rows;
}

// Lines added empty at the end change nothing.
bool Tf_work::kitChanged() const {
    const std::vector<kit::Row> now = kitRows();
    static const kit::Row empty{};
    for (size_t i = 0; i < std::max(now.size(), m_kitSaved.size()); ++i) {
        const kit::Row& a = i < now.size() ? now[i] : empty;
        const kit::Row& b = i < m_kitSaved.size() ? m_kitSaved[i] : empty;
        if (a != b) return true;
    }
    return false;
}

void Tf_work::kitIsSaved() {
    m_kitSaved = kitRows();
    showKitTotal();
}

bool Tf_work::keepKitChanges() {
    if (!kitChanged()) return true;
    const QString object = cell(1, kit::kObject);
    const QString project = cell(1, kit::kProject);
    const QString whose = object.isEmpty() && project.isEmpty()
                              ? QString()
                              : QStringLiteral(" «%1» проекта «%2»").arg(object, project);
    switch (prompts().questionOrCancel(this, "Комплектация",
                                       "Сохранить изменения комплекта" + whose + "?")) {
        case Prompts::Answer::Cancel:
            return false;
        case Prompts::Answer::No:
            return true;
        case Prompts::Answer::Yes:
            saveKitNow();
            return true;
    }
    return false;
}

void Tf_work::kitCellsChanged(int firstRow, int lastRow) {
    for (int row = std::max(0, firstRow); row <= lastRow && row < lineCount(); ++row)
        markSum(row + 1);
    // Many cells change at once in a load or a matching run: the total is added up once.
    if (m_kitTotalPending) return;
    m_kitTotalPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_kitTotalPending) showKitTotal();
    });
}

// A line with an item but without a readable sum is marked on its price side, saying why.
void Tf_work::markSum(int line) {
    const bool hasItem = lineHasItem(line);
    const QString sum = cell(line, kit::kSum);
    const bool noSum = hasItem && !textnum::readFixed(sum);
    if (!noSum) m_sumFailure.erase(line);
    QString why;
    if (noSum) {
        const auto failure = m_sumFailure.find(line);
        why = "Сумма не рассчитана: " +
              (failure != m_sumFailure.end() ? failure->second
               : textnum::trimmed(sum).isEmpty()
                   ? QStringLiteral("нет суммы")
                   : QStringLiteral("«%1» не является числом").arg(sum)) +
              ". Стоимость объекта не будет рассчитана, пока в строке нет суммы.";
    }
    for (int c = kit::kPrice; c <= kit::kSum; ++c) {
        QTableWidgetItem* item = StringGrid1->item(line - 1, c);
        if (!item) {
            if (!noSum) continue;
            item = new QTableWidgetItem;
            StringGrid1->setItem(line - 1, c, item);
        }
        item->setData(Qt::BackgroundRole, noSum ? QVariant(kNoSumColor) : QVariant());
        item->setToolTip(why);
    }
}

void Tf_work::showKitTotal() {
    m_kitTotalPending = false;
    std::vector<costing::SumAndCoefficient> lines;
    lines.reserve(size_t(lineCount()));
    for (int line = 1; line <= lineCount(); ++line)
        lines.push_back(
            {cell(line, kit::kSum), cell(line, kit::kCoefficient), QString(), lineHasItem(line)});
    const costing::KitTotal total = costing::kitTotal(lines);
    QString text = "Сумма комплекта (с коэф.): " + costing::money(total.total) + " руб.";
    if (total.unpriced > 0) text += QStringLiteral("; строк без суммы: %1").arg(total.unpriced);
    l_kit_total->setText(text);
    l_kit_total->setStyleSheet(total.unpriced > 0 ? "color: #b00000; font-weight: bold"
                                                  : QString());
}

// The count of the selected object in its project, as stored, each time another object is
// selected; the user's own figure stays while the same object is read again.
void Tf_work::showObjectQuantity() {
    const std::optional<qint64> id = SQL_objects.currentId();
    if (!id || id == m_quantityShownFor) return;
    m_quantityShownFor = id;
    bool ok = false;
    const int stored = SQL_objects.field(u"fquantity").toInt(&ok);
    // An object never costed is, until said otherwise, in the project once.
    SpinEdit1->setValue(ok ? stored : 1);
}

// --- drag and drop ---

bool Tf_work::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1->viewport()) return dragFromPriceList(event);
    if (watched == StringGrid1->viewport()) return dropOnKitGrid(event);
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress)
        return kitGridKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

// The kit grid is searched by typing, as the lists are: a cell is edited only on F2,
// Enter or a double click, never overwritten by a letter typed to find a line.
bool Tf_work::kitGridKey(QKeyEvent* key) {
    // While a cell is edited its editor has the keys; they reach the grid only otherwise.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (StringGrid1->currentIndex().isValid())
                StringGrid1->edit(StringGrid1->currentIndex());
            return true;
        case Qt::Key_Escape:
        case Qt::Key_Backspace:
            typeAheadStep(MySearch, QStringLiteral("\b"));
            return key->key() == Qt::Key_Backspace;
        default:
            break;
    }
    const QString typed = key->text();
    if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
    StringGrid1UTF8KeyPress(typed);
    return true;
}

// The first kit line whose name in the documentation begins with the search text becomes
// the current one, in the column the user stands in; without a match nothing moves.
void Tf_work::StringGrid1UTF8KeyPress(const QString& typed) {
    if (typeAheadStep(MySearch, typed) != TypeAheadStep::Search) return;
    for (int line = 1; line <= lineCount(); ++line) {
        if (!cell(line, kit::kName).startsWith(MySearch)) continue;
        StringGrid1->setCurrentCell(line - 1, std::max(StringGrid1->currentColumn(), 0));
        return;
    }
}

// Pressing on the price list selects the item as usual; moving on with the button held
// then drags it.
bool Tf_work::dragFromPriceList(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_pressed = mouse->button() == Qt::LeftButton;
            m_pressAt = mouse->position().toPoint();
            return false;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!m_pressed || !(mouse->buttons() & Qt::LeftButton)) return false;
            if ((mouse->position().toPoint() - m_pressAt).manhattanLength() <
                QApplication::startDragDistance())
                return false;
            m_pressed = false;
            startPriceListDrag();
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_pressed = false;
            return false;
        default:
            return false;
    }
}

void Tf_work::startPriceListDrag() {
    if (SQL_compo.currentRow() < 0) return;
    auto* mime = new QMimeData;
    mime->setData(kPriceItemMime, DBGrid1->objectName().toUtf8());
    auto* drag = new QDrag(DBGrid1);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

bool Tf_work::dropOnKitGrid(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (StringGrid1DragOver(drag->source()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!StringGrid1DragOver(drop->source())) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            StringGrid1DragDrop(
                StringGrid1->viewport()->mapTo(StringGrid1, drop->position().toPoint()));
            return true;
        }
        default:
            return false;
    }
}

bool Tf_work::StringGrid1DragOver(const QObject* source) const { return source == DBGrid1; }

void Tf_work::StringGrid1DragDrop(const QPoint& point) {
    runAction(this, [&] {
        const QPoint inCells = StringGrid1->viewport()->mapFrom(StringGrid1, point);
        if (!StringGrid1->viewport()->rect().contains(inCells)) return;
        const int row = StringGrid1->rowAt(inCells.y());
        if (row < 0 || StringGrid1->columnAt(inCells.x()) < 0) return;
        if (SQL_compo.currentRow() < 0) return;
        dropItemNamingLine(row + 1);
    });
}

void Tf_work::dropItemNamingLine(int line) {
    try {
        dropItemOnLine(line);
    } catch (const AppError& e) {
        throw AppError(QStringLiteral("Строка %1 «%2»: позиция подставлена, но сумма не "
                                      "рассчитана: %3. Строка отмечена цветом.")
                           .arg(line)
                           .arg(textnum::trimmed(cell(line, kit::kName)), e.message()));
    }
}

void Tf_work::dropItemOnLine(int line) {
    forgetLineMatch(line);
    const QString price = SQL_compo.field(u"fcena");
    const QString currency = SQL_compo.field(u"fvaluta");
    setCell(line, kit::kPrice, price);
    setCell(line, kit::kPriceName, SQL_compo.field(u"Fdescr"));
    setCell(line, kit::kSupplier, nameById(SQL_firms, SQL_compo.field(u"ffirm")));
    setCell(line, kit::kArticle, SQL_compo.field(u"farticul"));
    setCell(line, kit::kCurrency, currency);
    setCell(line, kit::kGroup, nameById(SQL_groups, SQL_compo.field(u"fgroup")));
    setCell(line, kit::kCoefficient, QStringLiteral("1"));
    QString sum;
    try {
        sum = MySUMM(price, currency, cell(line, kit::kQuantity));
    } catch (const AppError& e) {
        // No sum rather than the one before: the line is marked and no total counts it.
        m_sumFailure[line] = e.message();
        setCell(line, kit::kSum, QString());
        markSum(line);
        showKitTotal();
        throw;
    }
    setCell(line, kit::kSum, sum);
    showKitTotal();
}

QString Tf_work::MySUMM(const QString& price, const QString& currency,
                        const QString& quantity) const {
    return costing::lineSum(price, currency, quantity, label_euro->text(), label_dollar->text());
}

// --- saving and costing ---

void Tf_work::btn_add_my_complectsClick() {
    runAction(this, [this] {
        if (lineCount() == 0) throw AppError(kNoLines);
        if (!prompts().question(this, kSaveCaption,
                                "ВНИМАНИЕ! Старые данные по объекту будут удалены. Продолжить?"))
            return;
        saveKitNow();
    });
}

void Tf_work::saveKitNow() {
    const std::vector<kit::Row> rows = kitRows();
    const kit::StoredUnder names = kit::storedUnder(rows);
    std::optional<QByteArray> expected;
    if (m_kitBase && m_kitBase->under.project == names.project &&
        m_kitBase->under.object == names.object)
        expected = m_kitBase->digest;
    kit::SavedKit saved;
    for (;;) {
        try {
            db.transact([&] {
                saved = kit::saveKit(db, rows, expected);
                storeMatchWithKit(rows, saved.under);
            });
            break;
        } catch (const kit::KitChangedMeanwhile& changed) {
            // Asked outside the unit: nobody waits for the lock while the user reads.
            if (!prompts().question(this, kSaveCaption,
                                    changed.message() + " Заменить её комплектацией из "
                                                        "этого окна?"))
                throw AppError(QStringLiteral(
                    "Комплектация не записана: в базе осталась комплектация, записанная "
                    "другим пользователем. Загрузите её («Загрузить»), чтобы увидеть."));
            expected = changed.now;
        }
    }
    const kit::StoredUnder under = saved.under;
    m_kitBase = saved;
    m_kitSaved = rows;
    matchKitSaved();
    db.dataOpen1();
    prompts().message(this, kSaveCaption,
                      "Записано для объекта " + under.object + " проекта " + under.project);
}

void Tf_work::btn_add_compo3Click() {
    runAction(this, [this] {
        const qint64 objectId = requireId(SQL_objects, kNoObject);
        if (lineCount() == 0) throw AppError(kNoLines);
        std::vector<costing::SumAndCoefficient> lines;
        for (int line = 1; line <= lineCount(); ++line)
            lines.push_back({cell(line, kit::kSum), cell(line, kit::kCoefficient),
                             cell(line, kit::kName), lineHasItem(line)});
        const QString total = costing::objectCost(lines);
        const QString name = cell(lineCount(), kit::kObject);
        requireSelectedObject(cell(lineCount(), kit::kProject), name);
        const int quantity = SpinEdit1->value();
        if (!prompts().question(this, "Подсчет стоимости объекта",
                                "Стоимость комплектации объекта = " + name + " равна " +
                                    costing::money(total) + ". Количество в проекте " +
                                    QString::number(quantity) + ". Внести в БД?"))
            return;
        l_itogo->setText(costing::money(total));
        const qint64 projectId = SQL_objects.field(u"fproject").toLongLong();
        const kit::StoredUnder under = kit::storedUnder(kitRows());
        const bool fromStored = m_kitBase && m_kitBase->under.project == under.project &&
                                m_kitBase->under.object == under.object;
        db.transact([&] {
            // A grid loaded from the stored kit (or saved) is costed only while the kit
            // stored is still that one: another estimator may have replaced it meanwhile.
            if (fromStored) {
                kit::lockKit(db, under);
                if (kit::storedKitDigest(db, under) != m_kitBase->digest)
                    throw AppError(QStringLiteral(
                        "Стоимость объекта не внесена: комплектацию объекта «%1» проекта «%2» "
                        "изменил другой пользователь после того, как она была загружена или "
                        "записана здесь. Загрузите её заново и подсчитайте стоимость снова.")
                                       .arg(under.object, under.project));
            }
            // A project's cost being stored meanwhile is read again after this.
            kit::lockProjectCosts(db, projectId);
            db.exec("update tobjects set fquantity=" + QString::number(quantity) +
                        ",fsumm=? where _id=" + QString::number(objectId),
                    {total});
        });
        db.dataOpen1();
    });
}

// The object cost is stored on the selected object, and the kit lines name the object they
// were assembled for; the two must be the same object, or a cost would land on another one.
void Tf_work::requireSelectedObject(const QString& kitProject, const QString& kitObject) {
    const QString object = SQL_objects.field(u"fdescr");
    const QString objectProject = nameById(SQL_projects, SQL_objects.field(u"fproject"), false);
    // Blanks around a name do not make another object (a saved kit is found the same way).
    if (textnum::trimmed(kitObject) == textnum::trimmed(object) &&
        textnum::trimmed(kitProject) == textnum::trimmed(objectProject))
        return;
    throw AppError(QStringLiteral("Строки комплектации относятся к объекту «%1» проекта «%2», "
                                  "а выбран объект «%3» проекта «%4». Выберите в списке объектов "
                                  "тот объект, для которого собрана комплектация.")
                       .arg(kitObject, kitProject, object, objectProject));
}

void Tf_work::btn_add_compo4Click() {
    runAction(this, [this] {
        const qint64 projectId = requireId(SQL_projects, kNoProject);
        SQL_objects.setQueryText("select * from tobjects where fproject=" +
                                 QString::number(projectId));
        SQL_objects.open();
        SQL_objects.fetchAll();
        std::vector<costing::ObjectCostAndQuantity> objects;
        for (int row = 0; row < SQL_objects.rowCount(); ++row)
            objects.push_back({SQL_objects.value(row, u"fsumm"), objectQuantity(SQL_objects, row),
                               SQL_objects.value(row, u"fdescr")});
        const QString total = costing::projectCost(objects);
        // The question names the project whose cost it stores.
        if (!prompts().question(
                this, "Подсчет стоимости проекта",
                "Стоимость комплектации проекта = " + SQL_projects.field(u"fdescr") + " равна " +
                    costing::money(total) + ". Внести в БД?"))
            return;
        db.transact([&] { kit::storeProjectCost(db, projectId, total); });
        db.dataOpen1();
    });
}

// --- aids: search by model, filters, type-ahead ---

// The text is looked for in the items' names and articles as matching compares them:
// letter case, ё, look-alike Latin and Cyrillic letters, blanks, dashes and the like make no
// difference («ввгнг 3x2,5» finds «Кабель ВВГнг-LS 3х2,5»). Asked again while the item found
// is selected, it finds the next one, from the top again after the last.
void Tf_work::BitBtn1Click() {
    runAction(this, [this] {
        if (!SQL_compo.isOpen()) return;
        const BusyCursor busy;
        const int name = SQL_compo.columnIndex(u"Fdescr");
        const int article = SQL_compo.columnIndex(u"farticul");
        const QString wanted = matching::compact(Edit1->text());
        const auto holds = [&](int row) {
            if (wanted.isEmpty()) return false;
            for (int column : {name, article})
                if (column >= 0 &&
                    matching::compact(QString::fromUtf8(SQL_compo.utf8(row, column)))
                        .contains(wanted))
                    return true;
            return false;
        };
        const auto rowExists = [&](int row) {
            while (row >= SQL_compo.rowCount() && !SQL_compo.atEnd())
                SQL_compo.fetchMore(SqlList::kChunk);
            return row < SQL_compo.rowCount();
        };
        const int current = SQL_compo.currentRow();
        const int from = current >= 0 && holds(current) ? current + 1 : 0;
        int last = -1;
        for (int row = from; rowExists(row); ++row) {
            last = row;
            if (holds(row)) return SQL_compo.setCurrentRow(row);
        }
        for (int row = 0; row < from; ++row)
            if (holds(row)) return SQL_compo.setCurrentRow(row);
        if (last >= 0) SQL_compo.setCurrentRow(last);
    });
}

void Tf_work::btn_filtreClick() {
    runAction(this, [this] {
        const FilterChoice choice =
            chooseFilter(CheckGroup1->checked(0), CheckGroup1->checked(1), CheckGroup1->checked(2));
        if (choice == FilterChoice::Nothing) return;
        const QString sql = keyedStatement(
            "select * from tcomponents", choice, "ffirm",
            [this] { return requireId(SQL_firms, "Не выбран поставщик"); }, "fgroup",
            [this] { return requireId(SQL_groups, "Не выбрана группа"); });
        SQL_compo.setQueryText(sql);
        SQL_compo.open();
    });
}

void Tf_work::btn_filtre_objClick() {
    runAction(this, [this] {
        QString sql;
        switch (chooseFilter(CheckGroup2->checked(0), CheckGroup2->checked(1), false)) {
            case FilterChoice::Nothing:
                return;
            case FilterChoice::All:
                sql = "select * from tobjects";
                break;
            default:
                sql = "select * from tobjects where fproject=" +
                      QString::number(requireId(SQL_projects, kNoProject));
        }
        SQL_objects.setQueryText(sql);
        SQL_objects.open();
    });
}

void Tf_work::DBGrid1UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_compo); });
}

void Tf_work::DBGrid2UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_projects); });
}

void Tf_work::DBGrid3UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_firms); });
}

void Tf_work::DBGrid4UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_objects); });
}

void Tf_work::DBGrid5UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_groups); });
}

// --- automatic matching ---
//
// «Подобрать» fills the lines without an item, «Подобрать выделенные» the selected lines,
// with the best item of the price list as it is filtered now, exactly as a drop of that
// item would; only a candidate that is strong and clearly ahead fills a line. Lines left
// unfilled are marked, and each line keeps its best five to choose from. The price list
// is read in chunks here, the index is built and the lines matched on a thread of the run
// (it holds its own copy of the texts), and the verdicts are written in one go at the end,
// so the window stays usable. The index is kept until the price list is read again.

namespace {

const QString kMatchCaption = QStringLiteral("Подбор");
const QColor kFilledColor(214, 240, 214);
const QColor kChooseColor(255, 240, 200);
const QColor kNotFoundColor(246, 214, 214);
const QColor kRememberedColor(208, 228, 250);

}  // namespace

Tf_work::~Tf_work() = default;

QLayout* Tf_work::buildMatchPanel() {
    btn_match = namedButton("btn_match", "Подобрать",
                            "Заполнить строки без позиции прайс-листа лучшими позициями "
                            "прайс-листа (с учётом фильтра)");
    btn_match_selected = namedButton("btn_match_selected", "Подобрать выделенные",
                                     "Подобрать заново для выделенных строк, в том числе уже "
                                     "заполненных");
    btn_match_undo = namedButton("btn_match_undo", "Отменить подбор",
                                 "Вернуть строки, изменённые последним подбором, как они были");
    btn_match_stop = namedButton("btn_match_stop", "Прервать", "Прервать подбор");
    btn_match_accept = namedButton("btn_match_accept", "Принять первый вариант",
                                   "Заполнить выделенные строки (без выделения — все жёлтые "
                                   "строки) первым из вариантов подбора");
    btn_match_prefer = namedButton("btn_match_prefer", "Из равных: самый дешёвый");
    pb_match = new QProgressBar;
    pb_match->setObjectName("pb_match");
    pb_match->setRange(0, 100);
    pb_match->setTextVisible(true);
    l_match = namedLabel("l_match", QString());
    l_match->setWordWrap(true);
    // The column keeps its width whatever the status says.
    l_match->setFixedWidth(std::max(btn_match_selected->sizeHint().width(),
                                    btn_match_prefer->sizeHint().width()));
    f_match_choices = new MatchChoices(this);
    f_match_choices->hide();
    f_match_prefer = new MatchPreferDialog(this);
    btn_match_prefer->setFixedWidth(l_match->minimumWidth());
    showMatchPreference();
    connect(btn_match, &QPushButton::clicked, this, &Tf_work::btn_matchClick);
    connect(btn_match_selected, &QPushButton::clicked, this, &Tf_work::btn_match_selectedClick);
    connect(btn_match_undo, &QPushButton::clicked, this, &Tf_work::btn_match_undoClick);
    connect(btn_match_stop, &QPushButton::clicked, this, &Tf_work::btn_match_stopClick);
    connect(btn_match_accept, &QPushButton::clicked, this, &Tf_work::btn_match_acceptClick);
    connect(btn_match_prefer, &QPushButton::clicked, this, &Tf_work::btn_match_preferClick);
    connect(f_match_prefer, &QDialog::accepted, this, [this] {
        // In force at once; kept for the next start unless the settings file refuses it.
        m_match->preference = f_match_prefer->preference();
        showMatchPreference();
        runAction(this, [this] { writeSupplierPreference(settingsFile(), m_match->preference); });
    });
    connect(f_match_choices, &MatchChoices::chosen, this, &Tf_work::chooseOffer);
    connect(&m_match->timer, &QTimer::timeout, this, &Tf_work::pollMatch);
    // A price list read again is another list: its rows are other rows.
    connect(&SQL_compo, &SqlList::aboutToChange, this, [this] {
        m_match->index.reset();
        m_match->ids.clear();
        m_match->suppliers.reset();
        if (matchRunning())
            endMatch("Подбор прерван: прайс-лист был перечитан. Запустите подбор снова.");
    });
    auto* panel =
        layoutOf<QVBoxLayout>({btn_match, btn_match_selected, btn_match_prefer, btn_match_accept,
                               btn_match_undo, pb_match, btn_match_stop, l_match});
    updateMatchControls();
    return panel;
}

bool Tf_work::matchRunning() const { return m_match->reading || m_match->run; }

void Tf_work::updateMatchControls() {
    const bool running = matchRunning();
    btn_match->setEnabled(!running);
    btn_match_selected->setEnabled(!running);
    btn_match_undo->setEnabled(!running && !m_match->undo.empty());
    btn_match_accept->setEnabled(!running && !m_match->offers.empty());
    btn_match_stop->setVisible(running);
    pb_match->setVisible(running);
}

void Tf_work::btn_matchClick() { startMatch(false); }

void Tf_work::btn_match_selectedClick() { startMatch(true); }

void Tf_work::btn_match_stopClick() {
    if (matchRunning()) endMatch("Подбор прерван. Строки не изменены.");
}

bool Tf_work::lineHasItem(int line) const {
    // A saved kit stores an empty cell as "нэт".
    const QString name = cell(line, kit::kPriceName).trimmed();
    return !name.isEmpty() && name != kit::columns()[kit::kPriceName].whenEmpty;
}

void Tf_work::startMatch(bool selectedOnly) {
    if (matchRunning()) return;
    runAction(this, [&] {
        if (!SQL_compo.isOpen()) throw AppError("Прайс-лист не открыт");
        std::set<int> chosen;
        if (selectedOnly) {
            for (const QModelIndex& i : StringGrid1->selectionModel()->selectedIndexes())
                chosen.insert(i.row() + 1);
            if (chosen.empty()) {
                prompts().message(this, kMatchCaption,
                                  "Выделите в комплектации строки, для которых нужно подобрать "
                                  "позиции заново.");
                return;
            }
        }
        std::vector<MatchRun::Line> lines;
        for (int line = 1; line <= lineCount(); ++line) {
            if (selectedOnly ? !chosen.count(line) : lineHasItem(line)) continue;
            const QString name = cell(line, kit::kName);
            const QString model = cell(line, kit::kModel);
            if (name.trimmed().isEmpty() && model.trimmed().isEmpty()) continue;
            lines.push_back({line, name, model});
        }
        if (lines.empty()) {
            prompts().message(this, kMatchCaption,
                              selectedOnly ? "В выделенных строках нет ни наименования, ни модели."
                                           : "Все строки комплектации уже заполнены позициями "
                                             "прайс-листа.");
            return;
        }
        m_match->lines = std::move(lines);
        recallForMatch();
        m_match->selectedOnly = selectedOnly;
        f_match_choices->hide();
        // Equal fits go to the cheapest at the rates shown: other rates, other prices.
        const QString rates = label_euro->text() + u' ' + label_dollar->text();
        if (m_match->rates != rates) m_match->index.reset();
        m_match->rates = rates;
        if (m_match->index) {
            m_match->run =
                std::make_unique<MatchRun>(m_match->index, m_match->lines, m_match->suppliers);
        } else {
            m_match->reading = true;
            m_match->index = std::make_shared<matching::PriceIndex>();
            m_match->ids.clear();
            m_match->suppliers = std::make_shared<std::vector<qint64>>();
            l_match->setText("Чтение прайс-листа…");
        }
        pb_match->setValue(0);
        m_match->timer.start(m_match->reading ? 0 : 100);
        updateMatchControls();
    });
}

// One chunk of the price list copied into the new index per turn of the event loop.
void Tf_work::readPriceListForMatch() {
    try {
        if (!SQL_compo.atEnd()) SQL_compo.fetchMore(SqlList::kChunk);
    } catch (const std::exception& e) {
        endMatch("Подбор прерван.");
        prompts().error(this, QString::fromUtf8(e.what()));
        return;
    }
    const int name = SQL_compo.columnIndex(u"Fdescr");
    const int article = SQL_compo.columnIndex(u"farticul");
    const int id = SQL_compo.columnIndex(u"_id");
    const int supplier = SQL_compo.columnIndex(u"ffirm");
    if (name < 0 || article < 0 || id < 0) {
        endMatch("Подбор прерван: в прайс-листе нет наименований или артикулов.");
        return;
    }
    matching::PriceIndex& index = *m_match->index;
    for (int row = index.size(); row < SQL_compo.rowCount(); ++row) {
        index.add(SQL_compo.utf8(row, name), SQL_compo.utf8(row, article),
                  priceInRoubles(SQL_compo.value(row, u"fcena"), SQL_compo.value(row, u"fvaluta"),
                                 label_euro->text(), label_dollar->text()));
        m_match->ids.push_back(SQL_compo.value(row, id).toLongLong());
        m_match->suppliers->push_back(supplier < 0 ? 0
                                                   : SQL_compo.value(row, supplier).toLongLong());
    }
    l_match->setText(QString("Чтение прайс-листа: %1 позиций").arg(index.size()));
    if (!SQL_compo.atEnd()) return;
    m_match->reading = false;
    m_match->run = std::make_unique<MatchRun>(m_match->index, m_match->lines, m_match->suppliers);
    l_match->setText(QString("Подбор для %1 строк…").arg(m_match->lines.size()));
    m_match->timer.setInterval(100);
}

void Tf_work::pollMatch() {
    if (m_match->reading) return readPriceListForMatch();
    if (!m_match->run) return m_match->timer.stop();
    pb_match->setValue(m_match->run->percent());
    if (m_match->run->finished()) applyMatch();
}

void Tf_work::endMatch(const QString& status) {
    m_match->timer.stop();
    if (m_match->reading) m_match->index.reset();  // half a copy is of no use
    m_match->reading = false;
    m_match->run.reset();
    l_match->setText(status);
    // The column is narrow: a long status is cut at its foot, the hint shows it whole.
    l_match->setToolTip(status);
    updateMatchControls();
}

void Tf_work::applyMatch() {
    const std::unique_ptr<MatchRun> run = std::move(m_match->run);
    m_match->timer.stop();
    if (run->cancelled()) return endMatch("Подбор прерван.");
    // A run that changes no line leaves the last one to be taken back.
    std::map<int, kit::Row> previous = std::move(m_match->undo);
    m_match->undo.clear();
    const int keep = SQL_compo.currentRow();
    const int name = SQL_compo.columnIndex(u"Fdescr");
    const SupplierPreference& preference = m_match->preference;
    QStringList failures;
    int filled = 0, choose = 0, none = 0, cheapest = 0, bySupplier = 0, byMemory = 0;
    const auto offerOf = [&](int item, const MatchRun::Line& l) {
        MatchChoices::Offer o;
        o.id = m_match->ids[size_t(item)];
        o.row = item;
        o.name = SQL_compo.value(item, name);
        o.article = SQL_compo.value(item, u"farticul");
        o.price = SQL_compo.value(item, u"fcena");
        o.currency = SQL_compo.value(item, u"fvaluta");
        o.supplier = nameById(SQL_firms, SQL_compo.value(item, u"ffirm"), false);
        o.why = whyOffered(*m_match->index, l.name, l.model, item);
        return o;
    };
    for (size_t i = 0; i < run->lines().size(); ++i) {
        const MatchRun::Line& l = run->lines()[i];
        const int line = l.line;
        const matching::Verdict& v = run->verdicts()[i];
        // The user may have dropped an item on the line, or removed lines, meanwhile.
        if (line > lineCount() || (!m_match->selectedOnly && lineHasItem(line))) continue;
        std::vector<MatchChoices::Offer> offers;
        for (const matching::Candidate& c : v.offered) {
            offers.push_back(offerOf(c.item, l));
            offers.back().score = int(std::lround(c.score));
        }
        std::optional<int> fill = v.fill;
        QString hint;
        MatchMark mark = MatchMark::Filled;
        if (const std::optional<int> remembered = run->remembered()[i]) {
            // What the estimators filled this text with before comes first, offered or not.
            const auto at = std::find_if(offers.begin(), offers.end(), [&](const auto& o) {
                return o.row == *remembered;
            });
            MatchChoices::Offer first = at != offers.end() ? *at : offerOf(*remembered, l);
            if (at != offers.end()) offers.erase(at);
            first.remembered = true;
            offers.insert(offers.begin(), first);
            fill = remembered;
            mark = MatchMark::Remembered;
            const auto r = m_match->recalled.find(memory::lineKey(l.name, l.model));
            hint = "Заполнено по памяти" +
                   (r != m_match->recalled.end() ? ": " + memory::whereLearnt(r->second)
                                                 : QString());
            ++byMemory;
        } else if (fill && !offers.empty()) {
            // Of equal fits (the cheapest first) the preferred supplier's, when one is ticked.
            const size_t equal = std::min(size_t(std::max(v.equalFits, 1)), offers.size());
            std::vector<QString> suppliers;
            for (size_t k = 0; k < equal; ++k) suppliers.push_back(offers[k].supplier);
            const size_t pick = preferredFit(preference, suppliers);
            const bool ticked = v.equalFits > 1 && preference.rankOf(offers[pick].supplier) >= 0;
            if (pick > 0) {
                std::rotate(offers.begin(), offers.begin() + qsizetype(pick),
                            offers.begin() + qsizetype(pick) + 1);
                fill = offers.front().row;
            }
            if (ticked) {
                ++bySupplier;
                hint = QString("Подобрано автоматически: позиция поставщика «%1» из %2 "
                               "подходящих одинаково (оценка %3)")
                           .arg(offers.front().supplier)
                           .arg(v.equalFits)
                           .arg(offers.front().score);
            } else if (v.equalFits > 1) {
                ++cheapest;
                hint = QString("Подобрано автоматически: самая дешёвая из %1 подходящих "
                               "одинаково (оценка %2)")
                           .arg(v.equalFits)
                           .arg(offers.front().score);
            } else {
                hint = QString("Подобрано автоматически (оценка %1)").arg(offers.front().score);
            }
        }
        if (fill) {
            const bool same = lineHasItem(line) &&
                              cell(line, kit::kPriceName) == SQL_compo.value(*fill, name) &&
                              cell(line, kit::kArticle) == SQL_compo.value(*fill, u"farticul");
            // The same item again would only reset the line's coefficient.
            if (!same) {
                rememberForUndo(line);
                SQL_compo.setCurrentRow(*fill);
                try {
                    dropItemOnLine(line);
                } catch (const std::exception& e) {
                    failures << QString("строка %1: %2").arg(line).arg(QString::fromUtf8(e.what()));
                }
            }
            ++filled;
            m_match->offers[line] = offers;
            markLine(line, mark, hint);
        } else {
            forgetLineMatch(line);
            m_match->offers[line] = offers;
            if (offers.empty()) {
                ++none;
                markLine(line, MatchMark::NotFound, "В прайс-листе ничего похожего не найдено");
            } else {
                ++choose;
                markLine(line, MatchMark::Choose,
                         "Нет явного лучшего: выберите строку, чтобы увидеть варианты");
            }
        }
    }
    if (m_match->undo.empty()) m_match->undo = std::move(previous);
    if (keep >= 0 && keep < SQL_compo.rowCount()) SQL_compo.setCurrentRow(keep);
    QString how = QString("самая дешёвая из равных: %1").arg(cheapest);
    if (bySupplier > 0) how += QString(", поставщик по выбору: %1").arg(bySupplier);
    if (byMemory > 0) how += QString(", по памяти: %1").arg(byMemory);
    endMatch(QString("Подобрано: %1 из %2 (%5). Выбрать из вариантов: %3. Не найдено: %4.")
                 .arg(filled)
                 .arg(run->lines().size())
                 .arg(choose)
                 .arg(none)
                 .arg(how));
    if (!failures.isEmpty()) {
        const qsizetype shown = std::min<qsizetype>(failures.size(), 10);
        prompts().error(
            this,
            "Позиции подставлены, но сумма не посчитана:\n" + failures.mid(0, shown).join('\n') +
                (failures.size() > shown ? QString("\n… и ещё %1").arg(failures.size() - shown)
                                         : QString()));
    }
}

void Tf_work::rememberForUndo(int line) {
    if (m_match->undo.count(line)) return;
    kit::Row before;
    for (int c = 0; c < kit::kColumnCount; ++c) before[size_t(c)] = cell(line, c);
    m_match->undo.emplace(line, before);
}

void Tf_work::btn_match_undoClick() {
    if (matchRunning() || m_match->undo.empty()) return;
    for (const auto& [line, before] : m_match->undo) {
        if (line > lineCount()) continue;
        for (int c : {kit::kPrice, kit::kPriceName, kit::kSupplier, kit::kArticle, kit::kCurrency,
                      kit::kSum, kit::kCoefficient, kit::kGroup})
            setCell(line, c, before[size_t(c)]);
    }
    m_match->undo.clear();
    forgetMatch();
    l_match->setText("Подбор отменён.");
}

void Tf_work::forgetMatch() {
    if (matchRunning()) endMatch(QString());
    std::vector<int> marked;
    for (const auto& [line, mark] : m_match->marked) marked.push_back(line);
    for (int line : marked) forgetLineMatch(line);
    m_match->offers.clear();
    m_match->undo.clear();
    f_match_choices->hide();
    updateMatchControls();
}

void Tf_work::matchKitSaved() {
    m_match->undo.clear();
    updateMatchControls();
}

void Tf_work::forgetLineMatch(int line) {
    m_match->offers.erase(line);
    if (!m_match->marked.erase(line) || line > lineCount()) return;
    for (int c = 0; c <= kit::kQuantity; ++c) {
        if (QTableWidgetItem* item = StringGrid1->item(line - 1, c)) {
            item->setData(Qt::BackgroundRole, QVariant());
            item->setToolTip(QString());
        }
    }
    if (f_match_choices->line() == line) f_match_choices->hide();
}

void Tf_work::markLine(int line, MatchMark mark, const QString& hint) {
    // A line whose offer the estimator chose is left uncoloured: it needs nothing more.
    QVariant color;
    switch (mark) {
        case MatchMark::Filled:
            color = kFilledColor;
            break;
        case MatchMark::Choose:
            color = kChooseColor;
            break;
        case MatchMark::NotFound:
            color = kNotFoundColor;
            break;
        case MatchMark::Remembered:
            color = kRememberedColor;
            break;
        case MatchMark::Chosen:
            break;
    }
    for (int c = 0; c <= kit::kQuantity; ++c) {
        if (!StringGrid1->item(line - 1, c)) setCell(line, c, QString());
        StringGrid1->item(line - 1, c)->setData(Qt::BackgroundRole, color);
        StringGrid1->item(line - 1, c)->setToolTip(hint);
    }
    m_match->marked[line] = {mark, hint};
}

void Tf_work::showChoicesFor(int line) {
    const auto it = m_match->offers.find(line);
    if (it == m_match->offers.end()) {
        f_match_choices->hide();
        return;
    }
    const QString model = cell(line, kit::kModel).trimmed();
    const QString text = cell(line, kit::kName).trimmed() + (model.isEmpty() ? "" : " / " + model);
    const bool first = !f_match_choices->isVisible();
    // The offer the line holds now, if it holds one of them.
    int current = -1;
    for (int o = 0; o < int(it->second.size()) && current < 0 && lineHasItem(line); ++o)
        if (it->second[size_t(o)].name == cell(line, kit::kPriceName) &&
            it->second[size_t(o)].article == cell(line, kit::kArticle))
            current = o;
    f_match_choices->show(line, text, it->second, current);
    if (first || f_match_choices->frameGeometry().intersects(lineOnScreen(line)))
        placeChoices(line);
}

QRect Tf_work::lineOnScreen(int line) const {
    const QRect row = StringGrid1->visualRect(StringGrid1->model()->index(line - 1, 0));
    return QRect(StringGrid1->viewport()->mapToGlobal(QPoint(0, row.top())),
                 QSize(StringGrid1->viewport()->width(), row.height()));
}

// The choices stand beside the line, clear of its «Сумма (руб.)» and «Коэф.» columns, so a
// choice's sum can be read as it lands: left of them (or right, where the left has no
// room), below the line (or above it, where the screen ends). Placed again when the line
// chosen next would be under it.
void Tf_work::placeChoices(int line) {
    QTableWidget* grid = StringGrid1;
    const QRect screen = this->screen()->availableGeometry();
    QSize size = f_match_choices->frameGeometry().size();
    // Before the window manager has framed it, leave room for a title bar.
    if (size == f_match_choices->size()) size += QSize(8, 32);
    const int sumLeft =
        grid->viewport()->mapToGlobal(QPoint(grid->columnViewportPosition(kit::kSum), 0)).x();
    const int coefficientRight =
        grid->viewport()
            ->mapToGlobal(QPoint(grid->columnViewportPosition(kit::kCoefficient) +
                                     grid->columnWidth(kit::kCoefficient),
                                 0))
            .x();
    int x = sumLeft - size.width() - 4;
    if (x < screen.left() && coefficientRight + 4 + size.width() <= screen.right() + 1)
        x = coefficientRight + 4;
    x = std::max(x, screen.left());
    const QRect row = lineOnScreen(line);
    const int rowTop = row.top();
    const int rowBottom = row.bottom() + 1;
    int y = rowBottom + 4;
    if (y + size.height() > screen.bottom() + 1) y = rowTop - size.height() - 4;
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    f_match_choices->move(x, y);
}

void Tf_work::chooseOffer(int line, int offer) {
    runAction(this, [&] {
        const auto it = m_match->offers.find(line);
        if (it == m_match->offers.end() || offer < 0 || offer >= int(it->second.size())) return;
        if (line > lineCount()) return;
        const MatchChoices::Offer chosen = it->second[size_t(offer)];
        // The price list may have been read again or filtered since: find the item by _id.
        int row = -1;
        if (chosen.row >= 0 && chosen.row < SQL_compo.rowCount() &&
            SQL_compo.value(chosen.row, u"_id").toLongLong() == chosen.id) {
            row = chosen.row;
        } else {
            SQL_compo.fetchAll();
            const QByteArray wanted = QByteArray::number(chosen.id);
            const int id = SQL_compo.columnIndex(u"_id");
            for (int r = 0; r < SQL_compo.rowCount() && row < 0; ++r)
                if (SQL_compo.utf8(r, id) == wanted) row = r;
        }
        if (row < 0)
            throw AppError("Позиции «" + chosen.name +
                           "» нет в прайс-листе с текущим фильтром. Снимите фильтр или "
                           "подберите строку снова.");
        if (!m_match->undo.empty()) rememberForUndo(line);
        SQL_compo.setCurrentRow(row);
        // The line keeps its offers, so that the choice can be changed again, now or after
        // the kit is saved and loaded again.
        const std::vector<MatchChoices::Offer> offers = it->second;
        const auto keepOffers = [&] {
            m_match->offers[line] = offers;
            markLine(line, MatchMark::Chosen,
                     "Выбран вариант подбора; другие варианты — в окне «Варианты подбора» "
                     "(выберите строку)");
        };
        try {
            dropItemNamingLine(line);
        } catch (...) {
            keepOffers();
            throw;
        }
        keepOffers();
    });
    updateMatchControls();
}
