// Loading a supplier's price list into tcomponents, two ways side by side:
//   .xlsx    100,000 rows by 5 columns written by openpyxl in write-only mode, as a
//            supplier's system would; against openpyxl in read-only mode and sqlite3's
//            executemany in one transaction (bench/price_import/openpyxl_sqlite.py)
//   .xls     65,000 rows by 5 columns (near the 65,536 rows of the format) written by
//            xlwt, as accounting programs export; against xlrd and executemany
//            (bench/price_import/xlrd_sqlite.py)
//   ours     the program's load: open the book, read the sheet, load every row, commit.
// The Python ways are timed inside, without the interpreter's start. Every way starts
// from a new database file with the program's tables; each runs five times and the best
// time counts. Targets: python / ours >= 10 for .xlsx; the .xls load no slower per cell
// than the .xlsx one.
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
constexpr int kXlsRecords = 65'000;
constexpr int kColumns = 5;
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

double ours(const QString& book, const QString& dbPath, int records) {
    Database db;
    db.setFileName(dbPath);
    db.exec("select 1");  // connected, as the window is when its lists are open
    QElapsedTimer t;
    t.start();
    const auto table = sources::openTable(book);
    // Name 1, price 3, article 2; the titles in row 1 stay out of the range.
    pricelist::importPriceList(db, table.get(), {"1", "3", "2", "1", "1"}, 2, records + 1, "RUB");
    return t.nsecsElapsed() / 1e9;
}

double python(const QString& script, const QString& book, const QString& dbPath) {
    QProcess p;
    p.start("/usr/bin/python3",
            {QStringLiteral(ZELMO_BENCH_DIR "/price_import/") + script, book, dbPath});
    if (!p.waitForFinished(1'200'000) || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(script), p.readAllStandardError().constData());
    return p.readAllStandardOutput().trimmed().toDouble();
}

double best(const QTemporaryDir& dir, const char* label, int records,
            const std::function<double(const QString&)>& run) {
    double bestTime = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        const QString db = freshDatabase(dir, QString("%1.db").arg(label));
        bestTime = std::min(bestTime, run(db));
        const int rows = countRows(db);
        if (rows != records) qFatal("%s stored %d rows, not %d", label, rows, records);
    }
    return bestTime;
}

void make(const QStringList& arguments) {
    QProcess p;
    p.start("/usr/bin/python3", arguments);
    if (!p.waitForFinished(600'000) || p.exitCode() != 0)
        qFatal("writing the workbook failed: %s", p.readAllStandardError().constData());
}

double microsPerCell(double seconds, int records) { return seconds * 1e6 / (records * kColumns); }

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    make({QStringLiteral(ZELMO_BENCH_DIR "/../tests/data/sources/make_books.py"), dir.path(),
          "big"});
    make({QStringLiteral(ZELMO_BENCH_DIR "/../tests/data/sources/make_xls.py"), "--big", dir.path(),
          QString::number(kXlsRecords)});
    const QString xlsx = dir.filePath("big.xlsx");
    const QString xls = dir.filePath("big.xls");

    const double oursTime =
        best(dir, "ours", kRecords, [&](const QString& db) { return ours(xlsx, db, kRecords); });
    const double pythonTime = best(dir, "python", kRecords, [&](const QString& db) {
        return python("openpyxl_sqlite.py", xlsx, db);
    });
    const double oursXls = best(dir, "ours_xls", kXlsRecords,
                                [&](const QString& db) { return ours(xls, db, kXlsRecords); });
    const double xlrdTime = best(dir, "xlrd", kXlsRecords, [&](const QString& db) {
        return python("xlrd_sqlite.py", xls, db);
    });

    std::printf("price-list load of %d rows x 5 columns from .xlsx, best of %d:\n", kRecords,
                kRuns);
    std::printf(
        "  ours (streaming reader + one prepared insert, one transaction): %8.3f s  %.2f us/cell\n",
        oursTime, microsPerCell(oursTime, kRecords));
    std::printf("  python openpyxl read-only + sqlite3 executemany:               %8.3f s\n",
                pythonTime);
    std::printf("  python / ours = %.1f (target >= 10)\n", pythonTime / oursTime);
    std::printf("price-list load of %d rows x 5 columns from .xls (BIFF8, xlwt), best of %d:\n",
                kXlsRecords, kRuns);
    std::printf(
        "  ours (BIFF reader + one prepared insert, one transaction):      %8.3f s  %.2f us/cell\n",
        oursXls, microsPerCell(oursXls, kXlsRecords));
    std::printf("  python xlrd + sqlite3 executemany:                              %8.3f s\n",
                xlrdTime);
    std::printf("  xlrd / ours = %.1f; .xls per cell / .xlsx per cell = %.2f (target <= 1)\n",
                xlrdTime / oursXls,
                microsPerCell(oursXls, kXlsRecords) / microsPerCell(oursTime, kRecords));
    return 0;
}
