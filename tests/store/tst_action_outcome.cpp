// What an action's error box says about its change when the failure came after the commit
// (the lists could not be read again), or when the commit's own answer was lost: never
// "nothing was changed" for a change that is stored.
#include <QTemporaryDir>
#include <QtTest>

#include "store/app_error.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "support/lock_holder.h"
#include "support/scripted_prompts.h"
#include "support/test_backend.h"
#include "ui/action.h"

class ActionOutcomeTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TestDatabaseTarget> target;
    ScriptedPrompts scripted;

    // Makes the next reading of the database fail, as another program or the server's
    // administrator would: SQLite's file locked by another program (given up at once),
    // PostgreSQL's server turning every connection away and ending ours.
    struct Outage {
        ActionOutcomeTest& test;
        Database& db;
        std::unique_ptr<LockHolder> lock;
        std::unique_ptr<Database::LockWatch> watch;
        Outage(ActionOutcomeTest& t, Database& d) : test(t), db(d) {
            if (testOnPostgres()) {
                const QString name = test.target->databaseName();
                postgresQuery(testPostgresMaintenance(),
                              "alter database " + name + " allow_connections false");
                postgresQuery(testPostgresMaintenance(),
                              "select pg_terminate_backend(pid) from pg_stat_activity where "
                              "datname='" + name + "' and pid <> pg_backend_pid()");
            } else {
                lock = std::make_unique<LockHolder>(test.dir.filePath("zelmo.db"), "exclusive");
                QVERIFY(lock->locked());
                watch = std::make_unique<Database::LockWatch>(db, [](qint64) { return false; });
            }
        }
        ~Outage() {
            if (testOnPostgres())
                postgresQuery(testPostgresMaintenance(), "alter database " +
                                                             test.target->databaseName() +
                                                             " allow_connections true");
        }
    };

    QStringList column(const QString& sql) {
        QStringList out;
        for (const QString& row : target->query(sql)) out << row;
        return out;
    }

  private Q_SLOTS:
    void initTestCase() { setPrompts(&scripted); }
    void init() {
        QFile::remove(dir.filePath("zelmo.db"));
        target = std::make_unique<TestDatabaseTarget>(dir.path());
        scripted.clear();
    }
    void cleanup() { target.reset(); }

    // The change is committed, then the windows' lists cannot be read again: the box says
    // it is stored (repeating it would store it twice), on both engines.
    void failedRereadAfterCommitSaysStored() {
        Database db;
        target->connect(db);
        SqlList groups(db, "SQL_groups", "select * from tgroups");
        groups.open();
        db.commit();
        std::unique_ptr<Outage> outage;
        const bool done = runAction(nullptr, [&] {
            db.transact([&] { db.exec("insert into tgroups (fdescr) values ('Кабели')"); });
            outage = std::make_unique<Outage>(*this, db);
            groups.open();  // the re-reading after the commit
        });
        QVERIFY(!done);
        QCOMPARE(scripted.errors().size(), 1);
        const QString box = scripted.errors().first();
        QVERIFY2(box.startsWith("Действие выполнено: изменения записаны в базу данных. Но "
                                "после этого списки не удалось прочитать заново"),
                 qPrintable(box));
        QVERIFY2(!box.contains("ничего не изменено", Qt::CaseInsensitive) &&
                     !box.contains("ничего не изменилось") && !box.contains("повторите его"),
                 qPrintable(box));
        outage.reset();
        QCOMPARE(column("select fdescr from tgroups"), QStringList{"Кабели"});

        // A unit of a later action that fails is told as that unit's failure.
        scripted.clear();
        runAction(nullptr, [&] {
            db.transact([&] { db.exec("insert into tno_such_table values (1)"); });
        });
        QCOMPARE(scripted.errors().size(), 1);
        QVERIFY2(!scripted.errors().first().startsWith("Действие выполнено"),
                 qPrintable(scripted.errors().first()));
    }

    // The first action after the server restarted (here: ended our connection) connects
    // again without a word, and its change is stored once.
    void firstActionAfterRestartConnectsAgain() {
        if (!testOnPostgres()) QSKIP("a server's connection");
        Database db;
        target->connect(db);
        db.transact([&] { db.exec("insert into tgroups (fdescr) values ('до')"); });
        postgresQuery(testPostgresMaintenance(),
                      "select pg_terminate_backend(pid) from pg_stat_activity where datname='" +
                          target->databaseName() + "' and application_name='zelmo'");
        QVERIFY(runAction(nullptr, [&] {
            db.transact([&] { db.exec("insert into tgroups (fdescr) values ('после')"); });
        }));
        QCOMPARE(scripted.errors(), QStringList());
        QCOMPARE(column("select fdescr from tgroups order by _id"), (QStringList{"до", "после"}));
    }

    // The connection breaks while the commit's answer is awaited: whether the server
    // stored the unit is unknown, and the box says so and how to check.
    void lostCommitAnswerIsUnknownNotUndone() {
        if (!testOnPostgres()) QSKIP("a server's connection");
        Database db;
        target->connect(db);
        db.transact([&] { db.exec("insert into tgroups (fdescr) values ('до')"); });
        // A deferred trigger runs at the commit and ends the connection from within.
        target->execute(
            "create function zelmo_cut() returns trigger language plpgsql as $$ begin "
            "perform pg_terminate_backend(pg_backend_pid()); return null; end $$;\n"
            "create constraint trigger zelmo_cut after insert on tgroups deferrable initially "
            "deferred for each row execute function zelmo_cut()");
        runAction(nullptr, [&] {
            db.transact([&] { db.exec("insert into tgroups (fdescr) values ('потеряно?')"); });
        });
        QCOMPARE(scripted.errors().size(), 1);
        const QString box = scripted.errors().first();
        QVERIFY2(box.contains("Неизвестно, успел ли сервер их записать"), qPrintable(box));
        QVERIFY2(!box.contains("ничего не изменилось"), qPrintable(box));
    }
};

QTEST_MAIN(ActionOutcomeTest)
#include "tst_action_outcome.moc"
