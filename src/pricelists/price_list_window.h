#pragma once

#include <QString>
#include <QWidget>

#include "pricelists/price_list_import.h"
#include "store/sql_list.h"

class Database;
class DbGrid;
class CheckGroup;
class QButtonGroup;
class QCheckBox;
class SourcePreview;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTableWidget;
class Tf_refresh_summary;

namespace sources {
class TableModel;
struct OpenOptions;
}  // namespace sources

// "Работа с номенклатурой от поставщиков": suppliers, product groups and the
// price-list items, and their import from DBF, CSV and spreadsheet files.
class Tf_myimport : public QWidget {
    Q_OBJECT
  public:
    explicit Tf_myimport(Database& db, QWidget* parent = nullptr);

    Database& db;
    SqlList SQL_firms;
    SqlList SQL_groups;
    SqlList SQL_compo;

    // Suppliers
    QLineEdit* e_firmname;
    QPushButton* btn_new_firm;
    QPushButton* btn_rename_firm;
    QPushButton* btn_del_firm;
    DbGrid* DBGrid2;

    // Groups
    QLineEdit* e_objectname;
    QPushButton* btn_new_group;
    QPushButton* btn_rename_group;
    QPushButton* btn_del_group;
    DbGrid* DBGrid4;

    // Source file
    QLineEdit* e_dbf;
    QComboBox* cb_encoding;   // "авто" or a code page the file is read in
    QComboBox* cb_sheet;      // the sheet of a workbook shown
    QComboBox* cb_separator;  // "авто" or the separator of a CSV file
    QPushButton* BitBtn1;
    QTableWidget* StringGrid2;  // numbers over the view's first six columns
    QTableView* DBGrid3;        // the records of the file
    sources::TableModel* Dbf1;  // the file open in the view, if any
    SourcePreview* preview;     // the view's model: numbered titles, left-out records grey

    // Load settings
    QTableWidget* StringGrid1;  // mapping of source columns
    QPushButton* btn_numcols;
    QSpinBox* SpinEdit1;  // first record of the range
    QPushButton* btn_move_down;
    QSpinBox* SpinEdit2;         // last record of the range
    QCheckBox* cb_keep_noprice;  // "Загружать строки без цены"
    QGroupBox* RadioGroup1;
    QButtonGroup* RadioGroup1Items;  // ids 0, 1, 2: "RUB", "USD", "EUR"

    // Items
    QLineEdit* e_cena;
    QPushButton* btn_rename_group1;
    QPushButton* btn_add_compo;
    QPushButton* btn_refresh_compo;  // "Обновить прайс": the load that updates instead of adding
    CheckGroup* CheckGroup1;
    QPushButton* btn_filtre;
    QPushButton* btn_del_compo;
    QLineEdit* e_descr;
    QLineEdit* e_cena1;
    QLineEdit* e_art;
    QPushButton* btn_new_compo;
    QPushButton* btn_history;  // the current item's price history
    DbGrid* DBGrid1;           // price list

    QString MySearch;

    // The currency chosen in RadioGroup1.
    QString currencyCode() const;

    void btn_new_firmClick();
    void btn_rename_firmClick();
    void btn_del_firmClick();
    void btn_new_groupClick();
    void btn_rename_groupClick();
    void btn_del_groupClick();
    void DBGrid2CellClick();
    void DBGrid4CellClick();

    void BitBtn1Click();
    void cb_encodingChange();
    void cb_sheetChange();
    void cb_separatorChange();
    void btn_move_downClick();
    void btn_numcolsClick();
    void btn_add_compoClick();
    void btn_refresh_compoClick();
    // «Применить» of the refresh summary: writes its plan, closes it on success.
    void refreshApply(Tf_refresh_summary* summary);

    void btn_filtreClick();
    void btn_del_compoClick();
    void btn_rename_group1Click();
    void btn_new_compoClick();
    void btn_historyClick();

    void DBGrid1UTF8KeyPress(const QString& typed);
    void DBGrid2UTF8KeyPress(const QString& typed);
    void DBGrid4UTF8KeyPress(const QString& typed);

  private:
    QWidget* buildSuppliers();
    QWidget* buildGroups();
    QWidget* buildSource();
    QWidget* buildLoadSettings();
    QWidget* buildItemActions();
    QWidget* buildNewItem();
    void connectHandlers();

    QString mappingCell(int row) const;
    pricelist::MappingCells mappingCells() const;
    void setMappingCell(int row, const QString& text);
    // False when the user stopped the reading: the view is then as it was.
    bool openSource(const QString& path, const sources::OpenOptions& options);
    void reopenSource();
    void applySourceSettings(qint64 firm);
    void showSourceRecord(int record);
    void fitSourceColumns();
    void markLeftOutRecords();
    QString encodingChoice() const;

    // The sheet the supplier's settings name, until a book is opened with it.
    QString m_wantedSheet;
};
