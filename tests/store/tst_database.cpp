#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <new>

#include "store/app_error.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "support/lock_holder.h"
#include "support/scripted_prompts.h"
#include "support/test_backend.h"
#include "ui/action.h"

namespace {

void insertGroups(Database& db, int count) {
    Statement insert = db.prepare("insert into tgroups (fdescr) values (?)");
    const QString name = QStringLiteral("Группа с длинным названием, чтобы страницы кончались ");
    for (int i = 0; i < count; ++i) insert.bind(1, name + QString::number(i)).run();
}

}  // namespace

class TstDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString dbPath() const { return dir.filePath("zelmo.db"); }

    QStringList column(Database& db, const QString& sql) {
        SqlList list(db, "l", sql);
        list.open();
        list.fetchAll();
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r) out << list.value(r, 0);
        return out;
    }

    // The failure's message, or an empty text when body went through.
    static QString failure(const std::function<void()>& body) {
        try {
            body();
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }

    std::unique_ptr<TestDatabaseTarget> target;

    // The SQLite file's own ways to fail: a lock another program holds on it, its
    // permissions, its contents.
    static bool sqliteOnly() { return testOnPostgres(); }

  private Q_SLOTS:
    void init() {
        QFile::remove(dbPath());
        target = std::make_unique<TestDatabaseTarget>(dir.path());
    }
    void cleanup() { target.reset(); }

    void deletedKeysAreNotHandedOutAgain_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        for (const auto& [table, field] : {std::pair{"tfirms", "fdescr"},
                                           {"tgroups", "fdescr"},
                                           {"tcomponents", "fdescr"},
                                           {"tprojects", "fdescr"},
                                           {"tobjects", "fdescr"},
                                           {"tpro_complects", "fdescr"},
                                           {"tmy_complects", "fdescr_pro"}})
            QTest::newRow(table) << QString(table) << QString(field);
    }

    void deletedKeysAreNotHandedOutAgain() {
        QFETCH(QString, table);
        QFETCH(QString, field);
        Database db;
        target->connect(db);
        const QString insert = "insert into " + table + " (" + field + ") values (?)";
        db.transact([&] {
            db.exec(insert, {"первая"});
            db.exec(insert, {"новейшая"});
        });
        const QStringList before = column(db, "select max(_id) from " + table);
        db.transact([&] { db.exec("delete from " + table + " where _id=" + before.value(0)); });
        db.transact([&] { db.exec(insert, {"другая"}); });
        const QStringList ids = column(db, "select _id from " + table + " order by _id");
        QCOMPARE(ids.size(), 2);
        QVERIFY2(ids.last().toLongLong() > before.value(0).toLongLong(),
                 qPrintable(ids.join(' ') + " after deleting " + before.value(0)));
    }

    void keysKeepTheirTypeAndOldFilesStayAsTheyAre() {
        if (sqliteOnly()) QSKIP("a property of the SQLite file");
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
            raw.setDatabaseName(dbPath());
            QVERIFY(raw.open());
            QSqlQuery(raw).exec(
                "create table tgroups (_id integer primary key, fdescr varchar(180))");
            raw.close();
        }
        QSqlDatabase::removeDatabase("raw");
        Database db;
        db.setFileName(dbPath());
        // A file made before keeps its tables as they are (and may reuse keys); the
        // tables it lacks are created new.
        QCOMPARE(
            column(db, "select sql from sqlite_master where name='tgroups'"),
            QStringList{"CREATE TABLE tgroups (_id integer primary key, fdescr varchar(180))"});
        QVERIFY(column(db, "select sql from sqlite_master where name='tfirms'")
                    .value(0)
                    .contains("_id integer primary key autoincrement"));
        for (const char* table : {"tfirms", "tgroups", "tcomponents", "tprojects", "tobjects",
                                  "tpro_complects", "tmy_complects"}) {
            QCOMPARE(column(db, QString("select lower(type) from pragma_table_info('%1') "
                                        "where name='_id'")
                                    .arg(table)),
                     QStringList{"integer"});
        }
    }

    void errorTextsAreRussian_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("expected");
        const QString file = QDir::toNativeSeparators("/data/zelmo.db");
        QTest::newRow("locked") << 5 << "database is locked"
                                << "Файл базы данных «" + file +
                                       "» занят другой программой. Закройте программу, которая с "
                                       "ним работает (или дождитесь конца её работы), и "
                                       "повторите действие. (database is locked)";
        QTest::newRow("read-only") << 8 << "attempt to write a readonly database"
                                   << "В файл базы данных «" + file +
                                          "» нельзя записать: он или его папка открыты только для "
                                          "чтения. Проверьте права на запись и повторите "
                                          "действие. (attempt to write a readonly database)";
        QTest::newRow("not a database")
            << 26 << "file is not a database"
            << "Файл «" + file +
                   "» не является базой данных программы (SQLite) или повреждён. Проверьте, тот "
                   "ли файл лежит рядом с программой. (file is not a database)";
        QTest::newRow("extended code of a disk error")
            << (10 | (2 << 8)) << "disk I/O error"
            << "Ошибка чтения или записи файла базы данных «" + file +
                   "» (диск или сеть). Повторите действие; если ошибка повторится, проверьте "
                   "диск. (disk I/O error)";
        QTest::newRow("missing column") << 1 << "no such column: fnumcols"
                                        << "В базе данных «" + file +
                                               "» нет таблицы или колонки, которую ждёт "
                                               "программа: файл от другой программы или другой "
                                               "её версии. (no such column: fnumcols)";
        QTest::newRow("other") << 1 << "near \"x\": syntax error"
                               << "Ошибка базы данных. (near \"x\": syntax error)";
    }

    void errorTextsAreRussian() {
        QFETCH(int, code);
        QFETCH(QString, engine);
        QFETCH(QString, expected);
        QCOMPARE(databaseErrorText(code, engine, "/data/zelmo.db"), expected);
    }

    void realFailuresSayWhatToDo() {
        if (sqliteOnly()) QSKIP("a property of the SQLite file");
        {
            QFile file(dbPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("Это текст, а не база данных.\n").repeated(200));
        }
        {
            Database db;
            db.setFileName(dbPath());
            const QString message = failure([&] { db.exec("select 1"); });
            QVERIFY2(message.startsWith("Файл «" + QDir::toNativeSeparators(dbPath()) +
                                        "» не является базой данных"),
                     qPrintable(message));
            QVERIFY2(message.endsWith("(file is not a database)"), qPrintable(message));
        }
        QFile::remove(dbPath());
        {
            Database db;
            db.setFileName(dbPath());
            db.exec("pragma query_only=1");
            const QString message = failure(
                [&] { db.transact([&] { db.exec("insert into tgroups default values"); }); });
            QVERIFY2(message.startsWith("В файл базы данных"), qPrintable(message));
            QVERIFY2(message.contains("(attempt to write a readonly database)"),
                     qPrintable(message));
        }
        {
            Database db;
            db.setFileName(dir.path());  // a folder
            const QString message = failure([&] { db.exec("select 1"); });
            QVERIFY2(message.startsWith("Не удалось открыть файл базы данных"),
                     qPrintable(message));
        }
    }

    void outOfMemoryIsSaidInRussian() {
        ScriptedPrompts prompts;
        QVERIFY(!runAction(nullptr, [] { throw std::bad_alloc(); }));
        QCOMPARE(prompts.errors().size(), 1);
        const QString message = prompts.errors().value(0);
        QVERIFY2(message.startsWith("Не хватило памяти для этого действия"), qPrintable(message));
        QVERIFY2(message.endsWith("(std::bad_alloc)"), qPrintable(message));
    }

    void waitForALockEndsWithAMessage() {
        if (sqliteOnly()) QSKIP("a property of the SQLite file");
        Database db;
        db.setFileName(dbPath());
        db.transact([&] { db.exec("insert into tgroups (fdescr) values ('было')"); });
        LockHolder other(dbPath(), "exclusive");
        QVERIFY(other.locked());
        // Nobody watching: the wait gives up by itself.
        QElapsedTimer waited;
        waited.start();
        const QString message = failure(
            [&] { db.transact([&] { db.exec("insert into tgroups (fdescr) values ('x')"); }); });
        QVERIFY2(message.startsWith("Файл базы данных"), qPrintable(message));
        QVERIFY2(message.endsWith("(database is locked)"), qPrintable(message));
        QVERIFY(waited.elapsed() >= Database::kLockWaitMs);
        other.release();
        QCOMPARE(column(db, "select fdescr from tgroups"), QStringList{"было"});
    }

    void waitForALockCanBeStoppedOnce() {
        if (sqliteOnly()) QSKIP("a property of the SQLite file");
        Database db;
        db.setFileName(dbPath());
        db.exec("pragma cache_size=50");  // small, so the load spills to the file early
        LockHolder other(dbPath(), "shared");
        QVERIFY(other.locked());
        // The load writes in memory past the other program's read lock and meets the lock
        // at every cache spill; stopped once, it must end, not ask again at each page.
        int asked = 0;
        const QString message = failure([&] {
            const Database::LockWatch watch(db, [&](qint64) {
                ++asked;
                return false;
            });
            db.transact([&] { insertGroups(db, 20000); });
        });
        QCOMPARE(asked, 1);
        QVERIFY2(message.startsWith("Файл базы данных"), qPrintable(message));
        QVERIFY2(message.endsWith("(database is locked)"), qPrintable(message));
        other.release();
        // Nothing of the stopped load is left, and the next action writes as usual.
        QCOMPARE(column(db, "select count(*) from tgroups"), QStringList{"0"});
        db.transact([&] { db.exec("insert into tgroups (fdescr) values ('после')"); });
        QCOMPARE(column(db, "select fdescr from tgroups"), QStringList{"после"});
    }

    void watchedWaitGoesOnWhenTheLockIsFreed() {
        if (sqliteOnly()) QSKIP("a property of the SQLite file");
        Database db;
        db.setFileName(dbPath());
        db.exec("select 1");
        db.commit();
        LockHolder other(dbPath(), "exclusive");
        QVERIFY(other.locked());
        QList<qint64> seen;
        const Database::LockWatch watch(db, [&](qint64 waitedMs) {
            seen << waitedMs;
            if (seen.size() == 3) other.release();
            return true;
        });
        db.transact([&] { db.exec("insert into tgroups (fdescr) values ('дождались')"); });
        QVERIFY(seen.size() >= 3);
        QVERIFY(seen.first() <= seen.last());
        QCOMPARE(column(db, "select fdescr from tgroups"), QStringList{"дождались"});
    }
};

QTEST_MAIN(TstDatabase)
#include "tst_database.moc"
