#include "projects/project_window.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QTableWidget>

#include "store/type_ahead.h"
#include "ui/action.h"
#include "ui/check_group.h"
#include "ui/db_grid.h"

Tf_project::Tf_project(Database& db, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      db(db),
      SQL_projects(db, "SQL_projects", "select * from tprojects", this),
      SQL_objects(db, "SQL_objects", "select * from tobjects", this),
      SQL_pro_complects(db, "SQL_pro_complects", "select * from tpro_complects", this) {
    setObjectName("f_project");
    setWindowTitle("Комплектация из проектной документации");
    setFixedSize(948, 902);

    DBGrid2 = new DbGrid("DBGrid2", SQL_projects,
                         {{"ID", "_id"}, {"Наименование проекта", "fdescr"}});
    DBGrid4 = new DbGrid("DBGrid4", SQL_objects,
                         {{"ID", "_id"}, {"Наименование объекта", "fdescr"}});
    DBGrid1 = new DbGrid("DBGrid1", SQL_pro_complects,
                         {{"Наименование", "fdescr"},
                          {"модель", "fmodel"},
                          {"Ед.изм.", "fizm"},
                          {"Производитель", "ffirm"},
                          {"Количество", "fquantity"},
                          {"ID проекта", "fproject"},
                          {"ID объекта", "fobject"}});
    CheckGroup1 = new CheckGroup("CheckGroup1", {"текущий", "по проекту", "по объекту"},
                                 Qt::Horizontal);
    CheckGroup1->setChecked(0, true);
    StringGrid2 = new QTableWidget(0, 2);
    StringGrid2->setObjectName("StringGrid2");
    StringGrid2->horizontalHeader()->hide();
    StringGrid2->verticalHeader()->hide();

    auto* layout = new QGridLayout(this);
    layout->addWidget(StringGrid2, 0, 0, 1, 2);
    layout->addWidget(DBGrid2, 1, 0);
    layout->addWidget(DBGrid4, 2, 0);
    layout->addWidget(CheckGroup1, 1, 1);
    layout->addWidget(DBGrid1, 2, 1);

    connect(DBGrid1, &DbGrid::utf8KeyPress, this, &Tf_project::DBGrid1UTF8KeyPress);
    connect(DBGrid2, &DbGrid::utf8KeyPress, this, &Tf_project::DBGrid2UTF8KeyPress);
    connect(DBGrid4, &DbGrid::utf8KeyPress, this, &Tf_project::DBGrid4UTF8KeyPress);
}

void Tf_project::DBGrid1UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_pro_complects); });
}

void Tf_project::DBGrid2UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_projects); });
}

void Tf_project::DBGrid4UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_objects); });
}
