/*
 * A window for supplier price lists: it keeps suppliers (tfirms) and item groups (tgroups),
 * previews a price-list file with its columns numbered, and loads, refreshes, reprices, adds,
 * filters and deletes items in tcomponents. The constructor builds its panels through the build
 * methods, which create the widget members, and only then does connectHandlers wire buttons,
 * combos and grids to the slots. A file is read off the UI thread by openSource into Dbf1 and
 * shown through preview in DBGrid3; the mapping grid StringGrid1 supplies the columns, group and
 * firm that the load and the refresh read through mappingCells. Refreshing is planned by
 * planRefresh, shown in a summary dialog and written by refreshApply when the dialog asks, and
 * m_wantedSheet carries the chosen or stored sheet name across rereadings of the file.
 */
#include "pricelists/price_list_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "pricelists/price_history.h"
#include "pricelists/price_history_dialog.h"
#include "pricelists/price_list_import.h"
#include "pricelists/price_list_refresh.h"
#include "pricelists/price_refresh_dialog.h"
#include "pricelists/source_settings.h"
#include "sources/table_model.h"
#include "sources/table_source.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/filter_choice.h"
#include "store/type_ahead.h"
#include "ui/action.h"
#include "ui/background_work.h"
#include "ui/bounded_text.h"
#include "ui/busy_cursor.h"
#include "ui/check_group.h"
#include "ui/column_fit.h"
#include "ui/db_grid.h"
#include "ui/load_progress.h"
#include "ui/named_widgets.h"
#include "ui/prompts.h"
#include "ui/source_preview.h"

namespace {

// Reads the file on a worker thread, the window waiting with «Прервать» (a large or
// hostile file must not freeze it); nothing when the user stopped it.
std::unique_ptr<sources::TableSource> openInBackground(QWidget* window, const QString& path,
                                                       sources::OpenOptions options) {
    // Declared outside the lambda and captured by reference, so the worker can hand the opened
    // table back to this thread.
    std::unique_ptr<sources::TableSource> table;
    // When the run did not finish, the table is dropped here even if the worker had already set
    // it, so only a completed read ever reaches the caller.
    const bool finished = runInBackground(
        window, QStringLiteral("Чтение файла «%1»…").arg(QFileInfo(path).fileName()),
        "progress_open", [&](const WorkProgressCallback& progress) {
            // options is this function's own copy, so attaching the progress callback leaves the
            // caller's options untouched.
            options.progress = progress;
            table = sources::openTable(path, options);
        });
    return finished ? std::move(table) : nullptr;
}

// Rows of the mapping grid, as the main menu entry titles them.
enum MappingRow { kNameRow = 0, kPriceRow = 1, kArticleRow = 2, kGroupRow = 3, kFirmRow = 4 };
// The grid has six rows; the enum names the five that mappingCells reads, and setMappingCell grows
// the grid if a later row is ever set.
constexpr int kMappingRows = 6;

// Messages handed to requireId for the supplier, group and item lists.
const QString kNoFirm = QStringLiteral("Не выбран поставщик.");
const QString kNoGroup = QStringLiteral("Не выбрана группа изделий.");
const QString kNoItem = QStringLiteral("Не выбран элемент номенклатуры.");

// Same order as the button ids 0..2 of RadioGroup1Items; currencyCode indexes it by the checked
// id, so index 0 is also the fallback.
const char* const kCurrencies[] = {"RUB", "USD", "EUR"};

// A wide character field (or a sheet's title row) would push the others out of sight;
// several columns stay in sight to map them by looking.
constexpr int kMaxSourceColumnWidth = 200;

// The small glyph buttons of the supplier and group boxes; the hint says what they do.
QPushButton* makeToolButton(const char* name, const QString& glyph, const QString& hint) {
    QPushButton* button = namedButton(name, glyph, hint);
    // A fixed 30-pixel width keeps the glyph buttons narrow, so that the name field beside them
    // takes the rest of the row.
    button->setFixedWidth(30);
    return button;
}

// A tooltip is set only when a hint is given, so the default empty hint leaves the field without
// one.
QLineEdit* makeEdit(const char* name, const QString& hint = {}) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    if (!hint.isEmpty()) edit->setToolTip(hint);
    return edit;
}

// Used for the start and end of the source range; both begin at 0 and go up to 100000.
QSpinBox* makeSpin(const char* name, const QString& hint) {
    auto* spin = new QSpinBox;
    spin->setObjectName(name);
    spin->setRange(0, 100000);
    spin->setValue(0);
    spin->setToolTip(hint);
    return spin;
}

// Name field, three buttons and a grid: the layout the supplier and group boxes share.
QGroupBox* nameBox(const QString& caption, const QString& label, QLineEdit* edit,
                   QPushButton* create, QPushButton* rename, QPushButton* remove, DbGrid* grid) {
    // The edit gets stretch 1 in its row so the three buttons keep their size, and the grid gets
    // stretch 1 in the box so it takes the spare height.
    auto* box = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(label));
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(create);
    row->addWidget(rename);
    row->addWidget(remove);
    layout->addLayout(row);
    layout->addWidget(grid, 1);
    return box;
}

// Qt's file dialog filter: every format a price list comes in, each kind apart, and all.
const QString kSourceFilter = QStringLiteral(
    "Прайс-листы (*.dbf *.xlsx *.xlsm *.xls *.ods *.csv *.txt);;DB-файл (*.dbf);;"
    "Книги Excel (*.xlsx *.xlsm *.xls);;Книги OpenDocument (*.ods);;Текст CSV (*.csv *.txt);;"
    "Все (*)");

// Items are added before the caller connects currentIndexChanged, so filling the list here never
// reaches a handler.
QComboBox* makeCombo(const char* name, const QStringList& items, const QString& hint) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->addItems(items);
    combo->setToolTip(hint);
    return combo;
}

}  // namespace

// The three queries start over whole tables; btn_filtreClick later replaces the query text of
// SQL_compo only.
Tf_myimport::Tf_myimport(Database& db, QWidget* parent)
    : QWidget(parent, Qt::Window),
      db(db),
      SQL_firms(db, "SQL_firms", "select * from tfirms", this),
      SQL_groups(db, "SQL_groups", "select * from tgroups", this),
      SQL_compo(db, "SQL_compo", "select * from tcomponents", this) {
    setObjectName("f_myimport");
    setWindowTitle("Работа с номенклатурой от поставщиков");
    // The size it opens with where the screen has room; the layout shares out whatever
    // size the user gives it.
    resize(831, 860);

    // Suppliers and groups share the left column equally.
    auto* left = new QVBoxLayout;
    left->addWidget(buildSuppliers(), 1);
    left->addWidget(buildGroups(), 1);

    auto* right = new QVBoxLayout;
    // The file's view takes what the load settings leave, to show more of its rows.
    right->addWidget(buildSource(), 1);
    right->addWidget(buildLoadSettings(), 0);
    right->addWidget(buildItemActions());

    auto* top = new QHBoxLayout;
    // The 4 to 6 stretches give the left column about 40% of the width and the file side about
    // 60%.
    top->addLayout(left, 4);
    top->addLayout(right, 6);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    // The upper part and the items grid below share the height 13 to 5.
    layout->addLayout(top, 13);
    layout->addWidget(buildNewItem());
    layout->addWidget(DBGrid1, 5);

    // Last, because the handlers are connected to widgets that exist only once the build methods
    // above have run.
    connectHandlers();
}

QWidget* Tf_myimport::buildSuppliers() {
    e_firmname = makeEdit("e_firmname");
    btn_new_firm = makeToolButton("btn_new_firm", "+", "Создать запись");
    btn_rename_firm = makeToolButton("btn_rename_firm", "✎", "Переименовать");
    btn_del_firm = makeToolButton("btn_del_firm", "✕", "Удалить");
    // Shows _id and fdescr of SQL_firms; DBGrid2CellClick takes the current row's _id into the
    // mapping.
    DBGrid2 = new DbGrid("DBGrid2", SQL_firms, {{"ID", "_id"}, {"Наименование фирмы", "fdescr"}});
    QGroupBox* box = nameBox("Поставщики", "Наименование фирмы-поставщика", e_firmname,
                             btn_new_firm, btn_rename_firm, btn_del_firm, DBGrid2);
    box->setObjectName("GroupBox1");
    return box;
}

QWidget* Tf_myimport::buildGroups() {
    e_objectname = makeEdit("e_objectname");
    btn_new_group = makeToolButton("btn_new_group", "+", "Создать запись");
    btn_rename_group = makeToolButton("btn_rename_group", "✎", "Переименовать");
    btn_del_group = makeToolButton("btn_del_group", "✕", "Удалить");
    // Shows _id and fdescr of SQL_groups; DBGrid4CellClick puts the current row's _id in the group
    // row of the mapping.
    DBGrid4 = new DbGrid("DBGrid4", SQL_groups, {{"ID", "_id"}, {"Наименование группы", "fdescr"}});
    QGroupBox* box = nameBox("Группы изделий", "Наименование группы", e_objectname, btn_new_group,
                             btn_rename_group, btn_del_group, DBGrid4);
    box->setObjectName("GroupBox4");
    return box;
}

QWidget* Tf_myimport::buildSource() {
    e_dbf = makeEdit("e_dbf");
    // encodingChoice treats index 0 (or no selection) as no encoding given and passes an empty
    // string.
    cb_encoding = makeCombo("cb_encoding", sources::encodingNames(), "Кодировка текста файла");
    // Empty and disabled until openSource fills it with the sheet names of an opened workbook.
    cb_sheet = makeCombo("cb_sheet", {}, "Лист книги");
    cb_sheet->setEnabled(false);
    cb_sheet->setMinimumWidth(110);
    cb_sheet->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb_sheet->setMinimumContentsLength(10);
    cb_separator =
        makeCombo("cb_separator", sources::separatorNames(), "Разделитель колонок файла CSV");
    BitBtn1 = namedButton("BitBtn1", "…", "Выбрать файл для загрузки");
    BitBtn1->setFixedWidth(30);

    // A one-row strip with the column numbers 1..6 above the file view; its widths follow
    // DBGrid3's columns and its horizontal scroll follows DBGrid3's, so each number stays over its
    // column.
    StringGrid2 = new QTableWidget(1, 6);
    StringGrid2->setObjectName("StringGrid2");
    for (int column = 0; column < 6; ++column) {
        auto* item = new QTableWidgetItem(QString::number(column + 1));
        // Enabled only: the numbers can be neither selected nor edited.
        item->setFlags(Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignCenter);
        StringGrid2->setItem(0, column, item);
    }
    StringGrid2->horizontalHeader()->hide();
    StringGrid2->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The vertical header is kept, with an empty label, so fitSourceColumns can give it the width
    // of DBGrid3's row-number header and the strip's columns start where the view's do.
    StringGrid2->setVerticalHeaderLabels({QString()});
    // No scroll bars of its own: the strip is moved only through DBGrid3's scroll bar.
    StringGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid2->setFocusPolicy(Qt::NoFocus);
    StringGrid2->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid2->setRowHeight(0, fontMetrics().height() + 6);
    // Exactly one row plus the frame at top and bottom.
    StringGrid2->setFixedHeight(StringGrid2->rowHeight(0) + 2 * StringGrid2->frameWidth());

    // Dbf1 holds the opened table; preview sits between it and DBGrid3 and greys the records
    // markLeftOutRecords marks.
    Dbf1 = new sources::TableModel(this);
    DBGrid3 = new QTableView;
    DBGrid3->setObjectName("DBGrid3");
    preview = new SourcePreview(DBGrid3);
    preview->setSourceModel(Dbf1);
    DBGrid3->setModel(preview);
    DBGrid3->setToolTip(
        "Записи файла; номер колонки источника стоит в её заголовке. Серым — строки, которые "
        "не загрузятся (без наименования или без цены)");
    DBGrid3->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid3->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid3->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    DBGrid3->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    auto* box = new QGroupBox("Источник данных");
    box->setObjectName("GroupBox2");
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(2);
    layout->addWidget(new QLabel("Источник данных (dbf, xlsx, xls, ods, csv)"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(e_dbf, 1);
    fileRow->addWidget(cb_sheet);
    fileRow->addWidget(BitBtn1);
    layout->addLayout(fileRow);
    auto* readRow = new QHBoxLayout;
    readRow->addWidget(new QLabel("Кодировка"));
    readRow->addWidget(cb_encoding);
    readRow->addSpacing(8);
    readRow->addWidget(new QLabel("Разделитель CSV"));
    readRow->addWidget(cb_separator);
    readRow->addStretch(1);
    layout->addLayout(readRow);
    layout->addWidget(StringGrid2);
    layout->addWidget(DBGrid3, 1);
    return box;
}

QWidget* Tf_myimport::buildLoadSettings() {
    // Column 1 of each row holds the text mappingCell reads: source column numbers for name, price
    // and article, then the group and firm ids.
    StringGrid1 = new QTableWidget(kMappingRows, 2);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    StringGrid1->setColumnWidth(0, 110);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    // As high as its rows, so that the file's view above gets the rest; on a small screen
    // it scrolls, down to four rows.
    const int rowHeight = StringGrid1->verticalHeader()->defaultSectionSize();
    // Between four rows and all six: with 20-pixel rows and a 1-pixel frame that is 82 to 122
    // pixels, the rest going to the file view.
    StringGrid1->setMinimumHeight(4 * rowHeight + 2 * StringGrid1->frameWidth());
    StringGrid1->setMaximumHeight(kMappingRows * rowHeight + 2 * StringGrid1->frameWidth());
    StringGrid1->setToolTip(
        "Номера колонок источника (с 1), ID группы и фирмы; двойной щелчок по номеру колонки — "
        "выбор колонки из списка");
    // The column-choice editor is set only on the three rows that hold source column numbers; the
    // group and firm rows hold ids and keep the default editor.
    auto* columnChoice = new SourceColumnChoice(preview, StringGrid1);
    for (int row : {kNameRow, kPriceRow, kArticleRow})
        StringGrid1->setItemDelegateForRow(row, columnChoice);
    // Any edit of the mapping greys the records again, since the name and price columns decide
    // which ones the load skips.
    connect(StringGrid1, &QTableWidget::itemChanged, this, &Tf_myimport::markLeftOutRecords);

    btn_numcols =
        namedButton("btn_numcols", "Записать в профиль фирмы", "Записать колонки в профиль фирмы");
    // The first record of the range; btn_move_downClick also jumps the file view to it.
    SpinEdit1 = makeSpin("SpinEdit1", "Стартовая строка источника");
    btn_move_down = namedButton("btn_move_down", "↓", "Перепестить курсор в источнике");
    btn_move_down->setFixedWidth(30);
    SpinEdit2 = makeSpin("SpinEdit2", "Конечная строка источника (включительно)");
    cb_keep_noprice = new QCheckBox("Загружать строки без цены");
    cb_keep_noprice->setObjectName("cb_keep_noprice");
    cb_keep_noprice->setToolTip(
        "Строки без цены — обычно разделы и категории прайса; без флажка они не загружаются");
    // With the box checked records without a price are loaded, so the price column stops counting
    // toward the greying.
    connect(cb_keep_noprice, &QCheckBox::toggled, this, &Tf_myimport::markLeftOutRecords);

    RadioGroup1 = new QGroupBox("Валюта");
    RadioGroup1->setObjectName("RadioGroup1");
    // Ids 0..2 follow kCurrencies, which currencyCode relies on.
    RadioGroup1Items = new QButtonGroup(RadioGroup1);
    auto* currencies = new QHBoxLayout(RadioGroup1);
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(kCurrencies[i]);
        radio->setObjectName(QStringLiteral("RadioGroup1_%1").arg(kCurrencies[i]));
        RadioGroup1Items->addButton(radio, i);
        currencies->addWidget(radio);
    }
    // RUB checked from the start, so a currency is chosen even before the user picks one.
    RadioGroup1Items->button(0)->setChecked(true);

    auto* mapping = new QGridLayout;
    mapping->setVerticalSpacing(2);
    mapping->addWidget(new QLabel("Колонка приемника"), 0, 0);
    mapping->addWidget(new QLabel("Колонка источника"), 0, 1);
    mapping->addWidget(StringGrid1, 1, 0, 1, 2);
    mapping->setColumnMinimumWidth(0, 110);
    // The stretch below the grid keeps the grid at the top of its cell.
    mapping->setRowStretch(2, 1);

    auto* range = new QHBoxLayout;
    range->addWidget(SpinEdit1, 1);
    range->addWidget(btn_move_down);
    range->addWidget(SpinEdit2, 1);

    auto* settings = new QVBoxLayout;
    settings->addWidget(btn_numcols);
    settings->addStretch();
    settings->addWidget(new QLabel("Выбор диапазона строк в  DBF"));
    settings->addLayout(range);
    settings->addWidget(cb_keep_noprice);
    settings->addWidget(RadioGroup1);

    auto* box = new QGroupBox("Настройка загрузки в БД");
    box->setObjectName("GroupBox3");
    auto* layout = new QHBoxLayout(box);
    layout->addLayout(mapping, 1);
    layout->addLayout(settings, 1);
    return box;
}

QWidget* Tf_myimport::buildItemActions() {
    e_cena = makeEdit("e_cena", "Новая цена");
    btn_rename_group1 = namedButton("btn_rename_group1", "Изменить цену текущего элемента", {});
    btn_add_compo = namedButton("btn_add_compo", "Загрузить из dbf", {});
    btn_refresh_compo =
        namedButton("btn_refresh_compo", "Обновить прайс",
                    "Обновить цены поставщика в группе по новому прайсу: сначала сводка, "
                    "потом запись");
    // Current item, by supplier, by group; chooseFilter turns the three checks into a FilterChoice
    // for filtering and deleting, with the first checked at the start.
    CheckGroup1 =
        new CheckGroup("CheckGroup1", {"текущий", "по фирме", "по группе"}, Qt::Horizontal);
    CheckGroup1->setChecked(0, true);
    btn_filtre = namedButton("btn_filtre", "Фильтр", "Фильтр");
    btn_del_compo = namedButton("btn_del_compo", "Удалить", "Удалить");

    auto* widget = new QWidget;
    auto* layout = new QGridLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(2);
    layout->addWidget(e_cena, 0, 0);
    layout->addWidget(btn_rename_group1, 0, 1);
    layout->addWidget(btn_add_compo, 0, 2);
    layout->addWidget(btn_refresh_compo, 0, 3);
    layout->addWidget(CheckGroup1, 1, 0, 1, 2);
    layout->addWidget(btn_filtre, 1, 2, Qt::AlignBottom);
    layout->addWidget(btn_del_compo, 1, 3, Qt::AlignBottom);
    return widget;
}

QWidget* Tf_myimport::buildNewItem() {
    e_descr = makeEdit("e_descr", "Наименование");
    e_cena1 = makeEdit("e_cena1", "Цена");
    e_art = makeEdit("e_art", "Артикул");
    btn_new_compo = namedButton("btn_new_compo", "Добавить в список", "Создать запись");
    btn_history = namedButton("btn_history", "История цен", "История цен текущего элемента");
    // The item list over SQL_compo, with the tcomponents columns for name, price, group, supplier,
    // article and currency.
    DBGrid1 = new DbGrid("DBGrid1", SQL_compo,
                         {{"Наименование", "Fdescr"},
                          {"Цена", "fcena"},
                          {"Группа", "fgroup"},
                          {"Фирма", "ffirm"},
                          {"Артикул", "farticul"},
                          {"Валюта", "fvaluta"}});

    auto* widget = new QWidget;
    auto* layout = new QGridLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(1);
    layout->addWidget(new QLabel("Наименование"), 0, 0);
    layout->addWidget(new QLabel("Цена"), 0, 1);
    layout->addWidget(new QLabel("Артикул"), 0, 2);
    layout->addWidget(e_descr, 1, 0);
    layout->addWidget(e_cena1, 1, 1);
    layout->addWidget(e_art, 1, 2);
    layout->addWidget(btn_new_compo, 1, 3);
    layout->addWidget(btn_history, 1, 4);
    // The name field gets most of the width, five parts to the price's one and the article's two.
    layout->setColumnStretch(0, 5);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 2);
    return widget;
}

void Tf_myimport::connectHandlers() {
    // clicked carries a bool that Qt drops for these argument-less slots, so one helper serves
    // every button.
    const auto click = [this](QPushButton* button, void (Tf_myimport::*handler)()) {
        connect(button, &QPushButton::clicked, this, handler);
    };
    click(btn_new_firm, &Tf_myimport::btn_new_firmClick);
    click(btn_rename_firm, &Tf_myimport::btn_rename_firmClick);
    click(btn_del_firm, &Tf_myimport::btn_del_firmClick);
    click(btn_new_group, &Tf_myimport::btn_new_groupClick);
    click(btn_rename_group, &Tf_myimport::btn_rename_groupClick);
    click(btn_del_group, &Tf_myimport::btn_del_groupClick);
    click(BitBtn1, &Tf_myimport::BitBtn1Click);
    click(btn_move_down, &Tf_myimport::btn_move_downClick);
    click(btn_numcols, &Tf_myimport::btn_numcolsClick);
    click(btn_add_compo, &Tf_myimport::btn_add_compoClick);
    click(btn_filtre, &Tf_myimport::btn_filtreClick);
    click(btn_del_compo, &Tf_myimport::btn_del_compoClick);
    click(btn_rename_group1, &Tf_myimport::btn_rename_group1Click);
    click(btn_new_compo, &Tf_myimport::btn_new_compoClick);
    click(btn_refresh_compo, &Tf_myimport::btn_refresh_compoClick);
    click(btn_history, &Tf_myimport::btn_historyClick);
    // Each combo change reads the file again with the new choice; the code that sets these combos
    // itself does so under QSignalBlocker so as not to come back here.
    connect(cb_encoding, &QComboBox::currentIndexChanged, this, &Tf_myimport::cb_encodingChange);
    connect(cb_sheet, &QComboBox::currentIndexChanged, this, &Tf_myimport::cb_sheetChange);
    connect(cb_separator, &QComboBox::currentIndexChanged, this, &Tf_myimport::cb_separatorChange);

    connect(DBGrid1, &DbGrid::utf8KeyPress, this, &Tf_myimport::DBGrid1UTF8KeyPress);
    connect(DBGrid2, &DbGrid::utf8KeyPress, this, &Tf_myimport::DBGrid2UTF8KeyPress);
    connect(DBGrid4, &DbGrid::utf8KeyPress, this, &Tf_myimport::DBGrid4UTF8KeyPress);
    connect(DBGrid2, &DbGrid::cellClick, this, &Tf_myimport::DBGrid2CellClick);
    connect(DBGrid4, &DbGrid::cellClick, this, &Tf_myimport::DBGrid4CellClick);

    // The numbers strip follows the view's first six columns.
    connect(DBGrid3->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                // Only columns the strip has are followed; DBGrid3 columns past the sixth have no
                // number above them.
                if (column < StringGrid2->columnCount()) StringGrid2->setColumnWidth(column, width);
            });
    // Scrolling the view sideways scrolls the numbers strip with it.
    connect(DBGrid3->horizontalScrollBar(), &QScrollBar::valueChanged,
            StringGrid2->horizontalScrollBar(), &QScrollBar::setValue);
}

QString Tf_myimport::currencyCode() const {
    // checkedId is -1 when no button is checked; that case falls back to the first currency, RUB.
    const int id = RadioGroup1Items->checkedId();
    return QString::fromLatin1(kCurrencies[id < 0 ? 0 : id]);
}

QString Tf_myimport::mappingCell(int row) const {
    // A row never filled has no item; it reads as an empty string.
    const QTableWidgetItem* item = StringGrid1->item(row, 1);
    return item ? item->text() : QString();
}

pricelist::MappingCells Tf_myimport::mappingCells() const {
    // Brace initialization, so this order must match the field order of MappingCells.
    return {mappingCell(kNameRow), mappingCell(kPriceRow), mappingCell(kArticleRow),
            mappingCell(kGroupRow), mappingCell(kFirmRow)};
}

void Tf_myimport::setMappingCell(int row, const QString& text) {
    // Grows the grid first so setItem never targets a row that is not there; the table takes
    // ownership of the new item.
    if (row >= StringGrid1->rowCount()) StringGrid1->setRowCount(row + 1);
    StringGrid1->setItem(row, 1, new QTableWidgetItem(text));
}

// Suppliers and groups

void Tf_myimport::btn_new_firmClick() {
    // The supplier list is closed before the write and db.dataOpen1 runs after it, the order every
    // write in this window follows.
    runAction(this, [this] {
        SQL_firms.close();
        db.transact(
            [&] { db.exec("insert into tfirms (fdescr) values (?)", {e_firmname->text()}); });
        db.dataOpen1();
    });
}

void Tf_myimport::btn_rename_firmClick() {
    runAction(this, [this] {
        // With an empty list there is nothing to rename and the click does nothing.
        if (SQL_firms.isEmpty()) return;
        const qint64 id = requireId(SQL_firms, kNoFirm);
        SQL_firms.close();
        db.transact([&] {
            // The id is a number formatted by QString::number, so only digits are joined into the
            // statement; the new name is bound.
            db.exec("update tfirms set fdescr=? where _id=" + QString::number(id),
                    {e_firmname->text()});
        });
        db.dataOpen1();
    });
}

void Tf_myimport::btn_del_firmClick() {
    runAction(this, [this] {
        if (SQL_firms.isEmpty()) return;
        const qint64 id = requireId(SQL_firms, kNoFirm);
        SQL_firms.close();
        // The supplier row and its stored source settings go in one transaction, both or neither;
        // items whose ffirm is this id are not touched here.
        db.transact([&] {
            db.exec("delete from tfirms  where _id=" + QString::number(id));
            pricelist::deleteSourceSettings(db, id);
        });
        db.dataOpen1();
    });
}

void Tf_myimport::btn_new_groupClick() {
    runAction(this, [this] {
        SQL_groups.close();
        db.transact(
            [&] { db.exec("insert into tgroups (fdescr) values (?)", {e_objectname->text()}); });
        db.dataOpen1();
    });
}

void Tf_myimport::btn_rename_groupClick() {
    runAction(this, [this] {
        if (SQL_groups.isEmpty()) return;
        const qint64 id = requireId(SQL_groups, kNoGroup);
        SQL_groups.close();
        db.transact([&] {
            db.exec("update tgroups set fdescr=? where _id=" + QString::number(id),
                    {e_objectname->text()});
        });
        db.dataOpen1();
    });
}

void Tf_myimport::btn_del_groupClick() {
    runAction(this, [this] {
        if (SQL_groups.isEmpty()) return;
        const qint64 id = requireId(SQL_groups, kNoGroup);
        SQL_groups.close();
        // Only the tgroups row is deleted; items of the group keep their fgroup.
        db.transact([&] { db.exec("delete from tgroups  where _id=" + QString::number(id)); });
        db.dataOpen1();
    });
}

void Tf_myimport::DBGrid2CellClick() {
    runAction(this, [this] {
        const std::optional<qint64> id = SQL_firms.currentId();
        // No current row: the mapping is left as it is.
        if (!id) return;
        // The firm row is set first, then the three columns from the profile stored in fnumcols,
        // then the supplier's encoding, separator and sheet, which reads the open file again.
        setMappingCell(kFirmRow, QString::number(*id));
        const pricelist::ProfileCells profile =
            pricelist::parseProfile(SQL_firms.field(u"fnumcols"));
        setMappingCell(kNameRow, profile.name);
        setMappingCell(kPriceRow, profile.price);
        setMappingCell(kArticleRow, profile.article);
        applySourceSettings(*id);
    });
}

void Tf_myimport::DBGrid4CellClick() {
    runAction(this, [this] {
        const std::optional<qint64> id = SQL_groups.currentId();
        // Only the group row of the mapping changes; the columns and settings stay.
        if (id) setMappingCell(kGroupRow, QString::number(*id));
    });
}

// Source file and load

QString Tf_myimport::encodingChoice() const {
    // Index 0 or no selection gives an empty encoding; any other entry is passed by its text.
    return cb_encoding->currentIndex() <= 0 ? QString() : cb_encoding->currentText();
}

bool Tf_myimport::openSource(const QString& path, const sources::OpenOptions& options) {
    auto opened = openInBackground(this, path, options);
    // A stopped or failed read leaves the file already shown in Dbf1 as it was.
    if (!opened) return false;
    Dbf1->setTable(std::move(opened));
    const sources::TableSource* table = Dbf1->table();
    const QString encoding = table->encoding();
    // Three cases: no encoding reported means the workbook carries its own; a detected one says it
    // was found from the text; otherwise just its name.
    cb_encoding->setToolTip(
        encoding.isEmpty() ? QStringLiteral("Кодировка текста файла: задана в самой книге")
        : table->encodingDetected()
            ? QStringLiteral("Кодировка текста файла: %1 (определена по тексту)").arg(encoding)
            : QStringLiteral("Кодировка текста файла: %1").arg(encoding));
    // Any note about the encoding is added on a new line of the same tooltip.
    if (!table->encodingNote().isEmpty())
        cb_encoding->setToolTip(cb_encoding->toolTip() + "\n" + table->encodingNote());
    // A null separator gives the plain tooltip; otherwise the separator's name is shown in it.
    cb_separator->setToolTip(table->separator().isNull()
                                 ? QStringLiteral("Разделитель колонок файла CSV")
                                 : QStringLiteral("Разделитель колонок файла CSV: «%1»")
                                       .arg(sources::nameOfSeparator(table->separator())));
    {
        // Blocked so that refilling the list does not fire cb_sheetChange, which would read the
        // file yet again.
        const QSignalBlocker blocker(cb_sheet);
        cb_sheet->clear();
        cb_sheet->addItems(table->sheetNames());
        cb_sheet->setCurrentIndex(table->sheetIndex());
        cb_sheet->setEnabled(cb_sheet->count() > 0);
    }
    // Remembers the sheet actually shown, so a later reread for another encoding or separator
    // stays on it.
    if (cb_sheet->isEnabled()) m_wantedSheet = cb_sheet->currentText();
    // After the model has the new table: fit the columns, grey the skipped records, then go to the
    // first record.
    fitSourceColumns();
    markLeftOutRecords();
    showSourceRecord(1);
    if (!table->warning().isEmpty()) prompts().message(this, windowTitle(), table->warning());
    return true;
}

// The records the load would leave out with the mapping and the box as they are now are
// greyed in the file's view.
void Tf_myimport::markLeftOutRecords() {
    // Turns a mapping cell into a 0-based view column, or -1 when it is not a number or lies
    // outside the file: with five columns "3" gives 2, while "7", "0" and "abc" give -1.
    const auto column = [this](int row) {
        bool ok = false;
        const int number = mappingCell(row).trimmed().toInt(&ok);
        return ok && number >= 1 && number <= Dbf1->columnCount() ? number - 1 : -1;
    };
    // The name column always decides; the price column only while records without a price are not
    // loaded.
    QList<SourcePreview::Required> required{{column(kNameRow), "Не загружается: нет наименования"}};
    if (!cb_keep_noprice->isChecked())
        required << SourcePreview::Required{
            column(kPriceRow), "Не загружается: нет цены (раздел или категория прайса)"};
    preview->setRequired(required);
}

// The file shown, read again with the choices of the combos.
void Tf_myimport::reopenSource() {
    const sources::TableSource* table = Dbf1->table();
    // No file open: nothing to read again.
    if (!table) return;
    sources::OpenOptions options;
    options.encoding = encodingChoice();
    options.separator = sources::separatorOfName(cb_separator->currentText());
    options.sheetName = m_wantedSheet;
    // currentIndex is -1 for an empty sheet list; 0 is passed instead.
    options.sheetIndex = std::max(cb_sheet->currentIndex(), 0);
    openSource(table->path(), options);
}

void Tf_myimport::applySourceSettings(qint64 firm) {
    // A supplier with no stored settings gets the defaults, which select the first entry of each
    // combo.
    const pricelist::SourceSettings settings =
        pricelist::readSourceSettings(db, firm).value_or(pricelist::SourceSettings{});
    const auto choose = [](QComboBox* combo, const QString& text) {
        const QSignalBlocker blocker(combo);
        // findText gives -1 for a text not in the list, which selects the first entry; blocked so
        // that setting the combos does not reread the file once per combo.
        combo->setCurrentIndex(std::max(combo->findText(text), 0));
    };
    choose(cb_encoding, settings.encoding);
    choose(cb_separator, settings.separator);
    m_wantedSheet = settings.sheet;
    // With a file open, the sheet is chosen by name and the file read once with all three choices;
    // without one they wait for the next file.
    if (Dbf1->table()) {
        const QSignalBlocker blocker(cb_sheet);
        cb_sheet->setCurrentIndex(std::max(cb_sheet->findText(m_wantedSheet), 0));
        reopenSource();
    }
}

void Tf_myimport::fitSourceColumns() {
    // Columns are fitted to their contents but kept to kMaxSourceColumnWidth; the strip's header
    // then takes the width of the view's row-number header so both sets of columns line up.
    column_fit::fitToContents(DBGrid3, kMaxSourceColumnWidth);
    StringGrid2->verticalHeader()->setFixedWidth(DBGrid3->verticalHeader()->sizeHint().width());
    // Strip columns past the file's last column get the view's default width.
    for (int column = 0; column < StringGrid2->columnCount(); ++column)
        StringGrid2->setColumnWidth(column,
                                    column < Dbf1->columnCount()
                                        ? DBGrid3->columnWidth(column)
                                        : DBGrid3->horizontalHeader()->defaultSectionSize());
}

// Record numbers outside the file go to its nearest record.
void Tf_myimport::showSourceRecord(int record) {
    // An empty file has no record to show.
    const int count = Dbf1->rowCount();
    if (count == 0) return;
    // Record numbers count from 1 and are clamped: 0 goes to the first row, 500 in a 120-record
    // file to the last.
    const QModelIndex index = DBGrid3->model()->index(std::clamp(record, 1, count) - 1, 0);
    DBGrid3->setCurrentIndex(index);
    DBGrid3->scrollTo(index);
}

void Tf_myimport::BitBtn1Click() {
    runAction(this, [this] {
        const QString path = prompts().openFile(this, "Выбрать файл для загрузки", kSourceFilter);
        if (path.isEmpty()) return;
        // The old file is dropped before the new one is read, so a failed read leaves the view
        // empty and the path cleared.
        Dbf1->clear();
        cb_encoding->setToolTip("Кодировка текста файла");
        {
            const QSignalBlocker blocker(cb_sheet);
            cb_sheet->clear();
            cb_sheet->setEnabled(false);
        }
        e_dbf->setText(QFileInfo(path).absoluteFilePath());
        sources::OpenOptions options;
        options.encoding = encodingChoice();
        options.separator = sources::separatorOfName(cb_separator->currentText());
        // The sheet last chosen or taken from the supplier's settings is asked for by name.
        options.sheetName = m_wantedSheet;
        if (!openSource(e_dbf->text(), options)) {
            e_dbf->clear();
            return;
        }
        // Shown as a message only on choosing a file; rereadings put the note in the tooltip
        // alone.
        if (const QString note = Dbf1->table()->encodingNote(); !note.isEmpty())
            prompts().message(this, windowTitle(), note);
    });
}

void Tf_myimport::cb_encodingChange() {
    runAction(this, [this] { reopenSource(); });
}

void Tf_myimport::cb_sheetChange() {
    runAction(this, [this] {
        // Remembered before the reread, so reopenSource asks for this sheet by name.
        m_wantedSheet = cb_sheet->currentText();
        reopenSource();
    });
}

void Tf_myimport::cb_separatorChange() {
    runAction(this, [this] { reopenSource(); });
}

void Tf_myimport::btn_move_downClick() {
    runAction(this, [this] {
        // Without a file there are no records to move to; AppError carries the message.
        if (!Dbf1->table()) throw AppError("Файл источника не открыт: выберите файл.");
        showSourceRecord(SpinEdit1->value());
    });
}

void Tf_myimport::btn_numcolsClick() {
    runAction(this, [this] {
        const QString profile = pricelist::profileText(
            mappingCell(kNameRow), mappingCell(kPriceRow), mappingCell(kArticleRow));
        const qint64 id = requireId(SQL_firms, kNoFirm);
        const pricelist::SourceSettings settings{
            cb_encoding->currentText(),
            cb_sheet->isEnabled() ? cb_sheet->currentText() : m_wantedSheet,
            cb_separator->currentText()};
        // The column profile and the source settings are written in one transaction.
        db.transact([&] {
            db.exec("update tfirms set fnumcols=? where _id=" + QString::number(id), {profile});
            pricelist::writeSourceSettings(db, id, settings);
        });
        db.dataOpen1();
    });
}

void Tf_myimport::btn_add_compoClick() {
    runAction(this, [this] {
        const int first = SpinEdit1->value();
        const int last = SpinEdit2->value();
        const pricelist::MappingCells cells = mappingCells();
        pricelist::LoadResult result;
        {
            LoadProgress progress(this, db, "Загрузка записей из файла…", "progress_load");
            const BusyCursor busy;
            result = pricelist::loadPriceList(
                db, Dbf1->table(), cells, first, last, currencyCode(), cb_keep_noprice->isChecked(),
                [&progress](int done, int total) { return progress.step(done, total); });
        }
        db.dataOpen1();
        // With a non-empty range the view moves to the range's last record.
        if (last >= first) showSourceRecord(last);
        prompts().message(this, windowTitle(), pricelist::loadSummary(result));
    });
}

void Tf_myimport::btn_refresh_compoClick() {
    runAction(this, [this] {
        // Optional so the plan can be made inside the progress scope and moved out of it; when
        // planRefresh throws, no summary opens.
        std::optional<pricelist::RefreshPlan> plan;
        {
            LoadProgress progress(this, db, "Чтение записей и сравнение с прайсом…",
                                  "progress_refresh");
            const BusyCursor busy;
            plan = pricelist::planRefresh(
                db, Dbf1->table(), mappingCells(), SpinEdit1->value(), SpinEdit2->value(),
                currencyCode(),
                [&progress](int done, int total) { return progress.step(done, total); });
        }
        // Shown without blocking, application-modal: nothing can change the items until
        // the user applies or cancels.
        auto* summary = new Tf_refresh_summary(std::move(*plan), this);
        summary->setAttribute(Qt::WA_DeleteOnClose);
        summary->setWindowModality(Qt::ApplicationModal);
        connect(summary, &Tf_refresh_summary::applyRequested, this,
                [this, summary] { refreshApply(summary); });
        summary->show();
    });
}

void Tf_myimport::refreshApply(Tf_refresh_summary* summary) {
    // The summary is passed where the other handlers pass the window, so the apply runs with the
    // summary as its window.
    runAction(summary, [this, summary] {
        pricelist::RefreshResult result;
        try {
            // The progress window is parented to the summary, which is application-modal and on
            // top.
            LoadProgress progress(summary, db, "Запись изменений в прайс…",
                                  "progress_refresh_apply");
            const BusyCursor busy;
            result = pricelist::applyRefresh(
                db, summary->plan(), summary->removeMissing(), QDateTime::currentDateTime(),
                [&progress](int done, int total) { return progress.step(done, total); });
        } catch (const pricelist::RefreshOutdated& outdated) {
            // Another estimator changed the supplier's items after the summary was made.
            if (prompts().question(summary, "Обновление прайса",
                                   outdated.message() +
                                       "\n\nСоставить новую сводку по тому, что сейчас в базе?")) {
                // The outdated summary is closed, and a new plan is started on the next pass of
                // the event loop, with the file and mapping as they are now; when the user
                // declines, the summary stays open.
                summary->reject();
                QTimer::singleShot(0, this, &Tf_myimport::btn_refresh_compoClick);
            }
            return;
        }
        // Reached only after a committed apply; the dialog closes and the counts from applyRefresh
        // are reported.
        summary->accept();
        db.dataOpen1();
        prompts().message(this, "Обновление прайса",
                          QStringLiteral("Прайс обновлен: изменено цен %1, добавлено позиций %2, "
                                         "удалено позиций %3.")
                              .arg(result.changed)
                              .arg(result.added)
                              .arg(result.removed));
    });
}

// Price-list items

void Tf_myimport::btn_filtreClick() {
    runAction(this, [this] {
        const FilterChoice choice =
            chooseFilter(CheckGroup1->checked(0), CheckGroup1->checked(1), CheckGroup1->checked(2));
        // No box checked: nothing to filter.
        if (choice == FilterChoice::Nothing) return;
        // The supplier and group ids are passed as callables rather than values, each calling
        // requireId with its own message.
        const QString query = keyedStatement(
            "select * from tcomponents", choice, "ffirm",
            [this] { return requireId(SQL_firms, kNoFirm); }, "fgroup",
            [this] { return requireId(SQL_groups, kNoGroup); });
        // The item list now shows only what the chosen filter selects, until the query text is set
        // again.
        SQL_compo.setQueryText(query);
        SQL_compo.open();
    });
}

void Tf_myimport::btn_del_compoClick() {
    runAction(this, [this] {
        const FilterChoice choice =
            chooseFilter(CheckGroup1->checked(0), CheckGroup1->checked(1), CheckGroup1->checked(2));
        if (choice == FilterChoice::Nothing) return;
        // "текущий" alone deletes the current item only.
        const QString statement =
            choice == FilterChoice::All
                ? "delete  from tcomponents where _id=" +
                      QString::number(requireId(SQL_compo, kNoItem))
                : keyedStatement(
                      "delete  from tcomponents", choice, "ffirm",
                      [this] { return requireId(SQL_firms, kNoFirm); }, "fgroup",
                      [this] { return requireId(SQL_groups, kNoGroup); });
        SQL_compo.close();
        // Many items at once: a copy of the database first, for a deletion by mistake.
        if (choice != FilterChoice::All) db.backUp(backups::Reason::ItemsDeleted);
        db.transact([&] { db.exec(statement); });
        db.dataOpen1();
    });
}

namespace {

// Why repricing changed no row: the item is gone, or its price or currency is no longer
// the one shown. Read in the repricing's unit.
QString itemChangedMeanwhile(Database& db, qint64 id, const QString& name,
                             const QString& shownPrice) {
    // Runs inside the repricing's transaction, so it reads the row as the failed update saw it.
    SqlList now(db, "reprice_check",
                "select fcena, fvaluta from tcomponents where _id=" + QString::number(id));
    now.open();
    // No row left under this _id: the item was deleted.
    if (now.isEmpty())
        return QStringLiteral("Цена не изменена: позицию «%1» удалил другой пользователь. "
                              "Список позиций прочитан заново.")
            .arg(name);
    // simplified collapses the doubled or trailing blanks that an empty price or currency would
    // leave in the text.
    return QStringLiteral("Цена не изменена: другой пользователь изменил позицию «%1» (цена "
                          "была %2, теперь %3 %4). Список позиций прочитан заново; проверьте "
                          "цену и повторите, если её всё же нужно изменить.")
        .arg(name, shownPrice, now.value(0, 0), now.value(0, 1))
        .simplified();
}

}  // namespace

void Tf_myimport::btn_rename_group1Click() {
    runAction(this, [this] {
        if (SQL_compo.isEmpty()) return;
        const qint64 id = requireId(SQL_compo, kNoItem);
        // Price, currency and name are read from the current row before the list is closed.
        const QString oldPrice = SQL_compo.field(u"fcena");
        const QString currency = SQL_compo.field(u"fvaluta");
        const QString name = SQL_compo.field(u"fdescr");
        SQL_compo.close();
        db.transact([&] {
            // The item is changed only as the user saw it: another estimator may have
            // deleted it or changed its price since the list was read.
            Statement update = db.prepare(
                "update tcomponents set fcena=? where _id=? and coalesce(fcena, '')=? and "
                "coalesce(fvaluta, '')=?");
            // Parameters count from 1: new price, item id, then the price and currency as shown.
            update.bind(1, e_cena->text()).bind(2, id).bind(3, oldPrice).bind(4, currency).run();
            // Nothing written: the unit is rolled back, and the list read again as it is.
            if (update.changedRows() == 0)
                throw AppError(itemChangedMeanwhile(db, id, name, oldPrice));
            // History is kept only when the price really changes; both sides carry the same
            // currency because only fcena is updated.
            if (e_cena->text() != oldPrice)
                pricelist::HistoryWriter(db, QDateTime::currentDateTime())
                    .add(id, oldPrice, currency, e_cena->text(), currency);
        });
        db.dataOpen1();
    });
}

void Tf_myimport::btn_new_compoClick() {
    runAction(this, [this] {
        const QString currency = currencyCode();
        // Both ids are required before anything is written; with no supplier or group chosen the
        // insert does not run.
        const qint64 firm = requireId(SQL_firms, kNoFirm);
        const qint64 group = requireId(SQL_groups, kNoGroup);
        db.transact([&] {
            // The group and supplier ids are formatted numbers joined into the statement; name,
            // price, article and currency are bound.
            db.exec(
                "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
                "values (?, ?, " +
                    QString::number(group) + ", " + QString::number(firm) + ", ?, ?)",
                {e_descr->text(), e_cena1->text(), e_art->text(), currency});
        });
        db.dataOpen1();
    });
}

void Tf_myimport::DBGrid1UTF8KeyPress(const QString& typed) {
    // The typed text goes to typeAhead with MySearch, which the three grids' handlers share;
    // capturing by reference holds because the call runs before this handler returns.
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_compo); });
}

void Tf_myimport::DBGrid2UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_firms); });
}

void Tf_myimport::DBGrid4UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_groups); });
}

void Tf_myimport::btn_historyClick() {
    runAction(this, [this] {
        // Without a current item this stops before the history is read.
        const qint64 id = requireId(SQL_compo, kNoItem);
        const QString name = SQL_compo.field(u"Fdescr");
        std::vector<pricelist::HistoryEntry> entries = pricelist::priceHistory(db, id);
        // An item whose price never changed gets a message instead of an empty dialog.
        if (entries.empty()) {
            prompts().message(this, "История цен",
                              QStringLiteral("Цена «%1» не менялась с тех пор, как ведется "
                                             "история цен.")
                                  .arg(name));
            return;
        }
        // The dialog gets the current name, price and currency and takes the entries; it is
        // modeless and deleted on close.
        auto* dialog = new Tf_price_history(name, SQL_compo.field(u"fcena"),
                                            SQL_compo.field(u"fvaluta"), std::move(entries), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });
}
