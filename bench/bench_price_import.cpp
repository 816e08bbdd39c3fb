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

#include "pricelists/price_list_import.h"
#include "sources/table_source.h"
#include "store/database.h"
#include "store/sql_list.h"

namespace {

constexpr int kRecords = 100'000;
constexpr int kRuns = 5;

struct FieldSpec {
    const char* name;
    char type;
    int length;
};
// Columns 1 NAME, 2 ARTICUL, 3 PRICE, 4 UNIT, 5 QTY.
constexpr FieldSpec kFields[] = {{"NAME", 'C', 100},
                                 {"ARTICUL", 'C', 17},
                                 {"PRICE", 'C', 14},
                                 {"UNIT", 'C', 8},
                                 {"QTY", 'N', 8}};

QByteArray cp1251(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80)
            out += char(u);
        else if (u >= 0x0410 && u <= 0x044F)
            out += char(0xC0 + (u - 0x0410));
        else if (u == 0x0401)
            out += char(0xA8);
        else if (u == 0x0451)
            out += char(0xB8);
        else if (u == 0x00AB)
            out += char(0xAB);
        else if (u == 0x00BB)
            out += char(0xBB);
        else
            out += '?';
    }
    return out;
}

struct Item {
    QString name;  // as stored in the file: blanks around some
    QString article;
    QString price;  // with a dash for the decimal separator, as some suppliers write
};

Item item(int i) {
    static const QString kinds[] = {
        "Кабель ВВГнг-LS",           "Провод ПуГВ",     "Автоматический выключатель",
        "Щит распределительный ЩРН", "Розетка двойная", "Светильник"};
    static const QString makers[] = {"ЭТМ", "Элком", "ИЭК", "Шнайдер", "Легранд"};
    const QString name = kinds[i % 6] + ' ' + QString::number(i % 97) + "х" +
                         QString::number(i % 7 + 1) + " «" + makers[i % 5] + "» поз. " +
                         QString::number(i);
    return {i % 10 == 0 ? "  " + name + ' ' : name, "A-" + QString::number(i),
            QString::number(i % 9000 + 1) + '-' + QString::number(i % 90 + 10)};
}

QByteArray dbfFile() {
    const int fieldCount = int(std::size(kFields));
    int recordLength = 1;
    for (const FieldSpec& f : kFields) recordLength += f.length;
    const int headerLength = 32 + 32 * fieldCount + 1;
    QByteArray out(headerLength, '\0');
    out[0] = 0x03;  // dBase III
    out[1] = char(124);
    out[2] = 5;
    out[3] = 1;
    qToLittleEndian<quint32>(kRecords, out.data() + 4);
    qToLittleEndian<quint16>(headerLength, out.data() + 8);
    qToLittleEndian<quint16>(recordLength, out.data() + 10);
    out[29] = char(0xC9);  // language driver: cp1251
    for (int f = 0; f < fieldCount; ++f) {
        char* d = out.data() + 32 + 32 * f;
        qstrncpy(d, kFields[f].name, 11);
        d[11] = kFields[f].type;
        d[16] = char(kFields[f].length);
    }
    out[headerLength - 1] = 0x0D;
    out.reserve(headerLength + kRecords * recordLength + 1);
    for (int i = 1; i <= kRecords; ++i) {
        const Item it = item(i);
        out += ' ';
        out += cp1251(it.name).leftJustified(kFields[0].length, ' ', true);
        out += cp1251(it.article).leftJustified(kFields[1].length, ' ', true);
        out += cp1251(it.price).leftJustified(kFields[2].length, ' ', true);
        out += cp1251("шт").leftJustified(kFields[3].length, ' ', true);
        out += QByteArray::number(i % 500).rightJustified(kFields[4].length, ' ', true);
    }
    out += char(0x1A);
    return out;
}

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
