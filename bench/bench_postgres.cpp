// The two figures that tell whether team mode keeps up, on PostgreSQL beside SQLite:
//   the load of a supplier's price list of 100,000 DBF records (best of three, each into
//   an empty database), and
//   a price list of a million items in its grid (list_figures.h): the first screen, and
//   right after opening the search, Ctrl+End and the re-reading that keeps a row far down,
//   each with its goal.
// PostgreSQL is the throwaway cluster bench/run.sh starts (scripts/pg-test-cluster.sh),
// reached over its Unix socket: ZELMO_BENCH_POSTGRES holds its maintenance connection.
// Without it only SQLite's figures are printed.
#include <libpq-fe.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "list_figures.h"
#include "price_file.h"
#include "pricelists/price_list_import.h"
#include "sources/table_source.h"
#include "store/connection_settings.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "ui/db_grid.h"

namespace {

constexpr int kLoadRuns = 3;


void maintenance(const QString& conninfo, const QString& sql) {
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QByteArray why = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    if (!ok) qFatal("%s: %s", qPrintable(sql), why.constData());
}

// A new, empty database of each engine for every run.
class Engines {
  public:
    explicit Engines(const QTemporaryDir& dir) : m_dir(dir) {
        m_server = qEnvironmentVariable("ZELMO_BENCH_POSTGRES");
    }
    bool hasPostgres() const { return !m_server.isEmpty(); }

    ConnectionSettings fresh(DatabaseDriver driver) {
        const QString name = QStringLiteral("bench%1").arg(++m_count);
        ConnectionSettings s;
        if (driver == DatabaseDriver::Sqlite) {
            s.fileName = m_dir.filePath(name + ".db");
            QFile::remove(s.fileName);
            return s;
        }
        maintenance(m_server, "drop database if exists " + name);
        maintenance(m_server, "create database " + name);
        QString conninfo = m_server;
        conninfo.replace(QRegularExpression(QStringLiteral("dbname=\\S+")), "dbname=" + name);
        return connectionFromArgument("postgres:" + conninfo);
    }

  private:
    const QTemporaryDir& m_dir;
    QString m_server;
    int m_count = 0;
};

double load(const ConnectionSettings& where, const QString& dbfPath) {
    Database db;
    db.setConnection(where);
    db.exec("delete from tcomponents");  // connected, the tables made, as in the window
    db.commit();
    QElapsedTimer t;
    t.start();
    const auto table = sources::openTable(dbfPath);
    pricelist::importPriceList(db, table.get(), {"1", "3", "2", "1", "1"}, 1, kRecords, "RUB");
    const double seconds = t.nsecsElapsed() / 1e9;
    SqlList count(db, "count", "select count(*) from tcomponents");
    count.open();
    if (count.value(0, 0).toInt() != kRecords)
        qFatal("the load stored %s rows", qPrintable(count.value(0, 0)));
    return seconds;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Engines engines(dir);
    const QString dbfPath = dir.filePath("price.dbf");
    {
        QFile f(dbfPath);
        const QByteArray bytes = dbfFile();
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(dbfPath));
    }
    std::vector<std::pair<const char*, DatabaseDriver>> drivers = {
        {"SQLite", DatabaseDriver::Sqlite}};
    if (engines.hasPostgres())
        drivers.push_back({"PostgreSQL", DatabaseDriver::Postgres});
    else
        std::printf("ZELMO_BENCH_POSTGRES is not set: SQLite only\n");

    std::printf("price-list load of %d DBF records, best of %d:\n", kRecords, kLoadRuns);
    for (const auto& [label, driver] : drivers) {
        double best = 1e9;
        for (int i = 0; i < kLoadRuns; ++i)
            best = std::min(best, load(engines.fresh(driver), dbfPath));
        std::printf("  %-10s %8.3f s\n", label, best);
    }

    for (const auto& [label, driver] : drivers) {
        Database db;
        db.setConnection(engines.fresh(driver));
        QElapsedTimer t;
        t.start();
        fillBigList(db);
        const double fill = msSince(t) / 1000;
        printListFigures(label, measureBigList(db));
        std::printf("  filling the table %.1f s\n", fill);
    }
    return 0;
}
