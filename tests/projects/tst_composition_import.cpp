// The composition import as plain code: one unit that writes each record as it reads it,
// and leaves the old lines in place when it is stopped or a record cannot be read.
#include <QTemporaryDir>
#include <QtTest>

#include "projects/composition_import.h"
#include "sources/table_source.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "support/test_backend.h"

namespace {

QString fixture(const QString& name) { return QStringLiteral(ZELMO_TEST_DATA "/") + name; }

const QStringList kLabels{"Наименование", "модель", "Количество", "Ед.изм.", "Производитель"};

}  // namespace

class TstCompositionImport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QStringList lines(Database& db) {
        SqlList list(db, "l",
                     "select fproject || '/' || fobject || ' ' || fdescr || '|' || fmodel || '|' "
                     "|| fquantity from tpro_complects order by _id");
        list.open();
        list.fetchAll();
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r) out << list.value(r, 0);
        return out;
    }

    std::unique_ptr<TestDatabaseTarget> target;

    void setUp(Database& db) {
        QFile::remove(dir.filePath("zelmo.db"));
        target = std::make_unique<TestDatabaseTarget>(dir.path());
        target->connect(db);
        db.transact([&] {
            db.exec(
                "insert into tpro_complects (fdescr, fmodel, fquantity, fproject, fobject) "
                "values ('Старая', 'С', '1', 1, 1), ('Чужая', 'Ч', '2', 1, 2)");
        });
    }

  private Q_SLOTS:
    void writesEveryNamedRecordAndReportsProgress() {
        Database db;
        setUp(db);
        const auto source = sources::openTable(fixture("projects/composition_cp866.dbf"));
        const sources::TableSource& table = *source;
        QList<QPair<int, int>> progress;
        const int written = composition::importRecords(db, 1, 1, &table, {"1", "2", "5", "3", "4"},
                                                       kLabels, 1, 6, [&](int done, int total) {
                                                           progress << qMakePair(done, total);
                                                           return true;
                                                       });
        QCOMPARE(written, 4);  // five records, one with a blank name
        QCOMPARE(lines(db), (QStringList{"1/2 Чужая|Ч|2", "1/1 Щит распределительный|ЩРн-12|2,00",
                                         "1/1 Кабель 'ВВГнг' 3х2,5|ВВГ'нг|150,50",
                                         "1/1 Автомат ВА47-29|C16|12,00", "1/1 Последняя||0,00"}));
        QCOMPARE(progress.first(), qMakePair(0, 5));
        QCOMPARE(progress.last(), qMakePair(5, 5));
    }

    void stopLeavesTheOldLines() {
        Database db;
        setUp(db);
        const auto source = sources::openTable(fixture("projects/composition_cp866.dbf"));
        const sources::TableSource& table = *source;
        const QStringList before = lines(db);
        try {
            composition::importRecords(db, 1, 1, &table, {"1", "2", "5", "3", "4"}, kLabels, 1, 6,
                                       [](int, int) { return false; });
            QFAIL("not stopped");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QString("Загрузка прервана, ничего не изменено."));
        }
        QCOMPARE(lines(db), before);
    }

    void unreadableRecordLeavesTheOldLines() {
        Database db;
        setUp(db);
        // Record 2's memo points past the end of its memo file.
        const auto source = sources::openTable(fixture("dbf/bad_memo_pointer.dbf"));
        const sources::TableSource& table = *source;
        const QStringList before = lines(db);
        try {
            composition::importRecords(db, 1, 1, &table, {"1", "2", "1", "1", "1"}, kLabels, 1, 3);
            QFAIL("no error");
        } catch (const AppError& e) {
            QVERIFY2(e.message().startsWith("Запись 2 не прочитана, ничего не изменено: "),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains("999"), qPrintable(e.message()));
        }
        QCOMPARE(lines(db), before);
    }
};

QTEST_GUILESS_MAIN(TstCompositionImport)
#include "tst_composition_import.moc"
