#include "reports/reports_window.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>

#include "ui/db_grid.h"

Tf_otchet::Tf_otchet(Database& db, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      db(db),
      SQL_projects(db, "SQL_projects", "select * from tprojects", this),
      SQL_objects(db, "SQL_objects", "select * from tobjects", this),
      SQL_my_complects(db, "SQL_my_complects", "select * from tmy_complects", this),
      SQL_objects1(db, "SQL_objects1", "select * from tobjects", this),
      SQL_my_complects1(db, "SQL_my_complects1",
                        "select * from tmy_complects  group by fproject,fobject", this) {
    setObjectName("f_otchet");
    setWindowTitle("Отчеты по проектам");
    setFixedSize(1024, 783);

    DBGrid2 = new DbGrid("DBGrid2", SQL_projects,
                         {{"ID", "_id"}, {"Наименование проекта", "fdescr"}, {"Сумма", "fsumm"}});
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName("Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(DBGrid2, 1);
    layout->addWidget(Memo1, 3);
}
