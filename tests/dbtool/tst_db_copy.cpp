/*
 * Tests the zelmo-db copy command between a SQLite source file and a target from
 * support/test_backend.h that is either a SQLite file or PostgreSQL. Before each test, init
 * rebuilds the source from the SQL in kFixture. Each test runs zelmo-db as a child process and
 * compares every table in kTables on both sides through dumpSql, which keeps NULL apart from empty
 * text. The tests cover round trips that carry autoincrement counters, refusal to overwrite a
 * target that holds rows unless --replace is given, leaving nothing behind on failure, and exit
 * codes 2 for bad arguments, 3 for a filled target and 4 for a database that cannot be opened.
 */
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "support/test_backend.h"

namespace {

// The 13 tables compared after each copy, in this order.
const char* const kTables[] = {"tfirms",         "tgroups",        "tcomponents",   "tprojects",
                               "tobjects",       "tpro_complects", "tmy_complects", "tfirm_sources",
                               "tprice_history", "trates",         "tpro_profiles", "tmatch_memory",
                               "tmy_offers"};

// An estimator's file as the program leaves it after some years: every table, Cyrillic
// texts, an empty text beside a NULL, texts with tabs, line feeds and backslashes, gaps in
// the keys, and a deleted last row, so that the file's counter is past the largest key.
const char* const kFixture[] = {
    "create table tfirms (_id integer primary key autoincrement, fdescr varchar(180), "
    "fnumcols varchar(20))",
    "create table tgroups (_id integer primary key autoincrement, fdescr varchar(180))",
    "create table tcomponents (_id integer primary key autoincrement, Fdescr varchar(180), "
    "farticul varchar(17), ffirm integer, fcena varchar(50), fgroup integer, "
    "fvaluta varchar(3))",
    "create table tprojects (_id integer primary key autoincrement, fdescr varchar(180), "
    "fsumm varchar(50))",
    "create table tobjects (_id integer primary key autoincrement, fdescr varchar(180), "
    "fsumm varchar(50), fproject integer, fquantity integer)",
    "create table tpro_complects (_id integer primary key autoincrement, fdescr varchar(180), "
    "fmodel varchar(120), fizm varchar(10), ffirm varchar(180), fquantity varchar(50), "
    "fproject integer, fobject integer)",
    "create table tmy_complects (_id integer primary key autoincrement, fdescr_pro "
    "varchar(180), fizm varchar(10), fquantity varchar(50), fcena varchar(50), fskidka "
    "varchar(50), fsumm varchar(50), ffirm varchar(120), fgroup varchar(120), fdescr_f "
    "varchar(180), fproject varchar(120), fobject varchar(120), farticul varchar(17), fmodel "
    "varchar(120), fvaluta varchar(3))",
    "create table tfirm_sources (ffirm integer primary key, fencoding varchar(20), fsheet "
    "varchar(180), fseparator varchar(10))",
    "create table tprice_history (_id integer primary key autoincrement, fcomponent integer, "
    "fdate varchar(19), fcena_old varchar(50), fvaluta_old varchar(3), fcena varchar(50), "
    "fvaluta varchar(3))",
    "create table trates (_id integer primary key autoincrement, fdate varchar(10), fdate_req "
    "varchar(10), fcode varchar(3), fnominal varchar(10), fvalue varchar(50), ffetched "
    "varchar(19))",
    "create table tpro_profiles (_id integer primary key autoincrement, fproject integer, "
    "flayout varchar(4000), fnumcols varchar(100))",
    "insert into tpro_profiles values (2, 3, 'ПОЗ|NAME|MODEL|UNIT|QTY', '2;3;4;5;0;6;0;0')",
    "create table tmatch_memory (_id integer primary key autoincrement, fkey varchar(400), "
    "fdescr_pro varchar(180), fmodel varchar(120), ffirm varchar(120), farticul varchar(17), "
    "fdescr_f varchar(180), fproject varchar(120), fobject varchar(120), fdate varchar(19))",
    "insert into tmatch_memory values (4, 'poзetka p-1', 'Розетка', 'Р-1', 'ЭлектроСнаб', 'AB-1', "
    "'Розетка Этюд', 'Школа № 5', 'Корпус А', '2026-12-17 10:00:00')",
    "create table tmy_offers (_id integer primary key autoincrement, fproject varchar(120), "
    "fobject varchar(120), fline integer, fdescr_pro varchar(180), fmodel varchar(120), "
    "fmark varchar(20), fhint varchar(400), frank integer, fcomponent integer, fscore integer, "
    "fremembered integer, fdescr_f varchar(180), ffirm varchar(120), farticul varchar(17), "
    "fcena varchar(50), fvaluta varchar(3), fwhy varchar(1000))",
    "insert into tmy_offers values (3, 'Школа № 5', 'Корпус А', 1, 'Розетка', 'Р-1', 'chosen', "
    "'Выбран вариант подбора', 0, 1, 87, 0, 'Розетка Этюд', 'ЭлектроСнаб', 'AB-1', '7,50', "
    "'RUB', 'совпадает: белый')",
    "insert into tfirms values (1, 'ЭлектроСнаб', '1;2;3;0;4'), (4, 'Щит-Маркет', ''), "
    "(9, 'Уходит', NULL)",
    "delete from tfirms where _id = 9",
    "insert into tgroups values (2, 'Кабели'), (3, 'Автоматы «ABB»')",
    "insert into tcomponents values (1, 'Кабель ВВГнг 3х2,5', '0012', 1, '12,50', 2, 'RUB'), "
    "(7, 'Щит ЩРн-12' || char(9) || 'в нише', '', 4, NULL, 3, 'USD'), "
    "(8, 'Строка' || char(10) || 'вторая \\ с обратной чертой', NULL, NULL, '1 250,00', NULL, "
    "'')",
    "insert into tprojects values (3, 'Школа № 5', '10 500,00'), (5, 'Дом', NULL)",
    "insert into tobjects values (1, 'Корпус А', '', 3, 2), (6, 'Корпус Б', NULL, 3, NULL)",
    "insert into tpro_complects values (2, 'Розетка ''Этюд''', 'Р-1', 'шт', 'ЭлектроСнаб', "
    "'12', 3, 1)",
    "insert into tmy_complects values (10, 'Розетка', 'шт', '12', '7,50', '5', '85,50', "
    "'ЭлектроСнаб', 'Кабели', 'Розетка Этюд', 'Школа № 5', 'Корпус А', 'AB-1', 'Р-1', 'RUB')",
    "insert into tfirm_sources values (1, 'cp1251', 'Лист1', ';'), (4, '', NULL, NULL)",
    "insert into tprice_history values (3, 1, '2026-12-01 10:00:00', '11,00', 'RUB', '12,50', "
    "'RUB')",
    "insert into trates values (1, '2026-12-17', '2026-12-17', 'USD', '1', '92,50', "
    "'2026-12-17 09:00:00')",
};

// Opens file as SQLite under a fresh random connection name, runs body, then drops the connection.
// The QSqlDatabase lives in an inner block so that no handle remains when removeDatabase runs, as
// Qt requires.
template <class F>
void withSqlite(const QString& file, F&& body) {
    // A random name keeps the connections of successive calls apart within one process.
    const QString name = QStringLiteral("copy-%1").arg(QRandomGenerator::global()->generate());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        if (!db.open()) throw std::runtime_error("cannot open " + file.toStdString());
        body(db);
    }
    QSqlDatabase::removeDatabase(name);
}

// Runs the kFixture statements in order on file; the first failing statement throws with the
// SQLite error text.
void writeFixture(const QString& file) {
    withSqlite(file, [](QSqlDatabase& db) {
        QSqlQuery q(db);
        for (const char* sql : kFixture)
            if (!q.exec(QString::fromUtf8(sql)))
                throw std::runtime_error(q.lastError().text().toStdString());
    });
}

// Runs sql on a SQLite file and returns each row as its values joined by '|', for example
// "tfirms|10" for a name and a counter.
QStringList sqliteRows(const QString& file, const QString& sql) {
    QStringList rows;
    withSqlite(file, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql)) throw std::runtime_error(q.lastError().text().toStdString());
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) cells << q.value(i).toString();
            rows << cells.join('|');
        }
    });
    return rows;
}

// A table's rows in an engine-neutral form that tells NULL from an empty text.
QString dumpSql(const QString& table, const QStringList& columns, const QString& key) {
    QStringList cells;
    for (const QString& c : columns)
        cells << QStringLiteral("case when %1 is null then 'NULL' else '=' || %1 end").arg(c);
    return QStringLiteral("select %1 from %2 order by %3")
        .arg(cells.join(" || '|' || "), table, key);
}

QStringList columnsOf(const QString& file, const QString& table) {
    QStringList names;
    for (const QString& row : sqliteRows(file, QStringLiteral("pragma table_info(%1)").arg(table)))
        names << row.section('|', 1, 1);
    return names;
}

// tfirm_sources is keyed by ffirm and has no _id; every other fixture table is ordered by _id.
QString keyOf(const QString& table) {
    return table == QLatin1String("tfirm_sources") ? QStringLiteral("ffirm")
                                                   : QStringLiteral("_id");
}

// Exit code of zelmo-db and its standard error; code is -1 on a timeout and -2 on an abnormal
// exit.
struct Run {
    int code;
    QString err;
};

// Runs zelmo-db with args, waiting up to 120 seconds before giving up.
Run zelmoDb(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral(ZELMO_BIN_DIR "/zelmo-db"), args);
    if (!tool.waitForFinished(120000)) return {-1, "timed out"};
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -2,
            QString::fromUtf8(tool.readAllStandardError())};
}

// A PostgreSQL target is passed as "postgres:" followed by its conninfo, a SQLite target as its
// file name.
QString argumentFor(const TestDatabaseTarget& target) {
    return target.isPostgres() ? QStringLiteral("postgres:") + target.settings().conninfo
                               : target.settings().fileName;
}

}  // namespace

class TstDbCopy : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The SQLite source file that init rebuilds before each test.
    QString source() const { return dir.filePath("estimator.db"); }

    // Each table of the fixture compares equal on the target.
    void compareTables(const QString& original, const std::function<QStringList(QString)>& rows) {
        // For each table the column list comes from the source, and the same dump query runs on
        // the original and on the other side.
        for (const char* t : kTables) {
            const QStringList columns = columnsOf(original, t);
            const QString sql = dumpSql(t, columns, keyOf(t));
            QCOMPARE(rows(sql), sqliteRows(original, sql));
        }
    }

  private Q_SLOTS:
    // Runs before each test: removes the source, zelmo.db and the backups folder from the shared
    // directory, then writes a fresh fixture, so no test sees another's leftovers.
    void init() {
        QFile::remove(source());
        QFile::remove(dir.filePath("zelmo.db"));
        QDir(dir.filePath("backups")).removeRecursively();
        writeFixture(source());
    }

    void copiesEveryTableThereAndBack() {
        TestDatabaseTarget target(dir.path());
        const Run there = zelmoDb({"copy", source(), argumentFor(target)});
        QVERIFY2(there.code == 0, qPrintable(there.err));
        // The summary on standard error gives a row count per table; tcomponents has three rows.
        QVERIFY2(there.err.contains("tcomponents: записей: 3"), qPrintable(there.err));
        compareTables(source(), [&](const QString& sql) { return target.query(sql); });

        // New rows continue after the largest key ever given, the deleted one included.
        target.execute(
            "insert into tfirms (fdescr) values ('Новый поставщик');\n"
            "insert into tcomponents (fdescr) values ('Новая позиция');\n"
            "insert into tgroups (fdescr) values ('Новая группа');\n"
            "insert into trates (fcode) values ('EUR')");
        // tfirms reaches 10, not 9: the fixture inserted id 9 and deleted it, so the copied
        // counter already stood at 9. Likewise tcomponents goes from 8 to 9, tgroups from 3 to 4
        // and trates from 1 to 2.
        QCOMPARE(target.query("select _id from tfirms where fdescr = 'Новый поставщик'"),
                 QStringList{"10"});
        QCOMPARE(target.query("select _id from tcomponents where fdescr = 'Новая позиция'"),
                 QStringList{"9"});
        QCOMPARE(target.query("select _id from tgroups where fdescr = 'Новая группа'"),
                 QStringList{"4"});
        QCOMPARE(target.query("select _id from trates where fcode = 'EUR'"), QStringList{"2"});

        // And back into a new file: the same rows, and the counters where they now are.
        const QString back = dir.filePath("back.db");
        QFile::remove(back);
        const Run home = zelmoDb({"copy", argumentFor(target), back});
        QVERIFY2(home.code == 0, qPrintable(home.err));
        // sqlite_sequence in the copy back must hold the counters reached on the target, so
        // counters travel with the rows.
        QCOMPARE(sqliteRows(back,
                            "select name, seq from sqlite_sequence where name in "
                            "('tfirms', 'tcomponents', 'tgroups', 'trates') order by name"),
                 (QStringList{"tcomponents|9", "tfirms|10", "tgroups|4", "trates|2"}));
        // Deleting the row with the largest _id in each of the four tables removes the rows
        // inserted on the target, so the copy back compares equal to the source.
        withSqlite(back, [](QSqlDatabase& db) {
            QSqlQuery q(db);
            for (const char* t : {"tfirms", "tcomponents", "tgroups", "trates"})
                QVERIFY(q.exec(QStringLiteral("delete from %1 where _id = (select max(_id) "
                                              "from %1)")
                                   .arg(t)));
        });
        compareTables(source(), [&](const QString& sql) { return sqliteRows(back, sql); });
    }

    // A second copy into a target that holds rows must stop with code 3, name the table and its
    // row count, point to --replace, and leave the target's rows as they were.
    void targetThatHoldsRowsIsLeftAlone() {
        TestDatabaseTarget target(dir.path());
        QCOMPARE(zelmoDb({"copy", source(), argumentFor(target)}).code, 0);
        target.execute(
            "update tcomponents set fcena = '99,00' where _id = 1;\n"
            "insert into tgroups (fdescr) values ('Добавлена на сервере')");
        // Taken after the changes on the target, so an equal result later shows the refused copy
        // touched nothing.
        const QStringList before = target.query("select _id, fdescr, fcena from tcomponents");

        const Run again = zelmoDb({"copy", source(), argumentFor(target)});
        QCOMPARE(again.code, 3);
        QVERIFY2(again.err.contains("tcomponents (записей: 3)"), qPrintable(again.err));
        QVERIFY2(again.err.contains("--replace"), qPrintable(again.err));
        QCOMPARE(target.query("select _id, fdescr, fcena from tcomponents"), before);

        // --replace: the target becomes the source's copy, its own rows gone.
        const Run replaced = zelmoDb({"copy", "--replace", source(), argumentFor(target)});
        QVERIFY2(replaced.code == 0, qPrintable(replaced.err));
        compareTables(source(), [&](const QString& sql) { return target.query(sql); });

        // The file's rows went only after a copy of it was put into backups beside it; a
        // server's database is its administrator's to back up (pg_dump).
        if (target.isPostgres()) {
            QVERIFY2(!replaced.err.contains("Резервная копия"), qPrintable(replaced.err));
            return;
        }
        // For a SQLite target the backups folder beside its file must hold exactly one
        // *-replace.db, and the summary must give its path.
        const QDir copies(QFileInfo(target.settings().fileName).absoluteDir().filePath("backups"));
        const QStringList names = copies.entryList({"*-replace.db"}, QDir::Files);
        QCOMPARE(names.size(), 1);
        QVERIFY2(
            replaced.err.contains("Резервная копия базы-приёмника: " + copies.filePath(names[0])),
            qPrintable(replaced.err));
        // The backup still holds the price changed on the target before the replace, which shows
        // it was taken before those rows went.
        QCOMPARE(
            sqliteRows(copies.filePath(names[0]), "select fcena from tcomponents where _id = 1"),
            QStringList{"99,00"});
    }

    // A failure part way leaves the target as it was: nothing created, no file left.
    void failurePartWayLeavesNothing() {
        // Adds a column fnote to the source that the copy refuses, as its message naming «fnote»
        // shows, so the copy fails.
        withSqlite(source(), [](QSqlDatabase& db) {
            QSqlQuery q(db);
            QVERIFY(q.exec("alter table tprice_history add column fnote varchar(10)"));
        });
        TestDatabaseTarget target(dir.path());
        const Run r = zelmoDb({"copy", source(), argumentFor(target)});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("«fnote»") && r.err.contains("ничего не изменено"),
                 qPrintable(r.err));
        // The target must hold no tables in PostgreSQL's public schema, or no file at all when it
        // is SQLite.
        if (target.isPostgres())
            QCOMPARE(target.query("select count(*) from pg_tables where schemaname = 'public'"),
                     QStringList{"0"});
        else
            QVERIFY(!QFile::exists(target.settings().fileName));
    }

    // SQLite took an empty text in a number column (the program binds an empty field so);
    // PostgreSQL keeps only numbers there. The empty text goes as NULL, which the program
    // reads the same, and the summary says how many per column.
    void emptyTextInANumberColumnGoesAsNull() {
        // Only PostgreSQL rejects text in an integer column, so on SQLite there is nothing to
        // test.
        if (!testOnPostgres()) QSKIP("SQLite keeps any value in any column");
        withSqlite(source(), [](QSqlDatabase& db) {
            QSqlQuery q(db);
            // Row 7 puts empty text in fquantity and row 8 a single space in fproject; both are
            // integer columns.
            QVERIFY(q.exec("insert into tobjects values (7, 'Склад', '', 3, '')"));
            QVERIFY(q.exec("insert into tobjects values (8, 'Навес', '', ' ', 2)"));
        });
        TestDatabaseTarget target(dir.path());
        const Run r = zelmoDb({"copy", source(), argumentFor(target)});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("tobjects: пустой текст в числовом столбце записан как пустое "
                                "значение (NULL), как его читает программа: fproject — 1, "
                                "fquantity — 1"),
                 qPrintable(r.err));
        // Row 7 keeps fproject and gets NULL in fquantity; row 8 gets NULL in fproject and keeps
        // fquantity. fsumm is a text column, so its empty text stays empty text, and the summary
        // counts one per column.
        QCOMPARE(target.query("select _id, fsumm, fproject is null, fquantity is null from "
                              "tobjects where _id in (7, 8) order by _id"),
                 QStringList({"7||f|t", "8||t|f"}));
    }

    // A text that is no number at all is not guessed at: the copy fails in the server,
    // after tables were made and rows sent, and none stay.
    void valueTheServerRefusesLeavesNothing() {
        if (!testOnPostgres()) QSKIP("SQLite keeps any value in any column");
        withSqlite(source(), [](QSqlDatabase& db) {
            QSqlQuery q(db);
            // 'два' is a word, not a number, so the server refuses it in the integer column
            // fquantity.
            QVERIFY(q.exec("insert into tobjects values (7, 'Склад', '', 3, 'два')"));
        });
        TestDatabaseTarget target(dir.path());
        const Run r = zelmoDb({"copy", source(), argumentFor(target)});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("Копирование не выполнено") && r.err.contains("fquantity"),
                 qPrintable(r.err));
        QCOMPARE(target.query("select count(*) from pg_tables where schemaname = 'public'"),
                 QStringList{"0"});
    }

    // A password inside a connection string, a single database, an unknown command or the same
    // file twice end with code 2; a missing source file or an unreachable server end with code 4.
    void badCommandLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("password in the target")
            << QStringList{"copy", "a.db", "postgres:host=srv dbname=z password=secret"} << 2
            << "Пароль";
        QTest::newRow("password in the source")
            << QStringList{"copy", "postgres:service=firm password=secret", "b.db"} << 2
            << "Пароль";
        QTest::newRow("one database") << QStringList{"copy", "a.db"} << 2 << "две базы";
        QTest::newRow("unknown command") << QStringList{"move", "a.db", "b.db"} << 2 << "move";
        QTest::newRow("same file") << QStringList{"copy", "a.db", "a.db"} << 2 << "совпадают";
        QTest::newRow("no source file")
            << QStringList{"copy", "absent.db", "b.db"} << 4 << "absent.db";
        // Nothing listens on this socket: the server is not there.
        QTest::newRow("server not there")
            << QStringList{"copy", "SOURCE", "postgres:host=/nonexistent port=5 dbname=z"} << 4
            << "Не удалось подключиться к базе «PostgreSQL: dbname=z host=/nonexistent port=5»";
    }
    void badCommandLines() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        // Replaces the word SOURCE in the arguments with the fixture's path, which depends on the
        // temporary directory.
        args.replaceInStrings("SOURCE", source());
        // Relative names such as a.db and b.db resolve inside the temporary directory, where the
        // test then checks that b.db was not created.
        QDir::setCurrent(dir.path());
        const Run r = zelmoDb(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY(!QFile::exists(dir.filePath("b.db")));
    }

    // An unreachable source server ends with code 4 and creates no target file.
    void sourceServerNotThereWritesNoFile() {
        const QString target = dir.filePath("never.db");
        const Run r = zelmoDb({"copy", "postgres:host=/nonexistent port=5 dbname=z", target});
        QCOMPARE(r.code, 4);
        QVERIFY(!QFile::exists(target));
    }

    // The --help text on standard output must list exit codes 0, 3 and 4 with their meanings.
    void helpListsTheExitCodes() {
        QProcess tool;
        tool.start(QStringLiteral(ZELMO_BIN_DIR "/zelmo-db"), {"--help"});
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitCode(), 0);
        const QString help = QString::fromUtf8(tool.readAllStandardOutput());
        for (const char* line : {"  0  скопировано", "  3  в базе-приёмнике уже есть записи",
                                 "  4  не удалось открыть"})
            QVERIFY2(help.contains(QString::fromUtf8(line)), line);
    }
};

QTEST_GUILESS_MAIN(TstDbCopy)
#include "tst_db_copy.moc"
