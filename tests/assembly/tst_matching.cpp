/*
 * Tests the matching layer that pairs a kit line, given as a name and a model, with items of a
 * supplier price list. `normalized` and `compact` make different spellings of the same text equal,
 * and their outputs are compared directly. A `PriceIndex` is filled with `add`, made searchable
 * with `build`, and then asked for ranked `candidates` or for a `match` verdict. `judge` gets
 * hand-made candidate lists, so the thresholds that decide a fill can be checked without any
 * scoring. Each data-driven slot takes its rows from the `_data` slot of the same name through
 * QTest columns.
 */
#include <QtTest>

#include "assembly/matching.h"

// The vector of candidates is a column type in judge_data, and QTest can only store and QFETCH
// column types that are registered as metatypes.
Q_DECLARE_METATYPE(std::vector<matching::Candidate>)

using matching::Kind;
using matching::PriceIndex;

namespace {

// A supplier's price list as suppliers write it: the same cable and breaker in several
// sizes and ratings, the brand in every name, articles of their own.
PriceIndex cablesAndBreakers() {
    // Each row is a name and then an article. The trailing number is the item index that the tests
    // expect, because items are numbered in the order they are added.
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
    // The texts go in as UTF-8 bytes. Every add must come before build, because an index that has
    // not been built finds nothing (see cancelledBuild).
    for (const auto& item : items) index.add(QByteArray(item[0]), QByteArray(item[1]));
    // The result of build is not checked here; with no cancel flag passed, these tests expect it
    // to succeed.
    index.build();
    return index;
}

}  // namespace

class MatchingTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Each row is two spellings that both normalizations must make identical: case and ё, Cyrillic
    // letters with a Latin look-alike, the size signs х, x, × and *, the decimal comma, trailing
    // zeros, and dashes, brackets and quotes.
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
        // Both forms must agree. normalized keeps the breaks between tokens and compact drops
        // them, as tokens() shows with "ba 47 29 3 p 16 a" against "ba47293p16a".
        QCOMPARE(matching::normalized(a), matching::normalized(b));
        QCOMPARE(matching::compact(a), matching::compact(b));
    }

    // This is the other side of the folding: "2,5" against "25" shows the comma is read as a
    // decimal point, not removed. Д has no Latin look-alike, so it is left as it is.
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

    // The expected strings show the output form. Text is lower case and only letters with a Latin
    // look-alike are swapped, so "кабель" becomes "kaбeль". Digits split from letters, a plus
    // becomes a break, "2,50" becomes "2.5", and "100 x 100 x 50" stays joined as one size.
    void tokens() {
        QCOMPARE(matching::normalized(u"Кабель ВВГнг-LS 3х2,50"),
                 QStringLiteral("kaбeль bbгhг ls 3x2.5"));
        QCOMPARE(matching::normalized(u"ВА47-29 3Р 16А"), QStringLiteral("ba 47 29 3 p 16 a"));
        QCOMPARE(matching::compact(u"ВА47-29 3Р 16А"), QStringLiteral("ba47293p16a"));
        QCOMPARE(matching::normalized(u"5х2,5+1х1,5"), QStringLiteral("5x2.5 1x1.5"));
        QCOMPARE(matching::normalized(u"100 x 100 x 50"), QStringLiteral("100x100x50"));
        // An x next to a letter word, or with no number after it, is a letter of its own, not a
        // size sign.
        QCOMPARE(matching::normalized(u"xl 2x"), QStringLiteral("xl 2 x"));
        // Empty input and input made only of punctuation both give an empty string.
        QCOMPARE(matching::normalized(u""), QString());
        QCOMPARE(matching::normalized(u" - / "), QString());
    }

    // Which item a line finds first, and by what.
    void strongestFirst_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        // best is an item index from cablesAndBreakers. kind is the Kind stored as an int, so that
        // it fits an int column.
        QTest::addColumn<int>("best");
        QTest::addColumn<int>("kind");
        // The model "MVA20 3 016 C" is item 5's article written with blanks, which is found as an
        // equal article.
        QTest::newRow("model is the article") << "Автомат"
                                              << "MVA20 3 016 C" << 5 << int(Kind::ArticleEqual);
        QTest::newRow("model in the name") << "Кабель силовой"
                                           << "ВВГнг(А)-LS 3x2.5" << 1 << int(Kind::ModelInName);
        QTest::newRow("model tokens in the name, other order")
            << "Выключатель автоматический"
            << "ВА47-29 3Р С16" << 5 << int(Kind::ModelTokensInName);
        // With no model, an article written inside the line's name still finds item 12. Row 127
        // shows that an article split into parts, with the maker's word after it, is found the
        // same way.
        QTest::newRow("article in the line's name") << "Коробка KM41236 ИЭК"
                                                    << "" << 12 << int(Kind::CodeIsArticle);
        QTest::newRow("article written in parts, the maker after it")
            << "Розетка одноместная" << "PA16 004B Этюд" << 9 << int(Kind::CodeIsArticle);
        // With no model or article to go by, shortened words ("2-местн.", "заземл.") and
        // "100*100*50" still make the right item the best by similarity of names.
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
        // Beyond the best candidate, the list must come in order of score, from highest to lowest.
        for (size_t i = 1; i < found.size(); ++i) QVERIFY(found[i - 1].score >= found[i].score);
    }

    // A line is filled only when its best is strong and clearly ahead; otherwise it is
    // offered up to five candidates, best first.
    void fillsOnlyTheObvious_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        // Here -1 in filled means no fill, and -1 in offeredFirst means the first offer is not
        // checked.
        QTest::addColumn<int>("filled");  // -1: not filled
        QTest::addColumn<int>("offeredFirst");
        QTest::newRow("article") << "Выключатель"
                                 << "MVA20-1-025-C" << 7 << 7;
        QTest::newRow("full description") << "Выключатель автоматический ВА47-29 1Р 16А С"
                                          << "" << 4 << 4;
        // The poles left open: 1P and 3P fit alike, no price known, the first is taken.
        QTest::newRow("rating left open: equal fits") << "Автомат ВА47-29 16А"
                                                      << "" << 4 << 4;
        // The asked 20 А agrees with no breaker sold, so the current clashes and the line is
        // neither filled nor expected to offer anything first.
        QTest::newRow("current contradicted: 16 А, only 25 А 3P sold")
            << "Выключатель автоматический ВА47-29 3P 20А C"
            << "" << -1 << -1;
        // A long description in the name is not what fills this line; the cable model written as
        // the model is.
        QTest::newRow("designer's description in lower case")
            << "Кабель силовой с медными жилами в поливинилхлоридной оболочке"
            << "ВВГнг(А)-LS 3х2,5" << 1 << 1;
        // A different series (ВМ63) stops the fill, but item 4 is still offered first.
        QTest::newRow("another series named") << "Выключатель автоматический ВМ63 1P 16А C"
                                              << "" << -1 << 4;
        QTest::newRow("curve contradicted") << "Выключатель автоматический ВА47-29 1P 16А D"
                                            << "" << -1 << -1;
        QTest::newRow("compact code: C16 and 3P read as curve, current, poles")
            << "Автомат"
            << "ВА47-29 C16 3Р" << 5 << 5;
        // A colour that the item does not state is an essential left unsaid, so item 11 is offered
        // first but not filled.
        QTest::newRow("essential unsaid: colour the item does not state")
            << "Коробка распаячная 100х100х50 IP55 белая"
            << "" << -1 << 11;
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
        // "ТМЛ 70-8" holds only some of the numbers of "ТМЛ 70-10-8", so the item is offered, not
        // filled.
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
        // value_or(-1) turns an absent fill into -1, so a single int column covers both cases.
        QCOMPARE(v.fill.value_or(-1), filled);
        QVERIFY(v.offered.size() <= size_t(matching::kOffered));
        // at(0) fails the test rather than reading past the end if the offered list turns out
        // empty.
        if (offeredFirst >= 0) QCOMPARE(v.offered.at(0).item, offeredFirst);
    }

    // The verdict on candidates already scored: a threshold row on each side of every
    // boundary a fill depends on.
    void judge_data() {
        using C = matching::Candidate;
        QTest::addColumn<std::vector<C>>("ranked");
        QTest::addColumn<int>("filled");  // -1: none
        QTest::addColumn<int>("equalFits");
        // alike builds an Alike candidate from item, score and cover, with two attributes
        // agreeing. missing counts essentials left unsaid and open counts any attribute left
        // unsaid. The two are set to the same number, and a NaN price means the price is unknown.
        auto alike = [](int item, double score, double cover = 1, int clashes = 0,
                        int missing = 0, double price = qQNaN()) {
            C c{item, score, Kind::Alike, cover};
            c.matched = 2;
            c.clashes = clashes;
            c.missing = c.open = missing;
            c.price = price;
            return c;
        };
        QTest::newRow("nothing") << std::vector<C>{} << -1 << 0;
        // The fill score is 45: 44.9 stays unfilled and 45 fills. Cover is bounded in the same way
        // at 0.8, with 0.79 not filling at a score of 90.
        QTest::newRow("score just under the fill") << std::vector<C>{alike(3, 44.9)} << -1 << 0;
        QTest::newRow("score at the fill") << std::vector<C>{alike(3, 45)} << 3 << 1;
        QTest::newRow("cover just under") << std::vector<C>{alike(3, 90, 0.79)} << -1 << 0;
        QTest::newRow("cover at the bound") << std::vector<C>{alike(3, 90, 0.8)} << 3 << 1;
        // These rows use a score of 20, far below 45. With six attributes agreeing and only one
        // non-essential open, the line fills at cover 0.7 but not at 0.69, and five attributes are
        // too few even at cover 0.75.
        auto many = [&](int matched, double cover) {
            C c = alike(3, 20, cover);
            c.matched = matched;
            c.open = 1;  // one the item leaves unsaid, not essential
            return c;
        };
        QTest::newRow("many alike, cover at its bound") << std::vector<C>{many(6, 0.7)} << 3 << 1;
        QTest::newRow("many alike, cover just under") << std::vector<C>{many(6, 0.69)} << -1 << 0;
        QTest::newRow("one alike too few") << std::vector<C>{many(5, 0.75)} << -1 << 0;
        // A model found in the name at a score of 62 fills only at cover 0.5 or more and with no
        // attribute left open.
        auto byModel = [&](double cover, int open) {
            C c = alike(3, 62, cover);
            c.kind = Kind::ModelInName;
            c.open = open;
            return c;
        };
        QTest::newRow("model in the name, all alike, half the line")
            << std::vector<C>{byModel(0.5, 0)} << 3 << 1;
        QTest::newRow("model in the name, half the line less")
            << std::vector<C>{byModel(0.49, 0)} << -1 << 0;
        QTest::newRow("model in the name, an attribute unsaid")
            << std::vector<C>{byModel(0.7, 1)} << -1 << 0;
        // With three or more attributes agreeing and none open, the score does not matter: cover
        // 0.6 fills and 0.59 does not. Two attributes, or one open, never fill.
        auto allAlike = [&](int matched, double cover, int open) {
            C c = alike(3, 20, cover);
            c.matched = matched;
            c.open = open;
            return c;
        };
        QTest::newRow("three alike, none unsaid, whatever the score")
            << std::vector<C>{allAlike(3, 0.6, 0)} << 3 << 1;
        QTest::newRow("three alike, cover just under")
            << std::vector<C>{allAlike(3, 0.59, 0)} << -1 << 0;
        QTest::newRow("four alike, one unsaid") << std::vector<C>{allAlike(4, 0.9, 1)} << -1 << 0;
        QTest::newRow("two alike are too few") << std::vector<C>{allAlike(2, 0.9, 0)} << -1 << 0;
        // One clash blocks the fill even at a score of 99.
        QTest::newRow("a clash never fills") << std::vector<C>{alike(3, 99, 1, 1)} << -1 << 0;
        // Item 4 scores higher but leaves an essential unsaid, so it is passed over rather than
        // counted as a rival, and item 3 fills.
        QTest::newRow("one leaving an essential unsaid is no rival")
            << std::vector<C>{alike(3, 60), alike(4, 70, 1, 0, 1)} << 3 << 1;
        QTest::newRow("an essential unsaid never fills")
            << std::vector<C>{alike(3, 99, 1, 0, 1)} << -1 << 0;
        // A clashing candidate ranked first is skipped, and the next fitting candidate fills.
        QTest::newRow("a clashing item first does not stop the fitting one")
            << std::vector<C>{alike(1, 99, 1, 1), alike(3, 60)} << 3 << 1;
        // An equal article fills even when cover is only 0.2.
        QTest::newRow("article fills though the words differ")
            << std::vector<C>{C{3, 85, Kind::ArticleEqual, 0.2}} << 3 << 1;
        // Candidates within the band of the best score are equal fits, and the cheapest of them
        // fills: 120 for item 4, out of three.
        QTest::newRow("equal fits: the cheapest")
            << std::vector<C>{alike(3, 70, 1, 0, 0, 500), alike(4, 68, 1, 0, 0, 120),
                              alike(5, 66, 1, 0, 0, 300)}
            << 4 << 3;
        // An unknown price loses to a known one, even to 900.
        QTest::newRow("equal fits: a price unknown is not the cheapest")
            << std::vector<C>{alike(3, 70), alike(4, 69, 1, 0, 0, 900)} << 4 << 2;
        // The band is five points and includes its edge: 70 against 65 counts as equal, 70 against
        // 64.9 does not.
        QTest::newRow("score apart more than the band: not equal")
            << std::vector<C>{alike(3, 70, 1, 0, 0, 500), alike(4, 64.9, 1, 0, 0, 10)} << 3 << 1;
        QTest::newRow("score apart at the band: equal")
            << std::vector<C>{alike(3, 70, 1, 0, 0, 500), alike(4, 65, 1, 0, 0, 10)} << 4 << 2;
        // A cheaper candidate with a clash, or with more left unsaid, is not an equal fit.
        QTest::newRow("a cheaper one that clashes is no equal fit")
            << std::vector<C>{alike(3, 70, 1, 0, 0, 500), alike(4, 70, 1, 1, 0, 10)} << 3 << 1;
        QTest::newRow("a cheaper one leaving more unsaid is no equal fit")
            << std::vector<C>{alike(3, 70, 1, 0, 0, 500), alike(4, 70, 1, 0, 1, 10)} << 3 << 1;
        // Two equal articles priced 700 and 650: the 650 one fills. Item 5 scores 80, ten below
        // 90, which puts it outside the band even at a price of 1, so equalFits is 2.
        QTest::newRow("the same article from two suppliers: the cheaper")
            << std::vector<C>{C{3, 90, Kind::ArticleEqual, 1, 0, 0, 0, 0, 0, 700},
                              C{4, 85, Kind::ArticleEqual, 1, 0, 0, 0, 0, 0, 650},
                              alike(5, 80, 1, 0, 0, 1)}
            << 4 << 2;
    }
    void judge() {
        QFETCH(std::vector<matching::Candidate>, ranked);
        QFETCH(int, filled);
        QFETCH(int, equalFits);
        const matching::Verdict v = matching::judge(ranked);
        QCOMPARE(v.fill.value_or(-1), filled);
        QCOMPARE(v.equalFits, equalFits);
        // When a line is filled, the filled item is always the first offer.
        if (v.fill) QCOMPARE(v.offered.at(0).item, *v.fill);
    }

    void offersAtMostFiveUnlessMoreFitEqually() {
        using C = matching::Candidate;
        std::vector<C> many;
        // Eight candidates scoring 30 down to 23, all below the fill, are cut to kOffered.
        for (int i = 0; i < 8; ++i) many.push_back(C{i, 30.0 - i, Kind::Alike, 1});
        QCOMPARE(matching::judge(many).offered.size(), size_t(matching::kOffered));
        std::vector<C> equal;
        // Nine equal fits at a score of 70, priced 100 down to 92, are all offered even though
        // that is more than kOffered. Item 8 at 92 fills, and the offers come sorted by price,
        // cheapest first.
        for (int i = 0; i < 9; ++i) {
            C c{i, 70, Kind::Alike, 1};
            c.price = 100 - i;
            equal.push_back(c);
        }
        const matching::Verdict v = matching::judge(equal);
        QCOMPARE(v.offered.size(), size_t(9));
        QCOMPARE(v.fill, 8);
        for (size_t i = 1; i < v.offered.size(); ++i)
            QVERIFY(v.offered[i - 1].price <= v.offered[i].price);
    }

    // How a candidate is scored: what weighs and how much.
    void scoring() {
        const PriceIndex index = cablesAndBreakers();
        // Returns the candidate for the given item, or a default-constructed Candidate when the
        // item is not among those returned.
        auto scoreOf = [&](const QString& name, const QString& model, int item) {
            for (const auto& c : index.candidates(name, model, 20))
                if (c.item == item) return c;
            return matching::Candidate{};
        };
        // A number the item states otherwise (16 А against 25 А) takes most of the score:
        const auto same = scoreOf("Выключатель автоматический ВА47-29 3P 16А C", "", 5);
        const auto other = scoreOf("Выключатель автоматический ВА47-29 3P 16А C", "", 6);
        QCOMPARE(same.clashes, 0);
        QCOMPARE(other.clashes, 1);
        // A stated number that clashes (16 А against 25 А) leaves less than half of the matching
        // item's score.
        QVERIFY2(other.score < same.score * 0.5, qPrintable(QString::number(other.score)));
        // …a number the item leaves unsaid lowers it, less:
        const auto unsaid = scoreOf("Коробка распаячная 100х100х50 IP55 40А", "", 11);
        const auto said = scoreOf("Коробка распаячная 100х100х50 IP55", "", 11);
        QCOMPARE(unsaid.open, 1);
        QVERIFY(unsaid.score < said.score);
        QVERIFY(unsaid.score > said.score * 0.5);
        // Numbers outside any attribute (a series' 29 against 63): one the item states
        // otherwise halves the score, one it merely lacks takes 15 % off.
        PriceIndex numbers;
        // Item 0 states 63 and item 1 states no number. The third item is a filler that the line
        // "Альфа 29" shares no word with.
        numbers.add("Альфа 63", "");
        numbers.add("Альфа", "");
        numbers.add("Гамма Дельта", "");
        QVERIFY(numbers.build());
        auto scoreIn = [](const PriceIndex& index, const QString& line, int item) {
            for (const auto& c : index.candidates(line, u"", 10))
                if (c.item == item) return c.score;
            return -1.0;
        };
        const double otherNumber = scoreIn(numbers, "Альфа 29", 0);
        const double noNumber = scoreIn(numbers, "Альфа 29", 1);
        QVERIFY2(otherNumber > 0 && otherNumber < 0.6 * noNumber,
                 qPrintable(QString("%1 %2").arg(otherNumber).arg(noNumber)));
        // A number lacking weighs 0.85 where a word no item has, as telling, weighs nothing.
        const double lacksNumber = scoreIn(numbers, "Альфа 777", 1);
        const double lacksWord = scoreIn(numbers, "Альфа Жжжж", 1);
        QVERIFY2(qAbs(lacksNumber / lacksWord - 0.85) < 1e-6,
                 qPrintable(QString("%1 %2").arg(lacksNumber).arg(lacksWord)));

        // The shares: 0.7 of the score is how much of the line the item holds, 0.3 how much
        // of the item the line holds (two words of one rarity each here).
        PriceIndex words;
        words.add("Альфа Бета", "");
        words.add("Гамма Дельта", "");
        QVERIFY(words.build());
        const auto itemSaysMore = words.candidates(u"Альфа", u"");
        QVERIFY(!itemSaysMore.empty());
        QCOMPARE(itemSaysMore[0].item, 0);
        // Line "Альфа" against "Альфа Бета": the item holds all of the line (0.7 × 1) and the line
        // holds half of the item (0.3 × 0.5), so 60 × 0.85 = 51. The second check works the same
        // way: 60 × (0.7 × 2/3 + 0.3 × 1) = 46.
        QVERIFY(qAbs(itemSaysMore[0].score - 60 * (0.7 + 0.3 * 0.5)) < 0.01);
        const auto lineSaysMore = words.candidates(u"Альфа Бета Гамма", u"");
        QVERIFY(!lineSaysMore.empty());
        QCOMPARE(lineSaysMore[0].item, 0);
        QVERIFY2(qAbs(lineSaysMore[0].score - 60 * (0.7 * 2 / 3 + 0.3 * 1)) < 0.01,
                 qPrintable(QString::number(lineSaysMore[0].score)));
    }

    // A word of two letters is no shortening of a longer one: «КМ» is not «КМТ».
    void twoLettersAreNoAbbreviation() {
        PriceIndex index;
        index.add("Коробка КМТ белая", "");
        index.add("Коробка белая", "");
        QVERIFY(index.build());
        // If КМ were taken as a shortening of КМТ, item 0 would match more words. Instead item 1,
        // which has no КМ-like word, must come first.
        const auto found = index.candidates(u"Коробка КМ белая", u"");
        QVERIFY(!found.empty());
        QCOMPARE(found[0].item, 1);
    }

    // Equal fits take the cheapest, in roubles as the caller gave them.
    void cheapestOfEqualFits() {
        PriceIndex index;
        // The third argument is the price. Items 0 to 2 are the same cable priced 95, 88 and 120,
        // so item 1 at 88 fills. Item 3 has a different size and must show a clash if it is
        // offered at all.
        index.add("Кабель ВВГнг(А)-LS 3х2,5 ГОСТ Кольчугино", "K1", 95.0);
        index.add("Каб. ВВГнгLS 3x2.5 мм² Севкабель", "S1", 1.1 * 80);  // 1.10 USD at 80
        index.add("ВВГнг(А)-LS 3*2,5 ок(N)-0,66", "", 120.0);
        index.add("Кабель ВВГнг(А)-LS 3х1,5 ГОСТ", "K2", 10.0);
        QVERIFY(index.build());
        const matching::Verdict v = index.match(u"Кабель ВВГнг(А)-LS 3х2,5", u"");
        QCOMPARE(v.fill, 1);
        QVERIFY(v.equalFits >= 2);
        for (const auto& c : v.offered)
            if (c.item == 3) QVERIFY(c.clashes > 0);
    }

    void emptyIndexAndEmptyLine() {
        // An empty index still builds and finds nothing. A line that normalizes to nothing finds
        // nothing even in a full index.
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
        // The flag is already set when build starts, so build returns false and the index answers
        // nothing. A second build without the flag makes it usable, and the model "A77" finds item
        // 77 by its article.
        std::atomic<bool> cancel{true};
        QVERIFY(!index.build(&cancel));
        QVERIFY(index.candidates(u"Кабель ВВГ 3х5", u"").empty());
        QVERIFY(index.build());
        QCOMPARE(index.match(u"Кабель", u"A77").fill, 77);
    }
};

// QTest::qExec runs under a QCoreApplication, because no widgets are needed.
QTEST_GUILESS_MAIN(MatchingTest)
#include "tst_matching.moc"
