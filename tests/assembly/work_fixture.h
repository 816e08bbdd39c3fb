#pragma once

#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>

#include "assembly/work_window.h"
#include "support/test_program.h"

// A small price list, two projects with objects, and the documentation lines of the first
// object: what an estimator has in the database when they start assembling a kit.
inline const char* const kSeed =
    "insert into tfirms (_id, fdescr) values (1, 'Альфа');\n"
    "insert into tfirms (_id, fdescr) values (2, 'Бета');\n"
    "insert into tgroups (_id, fdescr) values (1, 'Щиты');\n"
    "insert into tgroups (_id, fdescr) values (2, 'Кабель');\n"
    "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) values "
    "('Щит ЩРН-12', 'A-1', 1, '10,5', 1, 'USD');\n"
    "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) values "
    "('Кабель ВВГ abc', 'K-2', 2, '0,125', 2, 'RUB');\n"
    "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) values "
    "(' Кабель ВВГ ABC-3 ', 'K-3', 2, '7', 1, 'EUR');\n"
    "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) values "
    "('Шкаф ABC', 'S-4', 1, '100', 2, 'RUB');\n"
    "insert into tprojects (_id, fdescr) values (1, 'Школа');\n"
    "insert into tprojects (_id, fdescr) values (2, 'Больница');\n"
    "insert into tobjects (_id, fdescr, fproject) values (1, 'Корпус А', 1);\n"
    "insert into tobjects (_id, fdescr, fproject) values (2, 'Корпус Б', 1);\n"
    "insert into tobjects (_id, fdescr, fproject) values (3, 'Блок', 2);\n"
    "insert into tpro_complects (fdescr, fmodel, fizm, ffirm, fquantity, fproject, fobject) "
    "values ('Щит распределительный', 'ЩРН-12', 'шт', 'ИЭК', '2', 1, 1);\n"
    "insert into tpro_complects (fdescr, fmodel, fizm, ffirm, fquantity, fproject, fobject) "
    "values ('Кабель силовой', 'ВВГ 3х2,5', 'м', 'Кольчугино', '150,5', 1, 1);\n"
    "insert into tpro_complects (fdescr, fmodel, fizm, ffirm, fquantity, fproject, fobject) "
    "values ('Автомат', 'ВА47', 'шт', 'ИЭК', '12', 1, 1);\n"
    "insert into tpro_complects (fdescr, fmodel, fizm, ffirm, fquantity, fproject, fobject) "
    "values ('Лампа', 'ЛБ', 'шт', '', '1', 1, 2)";

inline QString kitCell(const Tf_work* w, int line, int column) {
    const QTableWidgetItem* item = w->StringGrid1->item(line - 1, column);
    return item ? item->text() : QString();
}

inline void setKitCell(Tf_work* w, int line, int column, const QString& text) {
    w->StringGrid1->setItem(line - 1, column, new QTableWidgetItem(text));
}

// All fourteen cells of a kit line joined by '|', as t.query gives a stored row.
inline QString kitLine(const Tf_work* w, int line) {
    QStringList cells;
    for (int c = 0; c < w->StringGrid1->columnCount(); ++c) cells << kitCell(w, line, c);
    return cells.join('|');
}

inline void setKitLine(Tf_work* w, int line, const QString& cells) {
    const QStringList texts = cells.split('|');
    for (int c = 0; c < texts.size(); ++c) setKitCell(w, line, c, texts[c]);
}

// A point in the middle of a line's cell in the given column, in StringGrid1's coordinates
// (where the drop handler takes its point).
inline QPoint pointOnLine(const Tf_work* w, int line, int column = 0) {
    const QRect cell = w->StringGrid1->visualRect(w->StringGrid1->model()->index(line - 1, column));
    return w->StringGrid1->viewport()->mapTo(w->StringGrid1, cell.center());
}
