#pragma once

// A price list of a million items in a grid, measured the same way on either engine:
// what an estimator meets right after opening it, while the rest of its rows are still
// being read: the type-ahead search (a match in the middle and in the last row, typed a
// letter at a time), Ctrl+End, and the re-reading after a commit that brings back a
// current row far down (or a deleted one). Each figure is the time until the grid has
// painted the row.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "store/database.h"
#include "store/sql_list.h"
#include "store/type_ahead.h"
#include "ui/db_grid.h"

namespace {

constexpr int kListRows = 1'000'000;
constexpr double kAnswerGoalMs = 100;

inline long residentKiB() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLong() * 4;
}

inline double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Fills tcomponents with kListRows items: one named «Щит …» in the middle, the last one
// «Ящик последний», every other a cable. One text both engines take.
inline void fillBigList(Database& db) {
    db.exec("with recursive n(i) as (select 1 union all select i+1 from n where i<" +
            QString::number(kListRows - 1) +
            ") "
            "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) "
            "select case when i=" +
            QString::number(kListRows / 2) +
            " then 'Щит средний' else 'Кабель ВВГнг-LS 3x' || (i % 97) || ' изделие ' || i end, "
            "'A' || i, i % 40, (i % 9000) || ',50', i % 120, 'RUB' from n");
    db.exec(
        "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) "
        "values ('Ящик последний', 'Z', 1, '1', 1, 'EUR')");
    db.commit();
}

struct ListFigures {
    double open = 0, reopen = 0, rest = 0, pause = 0;
    double firstLetter = 0, wholeWord = 0, middle = 0, warmSearch = 0;
    double ctrlEnd = 0, keptLast = 0, keptMiddle = 0, deleted = 0;
    int rows = 0, lastRow = -1, middleRow = -1, endRow = -1, keptRow = -1, keptMiddleRow = -1;
    int deletedRow = -1;
    double rowsMiB = 0, textMiB = 0;
};

class BigList {
  public:
    explicit BigList(Database& db)
        : m_db(db),
          m_list(db, "SQL_compo", "select * from tcomponents"),
          m_grid("DBGrid1", m_list,
                 {{"Наименование", "Fdescr"},
                  {"Цена", "fcena"},
                  {"Группа", "fgroup"},
                  {"Фирма", "ffirm"},
                  {"Артикул", "farticul"},
                  {"Валюта", "fvaluta"}}) {
        m_grid.resize(800, 400);
        m_grid.show();
    }

    // Opens the list as the window does (first screen painted); milliseconds.
    double open() {
        QElapsedTimer t;
        t.start();
        m_list.open();
        m_grid.fitColumns();
        paint();
        return msSince(t);
    }
    // Opened afresh at its first row, after a commit (which closes it, as every change does).
    void reopen() {
        m_list.setCurrentRow(0);
        m_db.commit();
        open();
    }
    // Types text into the grid's type-ahead a letter at a time; the time of each letter.
    std::vector<double> type(const QString& text, int* row) {
        std::vector<double> times;
        QString search;
        for (const QChar ch : text) {
            QElapsedTimer t;
            t.start();
            *row = typeAhead(search, QString(ch), m_list);
            paint();
            times.push_back(msSince(t));
        }
        return times;
    }
    double ctrlEnd(int* row) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(&m_grid, &press);
        paint();
        *row = m_list.currentRow();
        return msSince(t);
    }
    double readRest(double* longestPause) {
        QElapsedTimer t, pause;
        t.start();
        *longestPause = 0;
        while (!m_list.atEnd()) {
            pause.start();
            QApplication::processEvents();
            *longestPause = std::max(*longestPause, msSince(pause));
        }
        return msSince(t);
    }
    SqlList& list() { return m_list; }

  private:
    // The answer is on the screen: the grid has painted it (the reading of the rest from
    // the event loop is left out; its longest pause is measured apart).
    void paint() { m_grid.viewport()->repaint(); }

    Database& m_db;
    SqlList m_list;
    DbGrid m_grid;
};

inline ListFigures measureBigList(Database& db) {
    ListFigures f;
    BigList big(db);
    f.open = big.open();

    int row = -1;
    std::vector<double> t = big.type(QStringLiteral("Ящик"), &row);
    f.firstLetter = t.front();
    f.wholeWord = *std::max_element(t.begin(), t.end());
    f.lastRow = row;

    big.reopen();
    f.middle = big.type(QStringLiteral("Щит"), &f.middleRow).front();

    big.reopen();
    f.ctrlEnd = big.ctrlEnd(&f.endRow);

    // The current row far down is brought back by the re-reading after a change.
    big.list().setCurrentRow(f.endRow);
    QElapsedTimer timer;
    db.commit();
    timer.start();
    big.open();
    f.keptLast = msSince(timer);
    f.keptRow = big.list().currentRow();

    big.list().setCurrentRow(big.list().findPrefix(u"fdescr", QStringLiteral("Щит")));
    db.commit();
    timer.restart();
    big.open();
    f.keptMiddle = msSince(timer);
    f.keptMiddleRow = big.list().currentRow();

    // The rest arrives from the event loop; the memory the rows take once all are in,
    // measured on a second reading, as the program meets it after its first.
    big.reopen();
    big.readRest(&f.pause);
    db.commit();
    const long before = residentKiB();
    f.reopen = big.open();
    f.rest = big.readRest(&f.pause);
    const long rowsKiB = residentKiB() - before;
    f.rows = big.list().rowCount();
    timer.restart();
    big.list().findPrefix(u"fdescr", QStringLiteral("Ящик"));
    f.warmSearch = msSince(timer);
    qint64 textBytes = 0;
    for (int r = 0; r < big.list().rowCount(); ++r)
        for (int c = 0; c < big.list().columnCount(); ++c) textBytes += big.list().utf8(r, c).size();
    f.textMiB = textBytes / 1048576.0;
    f.rowsMiB = rowsKiB / 1024.0;

    // A deleted current row: the first row, without reading the rest.
    big.list().setCurrentRow(f.rows - 1);
    db.exec("delete from tcomponents where Fdescr='Ящик последний'");
    db.commit();
    timer.restart();
    big.open();
    f.deleted = msSince(timer);
    f.deletedRow = big.list().currentRow();
    return f;
}

inline const char* verdict(double ms) { return ms < kAnswerGoalMs ? "ok" : "OVER"; }

inline void printListFigures(const char* engine, const ListFigures& f) {
    std::printf("%s, list of %d items (grid of six columns); goal for each answer: < %.0f ms\n",
                engine, f.rows, kAnswerGoalMs);
    std::printf("  open, first screen painted                     %8.1f ms\n", f.open);
    std::printf("  again after a commit                           %8.1f ms\n", f.reopen);
    const auto answer = [](const char* what, double ms, const QString& where) {
        std::printf("  %-46s %8.1f ms  (goal < %.0f ms: %s) %s\n", what, ms, kAnswerGoalMs,
                    verdict(ms), qPrintable(where));
    };
    answer("search just opened, 1st letter, match last", f.firstLetter,
           QString("row %1").arg(f.lastRow));
    answer("  the slowest letter of «Ящик»", f.wholeWord, QString());
    answer("search just opened, match in the middle", f.middle, QString("row %1").arg(f.middleRow));
    answer("Ctrl+End just opened", f.ctrlEnd, QString("row %1").arg(f.endRow));
    answer("re-read after a commit, current row at end", f.keptLast,
           QString("row %1 %2").arg(f.keptRow).arg(f.keptRow == f.endRow ? "kept" : "NOT kept"));
    answer("re-read, current row in the middle", f.keptMiddle,
           QString("row %1 %2").arg(f.keptMiddleRow).arg(f.keptMiddleRow == f.middleRow ? "kept" : "NOT kept"));
    answer("re-read, current row deleted", f.deleted, QString("row %1").arg(f.deletedRow));
    std::printf("  search once every row is read                  %8.1f ms\n", f.warmSearch);
    std::printf("  rest of the rows read from the event loop      %8.1f ms\n", f.rest);
    std::printf("    its longest pause of the event loop          %8.1f ms  (a key waits for it)\n",
                f.pause);
    std::printf("  memory the rows take (resident) %.1f MiB for %.1f MiB of text: %.2f x "
                "(goal: no more than 1.22 x)\n",
                f.rowsMiB, f.textMiB, f.rowsMiB / f.textMiB);
}

}  // namespace
