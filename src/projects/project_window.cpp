/*
 * Window that loads an object's composition lines from project documentation. The upper part opens
 * a table file (DBF, workbook or CSV) on a worker thread and shows it under a strip of column
 * numbers. Next to it is a mapping grid where each line field gets a file column number. The lower
 * part lists projects, objects and composition lines from the database. mappingCells feeds
 * composition::importRecords and is kept as the project's profile; clicking a project or opening a
 * file with a known layout fills the cells back in. The composition grid shows SQL_pro_complects
 * through CompositionModel, which holds edits until they are written, and m_syncing stops the
 * two-way current-row sync from looping.
 */
#include "projects/project_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>

#include "projects/composition_import.h"
#include "projects/composition_model.h"
#include "projects/composition_profile.h"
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
    // The worker sets table through this reference. Progress is put into the local copy of
    // options, so the caller's options are left untouched.
    std::unique_ptr<sources::TableSource> table;
    const bool finished = runInBackground(
        window, QStringLiteral("Чтение файла «%1»…").arg(QFileInfo(path).fileName()),
        "progress_open", [&](const WorkProgressCallback& progress) {
            options.progress = progress;
            table = sources::openTable(path, options);
        });
    // When runInBackground reports the work as not finished, any table the worker already made is
    // released here and the caller gets nullptr.
    return finished ? std::move(table) : nullptr;
}

const QString kReplaceCaption = QStringLiteral("Запись текущих данных  объекта (по проекту)");
const QString kReplaceQuestion =
    QStringLiteral("ВНИМАНИЕ! Старые данные по объекту будут удалены. Продолжить?");
const QString kNoProject = QStringLiteral("Не выбран проект");
const QString kNoObject = QStringLiteral("Не выбран объект");

// Rows of the mapping grid: the five mapped fields, the two ids shown on click, then
// the two optional columns (product code, supplier).
constexpr int kMappingRows = 9;
// Rows 5 and 6 only show the ids clicked in the project and object grids. kMappedRows skips them,
// so they never reach a profile or the import.
constexpr int kProjectIdRow = 5;
constexpr int kObjectIdRow = 6;
constexpr int kCodeRow = 7;
constexpr int kSupplierRow = 8;
// The mapping grid's rows in the order the import takes their cells.
constexpr int kMappedRows[composition::kMappingCells] = {0, 1, 2, 3, 4, kCodeRow, kSupplierRow};
// Titles of rows 7 and 8 in that order. mappingLabels also appends them after the field titles, so
// labels stay parallel to cells.
const char* const kOptionalTitles[] = {"Код продукции", "Поставщик"};
// markLeftOutRecords reads these two rows to grey records that lack a name or a quantity.
constexpr int kNameRow = 0;
constexpr int kQuantityRow = 2;
// Composition grid columns feeding mapping rows 0..6, as the main window writes them.
constexpr int kMappingOrder[kMappingRows] = {0, 1, 4, 2, 3, 5, 6};
// Columns of the composition grid the user may edit: the five texts of a line.
constexpr int kEditableColumns = 5;
// Widths of the cells of the column-number strip over the file's view, until a file
// is opened; then they are those of the view's columns.
constexpr int kStripWidths[] = {91, 67, 80, 73, 64, 85};
// A column of the file's view is fitted to its texts up to this width, so that several
// columns are in sight at once to map them by looking.
constexpr int kMaxSourceColumnWidth = 200;
// The mapping grid's title column: as wide as its longest title, the rest to the view.
constexpr int kMappingTitleWidth = 140;

// The record buttons of the project and object groups carry a glyph and their hint.
QPushButton* glyphButton(const QString& name, const QString& glyph, const QString& hint) {
    QPushButton* b = namedButton(name, glyph, hint);
    // The fixed width keeps the three glyph buttons small beside the name field in each group's
    // grid layout.
    b->setFixedWidth(34);
    return b;
}

QLineEdit* lineEdit(const QString& name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    return e;
}

QSpinBox* spinEdit(const QString& name, const QString& hint) {
    auto* s = new QSpinBox;
    s->setObjectName(name);
    // Start and end rows of the file share this range. A value of 0 is allowed.
    s->setRange(0, 100000);
    s->setToolTip(hint);
    return s;
}

// The id is appended as a number, so only the prefix varies between callers. The prefix is read as
// Latin-1.
QString idSql(const char* fixed, qint64 id) {
    return QString::fromLatin1(fixed) + QString::number(id);
}

}  // namespace

// The three lists start on their whole tables. The filter and «Загрузить из объекта» later replace
// the composition list's statement.
Tf_project::Tf_project(Database& db, QWidget* parent)
    : QWidget(parent, Qt::Window),
      db(db),
      SQL_projects(db, "SQL_projects", "select * from tprojects", this),
      SQL_objects(db, "SQL_objects", "select * from tobjects", this),
      SQL_pro_complects(db, "SQL_pro_complects", "select * from tpro_complects", this) {
    setObjectName("f_project");
    setWindowTitle("Комплектация из проектной документации");
    // The size it opens with where the screen has room; the layout and the splitter
    // share out whatever size the user gives it.
    resize(948, 902);

    auto* bottomArea = new QWidget;
    auto* bottom = new QHBoxLayout(bottomArea);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    // Projects and objects share the left column's height equally. The left column has stretch 0,
    // so extra width goes to the composition area.
    left->addWidget(buildProjects(), 1);
    left->addWidget(buildObjects(), 1);
    bottom->addLayout(left, 0);
    bottom->addWidget(buildComposition(), 1);

    // The file's view above and the project's lists below trade height as the user drags.
    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName("split_source");
    split->setChildrenCollapsible(false);
    split->addWidget(buildSource());
    split->addWidget(bottomArea);
    // Stretch 2 to 3 gives the file's view two fifths of any height added to the splitter.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(split);

    // This runs last because it replaces the model of DBGrid1, which buildComposition creates.
    bindCompositionGrid();
}

QWidget* Tf_project::buildSource() {
    GroupBox2 = new QGroupBox("Источник данных");
    GroupBox2->setObjectName("GroupBox2");

    e_dbf = lineEdit("e_dbf");
    // The path field is filled only by openSource after a file opens, so it always names the file
    // shown.
    e_dbf->setReadOnly(true);
    BitBtn1 = namedButton("BitBtn1", "…", "Выбрать файл для загрузки");
    BitBtn1->setFixedWidth(34);
    connect(BitBtn1, &QPushButton::clicked, this, &Tf_project::BitBtn1Click);
    cb_encoding = new QComboBox;
    cb_encoding->setObjectName("cb_encoding");
    cb_encoding->addItems(sources::encodingNames());
    cb_encoding->setToolTip("Кодировка текста файла; «авто» — как указано в файле");
    cb_sheet = new QComboBox;
    cb_sheet->setObjectName("cb_sheet");
    cb_sheet->setToolTip("Лист книги");
    // The sheet box stays disabled until an opened file reports at least one sheet name.
    cb_sheet->setEnabled(false);
    cb_sheet->setMinimumWidth(140);
    cb_separator = new QComboBox;
    cb_separator->setObjectName("cb_separator");
    cb_separator->addItems(sources::separatorNames());
    cb_separator->setToolTip("Разделитель колонок файла CSV; «авто» — определить по тексту");
    // Another choice reads the file shown again; the sheet stays unless it is the choice.
    const auto reopen = [this](bool keepSheet) {
        // Nothing is shown yet, so changing encoding or separator does nothing until a file is
        // chosen.
        if (const sources::TableSource* open = Dbf1->table()) {
            // The path is copied into a local because openSource replaces the table that open
            // points to.
            const QString path = open->path();
            // After an encoding or separator change, the open sheet is read again. After a sheet
            // change, the sheet box's new index is used.
            const int sheet = keepSheet ? open->sheetIndex() : cb_sheet->currentIndex();
            runAction(this, [&] { openSource(path, sheet); });
        }
    };
    connect(cb_encoding, &QComboBox::currentTextChanged, this, [reopen] { reopen(true); });
    connect(cb_separator, &QComboBox::currentTextChanged, this, [reopen] { reopen(true); });
    connect(cb_sheet, &QComboBox::currentIndexChanged, this, [reopen] { reopen(false); });

    // The strip has one row of six cells numbered 1 to 6. Until a file is opened its widths are
    // kStripWidths; after that syncStrip sets them.
    StringGrid3 = new QTableWidget(1, int(std::size(kStripWidths)));
    StringGrid3->setObjectName("StringGrid3");
    StringGrid3->horizontalHeader()->hide();
    StringGrid3->verticalHeader()->hide();
    StringGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid3->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid3->setFocusPolicy(Qt::NoFocus);
    StringGrid3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid3->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    for (int c = 0; c < StringGrid3->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(QString::number(c + 1));
        item->setTextAlignment(Qt::AlignCenter);
        StringGrid3->setItem(0, c, item);
        StringGrid3->setColumnWidth(c, kStripWidths[c]);
    }
    // The height is one row plus the top and bottom frames, so the strip shows exactly its single
    // row and never scrolls.
    StringGrid3->setFixedHeight(StringGrid3->rowHeight(0) + 2 * StringGrid3->frameWidth());

    // Dbf1 holds the opened table. preview sits between Dbf1 and the view and greys the records
    // that markLeftOutRecords reports as left out.
    Dbf1 = new sources::TableModel(this);
    DBGrid3 = new QTableView;
    DBGrid3->setObjectName("DBGrid3");
    preview = new SourcePreview(DBGrid3);
    preview->setSourceModel(Dbf1);
    DBGrid3->setModel(preview);
    DBGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid3->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid3->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid3->setAlternatingRowColors(true);
    DBGrid3->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    DBGrid3->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid3->setToolTip(
        "Записи файла; номер колонки источника стоит в её заголовке. Серым — строки, которые "
        "не загрузятся (без наименования или без количества)");

    // The strip labels the view's columns: it starts where the view's first column does.
    auto* stripIndent = new QWidget;
    // The grid, not this: the header also reports while the window is being destroyed.
    connect(DBGrid3->verticalHeader(), &QHeaderView::geometriesChanged, stripIndent,
            [grid = DBGrid3, stripFrame = StringGrid3->frameWidth(), stripIndent] {
                // Example: a vertical header 30 wide, a view frame of 1 and a strip frame of 1
                // give an indent of 30. The strip's first cell then starts where the view's first
                // column does.
                stripIndent->setFixedWidth(grid->verticalHeader()->width() + grid->frameWidth() -
                                           stripFrame);
            });
    // This is the starting indent, used until the vertical header first reports its geometry.
    stripIndent->setFixedWidth(DBGrid3->frameWidth());
    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    strip->addWidget(stripIndent);
    strip->addWidget(StringGrid3, 1);
    // The strip's cells stay over the view's columns, also when these are resized or
    // scrolled sideways.
    connect(DBGrid3->horizontalHeader(), &QHeaderView::sectionResized, this,
            &Tf_project::syncStrip);
    connect(DBGrid3->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &Tf_project::syncStrip);
    connect(DBGrid3->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            &Tf_project::syncStrip);

    auto* file = new QHBoxLayout;
    file->addWidget(e_dbf, 1);
    file->addWidget(new QLabel("Лист"));
    file->addWidget(cb_sheet);
    file->addWidget(BitBtn1);
    auto* reading = new QHBoxLayout;
    reading->addWidget(new QLabel("Кодировка"));
    reading->addWidget(cb_encoding);
    reading->addSpacing(8);
    reading->addWidget(new QLabel("Разделитель CSV"));
    reading->addWidget(cb_separator);
    reading->addStretch(1);

    auto* view = new QVBoxLayout;
    view->setSpacing(2);
    view->addWidget(new QLabel("Источник данных проекта (dbf, xlsx, xls, ods, csv)"));
    view->addLayout(file);
    view->addLayout(reading);
    view->addSpacing(4);
    view->addLayout(strip);
    view->addWidget(DBGrid3, 1);

    // Column 0 holds the field titles and column 1 holds the file column numbers typed or chosen.
    StringGrid2 = new QTableWidget(kMappingRows, 2);
    StringGrid2->setObjectName("StringGrid2");
    StringGrid2->horizontalHeader()->hide();
    StringGrid2->verticalHeader()->hide();
    StringGrid2->setColumnWidth(0, kMappingTitleWidth);
    StringGrid2->setColumnWidth(1, 64);
    StringGrid2->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    StringGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid2->setToolTip(
        "Колонка источника: номер колонки файла (с 1) для каждого поля строки; двойной щелчок — "
        "выбор колонки из списка. «Код продукции» и «Поставщик» можно не задавать: они "
        "заполняют пустые модель и производителя");
    for (int i = 0; i < 2; ++i) {
        auto* title = new QTableWidgetItem(QString::fromUtf8(kOptionalTitles[i]));
        // Only the two optional titles are created here. They are made read-only, so only the
        // number column is meant to be typed into.
        title->setFlags(title->flags() & ~Qt::ItemIsEditable);
        StringGrid2->setItem(kCodeRow + i, 0, title);
    }
    // The column-choice delegate is set on the seven mapped rows only. Id rows 5 and 6 keep
    // default editing.
    auto* columnChoice = new SourceColumnChoice(preview, StringGrid2);
    for (int row : kMappedRows) StringGrid2->setItemDelegateForRow(row, columnChoice);
    // Any change to a mapping cell, including cells filled from a profile, greys the view's
    // records again.
    connect(StringGrid2, &QTableWidget::itemChanged, this, &Tf_project::markLeftOutRecords);
    // All its rows where there is room; on a small screen it scrolls, down to four rows.
    const int mappingWidth = kMappingTitleWidth + 64 + 2 * StringGrid2->frameWidth() +
                             StringGrid2->verticalScrollBar()->sizeHint().width();
    StringGrid2->setFixedWidth(mappingWidth);
    // The grid's height can range from four rows to all nine rows. Above nine rows there would
    // only be empty space.
    StringGrid2->setMinimumHeight(4 * StringGrid2->rowHeight(0) + 2 * StringGrid2->frameWidth());
    StringGrid2->setMaximumHeight(kMappingRows * StringGrid2->rowHeight(0) +
                                  2 * StringGrid2->frameWidth());

    SpinEdit3 = spinEdit("SpinEdit3", "Стартовая строка источника");
    SpinEdit4 = spinEdit("SpinEdit4", "Конечная строка источника (включительно)");
    cb_keep_noqty = new QCheckBox("Загружать строки без количества");
    cb_keep_noqty->setObjectName("cb_keep_noqty");
    cb_keep_noqty->setToolTip(
        "Строки без количества — обычно заголовки разделов и продолжения длинных "
        "наименований; без флажка они не загружаются");
    // Toggling the box changes whether quantity is required, so the greyed records are worked out
    // again.
    connect(cb_keep_noqty, &QCheckBox::toggled, this, &Tf_project::markLeftOutRecords);
    btn_profile = namedButton("btn_profile", "Записать в профиль проекта",
                              "Запомнить колонки для выбранного проекта и такого же файла; "
                              "загрузка запоминает их сама");
    connect(btn_profile, &QPushButton::clicked, this, &Tf_project::btn_profileClick);

    auto* titles = new QHBoxLayout;
    auto* target = new QLabel("Колонка приемника");
    target->setFixedWidth(kMappingTitleWidth);
    titles->addWidget(target);
    titles->addWidget(new QLabel("Колонка источника"));
    titles->addStretch(1);

    auto* range = new QGridLayout;
    range->addWidget(new QLabel("Стартовая строка источника"), 0, 0);
    range->addWidget(SpinEdit3, 0, 1);
    range->addWidget(new QLabel("Конечная строка источника"), 1, 0);
    range->addWidget(SpinEdit4, 1, 1);
    range->setColumnStretch(2, 1);

    auto* mapping = new QVBoxLayout;
    mapping->setSpacing(2);
    mapping->addLayout(titles);
    mapping->addWidget(StringGrid2);
    mapping->addSpacing(6);
    mapping->addLayout(range);
    mapping->addWidget(cb_keep_noqty);
    mapping->addWidget(btn_profile);
    mapping->addStretch(1);

    auto* layout = new QHBoxLayout(GroupBox2);
    layout->addLayout(view, 1);
    layout->addSpacing(8);
    layout->addLayout(mapping, 0);
    return GroupBox2;
}

QWidget* Tf_project::buildProjects() {
    GroupBox1 = new QGroupBox("Проекты");
    GroupBox1->setObjectName("GroupBox1");
    e_projectname = lineEdit("e_projectname");
    btn_new_project = glyphButton("btn_new_project", "+", "Создать запись");
    btn_rename_firm = glyphButton("btn_rename_firm", "✎", "Переименовать");
    btn_del_firm = glyphButton("btn_del_firm", "✕", "Удалить");
    DBGrid2 =
        new DbGrid("DBGrid2", SQL_projects, {{"ID", "_id"}, {"Наименование проекта", "fdescr"}});
    connect(btn_new_project, &QPushButton::clicked, this, &Tf_project::btn_new_projectClick);
    connect(btn_rename_firm, &QPushButton::clicked, this, &Tf_project::btn_rename_firmClick);
    connect(btn_del_firm, &QPushButton::clicked, this, &Tf_project::btn_del_firmClick);
    connect(DBGrid2, &DbGrid::cellClick, this, &Tf_project::DBGrid2CellClick);
    connect(DBGrid2, &DbGrid::utf8KeyPress, this, &Tf_project::DBGrid2UTF8KeyPress);

    auto* layout = new QGridLayout(GroupBox1);
    layout->addWidget(new QLabel("Наименование проекта"), 0, 0, 1, 4);
    layout->addWidget(e_projectname, 1, 0);
    layout->addWidget(btn_new_project, 1, 1);
    layout->addWidget(btn_rename_firm, 1, 2);
    layout->addWidget(btn_del_firm, 1, 3);
    layout->addWidget(DBGrid2, 2, 0, 1, 4);
    // Both groups get this same fixed width, so the projects and objects grids line up in the left
    // column.
    GroupBox1->setFixedWidth(310);
    return GroupBox1;
}

QWidget* Tf_project::buildObjects() {
    GroupBox4 = new QGroupBox("Объекты проекта");
    GroupBox4->setObjectName("GroupBox4");
    e_objectname = lineEdit("e_objectname");
    btn_new_group = glyphButton("btn_new_group", "+", "Создать запись");
    btn_rename_group = glyphButton("btn_rename_group", "✎", "Переименовать");
    btn_del_group = glyphButton("btn_del_group", "✕", "Удалить");
    DBGrid4 =
        new DbGrid("DBGrid4", SQL_objects, {{"ID", "_id"}, {"Наименование объекта", "fdescr"}});
    connect(btn_new_group, &QPushButton::clicked, this, &Tf_project::btn_new_groupClick);
    connect(btn_rename_group, &QPushButton::clicked, this, &Tf_project::btn_rename_groupClick);
    connect(btn_del_group, &QPushButton::clicked, this, &Tf_project::btn_del_groupClick);
    connect(DBGrid4, &DbGrid::cellClick, this, &Tf_project::DBGrid4CellClick);
    connect(DBGrid4, &DbGrid::utf8KeyPress, this, &Tf_project::DBGrid4UTF8KeyPress);

    auto* layout = new QGridLayout(GroupBox4);
    layout->addWidget(new QLabel("Наименование объекта"), 0, 0, 1, 4);
    layout->addWidget(e_objectname, 1, 0);
    layout->addWidget(btn_new_group, 1, 1);
    layout->addWidget(btn_rename_group, 1, 2);
    layout->addWidget(btn_del_group, 1, 3);
    layout->addWidget(DBGrid4, 2, 0, 1, 4);
    GroupBox4->setFixedWidth(310);
    return GroupBox4;
}

QWidget* Tf_project::buildComposition() {
    btn_add_pro_complects =
        namedButton("btn_add_pro_complects", "Загрузить из dbf", "Загрузка с записью в БД");
    btn_add_pro_complects2 =
        namedButton("btn_add_pro_complects2", "Записать в БД", "Запись в БД текущих значений");
    btn_add_pro_complects1 = namedButton("btn_add_pro_complects1", "Загрузить из объекта");
    CheckGroup1 =
        new CheckGroup("CheckGroup1", {"текущий", "по проекту", "по объекту"}, Qt::Horizontal);
    // «текущий» is checked from the start. With only that box checked, Фильтр and Удалить act on
    // the current line, as btn_del_pro_complectsClick shows.
    CheckGroup1->setChecked(0, true);
    btn_filtre = namedButton("btn_filtre", "Фильтр");
    btn_del_pro_complects =
        namedButton("btn_del_pro_complects", "Удалить", "Удаление по фильтру (Текущий=1 строка)");
    e_descr = lineEdit("e_descr");
    e_model = lineEdit("e_model");
    e_izm = lineEdit("e_izm");
    e_kolvo = lineEdit("e_kolvo");
    btn_new_compo = namedButton("btn_new_compo", "Добавить", "Создать запись");
    DBGrid1 = new DbGrid("DBGrid1", SQL_pro_complects,
                         {{"Наименование", "fdescr"},
                          {"модель", "fmodel"},
                          {"Ед.изм.", "fizm"},
                          {"Производитель", "ffirm"},
                          {"Количество", "fquantity"},
                          {"ID проекта", "fproject"},
                          {"ID объекта", "fobject"}});

    connect(btn_add_pro_complects, &QPushButton::clicked, this,
            &Tf_project::btn_add_pro_complectsClick);
    connect(btn_add_pro_complects2, &QPushButton::clicked, this,
            &Tf_project::btn_add_pro_complects2Click);
    connect(btn_add_pro_complects1, &QPushButton::clicked, this,
            &Tf_project::btn_add_pro_complects1Click);
    connect(btn_filtre, &QPushButton::clicked, this, &Tf_project::btn_filtreClick);
    connect(btn_del_pro_complects, &QPushButton::clicked, this,
            &Tf_project::btn_del_pro_complectsClick);
    connect(btn_new_compo, &QPushButton::clicked, this, &Tf_project::btn_new_compoClick);
    connect(DBGrid1, &DbGrid::utf8KeyPress, this, &Tf_project::DBGrid1UTF8KeyPress);

    auto* writing = new QHBoxLayout;
    writing->addWidget(btn_add_pro_complects);
    writing->addWidget(btn_add_pro_complects2);
    writing->addStretch(1);
    writing->addWidget(btn_add_pro_complects1);

    auto* filter = new QHBoxLayout;
    filter->addWidget(CheckGroup1);
    filter->addWidget(btn_filtre);
    filter->addStretch(1);
    filter->addWidget(btn_del_pro_complects);

    auto* entry = new QGridLayout;
    entry->setVerticalSpacing(1);
    // Each entry field gets a label above it and a share of the width. The stretches of 4, 3, 1
    // and 1 give the name the most room.
    const struct {
        const char* label;
        QLineEdit* edit;
        int stretch;
    } fields[] = {{"Наименов.", e_descr, 4},
                  {"Модель", e_model, 3},
                  {"Ед.изм.", e_izm, 1},
                  {"Кол-во", e_kolvo, 1}};
    for (int c = 0; c < int(std::size(fields)); ++c) {
        entry->addWidget(new QLabel(QString::fromUtf8(fields[c].label)), 0, c);
        entry->addWidget(fields[c].edit, 1, c);
        entry->setColumnStretch(c, fields[c].stretch);
    }
    // The add button sits in the column after the last field, on the row of the edits.
    entry->addWidget(btn_new_compo, 1, int(std::size(fields)));

    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Комплектация объекта (объектов)"));
    layout->addLayout(writing);
    layout->addLayout(filter);
    layout->addLayout(entry);
    layout->addWidget(DBGrid1, 1);
    return area;
}

// The composition grid shows the list through CompositionModel so that the user's
// edits stay on screen until "Записать в БД"; the grid's own list model still names
// the columns. The grid and the list keep one current row, as in every grid.
void Tf_project::bindCompositionGrid() {
    composition = new CompositionModel(SQL_pro_complects, DBGrid1->listModel()->columns(),
                                       kEditableColumns, this);
    // The grid's own follow-the-list link is dropped because model rows and list rows stop
    // matching once rows are added or removed in the model. showCompositionRow maps between them
    // instead.
    disconnect(&SQL_pro_complects, &SqlList::currentRowChanged, DBGrid1, nullptr);
    DBGrid1->setModel(composition);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    DBGrid1->setToolTip(
        "Правка ячейки: двойной щелчок или F2; Insert — новая строка, Ctrl+Delete — убрать "
        "строку. Правки записывает «Записать в БД», перечитывание списка их отменяет");
    connect(&SQL_pro_complects, &SqlList::currentRowChanged, this, &Tf_project::showCompositionRow);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A row added in the grid and not yet written has no list row (-1), so the list's
                // current row stays where it was.
                const int listRow = composition->listRow(current.row());
                if (m_syncing || listRow < 0) return;
                // setCurrentRow emits currentRowChanged back to showCompositionRow. The flag makes
                // that call return at once instead of moving the grid again.
                m_syncing = true;
                SQL_pro_complects.setCurrentRow(listRow);
                m_syncing = false;
            });

    auto* add = new QAction("Добавить строку", DBGrid1);
    add->setObjectName("act_add_row");
    add->setShortcut(Qt::Key_Insert);
    // The shortcuts fire only while the composition grid has focus, so Insert and Ctrl+Delete in
    // other widgets do what they usually do.
    add->setShortcutContext(Qt::WidgetShortcut);
    connect(add, &QAction::triggered, this, &Tf_project::addCompositionRow);
    auto* remove = new QAction("Убрать строку", DBGrid1);
    remove->setObjectName("act_remove_row");
    remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    connect(remove, &QAction::triggered, this, &Tf_project::removeCompositionRow);
    DBGrid1->addAction(add);
    DBGrid1->addAction(remove);
    // A right click on the grid lists the two actions added above.
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void Tf_project::showCompositionRow(int listRow) {
    if (m_syncing) return;
    m_syncing = true;
    // rowOfListRow gives -1 for a list row that is not in the model, such as one removed in the
    // grid.
    const int row = composition->rowOfListRow(listRow);
    if (row < 0) {
        // If the list has no current row, the selection is cleared. A list row that was removed in
        // the grid leaves the selection as it is.
        if (listRow < 0) DBGrid1->selectionModel()->clear();
    } else {
        const QModelIndex index =
            composition->index(row, qMax(0, DBGrid1->currentIndex().column()));
        DBGrid1->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        DBGrid1->scrollTo(index);
    }
    m_syncing = false;
}

void Tf_project::addCompositionRow() {
    runAction(this, [this] {
        // appendRow returns the new row's index. The cursor goes to its first column so the user
        // can type the name straight away.
        const int row = composition->appendRow();
        const QModelIndex index = composition->index(row, 0);
        DBGrid1->setCurrentIndex(index);
        DBGrid1->scrollTo(index);
    });
}

void Tf_project::removeCompositionRow() {
    runAction(this, [this] {
        const int row = DBGrid1->currentIndex().row();
        if (row < 0) return;
        composition->removeRow(row);
        // After a removal, the same index is selected, or the last row if the removed row was
        // last. Example: removing row 4 of 5 leaves 4 rows, so min(4, 3) selects row 3. An emptied
        // grid gets no current index.
        const int next = qMin(row, composition->rowCount() - 1);
        if (next >= 0) DBGrid1->setCurrentIndex(composition->index(next, 0));
    });
}

// --- projects and objects ---------------------------------------------------------

void Tf_project::btn_new_projectClick() {
    runAction(this, [this] {
        // The list is closed before the write, and db.dataOpen1 runs after the commit.
        SQL_projects.close();
        db.transact(
            [&] { db.exec("insert into tprojects (fdescr) values (?)", {e_projectname->text()}); });
        db.dataOpen1();
    });
}

void Tf_project::btn_rename_firmClick() {
    runAction(this, [this] {
        if (SQL_projects.isEmpty()) return;
        // The id is read while the list is still open, before it is closed for the update.
        const qint64 project = requireId(SQL_projects, kNoProject);
        SQL_projects.close();
        db.transact([&] {
            db.exec(idSql("update tprojects set fdescr=? where _id=", project),
                    {e_projectname->text()});
        });
        db.dataOpen1();
    });
}

void Tf_project::btn_del_firmClick() {
    runAction(this, [this] {
        if (SQL_projects.isEmpty()) return;
        const qint64 project = requireId(SQL_projects, kNoProject);
        SQL_projects.close();
        db.transact([&] {
            db.exec(idSql("delete from tprojects  where _id=", project));
            // The project's profile is deleted in the same transaction, so a failure keeps both
            // the project row and its profile.
            composition::deleteProfile(db, project);
        });
        db.dataOpen1();
    });
}

void Tf_project::btn_new_groupClick() {
    runAction(this, [this] {
        // The object is made under the project that is current in the projects grid. With no
        // project, nothing is written.
        const qint64 project = requireId(SQL_projects, kNoProject);
        SQL_objects.close();
        db.transact([&] {
            db.exec("insert into tobjects (fdescr, fproject) values (?, " +
                        QString::number(project) + ")",
                    {e_objectname->text()});
        });
        // Here only this window's three grids are re-read, unlike the other writes, which call
        // db.dataOpen1.
        reopenOwnLists();
    });
}

void Tf_project::btn_rename_groupClick() {
    runAction(this, [this] {
        if (SQL_objects.isEmpty()) return;
        const qint64 object = requireId(SQL_objects, kNoObject);
        const qint64 project = requireId(SQL_projects, kNoProject);
        SQL_objects.close();
        db.transact([&] {
            // Renaming also sets the object's project to the one currently selected, so it can
            // move an object between projects.
            db.exec("update tobjects set fdescr=?, fproject=" + QString::number(project) +
                        " where _id=" + QString::number(object),
                    {e_objectname->text()});
        });
        db.dataOpen1();
    });
}

void Tf_project::btn_del_groupClick() {
    runAction(this, [this] {
        if (SQL_objects.isEmpty()) return;
        const qint64 object = requireId(SQL_objects, kNoObject);
        SQL_objects.close();
        db.transact([&] { db.exec(idSql("delete from tobjects  where _id=", object)); });
        db.dataOpen1();
    });
}

// Creating an object re-reads this window's lists only; the other windows read
// theirs again when they are next opened.
void Tf_project::reopenOwnLists() {
    DBGrid2->openAndFit();
    DBGrid4->openAndFit();
    DBGrid1->openAndFit();
}

void Tf_project::DBGrid2CellClick() {
    // The id cell is written before runAction. It stays even if reading the profile then fails.
    StringGrid2->setItem(kProjectIdRow, 1, new QTableWidgetItem(SQL_projects.field(u"_id")));
    runAction(this, [this] {
        const std::optional<qint64> project = SQL_projects.currentId();
        if (!project) return;
        // A project with a kept mapping overwrites all seven mapped cells. A project without one
        // leaves the cells as they are.
        if (const auto profile = composition::projectProfile(db, *project))
            setMappingCells(profile->cells);
    });
}

void Tf_project::DBGrid4CellClick() {
    StringGrid2->setItem(kObjectIdRow, 1, new QTableWidgetItem(SQL_objects.field(u"_id")));
}

// --- the DBF source and the writing of an object's lines ----------------------------

void Tf_project::BitBtn1Click() {
    runAction(this, [this] {
        const QString path =
            prompts().openFile(this, "Выбрать файл для загрузки",
                               "Документация (*.dbf *.xlsx *.xlsm *.xls *.ods *.csv *.txt);;"
                               "db(dbf) (*.dbf);;Книги Excel (*.xlsx *.xlsm *.xls);;"
                               "Книги OpenDocument (*.ods);;Текст CSV (*.csv *.txt);;Все (*)");
        // An empty path means the dialog was cancelled, and nothing changes.
        if (path.isEmpty()) return;
        openSource(path);
        // An encoding note from the opened table is shown after the file is in place.
        if (const QString note = Dbf1->table()->encodingNote(); !note.isEmpty())
            prompts().message(this, windowTitle(), note);
    });
}

// The chosen file replaces the one shown only once it has opened: a file that cannot
// be read leaves the previous one in place.
void Tf_project::openSource(const QString& path, int sheet) {
    // The absolute path is what gets read and shown, so a later reopen from reopen uses the same
    // file whatever the working directory is.
    const QString full = QFileInfo(path).absoluteFilePath();
    sources::OpenOptions options;
    options.encoding = cb_encoding->currentText();
    options.separator = sources::separatorOfName(cb_separator->currentText());
    // A sheet index of -1 from an empty sheet box becomes 0, the first sheet.
    options.sheetIndex = std::max(sheet, 0);
    auto opened = openInBackground(this, full, options);
    // A stopped read returns before anything changes, so the file, path and sheet list shown stay
    // those of the previous file.
    if (!opened) return;
    Dbf1->setTable(std::move(opened));
    e_dbf->setText(QDir::toNativeSeparators(full));
    {
        // Refilling the sheet box would otherwise emit currentIndexChanged and reopen the file
        // from inside this open.
        const QSignalBlocker blocker(cb_sheet);
        cb_sheet->clear();
        cb_sheet->addItems(Dbf1->table()->sheetNames());
        cb_sheet->setCurrentIndex(Dbf1->table()->sheetIndex());
        cb_sheet->setEnabled(cb_sheet->count() > 0);
    }
    // Columns are fitted to their texts up to kMaxSourceColumnWidth, and then the strip is set
    // over the new widths.
    column_fit::fitToContents(DBGrid3, kMaxSourceColumnWidth);
    syncStrip();
    // With no current project, -1 matches no row, so layoutProfile returns the mapping kept last
    // for this layout.
    const std::optional<qint64> project = SQL_projects.currentId();
    if (const auto profile = composition::layoutProfile(db, composition::layoutOf(*Dbf1->table()),
                                                        project.value_or(-1)))
        setMappingCells(profile->cells);
    // This is called even when no profile was found, because the new file's column count changes
    // which typed numbers are valid.
    markLeftOutRecords();
    if (const QString warning = Dbf1->table()->warning(); !warning.isEmpty())
        prompts().message(this, windowTitle(), warning);
}

// The records the import would leave out with the mapping and the box as they are now
// are greyed in the file's view.
void Tf_project::markLeftOutRecords() {
    const auto column = [this](int row) {
        const QTableWidgetItem* item = StringGrid2->item(row, 1);
        bool ok = false;
        const int number = item ? item->text().trimmed().toInt(&ok) : 0;
        // Typed numbers start at 1. Example: "3" in a five-column file gives column index 2. "7",
        // "0" or non-numeric text give -1.
        return ok && number >= 1 && number <= Dbf1->columnCount() ? number - 1 : -1;
    };
    // A name is always required. A quantity is required only while «Загружать строки без
    // количества» is unchecked.
    QList<SourcePreview::Required> required{{column(kNameRow), "Не загружается: нет наименования"}};
    if (!cb_keep_noqty->isChecked())
        required << SourcePreview::Required{
            column(kQuantityRow),
            "Не загружается: нет количества (заголовок раздела или продолжение наименования)"};
    preview->setRequired(required);
}

void Tf_project::setMappingCells(const QStringList& cells) {
    for (int i = 0; i < composition::kMappingCells; ++i)
        StringGrid2->setItem(kMappedRows[i], 1, new QTableWidgetItem(cells.value(i)));
}

void Tf_project::btn_profileClick() {
    runAction(this, [this] {
        const qint64 project = requireId(SQL_projects, kNoProject);
        // With no file open, the profile is kept without a layout. Clicking the project still
        // restores it through projectProfile.
        const QString layout = Dbf1->table() ? composition::layoutOf(*Dbf1->table()) : QString();
        db.transact([&] { composition::keepProfile(db, project, {layout, mappingCells()}); });
        db.dataOpen1();
        prompts().message(this, windowTitle(), "Колонки записаны в профиль проекта");
    });
}

// Each cell of the strip is as wide as the part of its view column in sight, so the cells
// sit over their columns wherever the view is scrolled (a column out of sight has none).
void Tf_project::syncStrip() {
    // Before any file has opened, the strip keeps its starting widths.
    if (Dbf1->columnCount() == 0) return;
    const QHeaderView* header = DBGrid3->horizontalHeader();
    const int sight = DBGrid3->viewport()->width();
    for (int c = 0; c < StringGrid3->columnCount(); ++c) {
        int width = 0;
        if (c < Dbf1->columnCount()) {
            const int left = header->sectionViewportPosition(c);
            // The visible part of a column is its span clipped to the viewport. Example: a
            // viewport 500 wide with a column at -40 and width 100 gives 60. A column at 450 and
            // width 100 gives 50. A column wholly out of sight gives 0.
            width = std::max(0, std::min(left + header->sectionSize(c), sight) - std::max(left, 0));
        }
        StringGrid3->setColumnWidth(c, width);
    }
}

QStringList Tf_project::mappingCells() const {
    QStringList cells;
    for (int r : kMappedRows) {
        const QTableWidgetItem* item = StringGrid2->item(r, 1);
        // A cell never filled counts as empty text, so the list always has one entry per mapped
        // row.
        cells << (item ? item->text() : QString());
    }
    return cells;
}

QStringList Tf_project::mappingLabels() const {
    const auto& columns = DBGrid1->listModel()->columns();
    QStringList labels;
    // The field titles come from the composition grid's own column titles through kMappingOrder,
    // so a renamed column is named the same way in import messages. The optional titles follow,
    // matching the order of mappingCells.
    for (int r = 0; r < composition::kMappedFields; ++r) labels << columns[kMappingOrder[r]].title;
    for (const char* title : kOptionalTitles) labels << QString::fromUtf8(title);
    return labels;
}

// Runs write, which replaces the object's lines; a failure leaves the database and the
// grid's unsaved edits as they were.
void Tf_project::keepingEdits(const std::function<void()>& write) {
    // The unsaved edits are captured before write, because a failed write may re-read the list and
    // lose them.
    const CompositionModel::Edits edits = composition->edits();
    try {
        write();
    } catch (...) {
        // Edits are restored only into an open list. A closed list has no rows to restore them
        // into.
        if (SQL_pro_complects.isOpen()) {
            try {
                composition->restore(edits);
            } catch (const AppError&) {
                // The list failed to read again; the first error is the one to show.
            }
        }
        // The original exception is rethrown, so runAction reports the write's failure and not any
        // restore failure.
        throw;
    }
}

void Tf_project::btn_add_pro_complectsClick() {
    runAction(this, [this] {
        const int start = SpinEdit3->value();
        const int end = SpinEdit4->value();
        // A mapping that cannot load is said before the question about replacing the lines.
        if (end >= start && Dbf1->table())
            composition::readMapping(mappingCells(), mappingLabels(), Dbf1->table()->columnCount());
        if (!prompts().question(this, kReplaceCaption, kReplaceQuestion)) return;
        // The project and object are required only after the user agrees to replace the lines.
        const qint64 project = requireId(SQL_projects, kNoProject);
        const qint64 object = requireId(SQL_objects, kNoObject);
        composition::ImportResult result;
        {
            // The progress window and busy cursor live in this block, so they are gone before the
            // profile is written and the summary is shown.
            LoadProgress progress(this, db, "Загрузка записей из файла…", "progress_load");
            const BusyCursor busy;
            keepingEdits([&] {
                result = composition::importRecords(
                    db, project, object, Dbf1->table(), mappingCells(), mappingLabels(), start, end,
                    cb_keep_noqty->isChecked(),
                    [&progress](int done, int total) { return progress.step(done, total); });
            });
        }
        // The mapping that loaded the file is the project's from now on.
        if (end >= start && Dbf1->table()) {
            const composition::Profile profile{composition::layoutOf(*Dbf1->table()),
                                               mappingCells()};
            db.transact([&] { composition::keepProfile(db, project, profile); });
        }
        db.dataOpen1();
        prompts().message(this, windowTitle(), composition::importSummary(result, start, end));
    });
}

void Tf_project::btn_add_pro_complects2Click() {
    runAction(this, [this] {
        if (!prompts().question(this, kReplaceCaption, kReplaceQuestion)) return;
        const qint64 project = requireId(SQL_projects, kNoProject);
        const qint64 object = requireId(SQL_objects, kNoObject);
        // A closed list holds no rows; writing it would only wipe the object's lines.
        if (!SQL_pro_complects.isOpen())
            throw AppError(
                "Список комплектации закрыт: откройте его фильтром или кнопкой "
                "«Загрузить из объекта», затем запишите снова");
        // All rows are fetched first, so the lines collected below include rows the list had not
        // yet read.
        SQL_pro_complects.fetchAll();
        QVector<composition::Line> lines;
        for (int row = 0; row < composition->rowCount(); ++row) {
            const QStringList t = composition->rowTexts(row);
            // Model columns 0, 1, 4, 2 and 3 are passed as name, model, quantity, unit and maker,
            // the same order kMappingOrder uses.
            lines << composition::trimmedLine(t.value(0), t.value(1), t.value(4), t.value(2),
                                              t.value(3));
        }
        // A failed replacement puts the grid's edits back, so the user can correct them and write
        // again.
        keepingEdits([&] {
            composition::replaceObjectLines(db, project, object, composition::withNames(lines));
        });
        db.dataOpen1();
        prompts().message(this, windowTitle(), "Записано");
    });
}

// --- browsing, deleting and entering lines ------------------------------------------

void Tf_project::btn_filtreClick() {
    runAction(this, [this] {
        const FilterChoice choice =
            chooseFilter(CheckGroup1->checked(0), CheckGroup1->checked(1), CheckGroup1->checked(2));
        // With no boxes checked, the list keeps its statement and rows.
        if (choice == FilterChoice::Nothing) return;
        // The ids are asked for through lambdas, so only a key that the choice uses requires its
        // project or object.
        const QString sql = keyedStatement(
            "select * from tpro_complects", choice, "fproject",
            [this] { return requireId(SQL_projects, kNoProject); }, "fobject",
            [this] { return requireId(SQL_objects, kNoObject); });
        SQL_pro_complects.setQueryText(sql);
        DBGrid1->openAndFit();
    });
}

void Tf_project::btn_add_pro_complects1Click() {
    runAction(this, [this] {
        const qint64 object = requireId(SQL_objects, kNoObject);
        // This loads the current object's lines whatever the filter boxes say, and makes the first
        // row current.
        SQL_pro_complects.setQueryText(
            idSql("select * from tpro_complects where fobject=", object));
        SQL_pro_complects.open();
        SQL_pro_complects.fetchAll();
        SQL_pro_complects.setCurrentRow(0);
        DBGrid1->fitColumns();
    });
}

// The _id of the composition grid's current row, as the user sees it.
qint64 Tf_project::currentLineId() const {
    const int row = DBGrid1->currentIndex().row();
    if (row < 0 || SQL_pro_complects.isEmpty())
        throw AppError(tr("Не выбрана строка комплектации"));
    const int listRow = composition->listRow(row);
    // A row added in the grid but not yet written has no _id to delete.
    if (listRow < 0)
        throw AppError(tr("Текущая строка ещё не записана в базу: удалять из базы нечего"));
    return SQL_pro_complects.value(listRow, u"_id").toLongLong();
}

void Tf_project::btn_del_pro_complectsClick() {
    runAction(this, [this] {
        const FilterChoice choice =
            chooseFilter(CheckGroup1->checked(0), CheckGroup1->checked(1), CheckGroup1->checked(2));
        QString scope;
        // A project-only choice says «по ПРОЕКТУ». Object or both keys say «по ОБЪЕКТУ». «текущий»
        // alone leaves the scope empty.
        if (choice == FilterChoice::FirstKey) scope = "по ПРОЕКТУ ";
        if (choice == FilterChoice::BothKeys || choice == FilterChoice::SecondKey)
            scope = "по ОБЪЕКТУ ";
        if (!prompts().question(this, "Удаление данных  объекта (по проекту)",
                                "ВНИМАНИЕ! Будут удалены данные " + scope + ". Продолжить?"))
            return;
        // With nothing chosen, the question is still asked, but nothing is deleted.
        if (choice == FilterChoice::Nothing) return;
        // "текущий" alone deletes the current line only.
        const QString sql =
            choice == FilterChoice::All
                ? idSql("delete  from tpro_complects where _id=", currentLineId())
                : keyedStatement(
                      "delete  from tpro_complects", choice, "fproject",
                      [this] { return requireId(SQL_projects, kNoProject); }, "fobject",
                      [this] { return requireId(SQL_objects, kNoObject); });
        // The list is closed before the delete and is re-read through db.dataOpen1 after the
        // commit.
        SQL_pro_complects.close();
        db.transact([&] { db.exec(sql); });
        db.dataOpen1();
    });
}

// A line with an empty name is not written, and the user is told so rather than
// told that it was written.
void Tf_project::btn_new_compoClick() {
    runAction(this, [this] {
        const QString descr = e_descr->text();
        if (descr.isEmpty()) {
            prompts().message(this, windowTitle(), "Строка не добавлена: не задано наименование");
            return;
        }
        // The name check comes first, so an empty name reports itself even when no project or
        // object is selected.
        const qint64 project = requireId(SQL_projects, kNoProject);
        const qint64 object = requireId(SQL_objects, kNoObject);
        db.transact([&] {
            // The maker is written as empty text. The four typed fields are bound in order and go
            // as they were typed, without trimming.
            db.exec(
                "insert into tpro_complects (fdescr, fmodel, fizm, fquantity, ffirm, "
                "fproject, fobject) values (?, ?, ?, ?, '', " +
                    QString::number(project) + ", " + QString::number(object) + ")",
                {descr, e_model->text(), e_izm->text(), e_kolvo->text()});
        });
        db.dataOpen1();
        prompts().message(this, windowTitle(),
                          "Записано для объекта ID=" + QString::number(object) +
                              ", проекта ID=" + QString::number(project));
    });
}

void Tf_project::DBGrid1UTF8KeyPress(const QString& typed) {
    // All three grids share MySearch, so a search typed in one grid carries into the next grid
    // typed in.
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_pro_complects); });
}

void Tf_project::DBGrid2UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_projects); });
}

void Tf_project::DBGrid4UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_objects); });
}
