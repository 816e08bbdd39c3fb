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

// Joins a path relative to the test data directory, which the build passes in as a macro, so
// "projects/composition_cp866.dbf" resolves inside that directory.
QString fixture(const QString& name) { return QStringLiteral(ZELMO_TEST_DATA "/") + name; }

// Field labels in mapping order: name, model, quantity, unit, manufacturer. The import quotes them
// in its errors, so a missing third mapping entry is reported as «Количество».
const QStringList kLabels{"Наименование", "модель", "Количество", "Ед.изм.", "Производитель"};

}  // namespace

// Every test starts from a fresh database in the temporary directory seeded with two old lines. It
// runs the import directly, without a window, and compares tpro_complects as text.
class TstCompositionImport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Renders every composition line, in insertion order, as "project/object name|model|quantity".
    // One string comparison then checks both what was written and which old rows survived.
    QStringList lines(Database& db) {
        SqlList list(db, "l",
                     "select fproject || '/' || fobject || ' ' || fdescr || '|' || fmodel || '|' "
                     "|| fquantity from tpro_complects order by _id");
        // fetchAll must follow open so that rowCount covers the whole result and not just the
        // first chunk the list reads on opening.
        list.open();
        list.fetchAll();
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r) out << list.value(r, 0);
        return out;
    }

    // Kept as a member so the database target outlives each call into the database; setUp replaces
    // it for every test.
    std::unique_ptr<TestDatabaseTarget> target;

    // Deletes the database file an earlier test left behind, so each test gets a new schema. It
    // then seeds "Старая" under object 1 and "Чужая" under object 2, both in project 1. Importing
    // into object 1 must drop the first and keep the second.
    void setUp(Database& db) {
        QFile::remove(dir.filePath("zelmo.db"));
        target = std::make_unique<TestDatabaseTarget>(dir.path());
        target->connect(db);
        // The seed is committed in its own transaction before any import runs, so the "before"
        // snapshots taken by the failure tests hold committed rows only.
        db.transact([&] {
            db.exec(
                "insert into tpro_complects (fdescr, fmodel, fquantity, fproject, fobject) "
                "values ('Старая', 'С', '1', 1, 1), ('Чужая', 'Ч', '2', 1, 2)");
        });
    }

  private Q_SLOTS:
    // Imports records 1 to 5 of the cp866 fixture into project 1, object 1. Name comes from column
    // 1, model from 2, quantity from 5, unit from 3 and manufacturer from 4. Lines without a
    // quantity are not kept.
    void writesEveryNamedRecordAndReportsProgress() {
        Database db;
        setUp(db);
        const auto source = sources::openTable(fixture("projects/composition_cp866.dbf"));
        // The table is borrowed from source, so source must stay alive until importRecords
        // returns.
        const sources::TableSource& table = *source;
        QList<QPair<int, int>> progress;
        const composition::ImportResult result =
            composition::importRecords(db, 1, 1, &table, {"1", "2", "5", "3", "4"}, kLabels, 1, 5,
                                       false, [&](int done, int total) {
                                           // The callback records each (done, total) pair;
                                           // returning true lets the import go on to the next
                                           // record.
                                           progress << qMakePair(done, total);
                                           return true;
                                       });
        QCOMPARE(result.written, 4);  // five records, one with a blank name
        QCOMPARE(result.withoutName, 1);
        // The object 2 line keeps its place with the lowest _id. The old object 1 line is gone,
        // and the new lines follow in record order. Apostrophes inside names and models are stored
        // unchanged, and the last record's empty model stays empty.
        QCOMPARE(lines(db), (QStringList{"1/2 Чужая|Ч|2", "1/1 Щит распределительный|ЩРн-12|2,00",
                                         "1/1 Кабель 'ВВГнг' 3х2,5|ВВГ'нг|150,50",
                                         "1/1 Автомат ВА47-29|C16|12,00", "1/1 Последняя||0,00"}));
        // Progress is reported before the first record as (0, 5) and after the last as (5, 5). The
        // total is the length of the range, and the skipped nameless record counts towards done.
        QCOMPARE(progress.first(), qMakePair(0, 5));
        QCOMPARE(progress.last(), qMakePair(5, 5));
    }

    // A callback that returns false stops the import with an AppError saying nothing was changed.
    // The lines read back afterwards must equal the ones read before the call.
    void stopLeavesTheOldLines() {
        Database db;
        setUp(db);
        const auto source = sources::openTable(fixture("projects/composition_cp866.dbf"));
        const sources::TableSource& table = *source;
        // Taken after setUp, so it holds exactly the two seeded lines.
        const QStringList before = lines(db);
        try {
            composition::importRecords(db, 1, 1, &table, {"1", "2", "5", "3", "4"}, kLabels, 1, 5,
                                       false, [](int, int) { return false; });
            // Reached only if importRecords returns normally instead of throwing.
            QFAIL("not stopped");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QString("Загрузка прервана, ничего не изменено."));
        }
        QCOMPARE(lines(db), before);
    }

    // Record 2 of this fixture cannot be read, and the range 1 to 2 makes the import reach it
    // after record 1 has been read. The progress callback is left out, so the default is used.
    void unreadableRecordLeavesTheOldLines() {
        Database db;
        setUp(db);
        // Record 2's memo points past the end of its memo file.
        const auto source = sources::openTable(fixture("dbf/bad_memo_pointer.dbf"));
        const sources::TableSource& table = *source;
        const QStringList before = lines(db);
        try {
            composition::importRecords(db, 1, 1, &table, {"1", "2", "1", "1", "1"}, kLabels, 1, 2,
                                       false);
            QFAIL("no error");
        } catch (const AppError& e) {
            // The message starts with the failing record's number and the promise that nothing
            // changed. The reader's detail follows it and is only checked for containing "999".
            QVERIFY2(e.message().startsWith("Запись 2 не прочитана, ничего не изменено: "),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains("999"), qPrintable(e.message()));
        }
        // Record 1, read before the failure, must not be left written either: the table equals the
        // snapshot.
        QCOMPARE(lines(db), before);
    }

    // A designer's specification: section titles, a wrapped name's second row and a blank
    // row among the goods; product code and supplier instead of model and manufacturer.
    // The user enters the rows seen in the view, 1 to 14, the last one included.
    void rowsWithoutQuantityAreLeftOutUnlessKept_data() {
        // keep is the "load rows without quantity" flag, written is the object 1 lines expected
        // afterwards as "name|model|quantity|unit|manufacturer", and said is the summary text.
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("said");
        const QStringList goods{
            "Светильник светодиодный потолочный|ДПО 4000 LED|48|шт|Световые технологии",
            "Выключатель одноклавишный для скрытой|ВС10-1-0-ББ|12|шт|ИЭК",
            "Светильник аварийный|BS-1310-1x4 LED|6|шт|Белый свет",
            "Щит распределительный навесной|ЩРн-24з|2|шт|ИЭК",
            // No model: the product code stands in; no supplier: the manufacturer stays empty.
            "Кабель силовой|ВВГнг(А)-LS 3х2,5|150,5|м|",
            // A model and a code: the model stays.
            "Выключатель автоматический|ВА47-29 C16|24|шт|ИЭК",
            "Розетка с заземляющим контактом|РС16-005|30|шт|",
            "Коробка распаячная|КМ41216|18|шт|ИЭК", "Труба гофрированная ПВХ d20||320|м|ДКС",
            "Лоток перфорированный 100х50|IEK LPP10-050-100-3|42|м|"};
        // Of the 14 records, 10 are written, 3 without a quantity are left out and 1 without a
        // name is skipped: 10 + 3 + 1 = 14.
        QTest::newRow("left out")
            << false << goods
            << "Загружено 10 строк (строки 1–14).\nБез количества не загружено строк: 3 "
               "(заголовки разделов, продолжения наименований). Чтобы загрузить и их, отметьте "
               "«Загружать строки без количества».\nБез наименования пропущено строк: 1.";
        // With keep on, the three quantity-less rows are written too, in record order: the first
        // section title, the wrapped name's second row and the second section title. Everything
        // but their names stays empty, giving 13 written + 1 nameless = 14.
        QStringList all = goods;
        all.insert(0, "Электроосвещение||||");
        all.insert(3, "установки, белый||||");
        all.insert(5, "Силовое электрооборудование||||");
        QTest::newRow("kept") << true << all
                              << "Загружено 13 строк (строки 1–14).\nИз них без количества: "
                                 "3.\nБез наименования пропущено строк: 1.";
    }
    void rowsWithoutQuantityAreLeftOutUnlessKept() {
        QFETCH(bool, keep);
        QFETCH(QStringList, written);
        QFETCH(QString, said);
        Database db;
        setUp(db);
        const auto table = sources::openTable(fixture("projects/specification_sections.dbf"));
        // The file has 14 records, so the range 1 to 14 covers all of it.
        QCOMPARE(table->recordCount(), 14);
        // Name, model, quantity, unit, manufacturer, product code, supplier.
        const QStringList mapping{"2", "3", "7", "6", "", "4", "5"};
        const QStringList labels = kLabels + QStringList{"Код продукции", "Поставщик"};
        const composition::ImportResult result =
            composition::importRecords(db, 1, 1, table.get(), mapping, labels, 1, 14, keep);
        // The summary is built from the result plus the entered range, which it quotes as "1–14".
        QCOMPARE(composition::importSummary(result, 1, 14), said);
        // Only object 1 is selected here, so the seeded object 2 line is not part of the
        // comparison.
        SqlList list(db, "l",
                     "select fdescr || '|' || fmodel || '|' || fquantity || '|' || fizm || '|' "
                     "|| ffirm from tpro_complects where fobject=1 order by _id");
        list.open();
        list.fetchAll();
        QStringList lines;
        for (int r = 0; r < list.rowCount(); ++r) lines << list.value(r, 0);
        QCOMPARE(lines, written);
    }

    // The model and the manufacturer may be left unmapped (a designer's file often has no
    // maker column); the name, the quantity and the unit may not.
    void standInsMakeModelAndManufacturerOptional_data() {
        // An empty error means readMapping must accept the mapping. The mapping has seven entries:
        // the five fields, then the product code and the supplier.
        QTest::addColumn<QStringList>("mapping");
        QTest::addColumn<QString>("error");
        QTest::newRow("no model, no code") << QStringList{"2", "", "7", "6", "5", "", ""} << "";
        QTest::newRow("no manufacturer, no supplier")
            << QStringList{"2", "3", "7", "6", "", "4", ""} << "";
        // The quantity is required: an empty entry names its label in the error.
        QTest::newRow("no quantity") << QStringList{"2", "3", "", "6", "5", "", ""}
                                     << "Не задана колонка источника для «Количество»";
        QTest::newRow("code beyond the file")
            << QStringList{"2", "", "7", "6", "5", "9", ""}
            << "Колонка источника 9 для «Код продукции» вне файла: в нём колонок 8";
        QTest::newRow("both stand-ins") << QStringList{"2", "", "7", "6", "", "4", "5"} << "";
    }
    // readMapping needs only the column count, here 8, so no file is opened.
    void standInsMakeModelAndManufacturerOptional() {
        QFETCH(QStringList, mapping);
        QFETCH(QString, error);
        const QStringList labels = kLabels + QStringList{"Код продукции", "Поставщик"};
        try {
            composition::readMapping(mapping, labels, 8);
            // Reached only when readMapping accepts, and it then requires an empty expected error.
            // A row that expects an error which is not thrown fails here.
            QCOMPARE(QString(), error);
        } catch (const AppError& e) {
            QCOMPARE(e.message(), error);
        }
    }
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstCompositionImport)
#include "tst_composition_import.moc"
