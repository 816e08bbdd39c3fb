#pragma once

#include <QWidget>

#include "store/sql_list.h"

class Database;
class DbGrid;
class QPlainTextEdit;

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

    DbGrid* DBGrid2;  // projects
    QPlainTextEdit* Memo1;
};
