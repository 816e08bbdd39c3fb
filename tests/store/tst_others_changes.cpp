// Lists that show the others' work: another program's committed change reaches the open
// lists (PostgreSQL's notification when idle, F5 on both engines), each list keeping its
// current row; a reading that fails leaves the rows on screen.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "store/app_error.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "support/lock_holder.h"
#include "support/test_backend.h"

namespace {

QStringList column(SqlList& list, const char* field) {
    list.fetchAll();
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r) out << list.value(r, QString::fromLatin1(field));
    return out;
}

// Waits (letting the other program's notification arrive) until db has heard of a change.
bool heard(Database& db) {
    for (int i = 0; i < 100 && !db.othersChanged(); ++i) {
        QTest::qWait(50);
        db.pollOthersChanged();
    }
    return db.othersChanged();
}

}  // namespace

class OthersChangesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TestDatabaseTarget> target;

  private Q_SLOTS:
    void init() {
        QFile::remove(dir.filePath("zelmo.db"));
        target = std::make_unique<TestDatabaseTarget>(dir.path());
    }
    void cleanup() { target.reset(); }

    // B adds a supplier; A's open supplier list shows it (on PostgreSQL by the
    // notification, only the lists of that table; on both by F5), A's current row stays.
    void anotherProgramsChangeReachesTheOpenLists() {
        Database a, b;
        target->connect(a);
        target->connect(b);
        a.transact([&] {
            a.exec("insert into tfirms (fdescr) values ('Альфа'), ('Бета')");
            a.exec("insert into tgroups (fdescr) values ('Кабели')");
        });
        SqlList firms(a, "SQL_firms", "select * from tfirms");
        SqlList groups(a, "SQL_groups", "select * from tgroups");
        firms.open();
        groups.open();
        firms.setCurrentRow(1);
        a.pollOthersChanged();
        QVERIFY(!a.othersChanged());  // its own commit is not news to it

        b.transact([&] { b.exec("insert into tfirms (fdescr) values ('Гамма')"); });
        QCOMPARE(column(firms, "fdescr"), QStringList({"Альфа", "Бета"}));
        QSignalSpy groupsRead(&groups, &SqlList::aboutToChange);
        if (testOnPostgres()) {
            QVERIFY(heard(a));
            const QStringList tables = a.takeOthersChanged();
            QCOMPARE(tables, QStringList{"tfirms"});
            a.rereadLists(tables);
            QCOMPARE(groupsRead.count(), 0);  // a list of another table is left alone
        } else {
            a.rereadLists();  // F5
            // The next unit notices what the other program committed.
            QVERIFY(a.othersChanged());
            a.takeOthersChanged();
        }
        QCOMPARE(column(firms, "fdescr"), QStringList({"Альфа", "Бета", "Гамма"}));
        QCOMPARE(firms.field(u"fdescr"), QString("Бета"));

        // F5 after a deletion: the row is gone, the list is whole.
        b.transact([&] { b.exec("delete from tfirms where fdescr='Альфа'"); });
        a.rereadLists();
        QCOMPARE(column(firms, "fdescr"), QStringList({"Бета", "Гамма"}));
        QCOMPARE(firms.field(u"fdescr"), QString("Бета"));
    }

    // The database cannot be read when F5 is pressed: the rows read stay, and the failure
    // is told once.
    void failedRereadKeepsTheRows() {
        Database a;
        target->connect(a);
        a.transact([&] { a.exec("insert into tfirms (fdescr) values ('Альфа'), ('Бета')"); });
        SqlList firms(a, "SQL_firms", "select * from tfirms");
        SqlList firms2(a, "SQL_firms2", "select * from tfirms order by fdescr desc");
        firms.open();
        firms2.open();
        firms.setCurrentRow(1);
        std::unique_ptr<LockHolder> lock;
        std::unique_ptr<Database::LockWatch> watch;
        if (testOnPostgres()) {
            postgresQuery(testPostgresMaintenance(),
                          "alter database " + target->databaseName() + " allow_connections false");
            postgresQuery(testPostgresMaintenance(),
                          "select pg_terminate_backend(pid) from pg_stat_activity where datname='" +
                              target->databaseName() + "' and pid <> pg_backend_pid()");
        } else {
            lock = std::make_unique<LockHolder>(dir.filePath("zelmo.db"), "exclusive");
            QVERIFY(lock->locked());
            watch = std::make_unique<Database::LockWatch>(a, [](qint64) { return false; });
        }
        QString failure;
        try {
            a.rereadLists();
        } catch (const AppError& e) {
            failure = e.message();
        }
        QVERIFY(!failure.isEmpty());
        QCOMPARE(column(firms, "fdescr"), QStringList({"Альфа", "Бета"}));
        QCOMPARE(column(firms2, "fdescr"), QStringList({"Бета", "Альфа"}));
        QCOMPARE(firms.field(u"fdescr"), QString("Бета"));
        if (testOnPostgres())
            postgresQuery(testPostgresMaintenance(),
                          "alter database " + target->databaseName() + " allow_connections true");
        lock.reset();
        watch.reset();
        a.rereadLists();
        QCOMPARE(column(firms, "fdescr"), QStringList({"Альфа", "Бета"}));
    }
};

QTEST_GUILESS_MAIN(OthersChangesTest)
#include "tst_others_changes.moc"
