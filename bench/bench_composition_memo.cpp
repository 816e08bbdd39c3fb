// Memory of the composition import when the records of a small table share one large
// memo (a designer's note pasted into every line) and all five fields are mapped to it:
// every record then writes five copies of the memo. The import writes each record as it
// reads it, so its peak memory must not grow with the number of records.
//   kRecords records, one memo of kMemoBytes, five fields mapped to the memo.
// Target: the process's peak resident memory grows by less than 64 MB during the import
// (reading every line first would hold kRecords × 5 × 2 × kMemoBytes ≈ 1 GB of text).
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>

#include "projects/composition_import.h"
#include "sources/table_source.h"
#include "store/database.h"

namespace {

constexpr int kRecords = 400;
constexpr int kMemoBytes = 256 * 1024;

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A dBase III table NAME C(20), NOTE M whose every record points at memo block 1.
void writeTable(const QString& dbfPath, const QString& dbtPath) {
    const int headerLength = 32 + 2 * 32 + 1;
    const int recordLength = 1 + 20 + 10;
    QByteArray dbf(headerLength, '\0');
    dbf[0] = char(0x83);
    qToLittleEndian<quint32>(kRecords, dbf.data() + 4);
    qToLittleEndian<quint16>(headerLength, dbf.data() + 8);
    qToLittleEndian<quint16>(recordLength, dbf.data() + 10);
    dbf[29] = char(0x26);
    qstrncpy(dbf.data() + 32, "NAME", 11);
    dbf[32 + 11] = 'C';
    dbf[32 + 16] = 20;
    qstrncpy(dbf.data() + 64, "NOTE", 11);
    dbf[64 + 11] = 'M';
    dbf[64 + 16] = 10;
    dbf[headerLength - 1] = 0x0D;
    for (int i = 1; i <= kRecords; ++i)
        dbf += ' ' + QByteArray("Line ").append(QByteArray::number(i)).leftJustified(20, ' ') +
               QByteArray("1").rightJustified(10, ' ');
    dbf += char(0x1A);
    write(dbfPath, dbf);

    QByteArray dbt(512, '\0');
    qToLittleEndian<quint32>(2 + kMemoBytes / 512 + 1, dbt.data());
    dbt += QByteArray(kMemoBytes, 'x') + "\x1a\x1a";
    write(dbtPath, dbt);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    writeTable(dir.filePath("memo.dbf"), dir.filePath("memo.dbt"));
    Database db;
    db.setFileName(dir.filePath("zelmo.db"));
    db.exec("select 1");
    const auto source = sources::openTable(dir.filePath("memo.dbf"));
    const sources::TableSource& table = *source;
    const long before = peakKilobytes();
    QElapsedTimer t;
    t.start();
    const int written = composition::importRecords(db, 1, 1, &table, {"2", "2", "2", "2", "2"},
                                                   {"1", "2", "3", "4", "5"}, 1, kRecords, true)
                            .written;
    const double seconds = t.nsecsElapsed() / 1e9;
    const double grewMb = (peakKilobytes() - before) / 1024.0;
    std::printf(
        "composition import: %d records × 5 fields of a %d KB memo in %.2f s; "
        "peak memory grew by %.1f MB (target < 64 MB): %s\n",
        written, kMemoBytes / 1024, seconds, grewMb, grewMb < 64 ? "ok" : "MISSED");
    return grewMb < 64 ? 0 : 1;
}
