/*
 * Tests the memory of which price item filled a kit line, the offers kept with a kit, and the
 * supplier preference. Helpers turn short strings into kit rows and into a price index with a
 * parallel list of supplier ids. Tests that need a database build a Db, which deletes the file and
 * connects anew, so each starts with an empty store; init() deletes it before every slot as well.
 * Every check writes through the module under test and reads back through it. Each `_data` table
 * adds columns in the order its paired slot fetches them.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "assembly/kit_lines.h"
#include "assembly/match_memory.h"
#include "assembly/match_offers.h"
#include "assembly/match_preference.h"
#include "assembly/matching.h"
#include "store/database.h"
#include "support/test_backend.h"

namespace {

// Quantity is always "1". Item, supplier and article default to empty, which makes a line with no
// chosen item; such lines teach memory nothing.
kit::Row kitLine(const QString& name, const QString& model, const QString& item = {},
                 const QString& supplier = {}, const QString& article = {}) {
    kit::Row row;
    row[kit::kName] = name;
    row[kit::kModel] = model;
    row[kit::kQuantity] = QStringLiteral("1");
    row[kit::kPriceName] = item;
    row[kit::kSupplier] = supplier;
    row[kit::kArticle] = article;
    return row;
}

// Items as «name|article|supplier id».
matching::PriceIndex indexOf(const QStringList& items, std::vector<qint64>& suppliers) {
    matching::PriceIndex index;
    suppliers.clear();
    for (const QString& item : items) {
        const QStringList f = item.split(u'|');
        // The index is given UTF-8 bytes, so each name and article is converted here; the supplier
        // id goes to the parallel vector, never into the index.
        index.add(f[0].toUtf8(), f[1].toUtf8());
        suppliers.push_back(f[2].toLongLong());
    }
    // build() runs once, after every item has been added.
    index.build();
    return index;
}

// An empty article leaves two bars side by side, as in "Бета||ВВГ 3x2,5".
QString describeRef(const memory::Remembered& r) {
    return r.item.supplier + u'|' + r.item.article + u'|' + r.item.name;
}

}  // namespace

// Remembered pairs, the offers kept with a kit and the supplier preference: plain code,
// on the engine the tests run on.
class TstMatchMemory : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // A fresh database for each test.
    struct Db {
        // target is declared first, so it is constructed before db. The body runs after both
        // exist, deleting any old file and then connecting db through target.
        explicit Db(const QString& folder) : target(folder) {
            QFile::remove(folder + "/zelmo.db");
            target.connect(db);
        }
        TestDatabaseTarget target;
        Database db;
    };

  private Q_SLOTS:
    // Runs before every slot, including those that build no Db, so no slot sees a file left by the
    // one before.
    void init() { QFile::remove(dir.filePath("zelmo.db")); }

    // One line written the ways designers write it is one remembered text; a line that
    // differs in what it states is another.
    void lineKey_data() {
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QString>("model1");
        QTest::addColumn<QString>("name2");
        QTest::addColumn<QString>("model2");
        QTest::addColumn<bool>("same");
        QTest::newRow("case, look-alike letters, dashes, х and comma") << "Кабель ВВГнг-LS"
                                                                       << "3х2,5"
                                                                       << "кабель BBГнг LS"
                                                                       << "3x2.5" << true;
        QTest::newRow("blanks at the ends and doubled") << "  Щит  распределительный "
                                                        << "ЩРН-12 "
                                                        << "Щит распределительный"
                                                        << "ЩРН 12" << true;
        QTest::newRow("the model written in the name") << "Автомат ВА47-29 1P 16А"
                                                       << ""
                                                       << "Автомат"
                                                       << "ВА47-29 1P 16А" << true;
        QTest::newRow("another current") << "Автомат ВА47-29 1P"
                                         << "16А"
                                         << "Автомат ВА47-29 1P"
                                         << "25А" << false;
        QTest::newRow("another model") << "Розетка"
                                       << "Этюд"
                                       << "Розетка"
                                       << "Валена" << false;
    }
    void lineKey() {
        QFETCH(QString, name1);
        QFETCH(QString, model1);
        QFETCH(QString, name2);
        QFETCH(QString, model2);
        QFETCH(bool, same);
        // Each row only states whether the two keys are equal, never what a key looks like.
        QCOMPARE(memory::lineKey(name1, model1) == memory::lineKey(name2, model2), same);
        // A blank name with an empty model gives an empty key; this is checked in every row.
        QVERIFY(memory::lineKey(u"  ", u"").isEmpty());
    }

    // A remembered item is found again by its supplier and its article as the matcher
    // compares them, or by its name where it has no article; never another supplier's.
    void findsTheItemAgain_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("supplierIds");  // allowed, ',' between; empty: any
        QTest::addColumn<QString>("article");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");  // -1: not found
        const QStringList list{"Автомат ВА47-29 1P 16А|MVA20-1-016-C|1",
                               "Автомат ВА47-29 1P 16А|MVA20-1-016-C|2", "Кабель ВВГнг-LS 3х2,5||1",
                               "Кабель ВВГнг-LS 3х2,5 (бухта)||2",
                               "Розетка Этюд белая|PA16-007B|2"};
        // Items 0 and 1 have the same article. Only supplier 2 is allowed, so the answer is 1, not
        // 0.
        QTest::newRow("article of the supplier") << list << "2"
                                                 << "MVA20-1-016-C"
                                                 << "" << 1;
        // The article differs in case and spacing, yet it still finds supplier 1's item 0.
        QTest::newRow("article rewritten by the supplier") << list << "1"
                                                           << "mva 20 1 016 с"
                                                           << "Автомат" << 0;
        // PA16-007B exists only as item 4, which belongs to supplier 2, so with supplier 1 allowed
        // nothing is found.
        QTest::newRow("article of another supplier only") << list << "1"
                                                          << "PA16-007B"
                                                          << "" << -1;
        // Item 2 has no article, so it is matched by its name written another way.
        QTest::newRow("no article: by name") << list << "1"
                                             << ""
                                             << "кабель ввгнг ls 3x2.5" << 2;
        // Supplier 2's cable, item 3, carries "(бухта)" and is named otherwise. The exact name
        // belongs to supplier 1, who is not allowed.
        QTest::newRow("no article: the name of another supplier's item")
            << list << "2"
            << ""
            << "Кабель ВВГнг-LS 3х2,5" << -1;
        // An empty id list allows every supplier. Two items match, and the earlier one, 0, is
        // returned.
        QTest::newRow("any supplier: the first") << list << ""
                                                 << "MVA20-1-016-C"
                                                 << "" << 0;
        // Id 7 supplies nothing in the index; id 2 alone leads to item 4.
        QTest::newRow("one name, two suppliers' ids") << list << "7,2"
                                                      << "PA16-007B"
                                                      << "" << 4;
        // No item in the list has this article.
        QTest::newRow("deleted") << list << "1"
                                 << "MVA20-1-025-C"
                                 << "" << -1;
    }
    void findsTheItemAgain() {
        QFETCH(QStringList, items);
        QFETCH(QString, supplierIds);
        QFETCH(QString, article);
        QFETCH(QString, name);
        QFETCH(int, expected);
        std::vector<qint64> suppliers;
        const matching::PriceIndex index = indexOf(items, suppliers);
        // The supplier list starts empty and is filled from the ids; if it stays empty, any
        // supplier is allowed.
        memory::Wanted w{{}, article, name};
        for (const QString& id : supplierIds.split(u',', Qt::SkipEmptyParts))
            w.suppliers.push_back(id.toLongLong());
        // Beside another wanted item, as a run asks for many at once.
        const auto found =
            memory::findItems(index, suppliers, {w, memory::Wanted{{}, "PA16-007B", ""}});
        QCOMPARE(found.size(), size_t(2));
        QCOMPARE(found[0].value_or(-1), expected);
        QCOMPARE(found[1].value_or(-1), 4);
    }

    // A saved kit teaches every line with an item; a later kit of another project teaches
    // its own item for the same text, which then wins. Lines without an item teach nothing.
    void remembersKitsAndTheLastWins() {
        Db d(dir.path());
        Database& db = d.db;
        db.transact([&] {
            // Only the first two lines teach. "Лампа" has no item, and the "нэт" cells of
            // "Розетка" count as empty, so recall returns two entries.
            memory::remember(
                db, memory::pairsOfKit({kitLine("Автомат", "ВА47-29 1P 16А", "ВА47-29 1P 16А C",
                                                "Альфа", "MVA-16"),
                                        kitLine("Кабель ВВГ", "3х2,5", "ВВГ 3x2,5", "Бета", ""),
                                        kitLine("Лампа", "ЛБ"),
                                        // What an older save wrote for empty cells.
                                        kitLine("Розетка", "", "нэт", "нэт", "нэт")},
                                       "Школа", "Корпус А", "2026-12-17 10:00:00"));
        });
        // The asked texts differ in case, in look-alike letters and in punctuation from the saved
        // ones, yet they key to the same pairs.
        const std::vector<memory::LineText> asked{{"АВТОМАТ", "ва47-29 1p 16a"},
                                                  {"кабель ввг 3x2.5", ""},
                                                  {"Лампа", "ЛБ"},
                                                  {"Розетка", ""}};
        auto recalled = memory::recall(db, asked);
        QCOMPARE(recalled.size(), size_t(2));
        const memory::Remembered& breaker =
            recalled.at(memory::lineKey(u"Автомат", u"ВА47-29 1P 16А"));
        QCOMPARE(describeRef(breaker), QString("Альфа|MVA-16|ВА47-29 1P 16А C"));
        QCOMPARE(breaker.project + u'|' + breaker.object, QString("Школа|Корпус А"));
        // The stored timestamp 2026-12-17 10:00:00 is shown as 17.12.2026, beside the object and
        // the project.
        QCOMPARE(memory::whereLearnt(breaker),
                 QString("так эта строка заполнена в комплекте «Корпус А» проекта «Школа» "
                         "17.12.2026"));
        QCOMPARE(describeRef(recalled.at(memory::lineKey(u"Кабель ВВГ", u"3х2,5"))),
                 QString("Бета||ВВГ 3x2,5"));

        db.transact([&] {
            // Splitting "ВА47-29" between name and model yields the same key as the first kit's
            // breaker line, so this later pair replaces it.
            memory::remember(
                db, memory::pairsOfKit({kitLine("автомат ВА47-29", "1P 16А",
                                                "ВА47-29 1P 16А C (ИЭК)", "Бета", "MVA20-16")},
                                       "Больница", "Блок", "2026-12-18 09:00:00"));
        });
        recalled = memory::recall(db, asked);
        QCOMPARE(describeRef(recalled.at(memory::lineKey(u"Автомат", u"ВА47-29 1P 16А"))),
                 QString("Бета|MVA20-16|ВА47-29 1P 16А C (ИЭК)"));
        // Two rows remain, one per key, because the second save overwrote the breaker row instead
        // of adding one.
        QCOMPARE(d.target.query("select count(*) from tmatch_memory"), QStringList{"2"});
    }

    // Pairs stored under a key the one form no longer gives (it changed since) are still
    // found by the line's name as written; a row whose text now reads otherwise is not.
    void storedKeysFromAnOlderFormStillServe() {
        Db d(dir.path());
        // %1 is the stored key and %3 the article. %2 fills both name columns, so the stored name
        // and the written name agree.
        const QString insert = QStringLiteral(
            "insert into tmatch_memory (fkey, fdescr_pro, fmodel, ffirm, farticul, fdescr_f, "
            "fproject, fobject, fdate) values ('%1', '%2', '', 'Альфа', '%3', '%2', 'Школа', "
            "'Корпус А', '2026-01-01 00:00:00')");
        // The first row has a key no current form gives, but its name equals the asked "Щит
        // ЩРН-12". The second row has the current key of "Щит ЩРН-24", but its name reads "Щит
        // ЩРН-36", so only A-1 comes back.
        d.target.execute(insert.arg("ключ прежнего вида", "Щит ЩРН-12", "A-1") + ";\n" +
                         insert.arg(memory::lineKey(u"Щит ЩРН-24", u""), "Щит ЩРН-36", "A-3"));
        const auto recalled = memory::recall(d.db, {{"Щит ЩРН-12", ""}, {"Щит ЩРН-24", ""}});
        QCOMPARE(recalled.size(), size_t(1));
        QCOMPARE(recalled.begin()->second.item.article, QString("A-1"));
    }

    // The offers of a kit's lines come back with the kit, under the names it is found by,
    // and a kit saved again replaces them; other kits' offers stay.
    void offersComeBackWithTheKit() {
        Db d(dir.path());
        Database& db = d.db;
        MatchOffer a;
        a.id = 7;
        a.score = 88;
        a.remembered = true;
        a.name = "Автомат ВА47-29 1P 16А";
        a.article = "MVA-16";
        a.price = "150,5";
        a.currency = "RUB";
        a.supplier = "Бета";
        a.why = "совпадает: 16 А; не указано: характеристика";
        MatchOffer b = a;
        b.id = 8;
        b.remembered = false;
        b.name = "Автомат ВА47-29 1P 25А";
        // The fields are, in order: mark, hint, lineName, lineModel, and the offers, which here
        // are a and b.
        LineOffers line{offers::kChoose, "Нет явного лучшего", "Автомат", "ВА47", {a, b}};
        db.transact([&] {
            // The map key (3 or 1) is what load returns the line under. The object is saved with a
            // trailing space.
            offers::store(db, {"Школа", "Корпус А "}, {{3, line}});
            offers::store(db, {"Больница", "Блок"}, {{1, line}});
        });
        // Found as the kit is: the project's name trimmed, the object's at its start.
        std::map<int, LineOffers> kept = offers::load(db, " Школа\t", " Корпус А ");
        QCOMPARE(kept.size(), size_t(1));
        const LineOffers& got = kept.at(3);
        QCOMPARE(got.mark, offers::kChoose);
        QCOMPARE(got.hint + u'|' + got.lineName + u'|' + got.lineModel,
                 QString("Нет явного лучшего|Автомат|ВА47"));
        QCOMPARE(got.offers.size(), size_t(2));
        const MatchOffer& first = got.offers[0];
        QCOMPARE(QStringList({QString::number(first.id), QString::number(first.score),
                              first.remembered ? "1" : "0", first.name, first.article, first.price,
                              first.currency, first.supplier, first.why}),
                 QStringList(
                     {"7", "88", "1", a.name, a.article, a.price, a.currency, a.supplier, a.why}));
        QCOMPARE(got.offers[1].id, 8);
        QVERIFY(!got.offers[1].remembered);
        // The row is not stored, so it comes back as -1.
        QCOMPARE(got.offers[1].row, -1);  // not known until chosen

        // Storing an empty map for the same kit clears its offers, while the other kit's single
        // line stays.
        db.transact([&] { offers::store(db, {"Школа", "Корпус А "}, {}); });
        QVERIFY(offers::load(db, "Школа", "Корпус А ").empty());
        QCOMPARE(offers::load(db, "Больница", "Блок").size(), size_t(1));
    }

    // Of equal fits (cheapest first) the first ticked supplier's; the cheapest when none of
    // them is ticked or the preference is the cheapest.
    void preferredFit_data() {
        QTest::addColumn<bool>("bySuppliers");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("fits");
        QTest::addColumn<int>("expected");
        // The list is ordered cheapest first by supplier. Альфа appears at 1 and again at 3.
        const QStringList fits{"Бета", "Альфа", "Гамма", "Альфа"};
        QTest::newRow("cheapest") << false << QStringList{"Альфа"} << fits << 0;
        // Гамма is ticked first and sits at 2, which beats the cheaper Альфа at 1.
        QTest::newRow("first ticked") << true << QStringList{"Гамма", "Альфа"} << fits << 2;
        // Ticked names are trimmed before comparing, and the cheaper Альфа, 1, wins over 3.
        QTest::newRow("cheapest of the supplier") << true << QStringList{" Альфа "} << fits << 1;
        // No fit comes from a ticked supplier, so the choice falls back to the cheapest, 0.
        QTest::newRow("none ticked among them") << true << QStringList{"Дельта"} << fits << 0;
        QTest::newRow("nothing ticked") << true << QStringList{} << fits << 0;
    }
    void preferredFit() {
        QFETCH(bool, bySuppliers);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, fits);
        QFETCH(int, expected);
        const SupplierPreference p{bySuppliers, ticked};
        // preferredFit returns a position in the fits list; it is cast to int to compare with the
        // expected column.
        QCOMPARE(int(::preferredFit(p, std::vector<QString>(fits.begin(), fits.end()))), expected);
    }

    // Kept in the settings file beside what it holds, names with any sign, read back alike.
    void preferenceKeptInTheSettings() {
        const QString ini = dir.filePath("zelmo.ini");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // An unrelated section is written first, to check that saving the preference leaves it in
        // place.
        f.write("[forms]\nkurs=0\n");
        f.close();
        // With no preference stored, it reads as inactive and is described as the cheapest.
        QVERIFY(!readSupplierPreference(ini).active());
        QCOMPARE(readSupplierPreference(ini).describe(), QString("самый дешёвый"));
        // The names hold quotes, a semicolon, a comma, brackets and equals signs, and each must
        // come back unchanged.
        const SupplierPreference p{true, {"ООО \"Свет; Ток\"", "Альфа, Бета [опт]", "=Гамма="}};
        writeSupplierPreference(ini, p);
        const SupplierPreference back = readSupplierPreference(ini);
        QVERIFY(back.bySuppliers);
        QCOMPARE(back.suppliers, p.suppliers);
        QCOMPARE(back.describe(), p.suppliers.join(", "));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The earlier section still opens the file after the write.
        QVERIFY(f.readAll().startsWith("[forms]\nkurs=0\n"));
        f.close();
        // Switching bySuppliers off turns the preference inactive but keeps the ticked names for
        // later.
        writeSupplierPreference(ini, {false, p.suppliers});
        QVERIFY(!readSupplierPreference(ini).active());
        QCOMPARE(readSupplierPreference(ini).suppliers, p.suppliers);
    }
};

QTEST_MAIN(TstMatchMemory)
#include "tst_match_memory.moc"
