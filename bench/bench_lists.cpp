// Lists at scale: a price list of a million items on SQLite (bench_postgres measures the
// same on PostgreSQL). Prints, each with its goal: the first screen, the type-ahead
// search, Ctrl+End and the re-reading that keeps a current row far down, right after
// opening while the rest of the rows are still being read; the rest read from the event
// loop, and the memory the rows take against the size of their text.
#include <QApplication>
#include <QTemporaryDir>

#include "list_figures.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Database db;
    db.setFileName(dir.filePath("zelmo.db"));
    fillBigList(db);
    printListFigures("SQLite", measureBigList(db));
    return 0;
}
