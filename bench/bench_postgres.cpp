// The two figures that tell whether team mode keeps up, on PostgreSQL beside SQLite:
//   the load of a supplier's price list of 100,000 DBF records (best of three, each into
//   an empty database), and
//   a price list of a million items: opening the list until the grid's first screen is
//   painted, the same after a commit, and the rest of the rows read from the event loop.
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

#include "price_file.h"
#include "pricelists/price_list_import.h"
#include "sources/table_source.h"
#include "store/connection_settings.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "ui/db_grid.h"

namespace {

constexpr int kLoadRuns = 3;
constexpr int kListRows = 1'000'000;

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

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

struct ListFigures {
    double fill = 0, open = 0, reopen = 0, rest = 0;
    int rows = 0;
};

ListFigures bigList(QApplication& app, const ConnectionSettings& where) {
    ListFigures f;
    Database db;
    db.setConnection(where);
    QElapsedTimer t;
    t.start();
    // One text both engines take.
    db.exec("with recursive n(i) as (select 1 union all select i+1 from n where i<" +
            QString::number(kListRows) +
            ") "
            "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) "
            "select 'Кабель ВВГнг-LS 3x' || (i % 97) || ' изделие ' || i, 'A' || i, i % 40, "
            "(i % 9000) || ',50', i % 120, 'RUB' from n");
    db.commit();
    f.fill = ms(t) / 1000;

    SqlList list(db, "SQL_compo", "select * from tcomponents");
    DbGrid grid("DBGrid1", list,
                {{"Наименование", "Fdescr"},
                 {"Цена", "fcena"},
                 {"Группа", "fgroup"},
                 {"Фирма", "ffirm"},
                 {"Артикул", "farticul"},
                 {"Валюта", "fvaluta"}});
    grid.resize(800, 400);
    grid.show();

    t.restart();
    list.open();
    grid.fitColumns();
    grid.viewport()->repaint();
    f.open = ms(t);

    db.commit();  // closes the list, as every change does
    t.restart();
    list.open();
    grid.fitColumns();
    grid.viewport()->repaint();
    f.reopen = ms(t);

    t.restart();
    while (!list.atEnd()) app.processEvents();
    f.rest = ms(t);
    f.rows = list.rowCount();
    return f;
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

    std::printf("list of %d items (grid of six columns):\n", kListRows);
    for (const auto& [label, driver] : drivers) {
        const ListFigures f = bigList(app, engines.fresh(driver));
        std::printf(
            "  %-10s open, first screen painted %8.1f ms; again after a commit %8.1f ms;\n"
            "  %-10s rest read from the event loop %8.1f ms (%d rows); filling the table "
            "%.1f s\n",
            label, f.open, f.reopen, "", f.rest, f.rows, f.fill);
    }
    return 0;
}
