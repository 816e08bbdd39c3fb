#include <QtTest>

#include "assembly/matching.h"

using matching::Kind;
using matching::PriceIndex;

namespace {

// A supplier's price list as suppliers write it: the same cable and breaker in several
// sizes and ratings, the brand in every name, articles of their own.
PriceIndex cablesAndBreakers() {
    const char* const items[][2] = {
        {"Кабель ВВГнг(А)-LS 3х1,5 ок(N)-0,66 Кольчугино", "ВВГ-315"},               // 0
        {"Кабель ВВГнг(А)-LS 3х2,5 ок(N)-0,66 Кольчугино", "ВВГ-325"},               // 1
        {"Кабель ВВГнг(А)-LS 5х2,5 ок(N)-0,66 Кольчугино", "ВВГ-525"},               // 2
        {"Кабель ВВГнг(А)-LS 3х4 ок(N)-0,66 Кольчугино", "ВВГ-34"},                  // 3
        {"Выключатель автоматический ВА47-29 1P 16А C 4,5кА ИЭК", "MVA20-1-016-C"},  // 4
        {"Выключатель автоматический ВА47-29 3P 16А C 4,5кА ИЭК", "MVA20-3-016-C"},  // 5
        {"Выключатель автоматический ВА47-29 3P 25А C 4,5кА ИЭК", "MVA20-3-025-C"},  // 6
        {"Выключатель автоматический ВА47-29 1P 25А C 4,5кА ИЭК", "MVA20-1-025-C"},  // 7
        {"Розетка двухместная с заземлением белая Этюд", "PA16-007B"},               // 8
        {"Розетка одноместная с заземлением белая Этюд", "PA16-004B"},               // 9
        {"Светильник светодиодный ДПО 36Вт 4000К IP40 600х600", "LDPO0-36-4K"},      // 10
        {"Коробка распаячная 100х100х50 IP55", "KM41242"},                           // 11
        {"Коробка распаячная 80х80х50 IP54", "KM41236"},                             // 12
        {"Труба гофрированная ПВХ d20 с зондом (100м)", "CTG20-20-K41-100"},         // 13
        {"Наконечник медный луженый ТМЛ 70-10-8", "UNL70-10"},                       // 14
    };
    PriceIndex index;
    for (const auto& item : items) index.add(QByteArray(item[0]), QByteArray(item[1]));
    index.build();
    return index;
}

}  // namespace

class MatchingTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void sameThingWrittenDifferently_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("case and ё") << "ЁЛКА Ёж"
                                    << "елка ЕЖ";
        QTest::newRow("look-alike letters") << "АВСЕНКМОРТХ"
                                            << "ABCEHKMOPTX";
        QTest::newRow("mixed in one word") << "BA47-29"
                                           << "ВА47-29";
        QTest::newRow("size signs") << "3х2,5"
                                    << "3x2.5";
        QTest::newRow("star and blanks") << "3 * 2,5"
                                         << "3х2.5";
        QTest::newRow("times sign") << "3×2,5"
                                    << "3X2,5";
        QTest::newRow("decimal comma") << "0,66 кВ"
                                       << "0.66кВ";
        QTest::newRow("trailing zeros") << "2,50 мм2"
                                        << "2,5 мм²";
        QTest::newRow("whole decimal") << "10,0"
                                       << "10";
        QTest::newRow("dashes and blanks") << "ВВГнг-LS"
                                           << "ВВГнг LS";
        QTest::newRow("long dash") << "ВА47–29"
                                   << "ВА 47 29";
        QTest::newRow("brackets and quotes") << "«Этюд» (белый)"
                                             << "Этюд белый";
        QTest::newRow("diameter sign") << "Ø20"
                                       << "d20";
    }
    void sameThingWrittenDifferently() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QCOMPARE(matching::normalized(a), matching::normalized(b));
        QCOMPARE(matching::compact(a), matching::compact(b));
    }

    void differentThingsStayApart_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("sizes") << "3х2,5"
                               << "3х1,5";
        QTest::newRow("decimal is not a list") << "2,5"
                                               << "25";
        QTest::newRow("hundred is not one") << "100"
                                            << "1";
        QTest::newRow("letters without a look-alike") << "Д"
                                                      << "D";
    }
    void differentThingsStayApart() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(matching::normalized(a) != matching::normalized(b));
    }

    void tokens() {
        QCOMPARE(matching::normalized(u"Кабель ВВГнг-LS 3х2,50"),
                 QStringLiteral("kaбeль bbгhг ls 3x2.5"));
        QCOMPARE(matching::normalized(u"ВА47-29 3Р 16А"), QStringLiteral("ba 47 29 3 p 16 a"));
        QCOMPARE(matching::compact(u"ВА47-29 3Р 16А"), QStringLiteral("ba47293p16a"));
        QCOMPARE(matching::normalized(u"5х2,5+1х1,5"), QStringLiteral("5x2.5 1x1.5"));
        QCOMPARE(matching::normalized(u"100 x 100 x 50"), QStringLiteral("100x100x50"));
        QCOMPARE(matching::normalized(u"xl 2x"), QStringLiteral("xl 2 x"));
        QCOMPARE(matching::normalized(u""), QString());
        QCOMPARE(matching::normalized(u" - / "), QString());
    }

    // Which item a line finds first, and by what.
    void strongestFirst_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("best");
        QTest::addColumn<int>("kind");
        QTest::newRow("model is the article") << "Автомат"
                                              << "MVA20 3 016 C" << 5 << int(Kind::ArticleEqual);
        QTest::newRow("model in the name") << "Кабель силовой"
                                           << "ВВГнг(А)-LS 3x2.5" << 1 << int(Kind::ModelInName);
        QTest::newRow("model tokens in the name, other order")
            << "Выключатель автоматический"
            << "ВА47-29 3Р С16" << 5 << int(Kind::ModelTokensInName);
        QTest::newRow("article in the line's name") << "Коробка KM41236 ИЭК"
                                                    << "" << 12 << int(Kind::CodeIsArticle);
        QTest::newRow("names alike, abbreviated") << "Розетка 2-местн. с заземл. белая"
                                                  << "" << 8 << int(Kind::Alike);
        QTest::newRow("names alike, sizes") << "Коробка распаечная 100*100*50"
                                            << "" << 11 << int(Kind::Alike);
    }
    void strongestFirst() {
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(int, best);
        QFETCH(int, kind);
        const PriceIndex index = cablesAndBreakers();
        const auto found = index.candidates(name, model);
        QVERIFY(!found.empty());
        QCOMPARE(found[0].item, best);
        QCOMPARE(int(found[0].kind), kind);
        for (size_t i = 1; i < found.size(); ++i) QVERIFY(found[i - 1].score >= found[i].score);
    }

    // A line is filled only when its best is strong and clearly ahead; otherwise it is
    // offered up to five candidates, best first.
    void fillsOnlyTheObvious_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("filled");  // -1: not filled
        QTest::addColumn<int>("offeredFirst");
        QTest::newRow("article") << "Выключатель"
                                 << "MVA20-1-025-C" << 7 << 7;
        QTest::newRow("full description") << "Выключатель автоматический ВА47-29 1Р 16А С"
                                          << "" << 4 << 4;
        QTest::newRow("rating missing: 1P or 3P") << "Автомат ВА47-29 16А"
                                                  << "" << -1 << -1;
        QTest::newRow("size not in the list") << "Кабель ВВГнг-LS 3х6"
                                              << "" << -1 << -1;
        QTest::newRow("cable by model") << "Кабель"
                                        << "ВВГнг(А)-LS 3х4" << 3 << 3;
        QTest::newRow("nothing like it") << "Насос циркуляционный"
                                         << "UPS 25-40" << -1 << -1;
        QTest::newRow("shortened colour") << "Розетка двухместная с заземл. бел."
                                          << "Этюд" << 8 << 8;
        QTest::newRow("shortened colour against another") << "Розетка двухместная с заземл. беж."
                                                          << "Этюд" << -1 << 8;
        QTest::newRow("numbers of a model in another order") << "Наконечник кабельный"
                                                             << "ТМЛ 70-8" << -1 << 14;
    }
    void fillsOnlyTheObvious() {
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(int, filled);
        QFETCH(int, offeredFirst);
        const PriceIndex index = cablesAndBreakers();
        const matching::Verdict v = index.match(name, model);
        QCOMPARE(v.fill.value_or(-1), filled);
        QVERIFY(v.offered.size() <= size_t(matching::kOffered));
        if (offeredFirst >= 0) QCOMPARE(v.offered.at(0).item, offeredFirst);
    }

    void judgeWantsAClearLead() {
        using C = matching::Candidate;
        QCOMPARE(matching::judge({}).fill, std::nullopt);
        QCOMPARE(matching::judge({C{3, 90, Kind::ArticleEqual, 0.2}}).fill, 3);
        QCOMPARE(matching::judge({C{3, 40, Kind::Alike, 1}}).fill, std::nullopt);
        QCOMPARE(matching::judge({C{3, 58, Kind::Alike, 1}}).fill, 3);
        QCOMPARE(matching::judge({C{3, 90, Kind::ArticleEqual, 1}, C{4, 88, Kind::ArticleEqual, 1}})
                     .fill,
                 std::nullopt);
        QCOMPARE(
            matching::judge({C{3, 90, Kind::ArticleEqual, 1}, C{4, 70, Kind::ModelInName, 1}}).fill,
            3);
        // The model stands in the name, but the line says more than the item does.
        QCOMPARE(matching::judge({C{3, 75, Kind::ModelInName, 0.6}}).fill, std::nullopt);
        std::vector<C> many;
        for (int i = 0; i < 8; ++i) many.push_back(C{i, 50.0 - i, Kind::Alike, 1});
        QCOMPARE(matching::judge(many).offered.size(), size_t(matching::kOffered));
    }

    void emptyIndexAndEmptyLine() {
        PriceIndex empty;
        QVERIFY(empty.build());
        QVERIFY(empty.candidates(u"Кабель", u"ВВГ").empty());
        const PriceIndex index = cablesAndBreakers();
        QVERIFY(index.candidates(u"", u"").empty());
        QVERIFY(index.candidates(u" -- ", u"()").empty());
    }

    void cancelledBuild() {
        PriceIndex index;
        for (int i = 0; i < 50000; ++i)
            index.add(QByteArray("Кабель ВВГ 3х") + QByteArray::number(i),
                      QByteArray("A") + QByteArray::number(i));
        std::atomic<bool> cancel{true};
        QVERIFY(!index.build(&cancel));
        QVERIFY(index.candidates(u"Кабель ВВГ 3х5", u"").empty());
        QVERIFY(index.build());
        QCOMPARE(index.match(u"Кабель", u"A77").fill, 77);
    }
};

QTEST_GUILESS_MAIN(MatchingTest)
#include "tst_matching.moc"
