// The price-list refresh without windows: a real database file and the supplier's new
// list as a DBF file written at test time by python3-dbf.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "pricelists/price_history.h"
#include "pricelists/price_list_refresh.h"
#include "sources/table_source.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "support/test_backend.h"

using namespace pricelist;

// Registers MappingCells so refusedBeforeReading_data can hold it in a QTest data column.
Q_DECLARE_METATYPE(pricelist::MappingCells)

namespace {

// Columns of the written file: 1 NAME, 2 ARTICUL, 3 PRICE; supplier 1, group 1.
const MappingCells kMapping{"1", "3", "2", "1", "1"};

// Same helper as the load test: each result row becomes one '|'-joined string.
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

// The items the refresh may touch: supplier 1, group 1.
const QString kOurItems = QStringLiteral(
    "select _id, fdescr, trim(farticul), trim(fcena), fvaluta from tcomponents "
    "where ffirm=1 and fgroup=1 order by _id");
// Everything else: the same articles under another supplier or in another group.
const QString kOtherItems = QStringLiteral(
    "select _id, fdescr, farticul, fcena, fvaluta, ffirm, fgroup from tcomponents "
    "where not (ffirm=1 and fgroup=1) order by _id");
// These are the two rows catalogue inserts first, so they get _id 1 and 2 and supplier 1's items
// in group 1 start at _id 3. Every refresh must leave them as they are, although they carry
// article AB-1.
const QStringList kOtherRows{"1|Чужой кабель|AB-1|5|RUB|2|1",
                             "2|Кабель другой группы|AB-1|5|RUB|1|2"};
// fcomponent is the item's _id. The new price is trimmed, while the old price is compared as
// stored.
const QString kHistory = QStringLiteral(
    "select fcomponent, fcena_old, fvaluta_old, trim(fcena), fvaluta from tprice_history "
    "order by _id");

// Builds a summary string "new/changed/unchanged/missing/ambiguous". The last field counts file
// records: two items sharing one record's key give 1, while two records sharing a key give 2.
QString counts(const RefreshPlan& plan) {
    return QStringLiteral("%1/%2/%3/%4/%5")
        .arg(plan.added.size())
        .arg(plan.changed.size())
        .arg(plan.unchanged)
        .arg(plan.missing.size())
        .arg(plan.ambiguousRecords());
}

}  // namespace

class PriceListRefreshTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TestDatabaseTarget> target;
    std::unique_ptr<Database> db;

    // The supplier's new list, rows of "name|article|price".
    std::unique_ptr<sources::TableSource> newList(const QStringList& records) {
        // Each "name|article|price" becomes a JSON array, and the whole JSON is piped to the
        // script's stdin, which writes new.dbf. The old file is removed first so a failed write
        // cannot leave the previous list to be read. A failure or more than 60 seconds ends the
        // run with the script's stderr.
        QJsonArray json;
        for (const QString& r : records) json.append(QJsonArray::fromStringList(r.split('|')));
        const QString path = dir.filePath("new.dbf");
        QFile::remove(path);
        QProcess p;
        p.start("/usr/bin/python3",
                {QStringLiteral(ZELMO_TEST_DATA "/pricelists/write_price_list.py"), path});
        p.write(QJsonDocument(json).toJson());
        p.closeWriteChannel();
        if (!p.waitForFinished(60'000) || p.exitCode() != 0)
            qFatal("write_price_list.py: %s", p.readAllStandardError().constData());
        return sources::openTable(path);
    }

    // Supplier 1 "Альфа" group 1 "Кабели" with the given items ("name|article|price|
    // currency"), after two items elsewhere that carry the same article.
    void catalogue(const QStringList& items) {
        // Supplier 1 is "Альфа" and supplier 2 "Бета"; group 1 is "Кабели" and group 2 "Щиты".
        // Each item is split into the four bound values name, article, price and currency, under
        // supplier 1 and group 1. The commit makes them visible to planning and to other
        // connections.
        db->exec("insert into tfirms (fdescr) values ('Альфа'), ('Бета')");
        db->exec("insert into tgroups (fdescr) values ('Кабели'), ('Щиты')");
        db->exec(
            "insert into tcomponents (fdescr, farticul, fcena, fvaluta, ffirm, fgroup) values "
            "('Чужой кабель', 'AB-1', '5', 'RUB', 2, 1), "
            "('Кабель другой группы', 'AB-1', '5', 'RUB', 1, 2)");
        for (const QString& item : items)
            db->exec(
                "insert into tcomponents (fdescr, farticul, fcena, fvaluta, ffirm, fgroup) "
                "values (?, ?, ?, ?, 1, 1)",
                item.split('|'));
        db->commit();
    }

    // Plans over every record of the new list, 1 to recordCount, with kMapping. It only plans;
    // nothing is written.
    RefreshPlan plan(const QStringList& records, const QString& currency = "RUB") {
        const auto source = newList(records);
        const sources::TableSource& table = *source;
        return planRefresh(*db, &table, kMapping, 1, table.recordCount(), currency);
    }

    // A fixed moment, so the history's fdate can be compared to the second. historyNewestFirst
    // adds 30 days to it for a second refresh.
    const QDateTime kNow{QDate(2026, 12, 17), QTime(9, 30, 5)};

  private Q_SLOTS:
    void init() {
        QFile::remove(dir.filePath("zelmo.db"));
        target = std::make_unique<TestDatabaseTarget>(dir.path());
        db = std::make_unique<Database>();
        target->connect(*db);
    }
    void cleanup() {
        db.reset();
        target.reset();
    }

    // articleKey lowercases, Cyrillic included. It drops blanks, dots, ASCII hyphens, en and em
    // dashes and no-break spaces, and keeps slash and plus. A key left empty means the record has
    // no article.
    void articleKeys_data() {
        QTest::addColumn<QString>("article");
        QTest::addColumn<QString>("key");
        QTest::newRow("blanks around") << "  AB-1  "
                                       << "ab1";
        QTest::newRow("dots, dashes, blanks inside") << "a.b - 1"
                                                     << "ab1";
        QTest::newRow("typographic dashes, no-break space") << "AB\u20131\u00A02\u2014"
                                                            << "ab12";
        QTest::newRow("Cyrillic letters fold too") << "ЩРн-12.3"
                                                   << "щрн123";
        QTest::newRow("only dots and dashes: no article") << " .-. "
                                                          << "";
        QTest::newRow("slash and plus kept") << "A/B+1"
                                             << "a/b+1";
    }
    void articleKeys() {
        QFETCH(QString, article);
        QFETCH(QString, key);
        QCOMPARE(articleKey(article), key);
    }

    // Each case: the items of supplier 1 in group 1, the new list, the currency chosen,
    // whether missing items are deleted; then what the summary counts (new / changed /
    // unchanged / missing / ambiguous), the items afterwards and the history written.
    void refresh_data() {
        // The counted column holds the counts string. after and history are '|'-joined rows of
        // kOurItems and kHistory.
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("removeMissing");
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("history");

        // "ab 1" keys to ab1, as AB-1 does, so the item matches. Only the price is updated: the
        // item keeps its own name and article, and "12-50" is stored as "12,50". The history row
        // reads item 3, 10 RUB to 12,50 RUB.
        QTest::newRow("changed: updated in place, kept in the history")
            << QStringList{"Кабель ВВГ|AB-1|10|RUB"} << QStringList{"Кабель ВВГнг|ab 1|12-50"}
            << "RUB" << false << "0/1/0/0/0" << QStringList{"3|Кабель ВВГ|AB-1|12,50|RUB"}
            << QStringList{"3|10|RUB|12,50|RUB"};
        // The first record matches and is unchanged. The second matches nothing, so it is added as
        // _id 4 with "300-5" stored as "300,5" and no history row.
        QTest::newRow("new: added as the load adds it")
            << QStringList{"Кабель ВВГ|AB-1|10|RUB"}
            << QStringList{"Кабель ВВГ|AB-1|10", "Щит ЩРН|Щ-7|300-5"} << "RUB" << false
            << "1/0/1/0/0" << QStringList{"3|Кабель ВВГ|AB-1|10|RUB", "4|Щит ЩРН|Щ-7|300,5|RUB"}
            << QStringList();
        // "10-00" reads as the same number as "10", and a text price equal to the stored text is
        // also unchanged.
        QTest::newRow("unchanged: the same number written otherwise")
            << QStringList{"Кабель ВВГ|AB-1|10|RUB", "Муфта|M-2|по запросу|RUB"}
            << QStringList{"Кабель ВВГ|AB-1|10-00", "Муфта|M-2|по запросу"} << "RUB" << false
            << "0/0/2/0/0" << QStringList{"3|Кабель ВВГ|AB-1|10|RUB", "4|Муфта|M-2|по запросу|RUB"}
            << QStringList();
        QTest::newRow("missing, kept")
            << QStringList{"Кабель ВВГ|AB-1|10|RUB", "Снято с производства|OLD-1|7|RUB"}
            << QStringList{"Кабель ВВГ|AB-1|10"} << "RUB" << false << "0/0/1/1/0"
            << QStringList{"3|Кабель ВВГ|AB-1|10|RUB", "4|Снято с производства|OLD-1|7|RUB"}
            << QStringList();
        // The item missing from the file is deleted only because removeMissing is true; the counts
        // are the same as in the kept case.
        QTest::newRow("missing, removed when asked")
            << QStringList{"Кабель ВВГ|AB-1|10|RUB", "Снято с производства|OLD-1|7|RUB"}
            << QStringList{"Кабель ВВГ|AB-1|10"} << "RUB" << true << "0/0/1/1/0"
            << QStringList{"3|Кабель ВВГ|AB-1|10|RUB"} << QStringList();
        // Two items key to ab1 against one record, giving one ambiguous record. Neither item is
        // changed or counted missing, even with removeMissing.
        QTest::newRow("ambiguous: two items with one article")
            << QStringList{"Кабель ВВГ|AB-1|10|RUB", "Кабель ВВГ бухта|ab.1|11|RUB"}
            << QStringList{"Кабель ВВГ|AB1|12"} << "RUB" << true << "0/0/0/0/1"
            << QStringList{"3|Кабель ВВГ|AB-1|10|RUB", "4|Кабель ВВГ бухта|ab.1|11|RUB"}
            << QStringList();
        QTest::newRow("ambiguous: two records with one article")
            << QStringList{"Кабель ВВГ|AB-1|10|RUB"}
            << QStringList{"Кабель ВВГ|AB-1|12", "Кабель ВВГ, бухта|A.B 1|13"} << "RUB" << true
            << "0/0/0/0/2" << QStringList{"3|Кабель ВВГ|AB-1|10|RUB"} << QStringList();
        // Records without an article are matched by name. Two equal names make both records
        // ambiguous, and neither is added.
        QTest::newRow("ambiguous: two new records with one name, neither added")
            << QStringList() << QStringList{"Муфта||5", "Муфта||6"} << "RUB" << false << "0/0/0/0/2"
            << QStringList() << QStringList();
        // " - " keys to empty, so the record is matched by its trimmed name.
        QTest::newRow("without an article: matched by the trimmed name")
            << QStringList{"Муфта соединительная||5|RUB"}
            << QStringList{"Муфта соединительная  | - |6"} << "RUB" << false << "0/1/0/0/0"
            << QStringList{"3|Муфта соединительная||6|RUB"} << QStringList{"3|5|RUB|6|RUB"};
        // An empty-article record is never matched to an item with an article: it is added as new,
        // and the M-1 item counts as missing.
        QTest::newRow("a name never matches an item that has an article")
            << QStringList{"Муфта|M-1|5|RUB"} << QStringList{"Муфта||6"} << "RUB" << false
            << "1/0/0/1/0" << QStringList{"3|Муфта|M-1|5|RUB", "4|Муфта||6|RUB"} << QStringList();
        QTest::newRow("Cyrillic article in another case and spelling")
            << QStringList{"Щит ЩРН|ЩРН-12.1|100|RUB"} << QStringList{"Щит ЩРН|щрн 121|110"}
            << "RUB" << false << "0/1/0/0/0" << QStringList{"3|Щит ЩРН|ЩРН-12.1|110|RUB"}
            << QStringList{"3|100|RUB|110|RUB"};
        // The same price in another currency counts as a change, and the history keeps both
        // currencies.
        QTest::newRow("currency change at the same price")
            << QStringList{"Кабель ВВГ|AB-1|10|RUB"} << QStringList{"Кабель ВВГ|AB-1|10"} << "USD"
            << false << "0/1/0/0/0" << QStringList{"3|Кабель ВВГ|AB-1|10|USD"}
            << QStringList{"3|10|RUB|10|USD"};
        QTest::newRow("a text price that changes")
            << QStringList{"Муфта|M-2|по запросу|RUB"} << QStringList{"Муфта|M-2|договорная"}
            << "RUB" << false << "0/1/0/0/0" << QStringList{"3|Муфта|M-2|договорная|RUB"}
            << QStringList{"3|по запросу|RUB|договорная|RUB"};
        // Щит and Муфта are unchanged, Кабель changes from 10 to 11, and Новое is new. Двойник's
        // key d1 hits two items, which gives one ambiguous record. The blank-named record is not
        // counted at all. Старое is missing and removed, so the next free _id for Новое is 9.
        QTest::newRow("all at once")
            << QStringList{"Кабель ВВГ|AB-1|10|RUB", "Щит|Щ-1|100|RUB",     "Муфта||5|RUB",
                           "Старое|OLD|1|RUB",       "Двойник 1|D-1|1|RUB", "Двойник 2|D1|2|RUB"}
            << QStringList{"Щит|Щ-1|100",   "Кабель ВВГ|AB-1|11", "Новое|NEW-1|7",
                           "Двойник|D.1|3", "Муфта||5",           "   |X|1"}
            << "RUB" << true << "1/1/2/1/1"
            << QStringList{"3|Кабель ВВГ|AB-1|11|RUB", "4|Щит|Щ-1|100|RUB",
                           "5|Муфта||5|RUB",           "7|Двойник 1|D-1|1|RUB",
                           "8|Двойник 2|D1|2|RUB",     "9|Новое|NEW-1|7|RUB"}
            << QStringList{"3|10|RUB|11|RUB"};
    }

    // For every case, the test checks several things. Planning leaves the row count at items + 2.
    // The result's counts follow the plan, and removal happens only when asked. Rows outside
    // supplier 1 and group 1 are untouched, and added items take the chosen currency.
    void refresh() {
        QFETCH(QStringList, items);
        QFETCH(QStringList, records);
        QFETCH(QString, currency);
        QFETCH(bool, removeMissing);
        QFETCH(QString, counted);
        QFETCH(QStringList, after);
        QFETCH(QStringList, history);
        catalogue(items);
        const RefreshPlan p = plan(records, currency);
        QCOMPARE(counts(p), counted);
        QCOMPARE(p.firmName, QString("Альфа"));
        QCOMPARE(p.groupName, QString("Кабели"));
        // Planning writes nothing.
        QCOMPARE(rows(*db, "select count(*) from tcomponents"),
                 QStringList{QString::number(items.size() + 2)});
        const RefreshResult r = applyRefresh(*db, p, removeMissing, kNow);
        QCOMPARE(r.changed, int(p.changed.size()));
        QCOMPARE(r.added, int(p.added.size()));
        QCOMPARE(r.removed, removeMissing ? int(p.missing.size()) : 0);
        QCOMPARE(rows(*db, kOurItems), after);
        QCOMPARE(rows(*db, kOtherItems), kOtherRows);
        QCOMPARE(rows(*db, kHistory), history);
        // fdate is compared only when history rows exist; every row carries kNow as text to the
        // second.
        if (!history.isEmpty())
            QCOMPARE(rows(*db, "select distinct fdate from tprice_history"),
                     QStringList{"2026-12-17 09:30:05"});
        // Added items are the supplier's, in the group, in the chosen currency.
        QCOMPARE(rows(*db,
                      "select count(*) from tcomponents where ffirm=1 and fgroup=1 and "
                      "_id>" +
                          QString::number(items.size() + 2) + " and fvaluta<>'" + currency + "'"),
                 QStringList{"0"});
    }

    // Names with a semicolon and with double quotes exercise the CSV quoting.
    void summaryListsAndCsv() {
        catalogue({"Кабель ВВГ|AB-1|10|RUB", "Щит;большой|Щ-1|200|RUB", "Муфта||4|RUB",
                   "Старое \"изд.\"|OLD|1|RUB", "Двойник|D-1|1|RUB", "Двойник бис|D1|2|RUB"});
        const RefreshPlan p = plan({"Кабель ВВГ|AB-1|12", "Щит;большой|Щ-1|190", "Муфта||4,5",
                                    "Новое|NEW-1|7-25", "Двойник|D.1|3"},
                                   "RUB");
        // Three changes are expected: Кабель 10 to 12, Щит 200 to 190, and Муфта, matched by name,
        // 4 to 4,5.
        QCOMPARE(p.changed.size(), size_t(3));
        // percent is optional and set here. (12−10)/10 gives +20,0, (190−200)/200 gives −5,0, and
        // (4,5−4)/4 gives +12,5.
        QCOMPARE(percentText(*p.changed[0].percent), QString("+20,0"));
        QCOMPARE(percentText(*p.changed[1].percent), QString("-5,0"));
        QCOMPARE(percentText(*p.changed[2].percent), QString("+12,5"));
        QCOMPARE(p.ambiguous.size(), size_t(1));
        // The ambiguous entry keeps the record's article as written in the file, not its key, with
        // two items and one record.
        QCOMPARE(p.ambiguous[0].key, QString("D.1"));
        QCOMPARE(p.ambiguous[0].items.size(), size_t(2));
        QCOMPARE(p.ambiguous[0].records.size(), size_t(1));
        // The expected CSV has fields separated by ';' and lines ending in CRLF. Fields holding
        // ';' or '"' are quoted, with inner quotes doubled. A counts block and a blank line come
        // first. Then come changed, new, missing, ambiguous items and ambiguous records, with the
        // file record number last where there is one.
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "Поставщик;Альфа\r\n"
            "Группа;Кабели\r\n"
            "Новых;1\r\n"
            "Изменилось;3\r\n"
            "Без изменений;0\r\n"
            "Нет в новом файле;1\r\n"
            "Неоднозначных;1\r\n"
            "\r\n"
            "Состояние;Наименование;Артикул;Старая цена;Старая валюта;Новая цена;Новая "
            "валюта;Изменение, %;Запись файла\r\n"
            "изменилась;Кабель ВВГ;AB-1;10;RUB;12;RUB;+20,0;1\r\n"
            "изменилась;\"Щит;большой\";Щ-1;200;RUB;190;RUB;-5,0;2\r\n"
            "изменилась;Муфта;;4;RUB;4,5;RUB;+12,5;3\r\n"
            "новая;Новое;NEW-1;;;7,25;RUB;;4\r\n"
            "нет в новом файле;\"Старое \"\"изд.\"\"\";OLD;1;RUB;;;;\r\n"
            "неоднозначно;Двойник;D-1;1;RUB;;;;\r\n"
            "неоднозначно;Двойник бис;D1;2;RUB;;;;\r\n"
            "неоднозначно;Двойник;D.1;;;3;RUB;;5\r\n";
        // Comparing the split lines makes a failure point at the line that differs.
        QCOMPARE(QString::fromUtf8(summaryCsv(p)).split("\r\n"),
                 QString::fromUtf8(expected).split("\r\n"));
    }

    // One decimal, comma separator, and an explicit sign for rises. −0,25 gives −0,3, so halves go
    // away from zero. Values that round to 0,0 carry no sign.
    void percents_data() {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("rise") << 12.54 << "+12,5";
        QTest::newRow("fall") << -0.25 << "-0,3";
        QTest::newRow("below a tenth is no change") << 0.04 << "0,0";
        QTest::newRow("minus below a tenth too") << -0.04 << "0,0";
    }
    void percents() {
        QFETCH(double, percent);
        QFETCH(QString, text);
        QCOMPARE(percentText(percent), text);
    }

    // No percent is given in three cases: RUB to USD, an old price of 0 (Подарок 0 to 5), and an
    // old text price (Муфта to 5). The change is still listed in each.
    void noPercentAcrossCurrenciesOrFromZero() {
        catalogue({"Кабель|AB-1|10|RUB", "Подарок|G-1|0|RUB", "Муфта|M-1|по запросу|RUB"});
        const RefreshPlan inDollars = plan({"Кабель|AB-1|12"}, "USD");
        QCOMPARE(inDollars.changed.size(), size_t(1));
        QVERIFY(!inDollars.changed[0].percent);
        const RefreshPlan p = plan({"Подарок|G-1|5", "Муфта|M-1|5"}, "RUB");
        QCOMPARE(p.changed.size(), size_t(2));
        for (const PriceChange& c : p.changed) QVERIFY(!c.percent);
    }

    // Another estimator changes the supplier's items between the summary and «Применить»:
    // nothing is written (no price of theirs overwritten, no history for a deleted item,
    // no item under a deleted supplier), the message says what changed, and a new summary
    // applies.
    void applyAfterAnotherEstimatorsChange_data() {
        // Each row holds statements another connection commits between planning and applying, and
        // the parts the refusal message must contain.
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("price changed") << QStringList{
            "update tcomponents set fcena='15' where farticul='AB-1' and ffirm=1 and fgroup=1"}
                                       << QStringList{"изменено позиций (цена, валюта, "
                                                      "наименование или артикул): 1"};
        QTest::newRow("supplier and its items deleted")
            << QStringList{"delete from tcomponents where ffirm=1", "delete from tfirms where _id=1"}
            << QStringList{"поставщик «Альфа» удалён", "удалено позиций: 3"};
        QTest::newRow("item added to the group")
            << QStringList{"insert into tcomponents (fdescr, farticul, fcena, fvaluta, ffirm, "
                           "fgroup) values ('Новое', 'NEW', '7', 'RUB', 1, 1)"}
            << QStringList{"добавлено позиций: 1"};
        QTest::newRow("group deleted") << QStringList{"delete from tgroups where _id=1"}
                                       << QStringList{"группа «Кабели» удалена"};
    }
    // The plan is made, then another connection commits a change. applyRefresh must throw
    // RefreshOutdated and leave tcomponents and the history as they were. If supplier 1 and group
    // 1 still exist, a fresh plan then applies and sets AB-1 to 20.
    void applyAfterAnotherEstimatorsChange() {
        QFETCH(QStringList, meanwhile);
        QFETCH(QStringList, told);
        catalogue({"Кабель ВВГ|AB-1|10|RUB", "Щит|Щ-1|100|RUB", "Старое|OLD|1|RUB"});
        const RefreshPlan p = plan({"Кабель ВВГ|AB-1|20", "Щит|Щ-1|130", "Новое|NEW|5"}, "RUB");
        QCOMPARE(counts(p), QString("1/2/0/1/0"));
        {
            // A second connection through the same target. It is destroyed at the end of this
            // block, and transact commits its statements as one unit.
            Database other;
            target->connect(other);
            other.transact([&] {
                for (const QString& sql : meanwhile) other.exec(sql);
            });
        }
        const QStringList before = rows(*db, "select * from tcomponents order by _id");
        try {
            applyRefresh(*db, p, true, kNow);
            QFAIL("applied over another estimator's change");
        } catch (const RefreshOutdated& e) {
            for (const QString& part : told)
                QVERIFY2(e.message().contains(part), qPrintable(e.message()));
            QVERIFY2(e.message().startsWith("Изменения не записаны"), qPrintable(e.message()));
        }
        QCOMPARE(rows(*db, "select * from tcomponents order by _id"), before);
        QVERIFY(rows(*db, kHistory).isEmpty());
        // A new summary sees the database as it is now and applies.
        if (rows(*db, "select _id from tfirms where _id=1").isEmpty() ||
            rows(*db, "select _id from tgroups where _id=1").isEmpty())
            return;
        const RefreshPlan again = plan({"Кабель ВВГ|AB-1|20", "Щит|Щ-1|130", "Новое|NEW|5"});
        applyRefresh(*db, again, false, kNow);
        QCOMPARE(rows(*db, "select trim(fcena) from tcomponents where farticul='AB-1' and "
                           "ffirm=1 and fgroup=1"),
                 QStringList{"20"});
    }

    // The trigger refuses the history row whose new price starts with 13, the Щит change. This
    // comes after the Кабель change and its history row went in. Everything is rolled back, the
    // removal and the addition included.
    void failureHalfWayLeavesEverythingAsBefore() {
        catalogue({"Кабель ВВГ|AB-1|10|RUB", "Щит|Щ-1|100|RUB", "Старое|OLD|1|RUB"});
        // The history row of the second change is refused, after the first change and
        // its history row went in.
        for (const QString& sql :
             refusingTrigger("tprice_history", "new.fcena like '13%'", "отказ записи истории"))
            db->exec(sql);
        db->commit();
        const QStringList before = rows(*db, "select * from tcomponents order by _id");
        const RefreshPlan p = plan({"Кабель ВВГ|AB-1|12", "Щит|Щ-1|130", "Новое|NEW|5"}, "RUB");
        QCOMPARE(counts(p), QString("1/2/0/1/0"));
        try {
            applyRefresh(*db, p, true, kNow);
            QFAIL("no error");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains("отказ записи истории"), qPrintable(e.message()));
        }
        QCOMPARE(rows(*db, "select * from tcomponents order by _id"), before);
        QVERIFY(rows(*db, kHistory).isEmpty());
        // The connection goes on working.
        db->exec(testOnPostgres() ? "drop trigger refuse on tprice_history"
                                  : "drop trigger refuse");
        db->commit();
        // The same plan, applied again after the trigger is dropped, writes both changes without
        // removing anything. Кабель is item 3 and Щит item 4.
        applyRefresh(*db, p, false, kNow);
        QCOMPARE(rows(*db, kHistory), QStringList({"3|10|RUB|12|RUB", "4|100|RUB|130|RUB"}));
    }

    // stop returns false on its first call. Both planning and applying must throw the same
    // message. The plan in between is made without a callback, so applying has something to stop.
    void stoppedRefreshWritesNothing() {
        catalogue({"Кабель ВВГ|AB-1|10|RUB"});
        const auto source = newList({"Кабель ВВГ|AB-1|12", "Новое|NEW|5"});
        const sources::TableSource& table = *source;
        const auto stop = [](int, int) { return false; };
        const QString stopped = "Обновление прервано, ничего не изменено.";
        try {
            planRefresh(*db, &table, kMapping, 1, 2, "RUB", stop);
            QFAIL("no error");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), stopped);
        }
        const RefreshPlan p = planRefresh(*db, &table, kMapping, 1, 2, "RUB");
        try {
            applyRefresh(*db, p, true, kNow, stop);
            QFAIL("no error");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), stopped);
        }
        QCOMPARE(rows(*db, kOurItems), QStringList{"3|Кабель ВВГ|AB-1|10|RUB"});
        QVERIFY(rows(*db, kHistory).isEmpty());
    }

    // Every row here is refused before any record is read. The checks cover range order, whether a
    // named record exists in the range, the file, the three columns of the written file, and
    // whether the firm and group IDs exist in tfirms and tgroups.
    void refusedBeforeReading_data() {
        QTest::addColumn<MappingCells>("cells");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty range")
            << kMapping << 3 << 2 << true
            << "Диапазон строк пуст: конечная строка (2) меньше начальной (3). Обновлять нечем.";
        // 0 to 0 holds no record with a name, so it is refused with the same message as a range
        // past the end.
        QTest::newRow("no record in the range")
            << kMapping << 0 << 0 << true
            << "В строках 0–0 файла нет ни одной записи с наименованием. Обновлять нечем: "
               "проверьте диапазон строк.";
        QTest::newRow("range past the end")
            << kMapping << 5 << 9 << true
            << "В строках 5–9 файла нет ни одной записи с наименованием. Обновлять нечем: "
               "проверьте диапазон строк.";
        QTest::newRow("no file") << kMapping << 1 << 2 << false
                                 << "Не выбран файл источника (DBF).";
        QTest::newRow("wrong column, as the load says")
            << MappingCells{"1", "4", "2", "1", "1"} << 1 << 2 << true
            << "В строке «Цена» таблицы колонок указана колонка 4, а в источнике колонки с "
               "номерами от 1 до 3.";
        QTest::newRow("unknown supplier")
            << MappingCells{"1", "3", "2", "1", "9"} << 1 << 2 << true
            << "Поставщика с ID 9 нет в списке поставщиков. Щелкните поставщика в списке "
               "поставщиков.";
        QTest::newRow("unknown group")
            << MappingCells{"1", "3", "2", "7", "1"} << 1 << 2 << true
            << "Группы с ID 7 нет в списке групп. Щелкните группу в списке групп.";
    }
    void refusedBeforeReading() {
        QFETCH(MappingCells, cells);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, withFile);
        QFETCH(QString, message);
        catalogue({"Кабель ВВГ|AB-1|10|RUB"});
        const auto source = newList({"Кабель ВВГ|AB-1|12"});
        const sources::TableSource& table = *source;
        try {
            planRefresh(*db, withFile ? &table : nullptr, cells, first, last, "RUB");
            QFAIL("no error");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), message);
        }
    }

    // Only record 2 is read. Щит changes and is reported as record 2 of the file, the cable counts
    // as missing, and Новое, outside the range, is not added.
    void rangeLimitsTheRecordsRead() {
        catalogue({"Кабель ВВГ|AB-1|10|RUB", "Щит|Щ-1|100|RUB"});
        const auto source = newList({"Кабель ВВГ|AB-1|12", "Щит|Щ-1|130", "Новое|NEW|5"});
        const sources::TableSource& table = *source;
        // Record 2 only: the cable is not in the range, so it counts as missing.
        const RefreshPlan p = planRefresh(*db, &table, kMapping, 2, 2, "RUB");
        QCOMPARE(counts(p), QString("0/1/0/1/0"));
        QCOMPARE(p.changed[0].record, 2);
        QCOMPARE(p.missing[0].name, QString("Кабель ВВГ"));
    }

    // The file is built directly through QtSql on the same path the test database uses, with
    // tcomponents declared with a capitalised Fdescr. After the refresh, a history row exists
    // while tcomponents keeps its original definition.
    void fileFromBeforeTheHistoryGetsIt() {
        // The file is an SQLite file made through the QSQLITE driver, so the test does not apply
        // to Postgres.
        if (testOnPostgres()) QSKIP("an SQLite file from an older version");
        // A file made before the price history: the seven tables only, with an item.
        {
            QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "old");
            old.setDatabaseName(dir.filePath("zelmo.db"));
            QVERIFY(old.open());
            QSqlQuery q(old);
            QVERIFY(
                q.exec("create table tfirms (_id integer primary key, fdescr varchar(180), "
                       "fnumcols varchar(20))"));
            QVERIFY(q.exec("create table tgroups (_id integer primary key, fdescr varchar(180))"));
            QVERIFY(
                q.exec("create table tcomponents (_id integer primary key, Fdescr "
                       "varchar(180), farticul varchar(17), ffirm integer, fcena varchar(50), "
                       "fgroup integer, fvaluta varchar(3))"));
            QVERIFY(q.exec("insert into tfirms (fdescr) values ('Альфа')"));
            QVERIFY(q.exec("insert into tgroups (fdescr) values ('Кабели')"));
            QVERIFY(
                q.exec("insert into tcomponents (fdescr, farticul, fcena, fvaluta, ffirm, "
                       "fgroup) values ('Кабель ВВГ', 'AB-1', '10', 'RUB', 1, 1)"));
            old.close();
        }
        // The connection is removed only after the QSqlDatabase object has gone out of scope, as
        // QtSql requires.
        QSqlDatabase::removeDatabase("old");
        applyRefresh(*db, plan({"Кабель ВВГ|AB-1|12"}), false, kNow);
        // With no catalogue, the cable is item 1 here, so its history row starts with 1.
        QCOMPARE(rows(*db, kHistory), QStringList{"1|10|RUB|12|RUB"});
        // The tables it had are as they were.
        QCOMPARE(rows(*db, "select sql from sqlite_master where name='tcomponents'"),
                 QStringList{"CREATE TABLE tcomponents (_id integer primary key, Fdescr "
                             "varchar(180), farticul varchar(17), ffirm integer, fcena "
                             "varchar(50), fgroup integer, fvaluta varchar(3))"});
    }

    // Two refreshes 30 days apart, the second in EUR. priceHistory for item 3 returns the newer
    // entry first: the second entry's old price is the first entry's new price, 12.
    void historyNewestFirst() {
        catalogue({"Кабель ВВГ|AB-1|10|RUB"});
        applyRefresh(*db, plan({"Кабель ВВГ|AB-1|12"}), false, kNow);
        applyRefresh(*db, plan({"Кабель ВВГ|AB-1|11"}, "EUR"), false, kNow.addDays(30));
        const std::vector<HistoryEntry> h = priceHistory(*db, 3);
        QCOMPARE(h.size(), size_t(2));
        // shownDate gives day.month.year and hours:minutes, dropping the seconds.
        QCOMPARE(shownDate(h[0].when), QString("16.01.2027 09:30"));
        QCOMPARE(QStringList({h[0].oldPrice.trimmed(), h[0].oldCurrency, h[0].price.trimmed(),
                              h[0].currency}),
                 QStringList({"12", "RUB", "11", "EUR"}));
        QCOMPARE(QStringList({h[1].oldPrice, h[1].price.trimmed()}), QStringList({"10", "12"}));
        // Item 1 belongs to supplier 2 and was never refreshed, so it has no history.
        QVERIFY(priceHistory(*db, 1).empty());
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(PriceListRefreshTest)
#include "tst_price_list_refresh.moc"
