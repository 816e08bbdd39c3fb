#pragma once

#include <QString>
#include <QWidget>

#include "store/sql_list.h"

class Database;
class DbGrid;
class CheckGroup;
class QLabel;
class QPushButton;
class QTableWidget;

// "Комплектация": an object's documentation lines matched with price-list items
// into a kit, priced in roubles at the day's rates.
class Tf_work : public QWidget {
    Q_OBJECT
public:
    explicit Tf_work(Database& db, QWidget* parent = nullptr);

    Database& db;
    SqlList SQL_compo;
    SqlList SQL_firms;
    SqlList SQL_groups;
    SqlList SQL_projects;
    SqlList SQL_objects;
    SqlList SQL_pro_complects;
    SqlList SQL_my_complects;

    DbGrid* DBGrid1;  // price list
    DbGrid* DBGrid2;  // projects
    DbGrid* DBGrid3;  // suppliers
    DbGrid* DBGrid4;  // objects
    DbGrid* DBGrid5;  // groups
    CheckGroup* CheckGroup1;
    CheckGroup* CheckGroup2;
    QLabel* label_euro;
    QLabel* label_dollar;
    QPushButton* btn_curr;
    QTableWidget* StringGrid1;  // the kit

    QString MySearch;

    void FormCreate();
    void btn_currClick();
    void DBGrid1UTF8KeyPress(const QString& typed);
    void DBGrid2UTF8KeyPress(const QString& typed);
    void DBGrid3UTF8KeyPress(const QString& typed);
    void DBGrid4UTF8KeyPress(const QString& typed);
    void DBGrid5UTF8KeyPress(const QString& typed);
};
