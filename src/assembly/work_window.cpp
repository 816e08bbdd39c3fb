#include "assembly/work_window.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "store/shared_state.h"
#include "store/type_ahead.h"
#include "ui/action.h"
#include "ui/check_group.h"
#include "ui/db_grid.h"

Tf_work::Tf_work(Database& db, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      db(db),
      SQL_compo(db, "SQL_compo", "select * from tcomponents", this),
      SQL_firms(db, "SQL_firms", "select * from tfirms", this),
      SQL_groups(db, "SQL_groups", "select * from tgroups", this),
      SQL_projects(db, "SQL_projects", "select * from tprojects", this),
      SQL_objects(db, "SQL_objects", "select * from tobjects", this),
      SQL_pro_complects(db, "SQL_pro_complects", "select * from tpro_complects", this),
      SQL_my_complects(db, "SQL_my_complects", "select * from tmy_complects", this) {
    setObjectName("f_work");
    setWindowTitle("Комплектация");
    resize(1293, 859);

    DBGrid1 = new DbGrid("DBGrid1", SQL_compo,
                         {{"Наименование", "Fdescr"},
                          {"Цена", "fcena"},
                          {"Группа", "fgroup"},
                          {"Фирма", "ffirm"},
                          {"Артикул", "farticul"},
                          {"Валюта", "fvaluta"}});
    DBGrid2 = new DbGrid("DBGrid2", SQL_projects,
                         {{"ID", "_id"}, {"Наименование проекта", "fdescr"}, {"Сумма", "fsumm"}});
    DBGrid3 =
        new DbGrid("DBGrid3", SQL_firms, {{"ID", "_id"}, {"Наименование фирмы", "fdescr"}});
    DBGrid4 = new DbGrid("DBGrid4", SQL_objects,
                         {{"ID", "_id"},
                          {"Наименование объекта", "fdescr"},
                          {"Сумма", "fsumm"},
                          {"Кол-во", "fquantity"}});
    DBGrid5 =
        new DbGrid("DBGrid5", SQL_groups, {{"ID", "_id"}, {"Наименование группы", "fdescr"}});
    CheckGroup1 = new CheckGroup("CheckGroup1", {"текущий", "по фирме", "по группе"},
                                 Qt::Vertical);
    CheckGroup2 = new CheckGroup("CheckGroup2", {"текущий", "по проекту"}, Qt::Horizontal);
    label_euro = new QLabel(QString(22, '-'));
    label_euro->setObjectName("label_euro");
    label_dollar = new QLabel(QString(22, '-'));
    label_dollar->setObjectName("label_dollar");
    btn_curr = new QPushButton("Получить");
    btn_curr->setObjectName("btn_curr");
    StringGrid1 = new QTableWidget(1, 14);
    StringGrid1->setObjectName("StringGrid1");

    auto* layout = new QGridLayout(this);
    layout->addWidget(DBGrid2, 0, 0);
    layout->addWidget(CheckGroup2, 1, 0);
    layout->addWidget(DBGrid4, 2, 0);
    layout->addWidget(DBGrid3, 0, 1);
    layout->addWidget(DBGrid5, 0, 2);
    layout->addWidget(label_euro, 0, 3);
    layout->addWidget(label_dollar, 1, 3);
    layout->addWidget(btn_curr, 2, 3);
    layout->addWidget(DBGrid1, 3, 0, 1, 3);
    layout->addWidget(CheckGroup1, 3, 3);
    layout->addWidget(StringGrid1, 4, 0, 1, 4);

    connect(btn_curr, &QPushButton::clicked, this, &Tf_work::btn_currClick);
    connect(DBGrid1, &DbGrid::utf8KeyPress, this, &Tf_work::DBGrid1UTF8KeyPress);
    connect(DBGrid2, &DbGrid::utf8KeyPress, this, &Tf_work::DBGrid2UTF8KeyPress);
    connect(DBGrid3, &DbGrid::utf8KeyPress, this, &Tf_work::DBGrid3UTF8KeyPress);
    connect(DBGrid4, &DbGrid::utf8KeyPress, this, &Tf_work::DBGrid4UTF8KeyPress);
    connect(DBGrid5, &DbGrid::utf8KeyPress, this, &Tf_work::DBGrid5UTF8KeyPress);
    FormCreate();
}

void Tf_work::FormCreate() { btn_currClick(); }

void Tf_work::btn_currClick() {
    if (!MyKurs) {
        label_euro->setText("0");
        label_dollar->setText("0");
        btn_curr->setText("Отключено в настройках");
    }
}

void Tf_work::DBGrid1UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_compo); });
}

void Tf_work::DBGrid2UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_projects); });
}

void Tf_work::DBGrid3UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_firms); });
}

void Tf_work::DBGrid4UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_objects); });
}

void Tf_work::DBGrid5UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_groups); });
}
