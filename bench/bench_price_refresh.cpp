// Refreshing a supplier's 100,000 items from the supplier's new price list in which
// every tenth price has changed, against a plain load of the same new file:
//   load     open the new file, load every record (appending), commit;
//   refresh  open the new file, read and match it with the 100,000 items, write the
//            10,000 new prices and their history rows, commit.
// Both start from a copy of one database holding the old list's 100,000 items. Each
// is run five times; the best time counts. Target: refresh / load <= 2.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "pricelists/price_list_import.h"
#include "pricelists/price_list_refresh.h"
#include "sources/table_source.h"
#include "store/database.h"

namespace {

constexpr int kRecords = 100'000;
constexpr int kRuns = 5;
// Columns 1 NAME C(100), 2 ARTICUL C(17), 3 PRICE C(14); cp1251.
constexpr int kWidths[] = {100, 17, 14};
const pricelist::MappingCells kMapping{"1", "3", "2", "1", "1"};

QByteArray cp1251(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80)
            out += char(u);
        else if (u >= 0x0410 && u <= 0x044F)
            out += char(0xC0 + (u - 0x0410));
        else
            out += '?';
    }
    return out;
}

// Record i of the old list (changed = false) or of the new one, where every tenth
// price is one rouble up.
QStringList record(int i, bool changed) {
    static const QString kinds[] = {
        "Кабель ВВГнг",          "Провод ПуГВ",     "Автоматический выключатель",
        "Щит распределительный", "Розетка двойная", "Светильник"};
    const int whole = i % 9000 + 1 + (changed && i % 10 == 0 ? 1 : 0);
    return {kinds[i % 6] + ' ' + QString::number(i % 97) + " поз. " + QString::number(i),
            "A-" + QString::number(i), QString::number(whole) + '-' + QString::number(i % 90 + 10)};
}

QByteArray dbfFile(bool changed) {
    const int fieldCount = int(std::size(kWidths));
    int recordLength = 1;
    for (int w : kWidths) recordLength += w;
    const int headerLength = 32 + 32 * fieldCount + 1;
    QByteArray out(headerLength, '\0');
    out[0] = 0x03;
    out[1] = char(126);
    out[2] = 12;
    out[3] = 17;
    qToLittleEndian<quint32>(kRecords, out.data() + 4);
    qToLittleEndian<quint16>(headerLength, out.data() + 8);
    qToLittleEndian<quint16>(recordLength, out.data() + 10);
    out[29] = char(0xC9);  // language driver: cp1251
    const char* names[] = {"NAME", "ARTICUL", "PRICE"};
    for (int f = 0; f < fieldCount; ++f) {
        char* d = out.data() + 32 + 32 * f;
        qstrncpy(d, names[f], 11);
        d[11] = 'C';
        d[16] = char(kWidths[f]);
    }
    out[headerLength - 1] = 0x0D;
    out.reserve(headerLength + kRecords * recordLength + 1);
    for (int i = 1; i <= kRecords; ++i) {
        out += ' ';
        const QStringList fields = record(i, changed);
        for (int f = 0; f < fieldCount; ++f)
            out += cp1251(fields[f]).leftJustified(kWidths[f], ' ', true);
    }
    out += char(0x1A);
    return out;
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The database every run starts from: the supplier, the group and the old list.
void baseDatabase(const QString& path, const QString& oldList) {
    Database db;
    db.setFileName(path);
    db.transact([&] {
        db.exec("insert into tfirms (fdescr) values ('Поставщик')");
        db.exec("insert into tgroups (fdescr) values ('Группа')");
    });
    const auto source = sources::openTable(oldList);
    const sources::TableSource& table = *source;
    pricelist::importPriceList(db, &table, kMapping, 1, kRecords, "RUB");
}

double load(const QString& newList, const QString& dbPath) {
    Database db;
    db.setFileName(dbPath);
    db.exec("select 1");  // connected, as the window is when its lists are open
    QElapsedTimer t;
    t.start();
    const auto source = sources::openTable(newList);
    const sources::TableSource& table = *source;
    const int added = pricelist::importPriceList(db, &table, kMapping, 1, kRecords, "RUB");
    const double seconds = t.nsecsElapsed() / 1e9;
    if (added != kRecords) qFatal("load added %d", added);
    return seconds;
}

double refresh(const QString& newList, const QString& dbPath) {
    Database db;
    db.setFileName(dbPath);
    db.exec("select 1");
    QElapsedTimer t;
    t.start();
    const auto source = sources::openTable(newList);
    const sources::TableSource& table = *source;
    const pricelist::RefreshPlan plan =
        pricelist::planRefresh(db, &table, kMapping, 1, kRecords, "RUB");
    const pricelist::RefreshResult result =
        pricelist::applyRefresh(db, plan, false, QDateTime::currentDateTime());
    const double seconds = t.nsecsElapsed() / 1e9;
    if (result.changed != kRecords / 10 || result.added != 0 ||
        plan.unchanged != kRecords - kRecords / 10)
        qFatal("refresh changed %d, added %d, left %d", result.changed, result.added,
               plan.unchanged);
    return seconds;
}

double best(const QString& base, const QString& work,
            const std::function<double(const QString&)>& run) {
    double bestTime = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        QFile::remove(work);
        if (!QFile::copy(base, work)) qFatal("cannot copy the database");
        bestTime = std::min(bestTime, run(work));
    }
    return bestTime;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString oldList = dir.filePath("old.dbf");
    const QString newList = dir.filePath("new.dbf");
    write(oldList, dbfFile(false));
    write(newList, dbfFile(true));
    const QString base = dir.filePath("base.db");
    baseDatabase(base, oldList);
    const QString work = dir.filePath("work.db");

    const double loadTime = best(base, work, [&](const QString& db) { return load(newList, db); });
    const double refreshTime =
        best(base, work, [&](const QString& db) { return refresh(newList, db); });

    std::printf("price-list refresh of %d items, %d prices changed, best of %d:\n", kRecords,
                kRecords / 10, kRuns);
    std::printf("  plain load of the new file (appends):          %8.3f s\n", loadTime);
    std::printf("  refresh from the new file (match and update):  %8.3f s\n", refreshTime);
    std::printf("  refresh / load = %.2f (target <= 2)\n", refreshTime / loadTime);
    return 0;
}
