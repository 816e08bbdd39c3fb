// How PostgreSQL's failures reach the user (SQLite's: tst_database).
#include <QScopeGuard>
#include <QTemporaryDir>
#include <csignal>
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
        // A role that may read but not write: its tables exist, so it creates nothing. An
        // index a newer program adds to a table that is there (the owner's program makes it)
        // does not keep such a role out.
        const QString role = target->databaseName() + "_reader";
        db.transact([&] {
            db.exec("drop index if exists tcomponents_fdescr");
            db.exec("create role " + role + " login");
            db.exec("grant select on all tables in schema public to " + role);
        });
        {
            Database reader;
            reader.setConnection(on(maintenance + " user=" + role));
            QCOMPARE(column(reader, "select count(*) from tgroups"), QStringList{"0"});
            QCOMPARE(column(reader, "select count(*) from tcomponents"), QStringList{"0"});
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

    // A certificate fault of a TLS connection is told in Russian as such, naming the file
    // to check, not as an unreachable server (libpq's own words go in brackets).
    void certificateFaultsNameTheFile_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("says");
        QTest::newRow("no root certificate")
            << "connection to server at \"srv\" (10.0.0.5), port 5432 failed: root certificate "
               "file \"/home/ivanova/.postgresql/root.crt\" does not exist\nEither provide the "
               "file or change sslmode to disable server certificate verification."
            << "Не найден корневой сертификат для проверки сервера базы данных (PostgreSQL: "
               "host=srv): нет файла «/home/ivanova/.postgresql/root.crt»";
        QTest::newRow("host name mismatch")
            << "connection to server at \"10.0.0.5\", port 5432 failed: server certificate for "
               "\"srv.firm.local\" does not match host name \"10.0.0.5\""
            << "выдан на имя «srv.firm.local», а подключение идёт по адресу «10.0.0.5»";
        QTest::newRow("signed by another authority")
            << "connection to server at \"srv\", port 5432 failed: SSL error: certificate verify "
               "failed"
            << "не прошёл проверку: он не подписан сертификатом из файла «/etc/zelmo/root.crt»";
    }
    void certificateFaultsNameTheFile() {
        QFETCH(QString, engine);
        QFETCH(QString, says);
        const QString message =
            postgresErrorText(QString(), engine, "PostgreSQL: host=srv", "/etc/zelmo/root.crt");
        QVERIFY2(message.contains(says), qPrintable(message));
        QVERIFY2(!message.contains("не отвечает"), qPrintable(message));
    }

    // A server that keeps an action waiting: after a second the prompt shows, «Прервать»
    // cancels the statement (nothing of the unit is kept), the client-side limit ends it
    // alone, and a server standing still (its backend stopped) is given up; the next
    // action connects again.
    void slowServerIsWaitedForAndStopped() {
        if (!testOnPostgres()) QSKIP("a server's wait");
        qint64 shownAt = -1;
        int closed = 0;
        bool stop = true;
        Database::setServerWaitPrompt({[&](qint64 ms) {
                                           if (shownAt < 0) shownAt = ms;
                                           return !(stop && ms >= 1500);
                                       },
                                       [&] { ++closed; }});
        const auto noPrompt = qScopeGuard([] { Database::setServerWaitPrompt({}); });
        Database db;
        target->connect(db);
        QString message = failure([&] {
            db.transact([&] {
                db.exec("insert into tgroups (fdescr) values ('не записано')");
                db.exec("select pg_sleep(30)");
            });
        });
        QVERIFY2(message.startsWith("Действие прервано: ожидание сервера базы данных"),
                 qPrintable(message));
        QVERIFY(shownAt >= 1000);
        QCOMPARE(closed, 1);
        QCOMPARE(column(db, "select count(*) from tgroups"), QStringList{"0"});

        // The limit, without anyone pressing «Прервать».
        stop = false;
        {
            Database limited;
            ConnectionSettings s = target->settings();
            s.serverWaitSeconds = 2;
            limited.setConnection(s);
            message = failure([&] { limited.exec("select pg_sleep(30)"); });
            QVERIFY2(message.contains("не ответил за 2 с, и действие прервано"),
                     qPrintable(message));
        }

        // The serving process stands still: not even the cancel request is answered.
        stop = true;
        const QString pid = column(db, "select pg_backend_pid()").value(0);
        QVERIFY(!pid.isEmpty());
        QVERIFY(::kill(pid.toInt(), SIGSTOP) == 0);
        message = failure(
            [&] { db.transact([&] { db.exec("insert into tgroups (fdescr) values ('x')"); }); });
        ::kill(pid.toInt(), SIGCONT);
        QVERIFY2(message.contains("не отвечает, и действие прервано"), qPrintable(message));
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
