/*
 * Implements the project reports window: a project grid on the left, and buttons that build a text
 * report into an editable text box, save that text, send the project to a spreadsheet, preview the
 * printed report or open its template designer. Each report first checks the project's stored cost
 * against its objects, shows any disagreement above the text and may offer a recount; after a
 * recount the project list is reopened on the same project and the data gathered again. The text
 * and spreadsheet reports read through SQL_objects and SQL_my_complects, the printed report and
 * designer through SQL_objects1 and SQL_my_complects1. While the project list is closed by another
 * window's change, the buttons show a notice instead of a report.
 */
#include "reports/reports_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "assembly/kit_lines.h"
#include "reports/calc/calc_export.h"
#include "reports/calc/sheet_layout.h"
#include "reports/engine/report_render.h"
#include "reports/engine/template_file.h"
#include "reports/money_text.h"
#include "reports/print/report_designer.h"
#include "reports/print/report_preview.h"
#include "reports/text_report.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/kept_rates.h"
#include "store/type_ahead.h"
#include "ui/action.h"
#include "ui/busy_cursor.h"
#include "ui/db_grid.h"
#include "ui/named_widgets.h"
#include "ui/prompts.h"

namespace {

// The variable source handed to the report: it keeps its own copy of the data, so a
// designer left open answers for the project it was opened on.
report::VariableSource variablesOf(const std::shared_ptr<const PrintedData>& data) {
    return [data](const QString& name, int row) {
        return Tf_otchet::frReport1GetValue(*data, name, row);
    };
}

// The names the program answers, offered in the designer's list of fields.
QStringList programVariables() {
    // The printed report's own variable names plus the three this window answers itself in
    // frReport1GetValue.
    return printedReportVariableNames() << kRatesInForceVariable << Tf_otchet::kCheckProjectVariable
                                        << Tf_otchet::kLeftOutVariable;
}

// Shows a money column with two decimals; the list keeps the stored text.
class MoneyDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override {
        // The locale is ignored; moneyText formats the stored text.
        return moneyText(value.toString());
    }
};

}  // namespace

namespace {

// One row per stored kit. SQLite takes a group's other columns from its first row;
// PostgreSQL refuses a bare "group by" and says the same with "distinct on", in SQLite's
// byte order.
QString kitsOfEveryObject(const Database& db) {
    // distinct on keeps the first row of each pair in the given order, so ordering by _id keeps
    // the kit's line with the lowest _id.
    if (db.isPostgres())
        return QStringLiteral(
            "select distinct on (fproject collate \"C\", fobject collate \"C\") * from "
            "tmy_complects order by fproject collate \"C\", fobject collate \"C\", _id");
    return QStringLiteral("select * from tmy_complects  group by fproject,fobject");
}

}  // namespace

Tf_otchet::Tf_otchet(Database& db, QWidget* parent)
    : QWidget(parent, Qt::Window),
      db(db),
      SQL_projects(db, "SQL_projects", "select * from tprojects", this),
      SQL_objects(db, "SQL_objects", "select * from tobjects", this),
      SQL_my_complects(db, "SQL_my_complects", "select * from tmy_complects", this),
      SQL_objects1(db, "SQL_objects1", "select * from tobjects", this),
      SQL_my_complects1(db, "SQL_my_complects1", kitsOfEveryObject(db), this) {
    setObjectName("f_otchet");
    setWindowTitle("Отчеты по проектам");
    // The size it opens with where the screen has room; the text takes what the user adds.
    resize(1024, 783);

    btn_add_compo4 = namedButton("btn_add_compo4", "Открыть комплектацию проекта",
                                 "Построить текстовый отчет по выбранному проекту");
    DBGrid2 = new DbGrid("DBGrid2", SQL_projects,
                         {{"ID", "_id"}, {"Наименование проекта", "fdescr"}, {"Сумма", "fsumm"}});
    QFont narrow = DBGrid2->font();
    narrow.setFamilies({"Arial Narrow", "DejaVu Sans Condensed"});
    DBGrid2->setFont(narrow);
    // Widths for the id, name and cost columns; the last one also stretches.
    DBGrid2->horizontalHeader()->resizeSection(0, 27);
    DBGrid2->horizontalHeader()->resizeSection(1, 150);
    DBGrid2->horizontalHeader()->resizeSection(2, 52);
    DBGrid2->horizontalHeader()->setStretchLastSection(true);
    // Column 2 is fsumm.
    DBGrid2->setItemDelegateForColumn(2, new MoneyDelegate(DBGrid2));

    GroupBox1 = new QGroupBox("Проекты");
    GroupBox1->setObjectName("GroupBox1");
    auto* projects = new QVBoxLayout(GroupBox1);
    projects->addWidget(btn_add_compo4);
    projects->addWidget(DBGrid2, 1);

    btn_text = namedButton("btn_text", "Записать в текстовый файл");
    btn_calc = namedButton("btn_calc", "Вывод в Calc", "Вывод в Calc (LibreOffice)");
    btn_print = namedButton("btn_print", "Просмотр/Печать");
    btn_ed_print = namedButton("btn_ed_print", "Редактор шаблона", "Редактор шаблона печати");
    CheckBox1 = new QCheckBox("Без строк без позиции");
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setToolTip(
        "Накладная не печатает строки без позиции прайс-листа и без суммы (заголовки "
        "разделов, продолжения наименований)");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btn_text, btn_calc, btn_print, btn_ed_print}) buttons->addWidget(b);
    buttons->addStretch();
    // A row of its own: beside the buttons it would squeeze their captions.
    auto* printOptions = new QHBoxLayout;
    printOptions->addWidget(CheckBox1);
    printOptions->addStretch();

    label_closed = new QLabel(
        "Список проектов закрыт: данные изменены в другом окне. Чтобы построить отчет, "
        "откройте список снова: меню «Отчеты» главного окна.");
    label_closed->setObjectName("label_closed");
    label_closed->setWordWrap(true);
    label_closed->setStyleSheet("QLabel { color: #a00000; font-weight: bold; }");
    label_closed->hide();

    label_stale = new QLabel;
    label_stale->setObjectName("label_stale");
    label_stale->setWordWrap(true);
    label_stale->setStyleSheet("QLabel { color: #a00000; font-weight: bold; }");
    label_stale->hide();

    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName("Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* right = new QVBoxLayout;
    right->addLayout(buttons);
    right->addLayout(printOptions);
    right->addWidget(label_closed);
    right->addWidget(label_stale);
    right->addWidget(Memo1, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(GroupBox1, 0);
    layout->addLayout(right, 1);
    GroupBox1->setFixedWidth(300);

    // Typing in the project grid finds a project, as it does in the other windows' grids.
    connect(DBGrid2, &DbGrid::utf8KeyPress, this, &Tf_otchet::DBGrid2UTF8KeyPress);
    connect(btn_add_compo4, &QPushButton::clicked, this, &Tf_otchet::btn_add_compo4Click);
    connect(btn_text, &QPushButton::clicked, this, &Tf_otchet::btn_textClick);
    connect(btn_calc, &QPushButton::clicked, this, &Tf_otchet::btn_calcClick);
    connect(btn_print, &QPushButton::clicked, this, &Tf_otchet::btn_printClick);
    connect(btn_ed_print, &QPushButton::clicked, this, &Tf_otchet::btn_ed_printClick);
    // Another window's change closes the list; the notice goes once the menu opens it.
    connect(&SQL_projects, &SqlList::changed, this, [this] {
        // Any change signal with the list open again hides the closed notice; in this window the
        // label is shown only by showClosedNotice.
        if (SQL_projects.isOpen()) label_closed->hide();
    });
}

QString Tf_otchet::templatePath() const {
    // The print template is form1.lrf beside the database file, so each database has its own.
    return QFileInfo(db.fileName()).absoluteDir().filePath("form1.lrf");
}

void Tf_otchet::DBGrid2UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_projects); });
}

report::ReportPreview* Tf_otchet::lastPreview() const { return m_preview; }
report::ReportDesigner* Tf_otchet::lastDesigner() const { return m_designer; }

void Tf_otchet::showClosedNotice() { label_closed->show(); }

std::optional<ReportSubject> Tf_otchet::subject() {
    // With the list closed this shows the notice and gives nullopt; with the list open but no
    // current row, currentSubject throws AppError.
    if (!SQL_projects.isOpen()) {
        showClosedNotice();
        return std::nullopt;
    }
    return currentSubject(SQL_projects);
}

bool Tf_otchet::offerRecount(const ReportSubject& project, const ProjectCostCheck& check) {
    // The notice is shown whether or not a recount can be offered, and it stays when the user
    // declines.
    label_stale->setText(check.notice);
    label_stale->setVisible(!check.agrees());
    // No question is asked when the check agrees or the total could not be computed, since recount
    // is then empty.
    if (!check.recount || !prompts().question(this, kRecountCaption, recountQuestion(check)))
        return false;
    // Stored as the kit window's project costing stores it: under the project's lock, and
    // only if the objects are still those the total was made of.
    db.transact([&] { kit::storeProjectCost(db, project.id, *check.recount); });
    db.dataOpen1();
    // The list is reopened to show the stored cost, and the project is made current again by id so
    // that the caller's next subject() names the same project.
    SQL_projects.open();
    SQL_projects.fetchAll();
    for (int row = 0; row < SQL_projects.rowCount(); ++row) {
        if (SQL_projects.value(row, u"_id").toLongLong() == project.id) {
            SQL_projects.setCurrentRow(row);
            break;
        }
    }
    label_stale->hide();
    // True means the stored cost changed and the caller must gather the data again.
    return true;
}

// Gathers the text report's data and, when a recount is stored, gathers it again so the report
// carries the new project cost; a project list found closed gives nullopt.
std::optional<ReportProject> Tf_otchet::checkedProject() {
    auto project = subject();
    if (!project) return std::nullopt;
    ReportProject data = gatherProject(*project, SQL_objects, SQL_my_complects);
    if (!offerRecount(*project, checkProjectCost(data))) return data;
    // Read again because offerRecount reopened the list with the new cost.
    project = subject();
    if (!project) return std::nullopt;
    return gatherProject(*project, SQL_objects, SQL_my_complects);
}

void Tf_otchet::btn_add_compo4Click() {
    runAction(this, [this] {
        // No busy cursor over the question the check may ask.
        const auto project = checkedProject();
        if (!project) return;
        const BusyCursor busy;
        Memo1->clear();
        const QString report = textReport(*project);
        // The rates the kit window prices with head the report, so its figures can be traced.
        const QString rates = ratesInForceLine();
        // An empty rates line adds no blank line above the report.
        Memo1->setPlainText(rates.isEmpty() ? report : rates + '\n' + report);
    });
}

void Tf_otchet::btn_textClick() {
    runAction(this, [this] {
        const QString path =
            prompts().saveFile(this, "Сохранить отчет", "Текстовые файлы (*.txt);;Все (*)", "txt");
        if (path.isEmpty()) return;
        // Writes what the text box holds, including the user's own edits, not a freshly built
        // report; an empty path returns without writing.
        saveTextFile(path, Memo1->toPlainText());
    });
}

void Tf_otchet::btn_calcClick() {
    runAction(this, [this] {
        const auto project = checkedProject();
        if (!project) return;
        const BusyCursor busy;
        const ReportProject& data = *project;
        const std::vector<SheetOp> ops = layoutProject(data);

        // Calc answers every cell separately, so a large project takes a while.
        QProgressDialog progress("Вывод в LibreOffice Calc…", QString(), 0, int(ops.size()), this);
        progress.setObjectName("progress_calc");
        progress.setWindowTitle("Вывод в Calc");
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        // The callback's count of operations done drives the progress bar.
        exportToCalc(sheetName(data), ops,
                     [&](qsizetype done, qsizetype) { progress.setValue(int(done)); });
        // This window stays above others of the program's; it steps back so that the new
        // sheet, now in front, is not hidden behind it.
        lower();
    });
}

// Answers the three variables this window owns and hands every other name to
// printedReportVariable; it reads only the data passed in, so a preview or designer answers from
// the project it was made of.
std::optional<QString> Tf_otchet::frReport1GetValue(const PrintedData& data, const QString& ParName,
                                                    int row) {
    if (ParName == kRatesInForceVariable) return ratesInForceLine();
    // The check is redone from the gathered copy, so the printed notice matches that copy rather
    // than the database now.
    if (ParName == kCheckProjectVariable)
        return checkProjectCost(data.projectCost, data.objects).notice;
    if (ParName == kLeftOutVariable) {
        // No line left out gives an empty text.
        if (data.leftOut == 0) return QString();
        return QStringLiteral("Строки без позиции прайс-листа не напечатаны: %1").arg(data.leftOut);
    }
    return printedReportVariable(*data.lines, data.objects, data.projectCost, ParName, row);
}

report::ReportTemplate Tf_otchet::loadPrintTemplate() {
    // A template that loads is used as is.
    if (auto layout = report::loadTemplate(templatePath())) return *layout;
    const QString path = QFileInfo(templatePath()).absoluteFilePath();
    if (!prompts().question(this, QStringLiteral("Шаблон отчёта"),
                            QStringLiteral("Шаблон отчёта «%1» не найден, без него отчёт пуст. "
                                           "Записать в этот файл шаблон, который поставляется "
                                           "с программой, и построить отчёт по нему?")
                                .arg(path)))
        return {};
    report::ReportTemplate layout = report::defaultTemplate();
    try {
        report::saveTemplate(layout, templatePath());
    } catch (const AppError& e) {
        prompts().error(this, e.message() + QStringLiteral(" Отчёт строится по шаблону, который "
                                                           "поставляется с программой."));
    }
    return layout;
}

std::optional<PrintedData> Tf_otchet::checkedPrinted() {
    auto project = subject();
    if (!project) return std::nullopt;
    // The checkbox is read once, so both gatherings use the same choice.
    const PrintOptions options{.withoutItemless = CheckBox1->isChecked()};
    PrintedData data = gatherPrinted(*project, SQL_objects1, SQL_my_complects1, options);
    // With no recount stored, the first gathering is already current.
    if (!offerRecount(*project, checkProjectCost(data.projectCost, data.objects))) return data;
    project = subject();
    if (!project) return std::nullopt;
    return gatherPrinted(*project, SQL_objects1, SQL_my_complects1, options);
}

void Tf_otchet::btn_printClick() {
    runAction(this, [this] {
        auto printed = checkedPrinted();
        if (!printed) return;
        const BusyCursor busy;
        // The data moves into a shared copy that the variable source keeps alive for as long as
        // the preview needs it.
        const auto data = std::make_shared<const PrintedData>(std::move(*printed));
        const report::ReportTemplate layout = loadPrintTemplate();
        // Rows come from the kit-line table and variables from the shared data.
        auto rendered = report::renderWithProgress(this, layout, *data->lines, variablesOf(data),
                                                   {.title = kPrintTitle});
        // No rendered report means no preview.
        if (!rendered) return;
        auto* preview = new report::ReportPreview(std::move(*rendered), this);
        // The preview deletes itself on close; m_preview holds the latest one for lastPreview().
        preview->setAttribute(Qt::WA_DeleteOnClose);
        m_preview = preview;
        preview->show();
    });
}

void Tf_otchet::btn_ed_printClick() {
    runAction(this, [this] {
        auto printed = checkedPrinted();
        if (!printed) return;
        const auto data = std::make_shared<const PrintedData>(std::move(*printed));
        bool modified = false;
        // readForEditing sets modified through its reference; when it is set, the designer opens
        // marked as modified, so the template counts as unsaved.
        const auto layout = report::ReportDesigner::readForEditing(this, templatePath(), modified);
        if (!layout) return;
        auto* designer = new report::ReportDesigner(
            *layout, templatePath(),
            {kPrintTitle, data->lines, variablesOf(data), programVariables()}, this);
        designer->setAttribute(Qt::WA_DeleteOnClose);
        if (modified) designer->markModified();
        m_designer = designer;
        designer->show();
    });
}
