// The price-list load and the supplier's column profile, without windows, over a
// real database file and DBF files written by python3-dbf (tests/data/pricelists).
#include <QTemporaryDir>
#include <QtTest>

#include "pricelists/price_list_import.h"
#include "sources/table_source.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "support/test_backend.h"

using pricelist::MappingCells;

Q_DECLARE_METATYPE(pricelist::MappingCells)

namespace {

// Joins the data directory given at build time by ZELMO_TEST_DATA with the pricelists subfolder.
// The literal concatenation only compiles if the macro expands to a string literal.
QString fixture(const QString& name) {
    return QStringLiteral(ZELMO_TEST_DATA "/pricelists/") + name;
}

// Columns of supplier_cp1251.dbf: 1 CODE, 2 NAME, 3 UNIT, 4 ARTICUL, 5 PRICE, 6 QTY.
const MappingCells kSupplierMapping{"2", "5", "4", "7", "3"};

// Opens the query under the list name "check" and fetches the whole result before walking it. Each
// row's cells are joined with '|', so a result compares to a QStringList in one QCOMPARE. Row
// order is whatever the SQL gives, so callers that need an order write "order by".
QStringList rows(Database& db, const QString& sql) {
    SqlList list(db, "check", sql);
    list.open();
    list.fetchAll();
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list.columnCount(); ++c) cells << list.value(r, c);
        out << cells.join('|');
    }
    return out;
}

// The columns are name, price, group, firm, article, currency. Ordering by _id puts rows in insert
// order, which is file record order for one load.
const QString kItems = QStringLiteral(
    "select fdescr, fcena, fgroup, ffirm, farticul, fvaluta from tcomponents "
    "order by _id");

}  // namespace

// Each test runs on a database file of its own. init deletes the previous test's file and connects
// anew, and cleanup drops the Database before the target it was connected through.
class PriceListImportTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TestDatabaseTarget> target;
    std::unique_ptr<Database> db;

    // Opens the fixture afresh for each caller, and the returned pointer owns the table. The
    // fixture has six live records and one deleted record.
    std::unique_ptr<sources::TableSource> supplier() {
        return sources::openTable(fixture("supplier_cp1251.dbf"));
    }

  private Q_SLOTS:
    // The temporary directory lives as long as the test object, so the file left by the previous
    // test is removed before connecting. Without this, rows would carry over between tests.
    void init() {
        QFile::remove(dir.filePath("zelmo.db"));
        target = std::make_unique<TestDatabaseTarget>(dir.path());
        db = std::make_unique<Database>();
        target->connect(*db);
    }
    // Destroys in reverse order of creation: the connection first, then the target it came from.
    void cleanup() {
        db.reset();
        target.reset();
    }

    // The mapping reads name from column 2, price from 5 and article from 4, and gives group 7 and
    // firm 3. Records 1 to 6 are loaded in USD.
    void wholeFileAsTheRulesSay() {
        const auto table = supplier();
        QCOMPARE(table->recordCount(), 6);  // the deleted record is not counted
        const int added =
            pricelist::importPriceList(*db, table.get(), kSupplierMapping, 1, 6, "USD");
        // Of the six records in range, one has a blank name, so 6 − 1 gives 5 added.
        QCOMPARE(added, 5);
        // Names trimmed, the blank one skipped; every dash of a price a comma, other
        // prices as read with their blanks; articles as read, the field's padding too.
        QCOMPARE(rows(*db, kItems),
                 QStringList({"Кабель ВВГнг 3х2,5|12,50       |7|3|  AB-1      |USD",
                              "Щит ЩРн-12| 100        |7|3|C3          |USD",
                              "Розетка 'Этюд'|7,5,1       |7|3|            |USD",
                              "Автомат ВА47-29|250         |7|3|D4          |USD",
                              "Последняя позиция|0,99        |7|3|E5          |USD"}));
        // Keys stored as numbers, not as the texts the window holds.
        QCOMPARE(rows(*db, testOnPostgres() ? "select pg_typeof(ffirm)::text, "
                                              "pg_typeof(fgroup)::text from tcomponents limit 1"
                                            : "select typeof(ffirm), typeof(fgroup) from "
                                              "tcomponents limit 1"),
                 QStringList{"integer|integer"});
    }

    // first and last are 1-based numbers over live records only. A first below 1 acts as 1, a last
    // past the end acts as the last record, and first > last loads nothing.
    void ranges_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("5 to 3: nothing") << 5 << 3 << QStringList();
        QTest::newRow("2 to 2: its name is blank") << 2 << 2 << QStringList();
        QTest::newRow("3 to 3: exactly record 3") << 3 << 3 << QStringList{"Щит ЩРн-12"};
        QTest::newRow("5 to 5: counted past the deleted record")
            << 5 << 5 << QStringList{"Автомат ВА47-29"};
        // There is no record 0, so 0 to 1 loads only record 1; 0 to 0 therefore loads nothing.
        QTest::newRow("0 is no record") << 0 << 1 << QStringList{"Кабель ВВГнг 3х2,5"};
        QTest::newRow("0 to 0") << 0 << 0 << QStringList();
        // A last of 100000 stops at record 6, the last live one, which gives exactly one name.
        QTest::newRow("past the end is no record")
            << 6 << 100000 << QStringList{"Последняя позиция"};
        QTest::newRow("wholly past the end") << 7 << 9 << QStringList();
    }

    // The returned count is ignored here; only the stored names, in _id order, are compared.
    void ranges() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QStringList, names);
        const auto table = supplier();
        pricelist::importPriceList(*db, table.get(), kSupplierMapping, first, last, "RUB");
        QCOMPARE(rows(*db, "select fdescr from tcomponents order by _id"), names);
    }

    // The load does not look for items already stored: the same record loaded twice gives two rows
    // with equal name and currency.
    void loadingTwiceStoresTwice() {
        const auto table = supplier();
        pricelist::importPriceList(*db, table.get(), kSupplierMapping, 3, 3, "EUR");
        pricelist::importPriceList(*db, table.get(), kSupplierMapping, 3, 3, "EUR");
        QCOMPARE(rows(*db, "select fdescr, fvaluta from tcomponents"),
                 QStringList({"Щит ЩРн-12|EUR", "Щит ЩРн-12|EUR"}));
    }

    // Each row breaks one cell of the good mapping. The lambda takes the mapping by value and sets
    // one member through a pointer-to-member, so m stays good for the next row. Column cells must
    // be a number from 1 to 6, the fixture's column count; group and firm must be a numeric ID.
    void wrongCellsStopBeforeTheFirstInsert_data() {
        QTest::addColumn<MappingCells>("cells");
        QTest::addColumn<QString>("message");
        const MappingCells m = kSupplierMapping;
        auto with = [](MappingCells c, QString MappingCells::*cell, const QString& text) {
            c.*cell = text;
            return c;
        };
        QTest::newRow("name empty")
            << with(m, &MappingCells::name, "")
            << "В строке «Наименование» таблицы колонок должен стоять номер колонки источника (от "
               "1 до 6), а стоит «».";
        QTest::newRow("price not a number")
            << with(m, &MappingCells::price, "5a")
            << "В строке «Цена» таблицы колонок должен стоять номер колонки источника (от 1 до "
               "6), а стоит «5a».";
        QTest::newRow("article 0")
            << with(m, &MappingCells::article, "0")
            << "В строке «Артикул» таблицы колонок указана колонка 0, а в источнике колонки с "
               "номерами от 1 до 6.";
        // A 7 is rejected as a name column because the source has six columns; the same 7 is
        // accepted as the group ID.
        QTest::newRow("name past the last column")
            << with(m, &MappingCells::name, "7")
            << "В строке «Наименование» таблицы колонок указана колонка 7, а в источнике колонки "
               "с номерами от 1 до 6.";
        QTest::newRow("group empty")
            << with(m, &MappingCells::group, "")
            << "В строке «Группа» таблицы колонок должен стоять номер (ID), а стоит «». Щелкните "
               "группу в списке групп.";
        QTest::newRow("firm not a number")
            << with(m, &MappingCells::firm, "ООО")
            << "В строке «Фирма» таблицы колонок должен стоять номер (ID), а стоит «ООО». "
               "Щелкните поставщика в списке поставщиков.";
    }

    // One row is inserted and committed first. Finding it alone afterwards shows the cells are
    // checked before any record is inserted, and that the rollback does not touch earlier
    // committed data.
    void wrongCellsStopBeforeTheFirstInsert() {
        QFETCH(MappingCells, cells);
        QFETCH(QString, message);
        const auto table = supplier();
        db->exec("insert into tcomponents (fdescr) values ('было')");
        db->commit();
        try {
            pricelist::importPriceList(*db, table.get(), cells, 1, 6, "RUB");
            QFAIL("no error");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(rows(*db, "select fdescr from tcomponents"), QStringList{"было"});
    }

    // Column cells come back 0-based (cell "2" gives field 1), while group and firm stay as the
    // IDs written. Blanks and tabs around a cell are trimmed before it is read as a number.
    void cellsWithBlanksAroundAreNumbers() {
        const pricelist::ImportPlan plan =
            pricelist::planImport({" 2", "5 ", "\t4", " 7 ", "3"}, 6);
        QCOMPARE(plan.nameField, 1);
        QCOMPARE(plan.priceField, 4);
        QCOMPARE(plan.articleField, 3);
        QCOMPARE(plan.group, 7);
        QCOMPARE(plan.firm, 3);
    }

    // The trigger refuses the record whose name starts with the given prefix, record 5, after
    // records 1 to 3 went in. The whole load rolls back to the one committed row. A following load
    // of record 1 then brings the count to 2.
    void failureAtALaterRecordLeavesNothing() {
        const auto table = supplier();
        db->exec("insert into tcomponents (fdescr) values ('было')");
        for (const QString& sql :
             refusingTrigger("tcomponents", "new.fdescr like 'Автомат%'", "отказ"))
            db->exec(sql);
        db->commit();
        QVERIFY_THROWS_EXCEPTION(
            AppError, pricelist::importPriceList(*db, table.get(), kSupplierMapping, 1, 6, "RUB"));
        QCOMPARE(rows(*db, "select fdescr from tcomponents"), QStringList{"было"});
        // The connection goes on working after the rollback.
        pricelist::importPriceList(*db, table.get(), kSupplierMapping, 1, 1, "RUB");
        QCOMPARE(rows(*db, "select count(*) from tcomponents"), QStringList{"2"});
    }

    // The callback returns false on its first call, which comes before any record with done 0 and
    // total 6 for range 1 to 6. The load stops there, throws the cancellation message and stores
    // nothing.
    void cancelledLoadLeavesNothing() {
        const auto table = supplier();
        QList<int> seen;
        try {
            pricelist::importPriceList(*db, table.get(), kSupplierMapping, 1, 6, "RUB",
                                       [&](int done, int total) {
                                           seen << done << total;
                                           return false;
                                       });
            QFAIL("no error");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QString("Загрузка прервана, ничего не загружено."));
        }
        QCOMPARE(seen, QList<int>({0, 6}));
        QVERIFY(rows(*db, "select * from tcomponents").isEmpty());
    }

    // Range 2 to 4 gives a total of 3. For these three records the callback is seen exactly twice:
    // (0,3) before the first record and (3,3) at the end.
    void progressReachesTheEnd() {
        const auto table = supplier();
        QList<int> seen;
        pricelist::importPriceList(*db, table.get(), kSupplierMapping, 2, 4, "RUB",
                                   [&](int done, int total) {
                                       seen << done << total;
                                       return true;
                                   });
        QCOMPARE(seen, QList<int>({0, 3, 3, 3}));
    }

    // A null table with a non-empty range throws. With first > last the call returns 0 even with a
    // null table and empty cells, so the range is checked before the file and the cells.
    void noFile() {
        QVERIFY_THROWS_EXCEPTION(
            AppError, pricelist::importPriceList(*db, nullptr, kSupplierMapping, 1, 1, "RUB"));
        // An empty range asks nothing of the file or the cells.
        QCOMPARE(pricelist::importPriceList(*db, nullptr, {}, 3, 2, "RUB"), 0);
    }

    // The three cells are joined with commas exactly as given: no trimming, and an empty cell
    // stays an empty field.
    void profileText() {
        QCOMPARE(pricelist::profileText("2", "5", "1"), QString("2,5,1"));
        QCOMPARE(pricelist::profileText("2", "5", ""), QString("2,5,"));
        QCOMPARE(pricelist::profileText(" 2", "", "x"), QString(" 2,,x"));
    }

    // parseProfile trims the whole text, then splits on commas. Three parts give name, price,
    // article; with more, the rest stays in the article ("1,2,3,4" gives article "3,4"). Two parts
    // give name and article with price empty. One part gives the article only.
    void profileReadBack_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("three") << "2,5,1" << QStringList({"2", "5", "1"});
        QTest::newRow("two") << "2,5" << QStringList({"2", "", "5"});
        QTest::newRow("one") << "3" << QStringList({"", "", "3"});
        QTest::newRow("four") << "1,2,3,4" << QStringList({"1", "2", "3,4"});
        QTest::newRow("trailing comma") << "2,5," << QStringList({"2", "5", ""});
        QTest::newRow("trimmed as a whole, parts not") << "\t 2 , 5 ,1 \r\n"
                                                       << QStringList({"2 ", " 5 ", "1"});
        QTest::newRow("empty") << "" << QStringList({"", "", ""});
        QTest::newRow("blanks only") << "  \t" << QStringList({"", "", ""});
    }

    void profileReadBack() {
        QFETCH(QString, profile);
        QFETCH(QStringList, cells);
        const pricelist::ProfileCells p = pricelist::parseProfile(profile);
        QCOMPARE(QStringList({p.name, p.price, p.article}), cells);
    }

    // A distributor's list: categories with a name and no price among the goods. The
    // user enters the rows seen in the view, 3 to 11, the last one included.
    void rowsWithoutPriceAreLeftOutUnlessKept_data() {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("said");
        // Each expected row is "fdescr|fcena". Rows 3 to 11 of the spreadsheet hold these six
        // priced goods and three section rows with no price.
        const QStringList goods{"Кабель ВВГнг(А)-LS 3х1,5|48,9",
                                "Кабель ВВГнг(А)-LS 3х2,5|71,35",
                                "Кабель ВВГнг(А)-LS 5х4|189",
                                "Выключатель автоматический ВА47-29 1Р 16А C|212,4",
                                "Выключатель автоматический ВА47-29 1Р 25А C|219,8",
                                "Выключатель автоматический ВА47-29 3Р 32А C|1 250,40"};
        QTest::newRow("left out")
            << false << goods
            << "Загружено 6 строк (строки 3–11).\nБез цены не загружено строк: 3 (разделы и "
               "категории прайса). Чтобы загрузить и их, отметьте «Загружать строки без цены».";
        // The section rows go in at positions 0, 4 and 5, so the kept list follows the file's
        // order; an empty price shows as "name|".
        QStringList all = goods;
        all.insert(0, "Кабельная продукция|");
        all.insert(4, "Автоматические выключатели|");
        all.insert(5, "Серия ВА47-29|");
        QTest::newRow("kept") << true << all
                              << "Загружено 9 строк (строки 3–11).\nИз них без цены: 3.";
    }
    // The spreadsheet's mapping reads name from column 2, price from 4 and article from 1, with
    // group 1 and firm 1. withoutPrice.count is 3 whether the rows are kept or left out, and
    // loadSummary builds the message from the result alone.
    void rowsWithoutPriceAreLeftOutUnlessKept() {
        QFETCH(bool, keep);
        QFETCH(QStringList, names);
        QFETCH(QString, said);
        const auto table = sources::openTable(fixture("price_sections.xlsx"));
        QCOMPARE(table->recordCount(), 11);
        const pricelist::LoadResult result = pricelist::loadPriceList(
            *db, table.get(), {"2", "4", "1", "1", "1"}, 3, 11, "RUB", keep);
        QCOMPARE(result.added, names.size());
        QCOMPARE(result.withoutPrice.count, 3);
        QCOMPARE(rows(*db, "select fdescr, fcena from tcomponents order by _id"), names);
        QCOMPARE(pricelist::loadSummary(result), said);
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(PriceListImportTest)
#include "tst_price_list_import.moc"
