#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "store/app_error.h"
#include "store/connection_settings.h"
#include "store/ini_file.h"

// Which database zelmo.ini and zelmo-db's arguments name, and what is refused.
class ConnectionSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    IniFile iniWith(const QByteArray& text) {
        const QString path = dir.filePath("zelmo.ini");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write zelmo.ini");
        f.write(text);
        f.close();
        return IniFile(path);
    }

  private Q_SLOTS:
    void fromIni_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");

        QTest::newRow("no section: the file beside the program")
            << QByteArray("[forms]\nkurs=0\n") << false << QString() << "zelmo.db"
            << "zelmo.db";
        QTest::newRow("sqlite named") << QByteArray("[database]\ndriver=sqlite\nhost=srv\n")
                                      << false << QString() << "zelmo.db"
                                      << "zelmo.db";
        QTest::newRow("service") << QByteArray("[database]\ndriver=postgres\nservice=firm\n")
                                 << true << "service='firm' application_name='zelmo'"
                                 << "PostgreSQL: service=firm"
                                 << "PostgreSQL: служба firm";
        QTest::newRow("host, port, base, user, ssl")
            << QByteArray(
                   "[database]\ndriver=PostgreSQL\nhost=srv.local\nport=5433\n"
                   "dbname=smeta\nuser=ivanov\nsslmode=require\n")
            << true
            << "host='srv.local' port='5433' dbname='smeta' user='ivanov' sslmode='require' "
               "application_name='zelmo'"
            << "PostgreSQL: dbname=smeta host=srv.local port=5433"
            << "PostgreSQL: smeta на srv.local";
        QTest::newRow("the server's socket folder is no name to show")
            << QByteArray("[database]\ndriver=postgres\nhost=/var/run/postgresql\ndbname=smeta\n")
            << true << "host='/var/run/postgresql' dbname='smeta' application_name='zelmo'"
            << "PostgreSQL: dbname=smeta host=/var/run/postgresql"
            << "PostgreSQL: smeta";
        QTest::newRow("quotes and blanks in a value stay one value")
            << QByteArray("[database]\ndriver=postgres\ndbname=Сметы 'О\\Б'\n") << true
            << "dbname='Сметы \\'О\\\\Б\\'' application_name='zelmo'"
            << "PostgreSQL: dbname=Сметы 'О\\Б'"
            << "PostgreSQL: Сметы 'О\\Б'";
    }
    void fromIni() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, postgres);
        QFETCH(QString, conninfo);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        const ConnectionSettings s = connectionFromIni(iniWith(ini), dir.filePath("zelmo.db"));
        QCOMPARE(s.isPostgres(), postgres);
        if (!postgres) QCOMPARE(s.fileName, dir.filePath("zelmo.db"));
        QCOMPARE(s.conninfo, conninfo);
        QCOMPARE(s.caption(), caption);
        QCOMPARE(s.title(), title);
    }

    void refusedInIni_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("says");
        QTest::newRow("password")
            << QByteArray("[database]\ndriver=postgres\nservice=firm\npassword=Секрет12\n")
            << ".pgpass";
        // A password hidden in another setting is a password all the same.
        QTest::newRow("password in a URI as dbname")
            << QByteArray("[database]\ndriver=postgres\n"
                          "dbname=postgresql://ivanova:Секрет12@srv/zelmo\n")
            << ".pgpass";
        QTest::newRow("password inside another value")
            << QByteArray("[database]\ndriver=postgres\nhost=srv password=Секрет12\n")
            << ".pgpass";
        QTest::newRow("connection text as dbname")
            << QByteArray("[database]\ndriver=postgres\ndbname=host=srv PASSWORD = Секрет12\n")
            << ".pgpass";
        QTest::newRow("a wait limit that is no number")
            << QByteArray("[database]\ndriver=postgres\nservice=firm\nserver_wait=минута\n")
            << "server_wait=минута";
        QTest::newRow("unknown driver")
            << QByteArray("[database]\ndriver=mysql\nhost=srv\n") << "неизвестный драйвер «mysql»";
        QTest::newRow("postgres without a base")
            << QByteArray("[database]\ndriver=postgres\n") << "service=";
        QTest::newRow("every allowed key, one left empty")
            << QByteArray(
                   "[database]\ndriver=postgres\nconnect_timeout=\n"
                   "sslmode=require\nport=5432\nhost=srv\nservice=firm\n")
            << QString();  // readable: every key is allowed and well formed
    }
    void refusedInIni() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, says);
        if (says.isEmpty()) {
            QVERIFY(connectionFromIni(iniWith(ini), "zelmo.db").isPostgres());
            return;
        }
        try {
            connectionFromIni(iniWith(ini), "zelmo.db");
            QFAIL("accepted");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
            QVERIFY(!e.message().contains("Секрет12"));
        }
    }

    void fromArgument_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("file") << "/home/ivanov/zelmo.db" << false << QString();
        QTest::newRow("relative file") << "zelmo.db" << false << QString();
        QTest::newRow("service") << "postgres:service=firm" << true << QString();
        QTest::newRow("key list") << "POSTGRES:host=/tmp port=5432 dbname=z" << true << QString();
        QTest::newRow("password") << "postgres:service=firm password=x" << true << ".pgpass";
        QTest::newRow("password in a URI as dbname")
            << "postgres:dbname=postgresql://ivanova:Секрет12@srv/zelmo" << true << ".pgpass";
        QTest::newRow("password in a quoted value")
            << "postgres:dbname='host=srv password=Секрет12'" << true << ".pgpass";
        QTest::newRow("password in broken quoting")
            << "postgres:dbname='host=srv password=Секрет12" << true << ".pgpass";
        QTest::newRow("a user in a URI, no password")
            << "postgres:dbname=postgresql://ivanova@srv/zelmo" << true << QString();
        QTest::newRow("unknown key") << "postgres:colour=red" << true << "colour";
        QTest::newRow("broken quoting") << "postgres:dbname='open" << true << "dbname='open";
    }
    void fromArgument() {
        QFETCH(QString, argument);
        QFETCH(bool, postgres);
        QFETCH(QString, refusal);
        try {
            const ConnectionSettings s = connectionFromArgument(argument);
            QVERIFY2(refusal.isEmpty(), "accepted");
            QCOMPARE(s.isPostgres(), postgres);
            QCOMPARE(postgres ? s.conninfo : s.fileName, postgres ? argument.mid(9) : argument);
        } catch (const AppError& e) {
            QVERIFY2(!refusal.isEmpty() && e.message().contains(refusal), qPrintable(e.message()));
            QVERIFY2(!e.message().contains("Секрет12"), qPrintable(e.message()));
        }
    }

    // A message that quotes a connection text never shows the password in it.
    void passwordsAreNeverShown_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("key") << "host=srv password=Секрет12 dbname=z"
                             << "host=srv password=*** dbname=z";
        QTest::newRow("quoted") << "password = 'Сек рет\\'12' port=1" << "password = *** port=1";
        QTest::newRow("URI") << "postgresql://ivanova:Секрет12@srv/z"
                             << "postgresql://ivanova:***@srv/z";
        QTest::newRow("URI parameter") << "postgresql://srv/z?password=Секрет12&sslmode=require"
                                       << "postgresql://srv/z?password=***&sslmode=require";
    }
    void passwordsAreNeverShown() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(withoutPasswords(text), shown);
        QVERIFY(holdsPassword(text));
    }
};

QTEST_GUILESS_MAIN(ConnectionSettingsTest)
#include "tst_connection_settings.moc"
