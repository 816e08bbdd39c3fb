// Loading a supplier's price list of 100,000 records (the largest range the window
// takes) from a dBase III file with Russian names in cp1251, three ways, side by side:
//   ours     the program's load: open the file, load every record, commit;
//   python   dbfread reads the file, sqlite3's executemany inserts in one transaction
//            (bench/price_import/dbfread_sqlite.py, timed inside the script);
//   shell    the sqlite3 shell's .import of the same rows as CSV (the whole process),
//            the practical floor for getting rows into SQLite.
// Every way starts from a new database file with the program's tables. Each is run
// five times; the best time counts. Targets: python / ours >= 5, shell / ours >= 1.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "price_file.h"
#include "pricelists/price_list_import.h"
#include "sources/table_source.h"
#include "store/database.h"
#include "store/sql_list.h"

namespace {

constexpr int kRuns = 5;

QByteArray csvField(const QString& text) {
    QString quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted.toUtf8() + '"';
}

// The rows the load stores, in the table's column order, with their _id.
QByteArray csvFile() {
    QByteArray out;
    for (int i = 1; i <= kRecords; ++i) {
        const Item it = item(i);
        QString price = it.price;
        out += QByteArray::number(i) + ',' + csvField(it.name.trimmed()) + ',' +
               csvField(it.article.leftJustified(kFields[1].length)) + ",1," +
               csvField(price.replace('-', ',').leftJustified(kFields[2].length)) + ",1,RUB\n";
    }
    return out;
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A new database file holding the program's tables.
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

double ours(const QString& dbfPath, const QString& dbPath) {
    Database db;
    db.setFileName(dbPath);
    db.exec("select 1");  // connected, as the window is when its lists are open
    QElapsedTimer t;
    t.start();
    const auto table = sources::openTable(dbfPath);
    pricelist::importPriceList(db, table.get(), {"1", "3", "2", "1", "1"}, 1, kRecords, "RUB");
    return t.nsecsElapsed() / 1e9;
}

double python(const QString& dbfPath, const QString& dbPath) {
    QProcess p;
    p.start("/usr/bin/python3",
            {QStringLiteral(ZELMO_BENCH_DIR "/price_import/dbfread_sqlite.py"), dbfPath, dbPath});
    if (!p.waitForFinished(600'000) || p.exitCode() != 0)
        qFatal("dbfread run failed: %s", p.readAllStandardError().constData());
    return p.readAllStandardOutput().trimmed().toDouble();
}

double shell(const QString& csvPath, const QString& dbPath) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start("sqlite3", {dbPath, ".import --csv " + csvPath + " tcomponents"});
    if (!p.waitForFinished(600'000) || p.exitCode() != 0)
        qFatal("sqlite3 .import failed: %s", p.readAllStandardError().constData());
    return t.nsecsElapsed() / 1e9;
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
    const QString dbfPath = dir.filePath("price.dbf");
    const QString csvPath = dir.filePath("price.csv");
    write(dbfPath, dbfFile());
    write(csvPath, csvFile());

    const double oursTime = best(dir, "ours", [&](const QString& db) { return ours(dbfPath, db); });
    const double pythonTime =
        best(dir, "python", [&](const QString& db) { return python(dbfPath, db); });
    const double shellTime =
        best(dir, "shell", [&](const QString& db) { return shell(csvPath, db); });

    std::printf("price-list load of %d DBF records (cp1251, dBase III), best of %d:\n", kRecords,
                kRuns);
    std::printf("  ours (reader + one prepared insert, one transaction): %8.3f s\n", oursTime);
    std::printf("  python dbfread + sqlite3 executemany:                %8.3f s\n", pythonTime);
    std::printf("  sqlite3 shell .import of the same rows as CSV:       %8.3f s\n", shellTime);
    std::printf("  python / ours = %.1f (target >= 5)\n", pythonTime / oursTime);
    std::printf("  shell / ours  = %.2f (target >= 1)\n", shellTime / oursTime);
    return 0;
}
