// Lists at scale: a price list of a million items.
// Prints: time to open the list and paint the first screen of its grid, the same
// after a commit, the type-ahead search whose only match is the last row (right
// after opening, when the rest of the rows must still be read, and once all rows
// are in), the re-reading that brings back a current row at the end of the list (and
// one whose row was deleted), and the memory the rows take against the size of their text.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "store/database.h"
#include "store/sql_list.h"
#include "ui/db_grid.h"

namespace {

constexpr int kRows = 1'000'000;

long residentKiB() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLong() * 4;
}

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Database db;
    db.setFileName(dir.filePath("zelmo.db"));
    db.exec("with recursive n(i) as (select 1 union all select i+1 from n where i<" +
            QString::number(kRows - 1) +
            ") "
            "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) "
            "select 'Кабель ВВГнг-LS 3x' || (i % 97) || ' изделие ' || i, 'A' || i, i % 40, "
            "(i % 9000) || ',50', i % 120, 'RUB' from n");
    db.exec(
        "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) "
        "values ('Ящик последний', 'Z', 1, '1', 1, 'EUR')");
    db.commit();

    SqlList list(db, "SQL_compo", "select * from tcomponents");
    DbGrid grid("DBGrid1", list,
                {{"Наименование", "Fdescr"},
                 {"Цена", "fcena"},
                 {"Группа", "fgroup"},
                 {"Фирма", "ffirm"},
                 {"Артикул", "farticul"},
                 {"Валюта", "fvaluta"}});
    grid.resize(800, 400);
    grid.show();

    QElapsedTimer t;
    t.start();
    list.open();
    grid.fitColumns();
    grid.viewport()->repaint();
    const double open = ms(t);

    t.restart();
    const int coldRow = list.findPrefix(u"fdescr", "Ящик");
    const double coldSearch = ms(t);

    db.commit();  // closes the list, as every change does
    const long before = residentKiB();
    t.restart();
    list.open();
    grid.fitColumns();
    grid.viewport()->repaint();
    const double reopen = ms(t);

    t.restart();
    while (!list.atEnd()) app.processEvents();  // the rest arrives from the event loop
    const double background = ms(t);
    const long rowsKiB = residentKiB() - before;

    t.restart();
    const int warmRow = list.findPrefix(u"fdescr", "Ящик");
    const double warmSearch = ms(t);

    qint64 textBytes = 0;
    for (int r = 0; r < list.rowCount(); ++r)
        for (int c = 0; c < list.columnCount(); ++c) textBytes += list.utf8(r, c).size();

    const int rows = list.rowCount();
    // A change made on the last row: the re-reading brings the same row back as current.
    list.setCurrentRow(warmRow);
    db.commit();
    t.restart();
    list.open();
    grid.viewport()->repaint();
    const double reopenAtLast = ms(t);
    const bool keptLast = list.currentRow() == warmRow;
    // The same after the row was deleted: the first row, without reading the rest.
    db.exec("delete from tcomponents where Fdescr='Ящик последний'");
    db.commit();
    t.restart();
    list.open();
    grid.viewport()->repaint();
    const double reopenDeleted = ms(t);

    std::printf("rows                                   %d\n", rows);
    std::printf("open, first screen painted             %.1f ms\n", open);
    std::printf("re-open after commit, first screen     %.1f ms\n", reopen);
    std::printf("rest of the rows read from event loop  %.1f ms\n", background);
    std::printf("search, match in last row, just opened %.1f ms (row %d)\n", coldSearch, coldRow);
    std::printf("search, match in last row, rows in     %.1f ms (row %d)\n", warmSearch, warmRow);
    std::printf("re-open, current row kept at the last  %.1f ms (%s)\n", reopenAtLast,
                keptLast ? "kept" : "NOT kept");
    std::printf("re-open, current row deleted           %.1f ms (row %d)\n", reopenDeleted,
                list.currentRow());
    std::printf("text of the rows                       %.1f MiB\n", textBytes / 1048576.0);
    std::printf("memory the rows take (resident)        %.1f MiB (%.2f x text)\n", rowsKiB / 1024.0,
                rowsKiB * 1024.0 / double(textBytes));
    return 0;
}
