#pragma once

#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

#include "store/sql_list.h"

class Database;
class DbGrid;
class CheckGroup;
class CompositionModel;
class QCheckBox;
class QComboBox;
class SourcePreview;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace sources {
class TableModel;
}
namespace composition {
struct Line;
}

// "Комплектация из проектной документации": projects, their objects and the
// lines each object's design calls for, with their import from DBF, CSV and
// spreadsheet files.
class Tf_project : public QWidget {
    Q_OBJECT
  public:
    explicit Tf_project(Database& db, QWidget* parent = nullptr);

    Database& db;
    SqlList SQL_projects;
    SqlList SQL_objects;
    SqlList SQL_pro_complects;

    // Source: the file, its view and the mapping of its columns.
    QGroupBox* GroupBox2;
    QLineEdit* e_dbf;
    QPushButton* BitBtn1;
    QComboBox* cb_encoding;     // code page of the file; "авто" reads what the file declares
    QComboBox* cb_sheet;        // the sheet of a workbook shown
    QComboBox* cb_separator;    // "авто" or the separator of a CSV file
    QTableWidget* StringGrid3;  // numbers of the view's first six columns
    QTableView* DBGrid3;        // the file's records
    sources::TableModel* Dbf1;
    SourcePreview* preview;     // the view's model: numbered titles, left-out records grey
    QTableWidget* StringGrid2;  // mapping of source columns
    QSpinBox* SpinEdit3;        // first record taken
    QSpinBox* SpinEdit4;        // last record taken
    QCheckBox* cb_keep_noqty;   // "Загружать строки без количества"
    QPushButton* btn_profile;   // "Записать в профиль проекта"

    // Projects.
    QGroupBox* GroupBox1;
    QLineEdit* e_projectname;
    QPushButton* btn_new_project;
    QPushButton* btn_rename_firm;
    QPushButton* btn_del_firm;
    DbGrid* DBGrid2;

    // Objects.
    QGroupBox* GroupBox4;
    QLineEdit* e_objectname;
    QPushButton* btn_new_group;
    QPushButton* btn_rename_group;
    QPushButton* btn_del_group;
    DbGrid* DBGrid4;

    // Composition of the objects.
    QPushButton* btn_add_pro_complects;   // "Загрузить из dbf"
    QPushButton* btn_add_pro_complects2;  // "Записать в БД"
    QPushButton* btn_add_pro_complects1;  // "Загрузить из объекта"
    CheckGroup* CheckGroup1;
    QPushButton* btn_filtre;
    QPushButton* btn_del_pro_complects;
    QLineEdit* e_descr;
    QLineEdit* e_model;
    QLineEdit* e_izm;
    QLineEdit* e_kolvo;
    QPushButton* btn_new_compo;
    DbGrid* DBGrid1;  // composition; editable through `composition`
    CompositionModel* composition;

    QString MySearch;

    void btn_new_projectClick();
    void btn_rename_firmClick();
    void btn_del_firmClick();
    void btn_new_groupClick();
    void btn_rename_groupClick();
    void btn_del_groupClick();
    void DBGrid2CellClick();
    void DBGrid4CellClick();

    void BitBtn1Click();
    void btn_add_pro_complectsClick();
    void btn_add_pro_complects2Click();
    void btn_profileClick();

    void btn_filtreClick();
    void btn_add_pro_complects1Click();
    void btn_del_pro_complectsClick();
    void btn_new_compoClick();

    void DBGrid1UTF8KeyPress(const QString& typed);
    void DBGrid2UTF8KeyPress(const QString& typed);
    void DBGrid4UTF8KeyPress(const QString& typed);

    // Editing of the composition grid (also on its context menu and keys).
    void addCompositionRow();
    void removeCompositionRow();

  private:
    QWidget* buildSource();
    QWidget* buildProjects();
    QWidget* buildObjects();
    QWidget* buildComposition();
    void bindCompositionGrid();
    void showCompositionRow(int listRow);
    void openSource(const QString& path, int sheet = 0);
    void syncStrip();
    void markLeftOutRecords();
    void setMappingCells(const QStringList& cells);
    QStringList mappingCells() const;
    QStringList mappingLabels() const;
    qint64 currentLineId() const;
    void keepingEdits(const std::function<void()>& write);
    void reopenOwnLists();

    bool m_syncing = false;
};
