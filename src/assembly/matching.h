#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "assembly/match_attributes.h"

// Automatic matching of kit lines (a documentation line's name and model) with price-list
// items (name and article). Plain code: it takes texts and returns item numbers; the
// caller keeps what the numbers stand for (rows of its list, ids of a file).
//
// Comparing. Both sides are first brought to one form: letter case; ё as е; the Latin and
// Cyrillic letters that look alike (А/A, В/B, С/C, Е/E, Н/H, К/K, М/M, О/O, Р/P, Т/T, Х/X,
// У/Y) as one letter; «х», «x», «*» and «×» between two numbers as one sign; a decimal
// comma as a point and a decimal's trailing zeros dropped; ², ³ as digits; every other
// sign (blanks, dashes, brackets, slashes, quotes) as a mere break between words. A text
// so read is a row of tokens: words, numbers (a word like «ВА47» is the word «ВА» and the
// number 47) and sizes («3х2,5»). Its compact form is the same characters without breaks.
//
// Candidates, strongest first, each scored 0…100 within its own band:
//   article   the line's model, in compact form, equals the item's article (80…100);
//   in name   the model stands in the item's name, on token bounds (60…80), or failing
//             that every token of the model is among the item's tokens (45…70), or a
//             code of the line is the item's article (60…80);
//   alike     the names are alike (0…60).
// Within a band the score follows how alike the two texts are as wholes: the tokens of
// each side found on the other, weighted by rarity in the price list (a supplier's name
// that stands in every item weighs nearly nothing, a size or a code a lot), and a number
// of the line missing from the item counts heavily against it (16 А is not 25 А).
//
// Speed. The index holds the items' texts in one buffer, an inverted index of token keys
// (a word by its first four letters, so «выкл.» meets «выключатель», a number or a size
// whole) and the items' compact articles sorted for look-up: about 60 bytes an item
// beyond its text. Building it for a million items takes about two seconds of processor
// time, read in parts side by side on up to four threads; each line then looks at a
// bounded number of postings, so a thousand lines take well under a second. An item read
// for one line (its tokens, attributes and weights) is kept for the next lines, up to
// 40,000 items: the lines of a kit meet the same items again and again.
namespace matching {

// The one form both sides are compared in, tokens separated by single blanks: for
// «Кабель ВВГнг-LS 3х2,50» it is "kaбeль bbгhг ls 3x2.5" (size tokens kept whole).
QString normalized(QStringView text);
// The compact form: normalized without breaks ("kaбeльbbгhгls3x2.5").
QString compact(QStringView text);
// The text's characters in the one form, one for each character of the text (a character
// beyond 16 bits as a blank), breaks kept: what the attributes are read from.
std::u16string folded(QStringView text);
std::u16string folded(QByteArrayView utf8);

enum class Kind : quint8 { Alike, ModelTokensInName, CodeIsArticle, ModelInName, ArticleEqual };

struct Candidate {
    int item = -1;
    double score = 0;  // 0…100
    Kind kind = Kind::Alike;
    double cover = 0;  // the share of the line (by weight) found in the item, 0…1
    // The line's attributes (match_attributes.h) the item states alike, states otherwise,
    // and leaves unsaid.
    int matched = 0, clashes = 0, open = 0;
    int missing = 0;       // of the open ones, those a fill needs stated
    double coverItem = 0;  // the share of the item (by weight) found in the line
    double price = std::numeric_limits<double>::quiet_NaN();  // roubles; NaN: not known
};

// What to do with a line: fill it with an item when the best candidates fit everything
// the line states and are clearly ahead of the rest, and in any case offer the best.
struct Verdict {
    std::optional<int> fill;
    // Best first: the fill (when there is one) and the other equal fits by price, then the
    // rest; at most kOffered, or as many equal fits as there are up to kMostOffered.
    std::vector<Candidate> offered;
    int equalFits = 0;  // how many items fitted the line equally (the fill the cheapest)
};

inline constexpr int kOffered = 5;
inline constexpr int kMostOffered = 12;
// How many candidates a line is judged on.
inline constexpr int kJudged = 40;
// The best candidate (an exact article first, then those without a clash, then those
// leaving nothing essential unsaid, each by score) fills the line when nothing it states
// clashes with the line and, unless its article is the line's model, it leaves nothing
// essential unsaid, scores at least kStrong and holds at least kCovered of the line…
inline constexpr double kStrong = 45;
inline constexpr double kCovered = 0.8;
// (or, stating at least kManyAlike of the line's attributes alike, holds kCoveredByMany)…
inline constexpr int kManyAlike = 6;
inline constexpr double kCoveredByMany = 0.7;
// (or, stating every attribute of the line alike, leaving none unsaid: with the line's
// model standing whole in its name, holds kCoveredByModel, the rest of the line's name
// being the designer's description; or, stating at least kAllAlike of them, holds
// kCoveredAllAlike whatever its score)…
inline constexpr double kCoveredByModel = 0.5;
inline constexpr int kAllAlike = 3;
inline constexpr double kCoveredAllAlike = 0.6;
// …and no candidate without a clash or an essential unsaid that is no equal fit comes
// within kAhead of it. Equal fits (no clash, no more left unsaid or essential missing, no
// fewer attributes alike, cover within kEqualCover and score within kEqual of the best)
// are all right: the cheapest of them fills the line.
inline constexpr double kAhead = 0;
inline constexpr double kEqual = 5;
inline constexpr double kEqualCover = 0.05;

// The order candidates are offered in.
bool ranksBefore(const Candidate& a, const Candidate& b);
Verdict judge(std::vector<Candidate> ranked);

class PriceIndex {
  public:
    PriceIndex();
    ~PriceIndex();
    PriceIndex(PriceIndex&&) noexcept;
    PriceIndex& operator=(PriceIndex&&) noexcept;

    // Items, numbered from 0 in the order added; the texts are UTF-8.
    void reserve(int items, qsizetype textBytes);
    // price: the item's price in roubles at the rates in force, NaN when not known; of
    // equal fits the cheapest fills a line.
    void add(QByteArrayView name, QByteArrayView article,
             double price = std::numeric_limits<double>::quiet_NaN());
    int size() const { return int(m_textEnd.size() / 2); }
    QString name(int item) const;
    QString article(int item) const;
    double price(int item) const { return m_price[size_t(item)]; }

    // Builds the search structures over the items added so far. progress (may be empty) is
    // told how many items are done now and then; with cancel set it stops early and
    // returns false, leaving the index unusable until built again.
    bool build(const std::atomic<bool>* cancel = nullptr,
               const std::function<void(int done)>& progress = {});
    bool isBuilt() const;

    // The best candidates for one line, best first, at most limit; an empty line has none.
    std::vector<Candidate> candidates(QStringView lineName, QStringView model,
                                      int limit = kOffered + 1) const;

    // What a line states and what an item states, as the matching reads them (makers known
    // from the price list included); for showing why a candidate fits or not.
    Attributes lineAttributes(QStringView lineName, QStringView model) const;
    Attributes itemAttributes(int item) const;

    // One line from start to end: candidates, then the verdict.
    Verdict match(QStringView lineName, QStringView model) const;

    struct Impl;

  private:
    QByteArray m_text;
    std::vector<quint32> m_textEnd;  // item i: name ends at [2i], article at [2i+1]
    std::vector<double> m_price;
    Impl* d;
};

}  // namespace matching
