#pragma once

#include <QString>
#include <QWidget>

#include "store/sql_list.h"

class Database;
class DbGrid;
class CheckGroup;
class QTableWidget;

// "Комплектация из проектной документации": projects, their objects and the
// lines each object's design calls for, with their import from DBF files.
class Tf_project : public QWidget {
    Q_OBJECT
public:
    explicit Tf_project(Database& db, QWidget* parent = nullptr);

    Database& db;
    SqlList SQL_projects;
    SqlList SQL_objects;
    SqlList SQL_pro_complects;

    DbGrid* DBGrid1;  // composition
    DbGrid* DBGrid2;  // projects
    DbGrid* DBGrid4;  // objects
    CheckGroup* CheckGroup1;
    QTableWidget* StringGrid2;  // mapping of source columns

    QString MySearch;

    void DBGrid1UTF8KeyPress(const QString& typed);
    void DBGrid2UTF8KeyPress(const QString& typed);
    void DBGrid4UTF8KeyPress(const QString& typed);
};
