#include "pricelists/price_list_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "store/type_ahead.h"
#include "ui/action.h"
#include "ui/check_group.h"
#include "ui/db_grid.h"

Tf_myimport::Tf_myimport(Database& db, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      db(db),
      SQL_firms(db, "SQL_firms", "select * from tfirms", this),
      SQL_groups(db, "SQL_groups", "select * from tgroups", this),
      SQL_compo(db, "SQL_compo", "select * from tcomponents", this) {
    setObjectName("f_myimport");
    setWindowTitle("Работа с номенклатурой от поставщиков");
    setFixedSize(831, 860);

    DBGrid2 = new DbGrid("DBGrid2", SQL_firms, {{"ID", "_id"}, {"Наименование фирмы", "fdescr"}});
    DBGrid4 =
        new DbGrid("DBGrid4", SQL_groups, {{"ID", "_id"}, {"Наименование группы", "fdescr"}});
    DBGrid1 = new DbGrid("DBGrid1", SQL_compo,
                         {{"Наименование", "Fdescr"},
                          {"Цена", "fcena"},
                          {"Группа", "fgroup"},
                          {"Фирма", "ffirm"},
                          {"Артикул", "farticul"},
                          {"Валюта", "fvaluta"}});
    CheckGroup1 = new CheckGroup("CheckGroup1", {"текущий", "по фирме", "по группе"},
                                 Qt::Horizontal);
    CheckGroup1->setChecked(0, true);
    StringGrid1 = new QTableWidget(0, 2);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();

    auto* layout = new QGridLayout(this);
    layout->addWidget(DBGrid2, 0, 0);
    layout->addWidget(DBGrid4, 1, 0);
    layout->addWidget(StringGrid1, 0, 1);
    layout->addWidget(CheckGroup1, 1, 1);
    layout->addWidget(DBGrid1, 2, 0, 1, 2);

    connect(DBGrid1, &DbGrid::utf8KeyPress, this, &Tf_myimport::DBGrid1UTF8KeyPress);
    connect(DBGrid2, &DbGrid::utf8KeyPress, this, &Tf_myimport::DBGrid2UTF8KeyPress);
    connect(DBGrid4, &DbGrid::utf8KeyPress, this, &Tf_myimport::DBGrid4UTF8KeyPress);
}

void Tf_myimport::DBGrid1UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_compo); });
}

void Tf_myimport::DBGrid2UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_firms); });
}

void Tf_myimport::DBGrid4UTF8KeyPress(const QString& typed) {
    runAction(this, [&] { typeAhead(MySearch, typed, SQL_groups); });
}
