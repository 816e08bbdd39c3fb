// How PostgreSQL's failures reach the user (SQLite's: tst_database).
#include <QTemporaryDir>
#include <QtTest>

#include "store/app_error.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "support/test_backend.h"

class PostgresFailuresTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TestDatabaseTarget> target;

    QStringList column(Database& db, const QString& sql) {
        SqlList list(db, "l", sql);
        list.open();
        list.fetchAll();
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r) out << list.value(r, 0);
        return out;
    }

    static QString failure(const std::function<void()>& body) {
        try {
            body();
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }

  private Q_SLOTS:
    void init() { target = std::make_unique<TestDatabaseTarget>(dir.path()); }
    void cleanup() { target.reset(); }

    // What the user reads when the server, the database, the role or the connection fails.
    void postgresFailuresSayWhatToDo() {
        if (!testOnPostgres()) QSKIP("PostgreSQL's own failures");
        const QString maintenance = target->settings().conninfo;
        const auto on = [](const QString& conninfo) {
            ConnectionSettings s;
            s.driver = DatabaseDriver::Postgres;
            s.conninfo = conninfo;
            return s;
        };
        {
            Database db;
            db.setConnection(on("host=" + dir.filePath("nothing") + " port=5 dbname=zelmo"));
            const QString message = failure([&] { db.exec("select 1"); });
            QVERIFY2(message.startsWith("Не удалось подключиться к серверу базы данных "
                                        "(PostgreSQL: "),
                     qPrintable(message));
            QVERIFY2(
                message.contains("host=" + dir.filePath("nothing")) && message.contains("port=5"),
                qPrintable(message));
        }
        {
            Database db;
            db.setConnection(on(maintenance + " dbname=zelmo_no_such_database"));
            const QString message = failure([&] { db.exec("select 1"); });
            QVERIFY2(message.startsWith("На сервере нет базы данных, указанной в настройках"),
                     qPrintable(message));
        }
        {
            Database db;
            db.setConnection(on(maintenance + " user=zelmo_no_such_role"));
            const QString message = failure([&] { db.exec("select 1"); });
            QVERIFY2(message.startsWith("Сервер базы данных (PostgreSQL: "), qPrintable(message));
            QVERIFY2(message.contains("не знает пользователя"), qPrintable(message));
        }
        Database db;
        target->connect(db);
        // A value longer than a column a firm's administrator declared shorter.
        db.transact([&] { db.exec("create table tshort (f varchar(3))"); });
        QString message = failure(
            [&] { db.transact([&] { db.exec("insert into tshort values (?)", {"длинно"}); }); });
        QVERIFY2(message.startsWith("Значение слишком длинное для поля базы данных."),
                 qPrintable(message));
        // A role that may read but not write: its tables exist, so it creates nothing.
        const QString role = target->databaseName() + "_reader";
        db.transact([&] {
            db.exec("create role " + role + " login");
            db.exec("grant select on all tables in schema public to " + role);
        });
        {
            Database reader;
            reader.setConnection(on(maintenance + " user=" + role));
            QCOMPARE(column(reader, "select count(*) from tgroups"), QStringList{"0"});
            message = failure([&] {
                reader.transact([&] { reader.exec("insert into tgroups (fdescr) values ('x')"); });
            });
            QVERIFY2(message.startsWith("Нет прав на это действие с базой данных (PostgreSQL: "),
                     qPrintable(message));
        }
        db.transact([&] {
            db.exec("drop owned by " + role);
            db.exec("drop role " + role);
        });
        // The server ends the connection (restarted, or cut off by its administrator): the
        // action fails and is rolled back, the next one connects again.
        db.exec("insert into tgroups (fdescr) values ('потеряно')");
        postgresQuery(testPostgresMaintenance(),
                      "select pg_terminate_backend(pid) from pg_stat_activity where datname='" +
                          target->databaseName() + "' and application_name='zelmo'");
        message = failure(
            [&] { db.transact([&] { db.exec("insert into tgroups (fdescr) values ('тоже')"); }); });
        QVERIFY2(message.startsWith("Связь с сервером базы данных (PostgreSQL: "),
                 qPrintable(message));
        db.transact([&] { db.exec("insert into tgroups (fdescr) values ('после')"); });
        QCOMPARE(column(db, "select fdescr from tgroups"), QStringList{"после"});
    }

    // The server ends the connection while a load's batched runs are still unanswered:
    // the load fails with the lost connection (it does not hang waiting for answers that
    // never come), keeps nothing, and the next action connects again.
    void connectionLostAmongBatchedRuns() {
        if (!testOnPostgres()) QSKIP("PostgreSQL's own failures");
        Database db;
        target->connect(db);
        const QString message = failure([&] {
            db.transact([&] {
                Statement add = db.prepare("insert into tgroups (fdescr) values (?)");
                add.setBatched();
                for (int i = 1; i <= 2500; ++i) {
                    if (i == 700)
                        postgresQuery(testPostgresMaintenance(),
                                      "select pg_terminate_backend(pid) from pg_stat_activity "
                                      "where datname='" +
                                          target->databaseName() +
                                          "' and application_name='zelmo'");
                    add.bind(1, "g" + QString::number(i)).run();
                }
                add.flush();
            });
        });
        QVERIFY2(message.startsWith("Связь с сервером базы данных (PostgreSQL: "),
                 qPrintable(message));
        QCOMPARE(column(db, "select count(*) from tgroups"), QStringList{"0"});
        db.transact([&] { db.exec("insert into tgroups (fdescr) values ('после')"); });
        QCOMPARE(column(db, "select fdescr from tgroups"), QStringList{"после"});
    }
};

QTEST_GUILESS_MAIN(PostgresFailuresTest)
#include "tst_postgres_failures.moc"
