#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include "app/main_window.h"
#include "app/options_window.h"
#include "pricelists/price_list_refresh.h"
#include "pricelists/price_list_window.h"
#include "sources/table_source.h"
#include "store/backups.h"
#include "store/database.h"
#include "support/test_program.h"
#include "ui/check_group.h"

// The copies of zelmo.db the program keeps in backups/ beside it: before the first write
// of a day, before deletions in bulk, and the restore of one from «Настройки».
namespace {

const char* const kCatalogue =
    "insert into tfirms (fdescr, fnumcols) values ('Альфа', '');\n"
    "insert into tfirms (fdescr, fnumcols) values ('Бета', '');\n"
    "insert into tgroups (fdescr) values ('Кабели');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('a1', '1', 1, 1, 'A1', 'RUB');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('a2', '2', 1, 1, 'A2', 'RUB');\n"
    "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
    "values ('b1', '3', 1, 2, 'B1', 'RUB')";

// The rows of a query on another file (a copy), joined by '|'.
QStringList rowsOf(const QString& file, const QString& sql) {
    QStringList out;
    const QString name = QStringLiteral("copy-reader");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(sql);
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i) cells << q.value(i).toString();
                out << cells.join('|');
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

QStringList reasons(const QString& databaseFile) {
    QStringList out;
    for (const backups::Backup& b : backups::list(databaseFile))
        out << QFileInfo(b.path).fileName().section('-', 5, 5).section('.', 0, 0);
    return out;
}

void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Deletes the items of the supplier current in the price-list window (Альфа).
void deleteSuppliersItems(TestProgram& t) {
    Tf_myimport* w = t.program.f_myimport;
    w->SQL_firms.setCurrentRow(0);
    w->CheckGroup1->setChecked(0, false);
    w->CheckGroup1->setChecked(1, true);
    w->CheckGroup1->setChecked(2, false);
    click(w->btn_del_compo);
}

void touch(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

}  // namespace

class BackupsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init() {
        if (testOnPostgres()) QSKIP("copies are of an SQLite file; a server uses pg_dump");
    }

    // The day's copy holds the database as it was before the day's first write, and is made
    // once a day, however often the program starts; reading writes nothing and copies nothing.
    void dailyCopyBeforeTheFirstWrite() {
        QTemporaryDir keep;  // the database and its day's copy, for the later starts
        const QString file = keep.filePath("zelmo.db");
        QString dayCopy;
        {
            TestProgram t;
            t.execute(kCatalogue);
            t.start();
            t.program.aForm1->MenuItem2Click();
            QVERIFY(backups::list(t.path("zelmo.db")).empty());
            Database& db = t.db();
            db.transact([&] { db.exec("insert into tgroups (fdescr) values ('Щиты')"); });
            db.transact([&] { db.exec("insert into tgroups (fdescr) values ('Лотки')"); });
            const auto copies = backups::list(t.path("zelmo.db"));
            QCOMPARE(reasons(t.path("zelmo.db")), QStringList{"daily"});
            QCOMPARE(copies[0].made.date(), QDate::currentDate());
            QCOMPARE(rowsOf(copies[0].path, "select fdescr from tgroups order by _id"),
                     QStringList{"Кабели"});
            QVERIFY(!QFileInfo::exists(copies[0].path + ".part"));
            QVERIFY(QFile::copy(t.path("zelmo.db"), file));
            dayCopy = keep.filePath(QFileInfo(copies[0].path).fileName());
            QVERIFY(QFile::copy(copies[0].path, dayCopy));
        }
        // Started again the same day: the day has its copy.
        {
            TestProgram again;
            QVERIFY(QFile::copy(file, again.path("zelmo.db")));
            QDir().mkpath(again.path("backups"));
            QVERIFY(QFile::copy(dayCopy, again.path("backups/" + QFileInfo(dayCopy).fileName())));
            again.start();
            Database& db = again.db();
            db.transact([&] { db.exec("insert into tgroups (fdescr) values ('Короба')"); });
            QCOMPARE(reasons(again.path("zelmo.db")), QStringList{"daily"});
        }
        // A copy of yesterday does not count for today.
        {
            TestProgram third;
            QVERIFY(QFile::copy(file, third.path("zelmo.db")));
            QDir().mkpath(third.path("backups"));
            QVERIFY(QFile::copy(dayCopy,
                                backups::newPath(third.path("zelmo.db"), backups::Reason::Daily,
                                                 QDateTime::currentDateTime().addDays(-1))));
            third.start();
            Database& db = third.db();
            db.transact([&] { db.exec("insert into tgroups (fdescr) values ('Короба')"); });
            QCOMPARE(reasons(third.path("zelmo.db")), (QStringList{"daily", "daily"}));
            QCOMPARE(backups::list(third.path("zelmo.db"))[0].made.date(), QDate::currentDate());
        }
    }

    // A supplier's items deleted in bulk: a copy holding them is made first; deleting the
    // current item alone makes none beyond the day's copy.
    void bulkDeletionIsCopiedFirst() {
        TestProgram t;
        t.execute(kCatalogue);
        t.start();
        t.program.aForm1->MenuItem2Click();
        deleteSuppliersItems(t);
        QVERIFY2(t.prompts.errors().isEmpty(), qPrintable(t.prompts.errors().join('\n')));
        QCOMPARE(t.query("select fdescr from tcomponents"), QStringList{"b1"});
        const QString file = t.path("zelmo.db");
        QCOMPARE(reasons(file), QStringList{"items"});  // it stands for the day's copy too
        QCOMPARE(rowsOf(backups::list(file)[0].path, "select fdescr from tcomponents order by _id"),
                 QStringList({"a1", "a2", "b1"}));

        Tf_myimport* w = t.program.f_myimport;
        w->CheckGroup1->setChecked(0, true);
        w->CheckGroup1->setChecked(1, false);
        w->SQL_compo.setCurrentRow(0);
        click(w->btn_del_compo);
        QVERIFY(t.query("select fdescr from tcomponents").isEmpty());
        QCOMPARE(reasons(file), QStringList{"items"});
    }

    // A refresh that removes the items missing from the new list copies the database
    // first; one that only changes prices does not.
    void refreshThatRemovesItemsIsCopiedFirst() {
        TestProgram t;
        t.execute(kCatalogue);
        t.start();
        Database& db = t.db();
        using namespace pricelist;
        // The supplier's new list keeps a1 and lacks a2.
        QFile file(t.path("new.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a1;A1;1\n");
        file.close();
        const auto source = sources::openTable(t.path("new.csv"));
        const MappingCells mapping{"1", "3", "2", "1", "1"};
        const RefreshPlan plan = planRefresh(db, source.get(), mapping, 1, 1, "RUB");
        QCOMPARE(plan.missing.size(), size_t(1));
        applyRefresh(db, plan, false, QDateTime::currentDateTime());
        QCOMPARE(reasons(t.path("zelmo.db")), QStringList{"daily"});
        applyRefresh(db, plan, true, QDateTime::currentDateTime());
        QCOMPARE(reasons(t.path("zelmo.db")), (QStringList{"refresh", "daily"}));
        QCOMPARE(rowsOf(backups::list(t.path("zelmo.db"))[0].path,
                        "select fdescr from tcomponents where _id = 2"),
                 QStringList{"a2"});
        QCOMPARE(t.query("select count(*) from tcomponents where _id = 2"), QStringList{"0"});
    }

    // No copy, no deletion: the user is told why, and the items stay.
    void copyThatCannotBeMadeStopsTheDeletion() {
        TestProgram t;
        t.execute(kCatalogue);
        touch(t.path("backups"), "a file where the folder would go");
        t.start();
        t.program.aForm1->MenuItem2Click();
        deleteSuppliersItems(t);
        QCOMPARE(t.prompts.errors().size(), 1);
        QVERIFY2(t.prompts.errors()[0].startsWith("Резервная копия базы данных не сделана, "
                                                  "действие не выполнено") &&
                     t.prompts.errors()[0].contains(t.path("backups")),
                 qPrintable(t.prompts.errors()[0]));
        QCOMPARE(t.query("select count(*) from tcomponents"), QStringList{"3"});
    }

    // The newest 14 stay; files of other names in the folder are the user's and stay too.
    void prunedToTheNewest() {
        QTemporaryDir dir;
        const QString file = dir.filePath("zelmo.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "maker");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery(db).exec("create table t (x)");
            QSqlQuery(db).exec("insert into t values (1)");
        }
        QSqlDatabase::removeDatabase("maker");
        const QDateTime start(QDate(2026, 11, 1), QTime(9, 0));
        QStringList expected;
        for (int day = 0; day < 20; ++day) {
            const QString path = backups::newPath(file, backups::Reason::Daily, start.addDays(day));
            touch(path, "old");
            if (day >= 20 - (backups::kKept - 1)) expected.prepend(QFileInfo(path).fileName());
        }
        touch(dir.filePath("backups/my-notes.txt"), "mine");
        touch(dir.filePath("backups/zelmo-copy-by-hand.db"), "mine");

        const QString made = backups::make(file, backups::Reason::ItemsDeleted, start.addDays(30));
        expected.prepend(QFileInfo(made).fileName());
        QStringList kept;
        for (const backups::Backup& b : backups::list(file)) kept << QFileInfo(b.path).fileName();
        QCOMPARE(kept, expected);
        QCOMPARE(QDir(dir.filePath("backups")).entryList(QDir::Files).size(), backups::kKept + 2);
        QCOMPARE(rowsOf(made, "select x from t"), QStringList{"1"});
        // Two copies within one second keep apart.
        const QString second =
            backups::make(file, backups::Reason::ItemsDeleted, start.addDays(30));
        QVERIFY(second != made && QFileInfo::exists(made));
        QCOMPARE(backups::list(file)[0].path, second);
        QVERIFY2(backups::describe(backups::list(file)[0])
                     .startsWith("01.12.2026 09:00:00 — перед удалением позиций прайса, "),
                 qPrintable(backups::describe(backups::list(file)[0])));
    }

    // «Восстановить из резервной копии…»: the copies listed newest first, the chosen one
    // put in place after a question, the database as it was before saved as a copy of its
    // own, and the windows showing the restored rows at once.
    void restoreFromSettings() {
        TestProgram t;
        t.execute(kCatalogue);
        t.start();
        t.program.aForm1->MenuItem2Click();
        deleteSuppliersItems(t);
        Tf_options* o = t.program.f_options;
        t.program.aForm1->MenuItem5Click();
        QVERIFY2(o->label_database->toolTip() == QDir::toNativeSeparators(t.path("zelmo.db")),
                 qPrintable(o->label_database->toolTip()));
        QVERIFY(o->label_database->text().startsWith("База данных: "));
        QCOMPARE(o->btn_restore->text(), QString("Восстановить из резервной копии…"));

        // Cancelled in the list, or at the question: nothing changes.
        t.prompts.clear();
        click(o->btn_restore);
        t.prompts.chosen = {0};
        t.prompts.answers = {false};
        click(o->btn_restore);
        QCOMPARE(t.query("select fdescr from tcomponents"), QStringList{"b1"});
        QCOMPARE(reasons(t.path("zelmo.db")), QStringList{"items"});
        const auto& shown = t.prompts.shown;
        QCOMPARE(shown[0].kind, QString("choose"));
        QVERIFY2(
            shown[0].text.contains("\n" + backups::describe(backups::list(t.path("zelmo.db"))[0])),
            qPrintable(shown[0].text));
        QVERIFY2(shown[2].text.startsWith("Заменить базу данных копией от "),
                 qPrintable(shown[2].text));

        t.prompts.clear();
        t.prompts.chosen = {0};
        click(o->btn_restore);
        QVERIFY2(t.prompts.errors().isEmpty(), qPrintable(t.prompts.errors().join('\n')));
        QCOMPARE(t.query("select fdescr from tcomponents order by _id"),
                 QStringList({"a1", "a2", "b1"}));
        Tf_myimport* w = t.program.f_myimport;
        w->SQL_compo.fetchAll();
        QCOMPARE(w->SQL_compo.rowCount(), 3);
        QCOMPARE(reasons(t.path("zelmo.db")), (QStringList{"restore", "items"}));
        const QString saved = backups::list(t.path("zelmo.db"))[0].path;
        QCOMPARE(rowsOf(saved, "select fdescr from tcomponents"), QStringList{"b1"});
        QVERIFY2(t.prompts.messages().value(0).contains(QDir::toNativeSeparators(saved)),
                 qPrintable(t.prompts.messages().value(0)));

        // The program goes on writing to the restored file.
        w->SQL_firms.setCurrentRow(1);
        w->CheckGroup1->setChecked(1, true);
        click(w->btn_del_compo);
        QCOMPARE(t.query("select fdescr from tcomponents order by _id"), QStringList({"a1", "a2"}));
    }

    // A damaged copy is refused before anything is touched.
    void damagedCopyIsRefused() {
        TestProgram t;
        t.execute(kCatalogue);
        t.start();
        const QString copy = backups::newPath(t.path("zelmo.db"), backups::Reason::Daily,
                                              QDateTime::currentDateTime());
        touch(copy, "not a database at all, and long enough to look like a file header");
        t.prompts.chosen = {0};
        click(t.program.f_options->btn_restore);
        QCOMPARE(t.prompts.errors().size(), 1);
        QVERIFY2(t.prompts.errors()[0].contains("повреждена или не является базой данных") &&
                     t.prompts.errors()[0].endsWith("База данных не изменена."),
                 qPrintable(t.prompts.errors()[0]));
        QCOMPARE(t.query("select count(*) from tcomponents"), QStringList{"3"});
        QCOMPARE(reasons(t.path("zelmo.db")), QStringList{"daily"});
    }

    // No copies yet: said, with the folder they will be in.
    void noCopiesYet() {
        TestProgram t;
        t.start();
        click(t.program.f_options->btn_restore);
        QCOMPARE(t.prompts.messages().size(), 1);
        QVERIFY2(t.prompts.messages()[0].startsWith("Резервных копий базы данных пока нет.") &&
                     t.prompts.messages()[0].contains(t.path("backups")),
                 qPrintable(t.prompts.messages()[0]));
    }
};

QTEST_MAIN(BackupsTest)
#include "tst_backups.moc"
