// The DBF view of an import window over a file whose records share a 3 MB memo.
// Prints: time to open the table, to fit the view's columns, and to paint its first
// screen, each cell's text cut to what a cell can show. With --whole it also times Qt's
// own fitting over the whole texts, which is what the windows did before (tens of seconds).
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "sources/table_model.h"
#include "dbf/dbf_table.h"
#include "ui/bounded_text.h"
#include "ui/column_fit.h"

namespace {
double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (QProcess::execute("/usr/bin/python3",
                          {ZELMO_BENCH_DIR "/dbf_view/make_shared_memo.py", dir.path()}) != 0) {
        std::fprintf(stderr, "cannot write the table (python3-dbf)\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    sources::TableModel model;
    model.setTable(sources::openTable(dir.filePath("shared_memo.dbf")));
    const double open = ms(t);

    // As the import windows show it.
    BoundedText shown;
    shown.setSourceModel(&model);
    QTableView view;
    view.setModel(&shown);
    view.resize(800, 400);
    view.show();
    for (int i = 0; i < 10; ++i) app.processEvents();

    t.restart();
    column_fit::fitToContents(&view, 260);
    const double fit = ms(t);

    t.restart();
    view.viewport()->repaint();
    const double paint = ms(t);

    std::printf("records                                %d\n", model.rowCount());
    std::printf("open the table                         %.1f ms\n", open);
    std::printf("fit the columns (bounded prefix)       %.1f ms (memo column %d px)\n", fit,
                view.columnWidth(1));
    std::printf("paint the first screen                 %.1f ms\n", paint);
    if (app.arguments().contains("--whole")) {
        view.horizontalHeader()->setResizeContentsPrecision(200);
        t.restart();
        view.resizeColumnsToContents();
        std::printf("fit over the whole texts (as before)   %.1f ms\n", ms(t));
    }
    return 0;
}
