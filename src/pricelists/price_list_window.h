#pragma once

#include <QString>
#include <QWidget>

#include "store/sql_list.h"

class Database;
class DbGrid;
class CheckGroup;
class QTableWidget;

// "Работа с номенклатурой от поставщиков": suppliers, product groups and the
// price-list items, and their import from DBF files.
class Tf_myimport : public QWidget {
    Q_OBJECT
public:
    explicit Tf_myimport(Database& db, QWidget* parent = nullptr);

    Database& db;
    SqlList SQL_firms;
    SqlList SQL_groups;
    SqlList SQL_compo;

    DbGrid* DBGrid1;  // price list
    DbGrid* DBGrid2;  // suppliers
    DbGrid* DBGrid4;  // groups
    CheckGroup* CheckGroup1;
    QTableWidget* StringGrid1;  // mapping of source columns

    QString MySearch;

    void DBGrid1UTF8KeyPress(const QString& typed);
    void DBGrid2UTF8KeyPress(const QString& typed);
    void DBGrid4UTF8KeyPress(const QString& typed);
};
