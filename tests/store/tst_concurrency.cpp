// Two estimators on one database: two connections, as two copies of the program hold.
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <future>
#include <thread>

#include "assembly/costing.h"
#include "assembly/kit_lines.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "support/test_backend.h"

namespace {

using namespace std::chrono_literals;

// The failure's message, or an empty text when body went through.
QString failure(const std::function<void()>& body) {
    try {
        body();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

std::vector<kit::Row> kitOf(const QString& tag, int lines) {
    std::vector<kit::Row> rows;
    for (int i = 0; i < lines; ++i) {
        kit::Row row;
        row[kit::kProject] = QStringLiteral("Школа");
        row[kit::kObject] = QStringLiteral("Корпус 1");
        row[kit::kSum] = QString::number(i + 1);
        row[0] = tag + QString::number(i);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

class ConcurrencyTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TestDatabaseTarget> target;

    QStringList column(Database& db, const QString& sql) {
        SqlList list(db, "l", sql);
        list.open();
        list.fetchAll();
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r) out << list.value(r, 0);
        db.commit();
        return out;
    }

  private Q_SLOTS:
    void init() {
        QFile::remove(dir.filePath("zelmo.db"));
        target = std::make_unique<TestDatabaseTarget>(dir.path());
    }
    void cleanup() { target.reset(); }

    // One loads a price list while the other browses the components: the browser sees the
    // list as before the load until it is committed, and never an error.
    void browsingDuringALoadSeesBeforeOrAfter() {
        Database loader, browser;
        target->connect(loader);
        target->connect(browser);
        browser.exec("insert into tcomponents (fdescr, ffirm) values ('было', 1)");
        browser.commit();
        Statement insert =
            loader.prepare("insert into tcomponents (fdescr, fcena, ffirm) values (?, ?, ?)");
        for (int i = 0; i < 5000; ++i)
            insert.bindAll({"Кабель " + QString::number(i), "10,5", "1"}).run();

        SqlList components(browser, "SQL_compo", "select * from tcomponents");
        components.open();
        components.fetchAll();
        QCOMPARE(components.rowCount(), 1);
        QCOMPARE(components.field(u"fdescr"), QString("было"));
        browser.commit();
        loader.commit();
        components.open();
        components.fetchAll();
        QCOMPARE(components.rowCount(), 5001);
        QCOMPARE(components.value(5000, u"fdescr"), QString("Кабель 4999"));
    }

    // Both save the same object's kit at once: exactly one of the two kits is stored.
    void savingTheSameKitTwiceStoresOneKit() {
        Database first, second;
        target->connect(first);
        target->connect(second);
        const std::vector<kit::Row> kitA = kitOf("A", 5), kitB = kitOf("B", 3);
        kit::saveKit(first, kitA);  // not committed yet: the other saves meanwhile
        auto other = std::async(std::launch::async, [&] {
            return failure([&] { second.transact([&] { kit::saveKit(second, kitB); }); });
        });
        std::this_thread::sleep_for(300ms);
        first.commit();
        const QString secondFailed = other.get();
        const QStringList names =
            column(first, "select fdescr_pro from tmy_complects order by _id");
        if (testOnPostgres()) {
            // The second waited for the first and then replaced its kit.
            QCOMPARE(secondFailed, QString());
            QCOMPARE(names, QStringList({"B0", "B1", "B2"}));
        } else {
            // SQLite lets one writer at a time: the second either waited or was refused.
            QVERIFY2(names == QStringList({"B0", "B1", "B2"}) ||
                         names == QStringList({"A0", "A1", "A2", "A3", "A4"}),
                     qPrintable(names.join(' ')));
            QVERIFY2(secondFailed.isEmpty() == (names.first() == "B0"), qPrintable(secondFailed));
        }
    }

    // Both loaded the object's kit; one saves a change, then the other saves its own: the
    // later save finds the kit changed since it was loaded and replaces nothing, until it
    // is told to replace the kit found. On PostgreSQL the later save is also made while the
    // first is still uncommitted: it waits for it, then finds the change.
    void aKitChangedSinceLoadedIsNotReplacedUnasked() {
        Database first, second;
        target->connect(first);
        target->connect(second);
        kit::SavedKit stored;
        first.transact([&] { stored = kit::saveKit(first, kitOf("A", 5)); });
        const QByteArray loadedByBoth = stored.digest;
        QCOMPARE(kit::kitDigest(kitOf("A", 5)), loadedByBoth);

        kit::saveKit(first, kitOf("A2-", 4), loadedByBoth);
        std::future<QString> other;
        QByteArray found;
        const auto secondSaves = [&] {
            try {
                second.transact([&] { kit::saveKit(second, kitOf("B", 3), loadedByBoth); });
            } catch (const kit::KitChangedMeanwhile& changed) {
                found = changed.now;
                return changed.message();
            }
            return QString();
        };
        if (testOnPostgres()) {
            other = std::async(std::launch::async, secondSaves);
            std::this_thread::sleep_for(300ms);
            first.commit();
        } else {
            first.commit();
            other = std::async(std::launch::deferred, secondSaves);
        }
        const QString message = other.get();
        QVERIFY2(message.startsWith("Комплектацию объекта «Корпус 1» проекта «Школа» изменил "
                                    "другой пользователь"),
                 qPrintable(message));
        QCOMPARE(column(first, "select fdescr_pro from tmy_complects order by _id"),
                 QStringList({"A2-0", "A2-1", "A2-2", "A2-3"}));
        // Asked and answered "replace": the kit found is what it replaces.
        second.transact([&] { stored = kit::saveKit(second, kitOf("B", 3), found); });
        QCOMPARE(column(first, "select fdescr_pro from tmy_complects order by _id"),
                 QStringList({"B0", "B1", "B2"}));
        QCOMPARE(stored.digest, kit::kitDigest(kitOf("B", 3)));
    }

    // Another estimator costed an object of the project after this one's total was shown:
    // the stale total is not stored; costed again, it is.
    void projectCostStaleSinceShownIsRefused() {
        Database mine, theirs;
        target->connect(mine);
        target->connect(theirs);
        mine.exec("insert into tprojects (_id, fdescr) values (7, 'Школа')");
        mine.exec(
            "insert into tobjects (fdescr, fproject, fsumm, fquantity) values "
            "('Корпус 1', 7, '100', 2), ('Корпус 2', 7, '50', 1)");
        mine.commit();
        const QString shown = costing::projectCost({{"100", 2, "Корпус 1"}, {"50", 1, "Корпус 2"}});
        QCOMPARE(shown, QString("250"));

        theirs.transact([&] {
            kit::lockProjectCosts(theirs, 7);
            theirs.exec("update tobjects set fsumm='120' where fdescr='Корпус 1'");
        });
        const QString message =
            failure([&] { mine.transact([&] { kit::storeProjectCost(mine, 7, shown); }); });
        QVERIFY2(message.contains("другой пользователь"), qPrintable(message));
        QCOMPARE(column(mine, "select fsumm from tprojects"), QStringList{""});

        mine.transact([&] { kit::storeProjectCost(mine, 7, "290"); });
        QCOMPARE(column(mine, "select fsumm from tprojects"), QStringList{"290"});
    }

    // The same while the other's change is still in its unit: storing waits for it and
    // then sees it.
    void projectCostWaitsForAnObjectBeingCosted() {
        if (!testOnPostgres()) QSKIP("SQLite refuses the second writer rather than queueing it");
        Database mine, theirs;
        target->connect(mine);
        target->connect(theirs);
        mine.exec("insert into tprojects (_id, fdescr) values (7, 'Школа')");
        mine.exec(
            "insert into tobjects (fdescr, fproject, fsumm, fquantity) values "
            "('Корпус 1', 7, '100', 2)");
        mine.commit();
        kit::lockProjectCosts(theirs, 7);
        theirs.exec("update tobjects set fsumm='120' where fdescr='Корпус 1'");
        auto storing = std::async(std::launch::async, [&] {
            return failure([&] { mine.transact([&] { kit::storeProjectCost(mine, 7, "200"); }); });
        });
        std::this_thread::sleep_for(300ms);
        theirs.commit();
        QVERIFY(storing.get().contains("другой пользователь"));
        QCOMPARE(column(theirs, "select fsumm from tprojects"), QStringList{""});
    }

    // A conflict the server cannot resolve (here a deadlock) ends the action with a message
    // that says what happened, and the unit is rolled back.
    void conflictEndsTheActionWithAMessage() {
        if (!testOnPostgres()) QSKIP("SQLite has one writer at a time: no deadlock");
        Database a, b;
        target->connect(a);
        target->connect(b);
        a.exec("insert into tgroups (_id, fdescr) values (1, 'один'), (2, 'два')");
        a.commit();
        a.exec("update tgroups set fdescr='a1' where _id=1");
        b.exec("update tgroups set fdescr='b2' where _id=2");
        auto other = std::async(std::launch::async, [&] {
            return failure(
                [&] { b.transact([&] { b.exec("update tgroups set fdescr='b1' where _id=1"); }); });
        });
        std::this_thread::sleep_for(300ms);
        const QString mine = failure(
            [&] { a.transact([&] { a.exec("update tgroups set fdescr='a2' where _id=2"); }); });
        const QString theirs = other.get();
        // The server picks one of the two; the other goes through.
        QVERIFY2(mine.isEmpty() != theirs.isEmpty(), qPrintable(mine + " / " + theirs));
        const QString message = mine.isEmpty() ? theirs : mine;
        QVERIFY2(message.startsWith("Действие не выполнено: в это же время другой пользователь "
                                    "изменял те же данные. Ничего не изменено; повторите "
                                    "действие."),
                 qPrintable(message));
        const QStringList rows = column(a, "select fdescr from tgroups order by _id");
        QCOMPARE(rows, mine.isEmpty() ? QStringList({"a1", "a2"}) : QStringList({"b1", "b2"}));
        // The connection that failed goes on with the next action.
        Database& loser = mine.isEmpty() ? b : a;
        loser.transact([&] { loser.exec("update tgroups set fdescr='снова' where _id=1"); });
        QCOMPARE(column(a, "select fdescr from tgroups where _id=1"), QStringList{"снова"});
    }
};

QTEST_GUILESS_MAIN(ConcurrencyTest)
#include "tst_concurrency.moc"
