// Loading a supplier's price list of 100,000 rows by 5 columns from an .xlsx workbook
// (written by openpyxl in write-only mode, as a supplier's system would) into
// tcomponents, two ways, side by side:
//   ours     the program's load: open the book, read the sheet, load every row, commit;
//   python   openpyxl in read-only mode reads the sheet, sqlite3's executemany inserts
//            in one transaction (bench/price_import/openpyxl_sqlite.py, timed inside).
// Every way starts from a new database file with the program's tables; each runs five
// times and the best time counts. Target: python / ours >= 10.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "pricelists/price_list_import.h"
#include "sources/table_source.h"
#include "store/database.h"
#include "store/sql_list.h"

namespace {

constexpr int kRecords = 100'000;
constexpr int kRuns = 5;

QString freshDatabase(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QFile::remove(path);
    Database db;
    db.setFileName(path);
    db.exec("select 1");
    db.commit();
    return path;
}

int countRows(const QString& path) {
    Database db;
    db.setFileName(path);
    SqlList list(db, "count", "select count(*) from tcomponents");
    list.open();
    return list.value(0, 0).toInt();
}

double ours(const QString& book, const QString& dbPath) {
    Database db;
    db.setFileName(dbPath);
    db.exec("select 1");  // connected, as the window is when its lists are open
    QElapsedTimer t;
    t.start();
    const auto table = sources::openTable(book);
    // Name 1, price 3, article 2; the titles in row 1 stay out of the range.
    pricelist::importPriceList(db, table.get(), {"1", "3", "2", "1", "1"}, 2, kRecords + 1, "RUB");
    return t.nsecsElapsed() / 1e9;
}

double python(const QString& book, const QString& dbPath) {
    QProcess p;
    p.start("/usr/bin/python3",
            {QStringLiteral(ZELMO_BENCH_DIR "/price_import/openpyxl_sqlite.py"), book, dbPath});
    if (!p.waitForFinished(1'200'000) || p.exitCode() != 0)
        qFatal("openpyxl run failed: %s", p.readAllStandardError().constData());
    return p.readAllStandardOutput().trimmed().toDouble();
}

double best(const QTemporaryDir& dir, const char* label,
            const std::function<double(const QString&)>& run) {
    double bestTime = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        const QString db = freshDatabase(dir, QString("%1.db").arg(label));
        bestTime = std::min(bestTime, run(db));
        const int rows = countRows(db);
        if (rows != kRecords) qFatal("%s stored %d rows, not %d", label, rows, kRecords);
    }
    return bestTime;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QProcess make;
    make.start("/usr/bin/python3",
               {QStringLiteral(ZELMO_BENCH_DIR "/../tests/data/sources/make_books.py"), dir.path(),
                "big"});
    if (!make.waitForFinished(600'000) || make.exitCode() != 0)
        qFatal("writing the workbook failed: %s", make.readAllStandardError().constData());
    const QString book = dir.filePath("big.xlsx");

    const double oursTime = best(dir, "ours", [&](const QString& db) { return ours(book, db); });
    const double pythonTime =
        best(dir, "python", [&](const QString& db) { return python(book, db); });

    std::printf("price-list load of %d rows x 5 columns from .xlsx, best of %d:\n", kRecords,
                kRuns);
    std::printf("  ours (streaming reader + one prepared insert, one transaction): %8.3f s\n",
                oursTime);
    std::printf("  python openpyxl read-only + sqlite3 executemany:               %8.3f s\n",
                pythonTime);
    std::printf("  python / ours = %.1f (target >= 10)\n", pythonTime / oursTime);
    return 0;
}
