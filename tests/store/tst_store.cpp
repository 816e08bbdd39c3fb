/*
 * Tests the database layer against a real database given by TestDatabaseTarget: PostgreSQL when
 * isPostgres says so, otherwise the SQLite file at dbPath. The tests cover how tables are created,
 * parameter binding, units of work that roll back on failure, batched statements, and SqlList
 * reading rows in chunks, searching past them, reading ahead and keeping the current row across
 * re-reading. init gives each test a fresh target and cleanup drops it; each test makes its own
 * Database and connects it through the target. A commit closes every open list, and opening one
 * again reads it anew, which many tests use to see what they changed. The last tests cover
 * type-ahead search, filter choice, keyed statements and IniFile, which need little or no
 * database.
 */
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "store/app_error.h"
#include "store/database.h"
#include "store/filter_choice.h"
#include "store/ini_file.h"
#include "store/sql_list.h"
#include "store/type_ahead.h"
#include "support/test_backend.h"

class StoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString dbPath() const { return dir.filePath("zelmo.db"); }

    // All remaining rows are read first, so the result is the whole column and not only the chunk
    // read so far.
    QStringList column(SqlList& list, const QString& field) {
        list.fetchAll();
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r) out << list.value(r, field);
        return out;
    }

    // Made in init and released in cleanup, so every test function connects to a freshly prepared
    // database.
    std::unique_ptr<TestDatabaseTarget> target;

    // One group stored, and a trigger that turns away a group named "отвергнуть".
    static void refuseGroup(Database& db) {
        // The committed row "было" is the state that every failed unit below must leave behind.
        db.exec("insert into tgroups (fdescr) values ('было')");
        // refusingTrigger may give several statements; each runs on its own.
        for (const QString& sql :
             refusingTrigger("tgroups", "new.fdescr = 'отвергнуть'", "строка отвергнута"))
            db.exec(sql);
        // The commit makes the row and the trigger part of the state that a rollback returns to.
        db.commit();
    }

  private Q_SLOTS:
    // Removing the file before making the target gives the SQLite case an empty file; the target
    // is made anew in either case.
    void init() {
        QFile::remove(dbPath());
        target = std::make_unique<TestDatabaseTarget>(dir.path());
    }
    void cleanup() { target.reset(); }

    // Connecting to a new database creates the tables; each must then exist and be empty.
    void newFileGetsEverySeventable() {
        Database db;
        target->connect(db);
        for (const char* table : {"tfirms", "tgroups", "tcomponents", "tprojects", "tobjects",
                                  "tpro_complects", "tmy_complects"}) {
            SqlList list(db, "l", QString("select * from ") + table);
            list.open();
            QVERIFY2(list.isEmpty(), table);
        }
        SqlList my(db, "my", "select * from tmy_complects");
        my.open();
        // tmy_complects must have 15 columns with fvaluta last, so a change in the column order
        // shows.
        QCOMPARE(my.columnCount(), 15);
        QCOMPARE(my.columnName(14), QString("fvaluta"));
    }

    // The table is made with only two columns, before Database connects, through a separate
    // connection.
    void existingTableIsNotAltered() {
        if (target->isPostgres()) {
            postgresQuery(target->settings().conninfo,
                          "create table tfirms (_id bigint primary key, fdescr text)");
        } else {
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
            raw.setDatabaseName(dbPath());
            QVERIFY(raw.open());
            QSqlQuery(raw).exec(
                "create table tfirms (_id integer primary key, fdescr varchar(180))");
            raw.close();
        }
        // raw has gone out of scope by now, so no handle to the connection remains when it is
        // removed.
        QSqlDatabase::removeDatabase("raw");
        Database db;
        target->connect(db);
        SqlList firms(db, "firms", "select * from tfirms");
        firms.open();
        // Connecting must leave an existing table as it is: still two columns, with no fnumcols
        // added.
        QCOMPARE(firms.columnCount(), 2);
        try {
            db.exec("update tfirms set fnumcols=? where _id=1", {"1,2,3"});
            QFAIL("a missing column must fail");
        } catch (const AppError& e) {
            // The error must name the missing column.
            QVERIFY(e.message().contains("fnumcols"));
        }
    }

    void textsAreBoundExactly() {
        Database db;
        target->connect(db);
        // The text holds both kinds of quote, a semicolon and a comment mark; bound as a
        // parameter, it must be stored and matched exactly as given.
        const QString name = "O'Brien \"Щит\"; drop table tfirms; --";
        db.exec("insert into tfirms (fdescr) values (?)", {name});
        db.commit();
        SqlList firms(db, "firms", "select * from tfirms where fdescr=?");
        // The constructor takes no bound values, so the ? gets its value here.
        firms.setQueryText("select * from tfirms where fdescr=?", {name});
        firms.open();
        QCOMPARE(firms.rowCount(), 1);
        QCOMPARE(firms.field(u"fdescr"), name);
    }

    // Opening an open list does not read it again: the row inserted afterwards is not seen, and
    // the current row stays.
    void openingAnOpenListChangesNothing() {
        Database db;
        target->connect(db);
        db.exec("insert into tgroups (fdescr) values ('a'), ('b')");
        SqlList groups(db, "groups", "select * from tgroups");
        groups.open();
        groups.setCurrentRow(1);
        db.exec("insert into tgroups (fdescr) values ('c')");
        groups.open();
        QCOMPARE(groups.currentRow(), 1);
        QCOMPARE(groups.rowCount(), 2);
    }

    void commitClosesEveryList() {
        Database db;
        target->connect(db);
        SqlList a(db, "a", "select * from tfirms"), b(db, "b", "select * from tgroups");
        a.open();
        b.open();
        db.exec("insert into tfirms (fdescr) values ('x')");
        // The commit closes both lists; opening one again reads the committed row and starts at
        // row 0.
        db.commit();
        QVERIFY(!a.isOpen());
        QVERIFY(!b.isOpen());
        a.open();
        QCOMPARE(a.rowCount(), 1);
        QCOMPARE(a.currentRow(), 0);
    }

    void failedUnitLeavesDatabaseAsBefore() {
        Database db;
        target->connect(db);
        db.exec("insert into tfirms (fdescr) values ('kept')");
        db.commit();
        SqlList firms(db, "firms", "select * from tfirms");
        SqlList groups(db, "groups", "select * from tgroups");
        firms.open();
        groups.open();
        groups.close();  // as a window closes the list it is about to change
        // The missing table makes the unit throw AppError; the insert and the delete before it
        // must be undone.
        QVERIFY_THROWS_EXCEPTION(AppError, db.transact([&] {
            db.exec("insert into tfirms (fdescr) values ('lost')");
            db.exec("delete from tfirms where fdescr='kept'");
            db.exec("insert into nosuchtable values (1)");
        }));
        // The lists that were open, and the one the action closed, are read again.
        QVERIFY(firms.isOpen());
        QVERIFY(groups.isOpen());
        // Only "kept": the insert of "lost" and the delete of "kept" were rolled back.
        QCOMPARE(column(firms, "fdescr"), QStringList{"kept"});
        // Nothing of the failed unit waits for the next commit.
        db.exec("insert into tgroups (fdescr) values ('g')");
        // If the failed statements still waited in the connection, this commit would store them;
        // the read after it shows they do not.
        db.commit();
        firms.open();
        QCOMPARE(column(firms, "fdescr"), QStringList{"kept"});
    }

    // A row the database turns away among batched runs fails the unit with the same
    // words as an unbatched run, whether the answer comes with a later run or at the
    // flush, and nothing of the batch stays.
    void refusedBatchedRunFailsTheUnit_data() {
        // The run, counted from 1, that gets the refused name. 1500 falls in the second thousand
        // runs; 2500 is the last run, so its answer only comes at the flush.
        QTest::addColumn<int>("refused");
        QTest::newRow("first row") << 1;
        QTest::newRow("in the second thousand") << 1500;
        QTest::newRow("last row, answered at the flush") << 2500;
    }
    void refusedBatchedRunFailsTheUnit() {
        QFETCH(int, refused);
        Database db;
        target->connect(db);
        refuseGroup(db);
        const QString insert = "insert into tgroups (fdescr) values (?)";
        QString unbatched;
        try {
            // The same refused row without batching gives the reference message that every batched
            // case must match.
            db.transact([&] { db.prepare(insert).bind(1, QString("отвергнуть")).run(); });
        } catch (const AppError& e) {
            unbatched = e.message();
        }
        QVERIFY2(unbatched.contains("строка отвергнута"), qPrintable(unbatched));
        int ran = 0;
        try {
            db.transact([&] {
                Statement add = db.prepare(insert);
                add.setBatched();
                for (int i = 1; i <= 2500; ++i) {
                    add.bind(1, i == refused ? QString("отвергнуть") : "g" + QString::number(i))
                        .run();
                    // ran counts only runs that returned; it stops at the run that threw.
                    ++ran;
                }
                add.flush();
            });
            QFAIL("the refused row must fail the unit");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), unbatched);
        }
        // Told within the thousand runs that follow it, not at the end of a long load.
        QVERIFY2(ran >= refused - 1 && ran < refused + 1000, qPrintable(QString::number(ran)));
        // Only the row committed by refuseGroup remains.
        QCOMPARE(target->query("select fdescr from tgroups"), QStringList{"было"});
        // The connection goes on working after the rollback.
        db.exec(insert, {"после"});
        db.commit();
        QCOMPARE(target->query("select count(*) from tgroups"), QStringList{"2"});
    }

    // A window reading while a unit's batched runs are still unanswered takes their
    // failure first; the unit still fails with it and keeps nothing.
    void refusalMetByAListStillFailsTheUnit() {
        Database db;
        target->connect(db);
        refuseGroup(db);
        SqlList groups(db, "groups", "select * from tgroups");
        QString message;
        try {
            db.transact([&] {
                Statement add = db.prepare("insert into tgroups (fdescr) values (?)");
                add.setBatched();
                // Three batched runs, the second refused, all still unanswered.
                for (const char* name : {"a", "отвергнуть", "b"}) add.bind(1, QString(name)).run();
                try {
                    // Opening the list must finish the pending runs first, so the refusal reaches
                    // open, whose error is caught here.
                    groups.open();
                } catch (const AppError&) {
                }
                // A further run and the flush come after the failure; the unit must still end with
                // the refusal and keep none of a, b or c.
                add.bind(1, QString("c")).run();
                add.flush();
            });
        } catch (const AppError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains("строка отвергнута"), qPrintable(message));
        QCOMPARE(target->query("select fdescr from tgroups"), QStringList{"было"});
    }

    // Whatever follows batched runs on the connection (a list, another statement, the
    // commit) finds every one of them done, in order, without a flush.
    void batchedRunsAreDoneBeforeWhatFollows() {
        Database db;
        target->connect(db);
        SqlList groups(db, "groups", "select * from tgroups");
        QStringList seen;
        db.transact([&] {
            Statement add = db.prepare("insert into tgroups (fdescr) values (?)");
            add.setBatched();
            const auto addGroups = [&](int from, int to) {
                for (int i = from; i <= to; ++i) add.bind(1, "g" + QString::number(i)).run();
            };
            addGroups(1, 2500);
            // All 2500 pending runs must be done before the list reads, so the list sees them in
            // order, ending with g2500.
            groups.open();
            seen = column(groups, "fdescr");
            addGroups(2501, 2600);
            // This update must find the 100 runs before it done, so it prefixes 'x' to all 2600
            // rows; the last 100 runs come after it and stay unprefixed.
            db.exec("update tgroups set fdescr = 'x' || fdescr");
            addGroups(2601, 2700);
        });
        QCOMPARE(seen.size(), 2500);
        QCOMPARE(seen.last(), QString("g2500"));
        // 2700 rows in all, of which 2600 (g1 to g2600) were prefixed.
        QCOMPARE(target->query("select count(*) from tgroups"), QStringList{"2700"});
        QCOMPARE(target->query("select count(*) from tgroups where fdescr like 'xg%'"),
                 QStringList{"2600"});
    }

    void readsInChunksAndSearchesPastThem() {
        Database db;
        target->connect(db);
        // Inserts g1 to g5000 in one statement; "последняя" then becomes the 5001st row, at index
        // 5000.
        db.exec(
            "with recursive n(i) as (select 1 union all select i+1 from n where i<5000) "
            "insert into tgroups (fdescr) select 'g' || i from n");
        db.exec("insert into tgroups (fdescr) values ('последняя')");
        SqlList groups(db, "groups", "select * from tgroups");
        groups.open();
        // Opening reads only the first chunk, so the list is not yet at its end.
        QCOMPARE(groups.rowCount(), SqlList::kFirstChunk);
        QVERIFY(!groups.atEnd());
        // findPrefix reads on past the chunk until a value starts with the text; "после" starts
        // "последняя", at index 5000.
        QCOMPARE(groups.findPrefix(u"fdescr", "после"), 5000);
        // The field name is matched ignoring case. Only g4999 starts with "g4999", since the
        // values stop at g5000, so the answer is index 4998.
        QCOMPARE(groups.findPrefix(u"FDESCR", "g4999"), 4998);
        // A prefix that matches nothing reads to the end and gives -1, so afterwards all 5001 rows
        // are in the list.
        QCOMPARE(groups.findPrefix(u"fdescr", "нет"), -1);
        QVERIFY(groups.atEnd());
        QCOMPARE(groups.rowCount(), 5001);
    }

    // What becomes current when a list is read again after a change: the row the user
    // had, found by its _id, wherever the change moved it.
    void currentRowKeptAcrossRereading_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("current");
        QTest::newRow("nothing changed") << ""
                                         << "g2500";
        // _id 0 sorts before every other row, so g2500 moves down one position but is still found
        // by its _id.
        QTest::newRow("rows inserted before it")
            << "insert into tgroups (_id, fdescr) values (0, 'нулевая')"
            << "g2500";
        QTest::newRow("row renamed") << "update tgroups set fdescr='новое' where _id=2500"
                                     << "новое";
        // A deleted row cannot be found, so the first row becomes current.
        QTest::newRow("row deleted: the first row") << "delete from tgroups where _id=2500"
                                                    << "g1";
        // 'x' is the value bound to the query's fdescr<>?, so the renamed row drops out of the
        // list just as a deleted one would.
        QTest::newRow("row filtered out by the same query: the first row")
            << "update tgroups set fdescr='x' where _id=2500"
            << "g1";
    }

    void currentRowKeptAcrossRereading() {
        QFETCH(QString, change);
        QFETCH(QString, current);
        Database db;
        target->connect(db);
        db.exec(
            "with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
            "insert into tgroups (_id, fdescr) select i, 'g' || i from n");
        db.commit();
        SqlList groups(db, "groups", "select * from tgroups where fdescr<>?");
        groups.setQueryText("select * from tgroups where fdescr<>?", {"x"});
        groups.open();
        // Past the first chunk, as the user reaches it by scrolling or searching.
        groups.setCurrentRow(groups.findPrefix(u"fdescr", "g2500"));
        QCOMPARE(groups.field(u"_id"), QString("2500"));
        // The spy starts after the row was set, so it records only moves made by the re-reading.
        QSignalSpy moved(&groups, &SqlList::currentRowChanged);
        if (!change.isEmpty()) db.exec(change);
        db.commit();
        groups.open();
        QCOMPARE(groups.field(u"fdescr"), current);
        // The last signal reports the row that ended up current.
        QCOMPARE(moved.last().first().toInt(), groups.currentRow());
        // A deleted row is not looked for through the whole list.
        if (current == "g1") QCOMPARE(groups.rowCount(), SqlList::kFirstChunk);
    }

    // A list shown in a grid, right after opening: a search, the last row and the row kept
    // across a re-reading far down are found by asking the database, without reading the
    // rows before them; positions count rows, not keys (a deleted stretch leaves a gap),
    // and agree with the rows once they are all read in order.
    void readAheadFindsRowsFarDownWithoutReadingThem_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("keys without a gap") << "";
        // Keys 2000 to 4999 are removed, so from key 5000 on, a row's position is its key minus
        // 3001: g25000 sits at index 21999.
        QTest::newRow("a stretch deleted") << "delete from tcomponents where _id between 2000 and 4999";
        // Every third g row moves to firm 2 and out of the query; g25000 stays, with 25000 - 8333
        // rows up to it, so it sits at index 16666.
        QTest::newRow("a firm's rows only")
            << "update tcomponents set ffirm=2 where _id % 3 = 0 and Fdescr like 'g%'";
    }

    void readAheadFindsRowsFarDownWithoutReadingThem() {
        QFETCH(QString, change);
        Database db;
        target->connect(db);
        db.exec(
            "with recursive n(i) as (select 1 union all select i+1 from n where i<30000) "
            "insert into tcomponents (_id, Fdescr, ffirm) select i, 'g' || i, 1 from n");
        db.exec("insert into tcomponents (_id, Fdescr, ffirm) values (30001, 'последняя', 1)");
        if (!change.isEmpty()) db.exec(change);
        db.commit();
        const QString query = "select * from tcomponents where ffirm=1";
        // The rows as read one by one in order: what every answer must agree with.
        QStringList names;
        {
            // A separate list reads every row in order; its values are the reference, and it is
            // gone before the list under test opens.
            SqlList all(db, "all", query);
            all.open();
            all.fetchAll();
            for (int r = 0; r < all.rowCount(); ++r) names << all.value(r, u"Fdescr");
        }
        db.commit();
        SqlList list(db, "SQL_compo", query);
        // Read-ahead is set before open, so the searches below may ask the database instead of
        // reading each row.
        list.setReadAhead(true);
        list.open();
        QCOMPARE(list.rowCount(), SqlList::kFirstChunk);

        const int last = list.findPrefix(u"fdescr", "посл");
        // "посл" must give the last position in the reference, not a key.
        QCOMPARE(last, names.size() - 1);
        QCOMPARE(list.value(last, u"Fdescr"), QString("последняя"));
        QCOMPARE(list.findPrefix(u"fdescr", "ПОСЛ"), -1);  // case-sensitive, as in the rows read
        const int middle = names.indexOf("g25000");
        QCOMPARE(list.findPrefix(u"fdescr", "g25000"), middle);
        // The row after the found one must match the reference too, so the rows fetched around a
        // far position line up.
        QCOMPARE(list.value(middle + 1, u"Fdescr"), names.value(middle + 1));
        list.setCurrentRow(middle);
        QCOMPARE(list.field(u"Fdescr"), QString("g25000"));

        // After this, rowsShown gives the full count and the last row can be read, while rowCount
        // stays below the count because the middle was not read.
        list.countAndReadEnd();
        QCOMPARE(list.rowsShown(), names.size());
        QCOMPARE(list.value(names.size() - 1, u"Fdescr"), QString("последняя"));
        // The current row keeps its cells although the rows around it were replaced.
        QCOMPARE(list.field(u"Fdescr"), QString("g25000"));
        QVERIFY(list.rowCount() < names.size());

        db.commit();
        // The reopened list finds g25000 again at the same position without reading every row
        // before it.
        list.open();
        QCOMPARE(list.currentRow(), middle);
        QCOMPARE(list.field(u"Fdescr"), QString("g25000"));
        QVERIFY(list.rowCount() < names.size());

        // Reading every row in order must agree with the positions that the earlier searches gave.
        list.fetchAll();
        QCOMPARE(list.rowCount(), names.size());
        QCOMPARE(list.rowsShown(), names.size());
        QCOMPARE(list.value(middle, u"Fdescr"), QString("g25000"));
        QCOMPARE(list.field(u"Fdescr"), QString("g25000"));
    }

    void newQueryStartsAtTheFirstRow() {
        Database db;
        target->connect(db);
        db.exec("insert into tgroups (fdescr) values ('a'), ('b'), ('c')");
        SqlList groups(db, "groups", "select * from tgroups");
        groups.open();
        groups.setCurrentRow(2);
        // A different query text starts at the first row: _id>1 leaves b first.
        groups.setQueryText("select * from tgroups where _id>1");
        groups.open();
        QCOMPARE(groups.field(u"fdescr"), QString("b"));
        // The same query again is a re-reading: the row stays.
        groups.setCurrentRow(1);
        // The same text again counts as a re-reading, so row 1, c, stays current.
        groups.setQueryText("select * from tgroups where _id>1");
        groups.open();
        QCOMPARE(groups.field(u"fdescr"), QString("c"));
    }

    // A query that fails once the first screen is shown (here an overflow at row 1501;
    // a damaged page or a lock does the same) leaves a list that must not pass for whole.
    void readFailureAfterTheFirstChunkIsReported() {
        Database db;
        target->connect(db);
        db.exec(
            "with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
            "insert into tgroups (fdescr) select 'g' || i from n");
        // Up to _id 1500 the case gives null; from 1501 on, abs of the smallest 64-bit integer
        // overflows, so the query fails only when reading reaches row 1501.
        SqlList groups(db, "groups",
                       "select _id, fdescr, case when _id>1500 then "
                       "abs(-9223372036854775807-1+0*_id) end as boom from tgroups");
        QSignalSpy failed(&groups, &SqlList::readFailed);
        groups.open();
        QCOMPARE(groups.rowCount(), SqlList::kFirstChunk);
        // The list goes on reading after open while the event loop runs, which QTRY_VERIFY keeps
        // spinning until the end or the failure.
        QTRY_VERIFY(groups.atEnd());
        // PostgreSQL sends a chunk whole or not at all.
        QCOMPARE(groups.rowCount(), testOnPostgres() ? SqlList::kFirstChunk : 1500);
        // The failure is signalled exactly once, and the message must contain how many rows were
        // read.
        QCOMPARE(failed.size(), 1);
        const QString message = failed.first().first().toString();
        QVERIFY2(message.contains("не полностью") &&
                     message.contains(QString::number(groups.rowCount())),
                 qPrintable(message));
        QCOMPARE(groups.readError(), message);
        // A list whose reading failed throws on fetchAll instead of passing for complete.
        QVERIFY_THROWS_EXCEPTION(AppError, groups.fetchAll());
        // Read again, the list starts afresh.
        groups.close();
        // Closing clears the read error.
        QVERIFY(groups.readError().isEmpty());
    }

    void requireIdNamesWhatIsMissing() {
        Database db;
        target->connect(db);
        SqlList projects(db, "p", "select * from tprojects");
        projects.open();
        try {
            // The empty table leaves no current row, so requireId throws AppError with exactly the
            // given text.
            requireId(projects, "Не выбран проект");
            QFAIL("no current row");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QString("Не выбран проект"));
        }
    }

    void typeAhead_data() {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("current");
        // Rows: Альфа, Альтаир, Бета, O'Neil, Гамма-лучи
        QTest::newRow("two letters") << QStringList{"А", "л"} << "Ал"
                                     << "Альфа";
        QTest::newRow("third narrows") << QStringList{"А", "л", "ь", "т"} << "Альт"
                                       << "Альтаир";
        QTest::newRow("no match keeps row") << QStringList{"Б", "е", "x"} << "Беx"
                                            << "Бета";
        // "\b" empties the text, so "А" starts a new search and finds Альфа.
        QTest::newRow("backspace restarts") << QStringList{"Б", "\b", "А"} << "А"
                                            << "Альфа";
        // Escape empties the text but keeps Бета current.
        QTest::newRow("escape empties") << QStringList{"Б", "\x1b"} << ""
                                        << "Бета";
        QTest::newRow("enter does nothing") << QStringList{"Б", "\r"} << "Б"
                                            << "Бета";
        // Nothing starts with "б", so the row stays at the first one, Альфа, where the list
        // opened.
        QTest::newRow("case-sensitive") << QStringList{"б"} << "б"
                                        << "Альфа";
        QTest::newRow("apostrophe") << QStringList{"O", "'"} << "O'"
                                    << "O'Neil";
        // In UTF-8 each Cyrillic letter takes two bytes, so "Гамма" fills the 10 bytes and "-" is
        // dropped.
        QTest::newRow("six cyrillic letters keep five")
            << QStringList{"Г", "а", "м", "м", "а", "-"} << "Гамма"
            << "Гамма-лучи";
        // "Гамм" takes 8 bytes and x, y bring it to 10, so z is dropped; "Гаммxy" matches nothing,
        // so Гамма-лучи, found at "Гамм", stays current.
        QTest::newRow("ascii after cyrillic until 10 bytes")
            << QStringList{"Г", "а", "м", "м", "x", "y", "z"} << "Гаммxy"
            << "Гамма-лучи";
    }

    void typeAhead() {
        QFETCH(QStringList, keys);
        QFETCH(QString, search);
        QFETCH(QString, current);
        Database db;
        target->connect(db);
        for (const char* name : {"Альфа", "Альтаир", "Бета", "O'Neil", "Гамма-лучи"})
            db.exec("insert into tfirms (fdescr) values (?)", {QString::fromUtf8(name)});
        SqlList firms(db, "firms", "select * from tfirms");
        firms.open();
        QString text;
        // The leading :: selects the free function, which the test slot of the same name would
        // otherwise hide.
        for (const QString& k : keys) ::typeAhead(text, k, firms);
        QCOMPARE(text, search);
        QCOMPARE(firms.field(u"fdescr"), current);
    }

    void filterChoice_data() {
        QTest::addColumn<bool>("b0");
        QTest::addColumn<bool>("b1");
        QTest::addColumn<bool>("b2");
        QTest::addColumn<int>("choice");
        // The choice is stored as int, so the data column needs no registered metatype for
        // FilterChoice.
        const auto add = [](const char* n, bool a, bool b, bool c, FilterChoice f) {
            QTest::newRow(n) << a << b << c << int(f);
        };
        // The first flag matters only when neither key flag is set: alone it gives All instead of
        // Nothing.
        add("nothing", false, false, false, FilterChoice::Nothing);
        add("current alone", true, false, false, FilterChoice::All);
        add("first key", false, true, false, FilterChoice::FirstKey);
        add("current and first", true, true, false, FilterChoice::FirstKey);
        add("both keys", false, true, true, FilterChoice::BothKeys);
        add("all three", true, true, true, FilterChoice::BothKeys);
        add("second key", false, false, true, FilterChoice::SecondKey);
        add("current and second", true, false, true, FilterChoice::SecondKey);
    }

    void filterChoice() {
        QFETCH(bool, b0);
        QFETCH(bool, b1);
        QFETCH(bool, b2);
        QFETCH(int, choice);
        QCOMPARE(int(chooseFilter(b0, b1, b2)), choice);
    }

    void keyedStatementAsksOnlyForNeededIds() {
        int asked = 0;
        // id(v) gives a callable that counts its calls and returns v, so the count shows which ids
        // keyedStatement asked for.
        const auto id = [&](qint64 v) {
            return [&asked, v] {
                ++asked;
                return v;
            };
        };
        const QString p = "select * from t";
        // All adds no where clause and asks for no id.
        QCOMPARE(keyedStatement(p, FilterChoice::All, "a", id(1), "b", id(2)), p);
        QCOMPARE(asked, 0);
        QCOMPARE(keyedStatement(p, FilterChoice::FirstKey, "a", id(1), "b", id(2)),
                 p + " where a=1");
        QCOMPARE(keyedStatement(p, FilterChoice::BothKeys, "a", id(1), "b", id(2)),
                 p + " where a=1 and b=2");
        QCOMPARE(keyedStatement(p, FilterChoice::SecondKey, "a", id(1), "b", id(2)),
                 p + " where b=2");
        // 4 = 1 for FirstKey + 2 for BothKeys + 1 for SecondKey: only the ids of the keys in use
        // were asked for.
        QCOMPARE(asked, 4);
    }

    void iniFileKeepsOtherLines() {
        const QString path = dir.filePath("t.ini");
        // Starting with no file, read gives the default "10".
        QFile::remove(path);
        IniFile ini(path);
        QCOMPARE(ini.read("forms", "kurs", "10"), QString("10"));
        ini.write("forms", "kurs", "1");
        QCOMPARE(ini.read("forms", "kurs", "10"), QString("1"));
        QFile f(path);
        // These lines are appended after the object's last write; the writes that follow must keep
        // them.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write("[other]\nkurs=7\n; note\n");
        f.close();
        ini.write("forms", "form1_top", "200");
        ini.write("other", "x", "y");
        ini.write("forms", "kurs", "0");
        QCOMPARE(ini.read("forms", "kurs", "?"), QString("0"));
        QCOMPARE(ini.read("forms", "form1_top", "?"), QString("200"));
        // kurs under [other] keeps 7 while kurs under [forms] changed twice.
        QCOMPARE(ini.read("other", "kurs", "?"), QString("7"));
        QCOMPARE(ini.read("other", "x", "?"), QString("y"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The comment line written directly into the file survives the later writes.
        QVERIFY(f.readAll().contains("; note"));
    }
};

QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
