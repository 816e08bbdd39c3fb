#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "reports/project_cost_check.h"
#include "reports/report_query.h"
#include "store/sql_list.h"

class Database;
class DbGrid;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace report {
struct ReportTemplate;
class ReportDesigner;
class ReportPreview;
}  // namespace report

// "Отчеты по проектам": the text report, the Calc sheet and the printed report
// of a project's kits. It only reads.
class Tf_otchet : public QWidget {
    Q_OBJECT
  public:
    explicit Tf_otchet(Database& db, QWidget* parent = nullptr);

    Database& db;
    SqlList SQL_projects;
    SqlList SQL_objects;
    SqlList SQL_my_complects;
    SqlList SQL_objects1;
    SqlList SQL_my_complects1;

    QGroupBox* GroupBox1;
    QPushButton* btn_add_compo4;
    DbGrid* DBGrid2;  // projects
    QPushButton* btn_text;
    QPushButton* btn_calc;
    QPushButton* btn_print;
    QPushButton* btn_ed_print;
    // The printed report leaves out the lines that carry no price-list item.
    QCheckBox* CheckBox1;
    QPlainTextEdit* Memo1;
    // Shown while the project list is closed by another window's change.
    QLabel* label_closed;
    // Says that the last report's project cost does not agree with its objects.
    QLabel* label_stale;

    static inline const QString kCheckProjectVariable = QStringLiteral("checkProject");
    static inline const QString kLeftOutVariable = QStringLiteral("leftOutLines");

    // The printed report's title, shown in the preview's caption.
    static inline const QString kPrintTitle = QStringLiteral("Накладная");

    // The window's type-ahead text, for its one grid.
    QString MySearch;

    void btn_add_compo4Click();
    void DBGrid2UTF8KeyPress(const QString& typed);
    void btn_textClick();
    void btn_calcClick();
    void btn_printClick();
    void btn_ed_printClick();
    // The report's variable callback, over the data one press of a button prepared.
    static std::optional<QString> frReport1GetValue(const PrintedData& data, const QString& ParName,
                                                    int row);

    // The template "form1.lrf" beside the executable (and the database file).
    QString templatePath() const;
    // The windows the last press of btn_print / btn_ed_print opened, for tests.
    report::ReportPreview* lastPreview() const;
    report::ReportDesigner* lastDesigner() const;

  private:
    // The project of the report, or nullopt when the list is closed (the notice says
    // what to do then).
    std::optional<ReportSubject> subject();
    void showClosedNotice();
    // Says when the stored project cost does not agree with its objects and offers to
    // recount it. True when the cost was recounted and stored: the report's data must then
    // be read again (the project list is open again on the same project).
    bool offerRecount(const ReportSubject& project, const ProjectCostCheck& check);
    // The current project's data for the text report and the export, or for the printed
    // report, after the cost was checked (and recounted if the user agreed); nullopt when
    // there is no project.
    std::optional<ReportProject> checkedProject();
    std::optional<PrintedData> checkedPrinted();
    // The template form1.lrf; when it is missing, the user may have the one that ships
    // with the program written there (or gets an empty report).
    report::ReportTemplate loadPrintTemplate();

    QPointer<report::ReportPreview> m_preview;
    QPointer<report::ReportDesigner> m_designer;
};
