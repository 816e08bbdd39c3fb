#include "assembly/work_window.h"

#include <QApplication>
#include <QDate>
#include <QDrag>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "assembly/costing.h"
#include "assembly/kit_lines.h"
#include "assembly/rates.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/filter_choice.h"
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
    : QWidget(parent, Qt::Tool),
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

    m_topPanel = buildTopPanel();
    buildKitGrid();
    connectHandlers();
    // Smaller, the top controls would overlap and the kit would have no room.
    setMinimumSize(m_topPanel->minimumSizeHint().width(), kKitGridTop + 100);
    resize(1293, 859);
    FormCreate();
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
    rateGrid->addWidget(btn_curr, 2, 0, 1, 2);
    rateGrid->setColumnStretch(1, 1);
    auto* search = layoutOf<QVBoxLayout>({new QLabel("Наименование модели"), Edit1, BitBtn1});
    auto* aside = new QVBoxLayout;
    aside->addWidget(group("Курс валют", rateGrid));
    aside->addWidget(group("Поиск по модели", search));
    aside->addStretch();
    auto* lookups = new QHBoxLayout;
    lookups->addWidget(group("Поставщики", layoutOf<QVBoxLayout>({DBGrid3})), 1);
    lookups->addWidget(group("Группы изделий", layoutOf<QVBoxLayout>({DBGrid5})), 1);
    lookups->addLayout(aside);

    auto* priceFilter = layoutOf<QVBoxLayout>({CheckGroup1, btn_filtre});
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
    layout->setContentsMargins(8, 6, 8, 0);
    layout->addLayout(left, 0, 0);
    layout->addLayout(right, 0, 1);
    layout->addLayout(commands, 1, 0, 1, 2);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 5);
    return panel;
}

void Tf_work::buildKitGrid() {
    StringGrid1 = new QTableWidget(1, kit::kColumnCount, this);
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
    StringGrid1->viewport()->setAcceptDrops(true);
    StringGrid1->viewport()->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
}

void Tf_work::connectHandlers() {
    connect(btn_curr, &QPushButton::clicked, this, &Tf_work::btn_currClick);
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
}

void Tf_work::FormCreate() { btn_currClick(); }

void Tf_work::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void Tf_work::FormResize() {
    m_topPanel->setGeometry(0, 0, width(), kKitGridTop - 2);
    StringGrid1->setGeometry(kKitGridLeft, kKitGridTop, width() - 5, height() - kKitGridTop - 5);
}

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
    std::optional<Rates> rates;
    try {
        const BusyCursor busy;
        rates = ratesCommand(MyKurs, readRatesConfig(kSettingsFile), QDate::currentDate());
    } catch (const std::exception&) {
        // Whatever went wrong, the user is told one thing and keeps the last good rates.
    }
    if (!rates) {
        prompts().message(this, "Курс валют", kRatesFetchFailed);
        return;
    }
    label_euro->setText(rates->euro);
    label_dollar->setText(rates->dollar);
}

// --- loads ---

void Tf_work::btn_add_compoClick() {
    runAction(this, [this] {
        const qint64 projectId = requireId(SQL_projects, kNoProject);
        const qint64 objectId = requireId(SQL_objects, kNoObject);
        // The lines are those of the selected project and object, so these are their names.
        const QString projectName = SQL_projects.field(u"fdescr");
        const QString objectName = SQL_objects.field(u"fdescr");
        SQL_pro_complects.setQueryText(
            "select * from tpro_complects where fproject=" + QString::number(projectId) +
            " and fobject=" + QString::number(objectId));
        SQL_pro_complects.open();
        SQL_pro_complects.fetchAll();
        const int lines = SQL_pro_complects.rowCount();
        // Rows that stay keep their price-side cells: only the documentation side is new.
        StringGrid1->setRowCount(lines);
        for (int line = 1; line <= lines; ++line) {
            const int row = line - 1;
            setCell(line, kit::kName, SQL_pro_complects.value(row, u"fdescr"));
            setCell(line, kit::kModel, SQL_pro_complects.value(row, u"fmodel"));
            setCell(line, kit::kUnit, SQL_pro_complects.value(row, u"fizm"));
            setCell(line, kit::kQuantity, SQL_pro_complects.value(row, u"fquantity"));
            setCell(line, kit::kProject, projectName);
            setCell(line, kit::kObject, objectName);
        }
    });
}

void Tf_work::btn_add_compo1Click() {
    runAction(this, [this] {
        requireId(SQL_projects, kNoProject);
        requireId(SQL_objects, kNoObject);
        const kit::SavedKitQuery query =
            kit::savedKitQuery(SQL_projects.field(u"fdescr"), SQL_objects.field(u"fdescr"));
        SQL_my_complects.setQueryText(query.sql, query.parameters);
        SQL_my_complects.open();
        SQL_my_complects.fetchAll();
        const int lines = SQL_my_complects.rowCount();
        StringGrid1->setRowCount(0);
        StringGrid1->setRowCount(lines);
        for (int line = 1; line <= lines; ++line) {
            const kit::Row stored = kit::savedRow(SQL_my_complects, line - 1);
            for (int c = 0; c < kit::kColumnCount; ++c) setCell(line, c, stored[c]);
        }
    });
}

// --- drag and drop ---

bool Tf_work::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1->viewport()) return dragFromPriceList(event);
    if (watched == StringGrid1->viewport()) return dropOnKitGrid(event);
    return QWidget::eventFilter(watched, event);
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
        const int line = row + 1;
        const QString price = SQL_compo.field(u"fcena");
        const QString currency = SQL_compo.field(u"fvaluta");
        setCell(line, kit::kPrice, price);
        setCell(line, kit::kPriceName, SQL_compo.field(u"Fdescr"));
        setCell(line, kit::kSupplier, nameById(SQL_firms, SQL_compo.field(u"ffirm")));
        setCell(line, kit::kArticle, SQL_compo.field(u"farticul"));
        setCell(line, kit::kCurrency, currency);
        setCell(line, kit::kGroup, nameById(SQL_groups, SQL_compo.field(u"fgroup")));
        setCell(line, kit::kCoefficient, QStringLiteral("1"));
        setCell(line, kit::kSum, MySUMM(price, currency, cell(line, kit::kQuantity)));
    });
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
        std::vector<kit::Row> rows(lineCount());
        for (int line = 1; line <= lineCount(); ++line)
            for (int c = 0; c < kit::kColumnCount; ++c) rows[line - 1][c] = cell(line, c);
        kit::StoredUnder under;
        db.transact([&] { under = kit::saveKit(db, rows); });
        db.dataOpen1();
        prompts().message(this, kSaveCaption,
                          "Записано для объекта " + under.object + " проекта " + under.project);
    });
}

void Tf_work::btn_add_compo3Click() {
    runAction(this, [this] {
        const qint64 objectId = requireId(SQL_objects, kNoObject);
        if (lineCount() == 0) throw AppError(kNoLines);
        std::vector<costing::SumAndCoefficient> lines;
        for (int line = 1; line <= lineCount(); ++line)
            lines.push_back({cell(line, kit::kSum), cell(line, kit::kCoefficient)});
        const QString total = costing::objectCost(lines);
        const QString name = cell(lineCount(), kit::kObject);
        requireSelectedObject(cell(lineCount(), kit::kProject), name);
        const int quantity = SpinEdit1->value();
        if (!prompts().question(this, "Подсчет стоимости объекта",
                                "Стоимость комплектации объекта = " + name + " равна " + total +
                                    ". Количество в проекте " + QString::number(quantity) +
                                    ". Внести в БД?"))
            return;
        l_itogo->setText(total);
        db.transact([&] {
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
                    total + ". Внести в БД?"))
            return;
        db.transact([&] {
            db.exec("update tprojects set fsumm=? where _id=" + QString::number(projectId),
                    {total});
        });
        db.dataOpen1();
    });
}

// --- aids: search by model, filters, type-ahead ---

void Tf_work::BitBtn1Click() {
    runAction(this, [this] {
        if (!SQL_compo.isOpen()) return;
        const int column = SQL_compo.columnIndex(u"Fdescr");
        const QByteArray wanted = Edit1->text().toUtf8();
        int last = -1;
        for (int row = 0;; ++row) {
            if (row == SQL_compo.rowCount()) {
                if (SQL_compo.atEnd()) break;
                SQL_compo.fetchMore(SqlList::kChunk);
                if (row == SQL_compo.rowCount()) break;
            }
            last = row;
            if (!wanted.isEmpty() &&
                textnum::trimmedView(SQL_compo.utf8(row, column)).contains(wanted)) {
                SQL_compo.setCurrentRow(row);
                return;
            }
        }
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
