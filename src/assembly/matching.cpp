#include "assembly/matching.h"

#include "assembly/match_attributes.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <thread>
#include <bit>
#include <memory>
#ifdef __linux__
#include <sys/mman.h>
#endif
#include <tuple>

namespace matching {

namespace {

// --- one form for both sides ---

char16_t folded(char32_t c) {
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z') return char16_t(c + 32);
        if (c == '*') return u'x';
        return char16_t(c);
    }
    if (c >= 0x410 && c <= 0x42F)
        c += 0x20;
    else if (c >= 0x400 && c <= 0x40F)
        c += 0x50;
    else if (c > 0xFFFF)
        return u' ';
    else if (c < 0x400 || c > 0x4FF)
        c = QChar::toLower(c);
    switch (c) {
        case u'ё':
            return u'e';
        case u'а':
            return u'a';
        case u'в':
            return u'b';
        case u'с':
            return u'c';
        case u'е':
            return u'e';
        case u'н':
            return u'h';
        case u'к':
            return u'k';
        case u'м':
            return u'm';
        case u'о':
            return u'o';
        case u'р':
            return u'p';
        case u'т':
            return u't';
        case u'х':
            return u'x';
        case u'у':
            return u'y';
        case u'²':
            return u'2';
        case u'³':
            return u'3';
        case u'×':
            return u'x';
        case u'ø':  // the diameter sign: Ø20 is d20
        case u'⌀':
            return u'd';
        default:
            return char16_t(c);
    }
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isLetter(char16_t c) {
    if (c < 0x80) return c >= u'a' && c <= u'z';
    if (c >= 0x430 && c <= 0x44F) return true;
    return QChar::isLetter(c);
}

enum class TokKind : quint8 { Word, Number, Size };

struct Tok {
    quint16 start;
    quint16 len;
    TokKind kind;
    bool shortened = false;  // a word with a point after it: «бел.», «выкл.»
};

// A text in the one form: its compact characters, where its tokens lie in them, and where
// its break-separated chunks begin (a chunk like «MVA20-3-016-C» is a code as written).
struct Text {
    std::u16string chars;  // folded, one character per source character (surrogates: blank)
    std::u16string compact;
    std::vector<Tok> toks;
    std::vector<quint16> chunkEnds;  // compact offsets where a chunk ends

    std::u16string_view view(const Tok& t) const { return {compact.data() + t.start, t.len}; }
    bool onBound(size_t pos) const {
        if (pos == 0 || pos == compact.size()) return true;
        for (const Tok& t : toks)
            if (t.kind != TokKind::Size && (t.start == pos || t.start + t.len == pos)) return true;
        return false;
    }
};

void fold(QByteArrayView utf8, std::u16string& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        char32_t c = *p++;
        if (c >= 0x80) {
            int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            c &= more == 3 ? 0x07 : more == 2 ? 0x0F : 0x1F;
            if (more == 0) c = u' ';
            for (; more > 0 && p < end; --more) c = (c << 6) | (*p++ & 0x3F);
        }
        out.push_back(folded(c));
    }
}

void fold(QStringView text, std::u16string& out) {
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        out.push_back(QChar::isSurrogate(c) ? u' ' : folded(c));
    }
}

// The sign between two numbers of a size, once found.
constexpr char16_t kTimes = 0xE000;
// The blank between the whole and the fraction of a mixed number (1 1/2").
constexpr char16_t kWhole = 0xE001;

// «3 х 2,5», «3x2.5», «3*2,5»: the sign between two numbers becomes kTimes, blanks around
// it go.
void markTimes(std::u16string& s) {
    size_t w = 0;  // the text only shrinks: it is rewritten in place
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'x') {
            size_t back = w;
            while (back > 0 && s[back - 1] == u' ') --back;
            size_t next = i + 1;
            while (next < s.size() && s[next] == u' ') ++next;
            if (back > 0 && isDigit(s[back - 1]) && next < s.size() && isDigit(s[next])) {
                w = back;
                s[w++] = kTimes;
                i = next - 1;
                continue;
            }
        }
        if (c == u' ' && w > 0 && isDigit(s[w - 1])) {
            size_t next = i;
            while (next < s.size() && s[next] == u' ') ++next;
            size_t digits = next;
            while (digits < s.size() && isDigit(s[digits])) ++digits;
            if (digits > next && digits + 1 < s.size() && s[digits] == u'/' &&
                isDigit(s[digits + 1])) {
                s[w++] = kWhole;
                i = next - 1;
                continue;
            }
        }
        s[w++] = c;
    }
    s.resize(w);
}

void analyse(Text& t) {
    markTimes(t.chars);
    const std::u16string& s = t.chars;
    t.compact.clear();
    t.toks.clear();
    t.chunkEnds.clear();
    enum { None, InWord, InNumber } state = None;
    size_t tokStart = 0;
    bool numberHasDot = false;
    int sizeStart = -1;  // a size under way: where its first number starts
    int sizeNumbers = 0;
    bool afterTimes = false;  // the number now read follows a size's sign
    auto endToken = [&] {
        if (state == InNumber) {
            const std::u16string_view number(t.compact.data() + tokStart,
                                             t.compact.size() - tokStart);
            if (numberHasDot && number.find(u'/') == std::u16string_view::npos) {
                while (t.compact.back() == u'0') t.compact.pop_back();
                if (t.compact.back() == u'.') t.compact.pop_back();
            }
            t.toks.push_back(
                {quint16(tokStart), quint16(t.compact.size() - tokStart), TokKind::Number});
            if (afterTimes) ++sizeNumbers;
            afterTimes = false;
        } else if (state == InWord) {
            t.toks.push_back(
                {quint16(tokStart), quint16(t.compact.size() - tokStart), TokKind::Word});
        }
        state = None;
    };
    auto endSize = [&] {
        if (sizeStart >= 0 && sizeNumbers >= 2)
            t.toks.push_back(
                {quint16(sizeStart), quint16(t.compact.size() - sizeStart), TokKind::Size});
        sizeStart = -1;
        sizeNumbers = 0;
        afterTimes = false;
    };
    auto endChunk = [&] {
        if (t.compact.empty() || (!t.chunkEnds.empty() && t.chunkEnds.back() == t.compact.size()))
            return;
        t.chunkEnds.push_back(quint16(t.compact.size()));
    };
    // Token offsets are 16-bit: a longer text is read as its first part.
    const size_t limit = std::min<size_t>(s.size(), 4000);
    for (size_t i = 0; i < limit; ++i) {
        const char16_t c = s[i];
        if (isDigit(c)) {
            if (state != InNumber) {
                endToken();
                if (!afterTimes) endSize();
                state = InNumber;
                tokStart = t.compact.size();
                numberHasDot = false;
            }
            t.compact.push_back(c);
        } else if ((c == u',' || c == u'.') && state == InNumber && !numberHasDot &&
                   i + 1 < limit && isDigit(s[i + 1])) {
            numberHasDot = true;
            t.compact.push_back(u'.');
        } else if (c == u'/' && state == InNumber && !numberHasDot && i + 1 < limit &&
                   isDigit(s[i + 1])) {
            // A fraction, as pipe threads are given: 1/2", 1 1/2".
            numberHasDot = true;  // no decimal point after it, and no zeros to drop
            t.compact.push_back(u'/');
        } else if (c == kWhole && state == InNumber) {
            t.compact.push_back(u'+');
        } else if (c == kTimes && state == InNumber) {
            endToken();
            if (sizeStart < 0) {
                sizeStart = t.toks.back().start;
                sizeNumbers = 1;
            }
            t.compact.push_back(u'x');
            afterTimes = true;
        } else if (isLetter(c)) {
            if (state != InWord) {
                endToken();
                endSize();
                state = InWord;
                tokStart = t.compact.size();
            }
            t.compact.push_back(c);
        } else {
            const bool wordEnds = state == InWord;
            endToken();
            if (wordEnds && c == u'.') t.toks.back().shortened = true;
            endSize();
            endChunk();
        }
    }
    endToken();
    endSize();
    endChunk();
}

QString joinTokens(const Text& t) {
    QString out;
    for (const Tok& tok : t.toks) {
        // A size's numbers are spelled by the size itself.
        bool inSize = false;
        for (const Tok& other : t.toks)
            if (other.kind == TokKind::Size && tok.kind != TokKind::Size &&
                tok.start >= other.start && tok.start < other.start + other.len)
                inSize = true;
        if (inSize) continue;
        if (!out.isEmpty()) out += u' ';
        const std::u16string_view v = t.view(tok);
        out += QStringView(v.data(), qsizetype(v.size()));
    }
    return out;
}

// A large buffer about to be written: backed by huge pages where the system gives them on
// request, a million items' postings take a few hundred page faults instead of tens of
// thousands.
void hugePages(const void* data, size_t bytes) {
#ifdef __linux__
    constexpr uintptr_t kHuge = 2u << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// --- keys of the inverted index ---

quint64 hashOf(char16_t tag, std::u16string_view v) {
    quint64 h = 1469598103934665603ULL ^ tag;
    h *= 1099511628211ULL;
    for (char16_t c : v) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    h ^= h >> 29;
    return h | 1;  // 0 marks an empty slot
}

// The key a token is indexed under: a word by its first four letters, a number or a size
// whole. Single letters are left out: they are everywhere (А for amperes, C for a curve).
std::optional<quint64> keyOf(const Text& t, const Tok& tok) {
    const std::u16string_view v = t.view(tok);
    switch (tok.kind) {
        case TokKind::Word:
            if (v.size() < 2) return std::nullopt;
            return hashOf(u'w', v.substr(0, 4));
        case TokKind::Number:
            return hashOf(u'n', v);
        case TokKind::Size:
            return hashOf(u's', v);
    }
    return std::nullopt;
}

// Open addressing from a key to a small number.
class KeyTable {
  public:
    void reserve(size_t n) {
        size_t cap = 1024;
        while (cap < n * 2) cap <<= 1;
        m_slots.assign(cap, Slot{});
        m_used = 0;
    }
    quint32 findOrAdd(quint64 key, quint32 next) {
        if ((m_used + 1) * 2 > m_slots.size()) grow();
        size_t i = slot(key);
        while (m_slots[i].key != 0) {
            if (m_slots[i].key == key) return m_slots[i].value;
            i = (i + 1) & (m_slots.size() - 1);
        }
        m_slots[i] = {key, next};
        ++m_used;
        return next;
    }
    std::optional<quint32> find(quint64 key) const {
        if (m_slots.empty()) return std::nullopt;
        size_t i = slot(key);
        while (m_slots[i].key != 0) {
            if (m_slots[i].key == key) return m_slots[i].value;
            i = (i + 1) & (m_slots.size() - 1);
        }
        return std::nullopt;
    }

  private:
    // Key and value side by side: a look-up touches one cache line.
    struct Slot {
        quint64 key = 0;
        quint32 value = 0;
    };
    size_t slot(quint64 key) const {
        return (key * 0x9E3779B97F4A7C15ULL >> 20) & (m_slots.size() - 1);
    }
    void grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(old.size() * 2, 1024), Slot{});
        for (const Slot& s : old) {
            if (s.key == 0) continue;
            size_t i = slot(s.key);
            while (m_slots[i].key != 0) i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = s;
        }
    }
    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

// --- how alike two texts are ---

size_t commonPrefix(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// How well one token stands for another: 1 the same, less for a word shortened
// («выкл» for «выключатель») or inflected («кабеля» for «кабель»), 0 otherwise.
double credit(std::u16string_view a, TokKind ka, std::u16string_view b, TokKind kb) {
    if (ka != kb) return 0;
    if (a == b) return 1;
    if (ka != TokKind::Word) return 0;
    const size_t shorter = std::min(a.size(), b.size());
    const size_t cp = commonPrefix(a, b);
    if (cp == shorter && shorter >= 3) return 0.85;
    if (cp >= 5 || (cp >= 4 && cp + 2 >= shorter)) return 0.8;
    return 0;
}

struct Weighted {
    std::u16string_view text;
    TokKind kind;
    double weight;
};

}  // namespace

// --- the index ---

namespace {

// What an item's texts are read as, for scoring it against a line: kept once read, since
// the lines of a kit look at the same items again and again (a tenth to a third of the
// candidates of a thousand lines are items seen before).
struct ItemRead {
    Text item, article;
    Attributes attrs;                // without makers
    std::vector<AttrValue> makers;   // known names, weighed only when the line names a maker
    Text rest;                       // the name with the attributes blanked
    std::vector<Weighted> rest_;     // its tokens weighed
    std::vector<Weighted> withArticle;  // and the article's added, for a line naming it
    std::vector<Weighted> whole;     // the whole name's tokens weighed
    int attrKeys = 0;                // distinct keys of attrs
    std::vector<quint64> sounds;     // how its words, and two words running, sound; sorted
};

quint64 soundHash(std::string_view sound) {
    quint64 h = 1469598103934665603ULL;
    for (char c : sound) {
        h ^= quint8(c);
        h *= 1099511628211ULL;
    }
    return h;
}

// Items read, by number, shared by the threads matching lines side by side; at most
// kMostKept of them (about 1.5 KB each), the rest read again each time.
class ReadCache {
  public:
    static constexpr int kMostKept = 40'000;
    ReadCache() = default;
    ReadCache(const ReadCache&) = delete;
    ReadCache& operator=(const ReadCache&) = delete;
    ReadCache& operator=(ReadCache&& o) noexcept {
        clear();
        m_slots = std::move(o.m_slots);
        m_size = o.m_size;
        m_kept.store(o.m_kept.load());
        o.m_size = 0;
        o.m_kept = 0;
        return *this;
    }
    ~ReadCache() { clear(); }
    void reset(int items) {
        clear();
        m_slots.reset(new std::atomic<ItemRead*>[size_t(items)]());
        m_size = items;
    }
    const ItemRead* find(int item) const {
        return item < m_size ? m_slots[size_t(item)].load(std::memory_order_acquire) : nullptr;
    }
    bool full() const { return m_kept.load(std::memory_order_relaxed) >= kMostKept; }
    // Keeps read (taking it) unless another thread kept the item first; what is kept.
    const ItemRead* keep(int item, ItemRead* read) const {
        ItemRead* expected = nullptr;
        if (m_slots[size_t(item)].compare_exchange_strong(expected, read,
                                                          std::memory_order_acq_rel)) {
            m_kept.fetch_add(1, std::memory_order_relaxed);
            return read;
        }
        delete read;
        return expected;
    }

  private:
    void clear() {
        for (int i = 0; i < m_size && m_kept.load() > 0; ++i) delete m_slots[size_t(i)].load();
        m_slots.reset();
        m_size = 0;
        m_kept = 0;
    }
    std::unique_ptr<std::atomic<ItemRead*>[]> m_slots;
    int m_size = 0;
    mutable std::atomic<int> m_kept{0};
};

}  // namespace

struct PriceIndex::Impl {
    ReadCache reads;
    KeyTable keys;
    std::vector<quint32> keyStart;  // postings of key k: [keyStart[k], keyStart[k + 1])
    std::vector<quint32> postings;
    std::vector<std::pair<quint64, quint32>> articles;  // compact article's hash, item; sorted
    std::vector<quint64> names;  // makers and series the items name, by sound; sorted
    int items = 0;
    bool built = false;

    quint32 df(quint64 key) const {
        const auto k = keys.find(key);
        return k ? keyStart[*k + 1] - keyStart[*k] : 0;
    }
    // How much a token tells: the rarer among the items, the more. A token no item holds
    // tells little here (a designer's «серия», «устройство»), however rare it is.
    double weight(const Text& t, const Tok& tok) const {
        const auto key = keyOf(t, tok);
        if (!key) return 1.0;
        const quint32 n = df(*key);
        // A shortened word stands for a longer one, as telling as a word of a few items
        // in a hundred («бел.» for «белый»).
        if (n == 0 && tok.shortened) return std::log((items + 1.0) / (0.02 * items + 0.5));
        if (n == 0) return 0.15 * std::log((items + 1.0) / 0.5);
        const double w = std::log((items + 1.0) / (n + 0.5));
        return std::max(w, tok.kind == TokKind::Word ? 0.1 : 0.5);
    }
};

namespace {

constexpr double kWordClash = 0.85;
// An attribute weighs as much as a word found in a few items of a hundred thousand; one the
// item states otherwise takes most of the score, one it leaves unsaid a little.
constexpr double kAttrWeight = 6;
constexpr double kAttrClash = 0.3;
constexpr double kAttrOpen = 0.85;

thread_local Text tName, tModel, tItem, tArticle, tNameRest, tModelRest, tItemRest;
thread_local std::vector<float> tAcc;
thread_local std::vector<quint32> tTouched;

// Adds the tokens of t to out as a multiset merged by the larger count: a token that the
// model and the name both hold once is there once, «НР-НР» holds «НР» twice.
void weighted(const PriceIndex::Impl& d, const Text& t, std::vector<Weighted>& out) {
    const size_t before = out.size();
    for (size_t i = 0; i < t.toks.size(); ++i) {
        const Tok& tok = t.toks[i];
        const std::u16string_view v = t.view(tok);
        auto same = [&](const Weighted& w) { return w.kind == tok.kind && w.text == v; };
        size_t nth = 1;
        for (size_t j = 0; j < i; ++j) nth += t.toks[j].kind == tok.kind && t.view(t.toks[j]) == v;
        const size_t had = size_t(std::count_if(out.begin(), out.begin() + before, same));
        if (had < nth) out.push_back({v, tok.kind, d.weight(t, tok)});
    }
}

QByteArrayView slice(const QByteArray& text, const std::vector<quint32>& ends, size_t i) {
    const quint32 from = i == 0 ? 0 : ends[i - 1];
    return QByteArrayView(text.constData() + from, ends[i] - from);
}

void readItem(const PriceIndex::Impl& x, QByteArrayView name, QByteArrayView article,
              ItemRead& r) {
    std::u16string chars;
    fold(name, chars);
    r.item.chars = chars;
    analyse(r.item);
    r.attrs = readAttributes(chars);
    r.makers.clear();
    {
        Attributes named = r.attrs;
        knownNames(QString::fromUtf8(name), x.names, named);
        r.makers.assign(named.values.begin() + qsizetype(r.attrs.values.size()),
                        named.values.end());
    }
    r.rest.chars = leftover(chars, r.attrs);
    analyse(r.rest);
    fold(article, r.article.chars);
    analyse(r.article);
    r.rest_.clear();
    weighted(x, r.rest, r.rest_);
    r.withArticle = r.rest_;
    weighted(x, r.article, r.withArticle);
    r.whole.clear();
    weighted(x, r.item, r.whole);
    // The characters were needed for reading only.
    for (Text* t : {&r.item, &r.rest, &r.article}) {
        t->chars.clear();
        t->chars.shrink_to_fit();
    }
    r.sounds.clear();
    {
        const QString text = QString::fromUtf8(name);
        std::string before;
        qsizetype w = 0;
        while (w < text.size()) {
            while (w < text.size() && !text[w].isLetter()) ++w;
            qsizetype e = w;
            while (e < text.size() && text[e].isLetter()) ++e;
            if (e > w) {
                const std::string sound = soundOf(QStringView(text).mid(w, e - w));
                r.sounds.push_back(soundHash(sound));
                if (!before.empty()) r.sounds.push_back(soundHash(before + sound));
                before = sound;
            }
            w = e;
        }
        std::sort(r.sounds.begin(), r.sounds.end());
    }
    std::array<bool, size_t(Attr::Count_)> keys{};
    for (const AttrValue& v : r.attrs.values) keys[size_t(v.key)] = true;
    r.attrKeys = int(std::count(keys.begin(), keys.end(), true));
}

double bestCredit(const Weighted& w, const std::vector<Weighted>& other) {
    double best = 0;
    for (const Weighted& o : other) best = std::max(best, credit(w.text, w.kind, o.text, o.kind));
    return best;
}

// The line's tokens paired one to one with the item's, heaviest first.
struct Pairing {
    double lineMatched = 0, lineTotal = 0;
    double itemMatched = 0, itemTotal = 0;
    int lineNumbersLeft = 0, itemNumbersLeft = 0;
    int lineSizesLeft = 0, itemSizesLeft = 0;
    int lineWordsLeft = 0, itemWordsLeft = 0;
    std::vector<quint16> wordsLeft;  // the line's words the item lacks, by their number
};

Pairing pair(const std::vector<Weighted>& line, const std::vector<Weighted>& item,
             size_t itemNameCount) {
    Pairing p;
    std::vector<double> itemCredit(item.size(), 0);
    std::vector<size_t> order(line.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return line[a].weight > line[b].weight; });
    for (size_t li : order) {
        const Weighted& w = line[li];
        p.lineTotal += w.weight;
        double best = 0;
        size_t at = item.size();
        for (size_t j = 0; j < item.size(); ++j) {
            if (itemCredit[j] > 0) continue;
            const double c = credit(w.text, w.kind, item[j].text, item[j].kind);
            if (c > best) {
                best = c;
                at = j;
                if (c == 1) break;
            }
        }
        if (at < item.size()) {
            itemCredit[at] = best;
            p.lineMatched += w.weight * best;
        } else if (w.kind == TokKind::Number) {
            ++p.lineNumbersLeft;
        } else if (w.kind == TokKind::Size) {
            ++p.lineSizesLeft;
        } else {
            ++p.lineWordsLeft;
            p.wordsLeft.push_back(quint16(li));
        }
    }
    // The article is matched when the line names it, but is no part of what the item
    // says about itself.
    for (size_t j = 0; j < itemNameCount; ++j) {
        p.itemTotal += item[j].weight;
        p.itemMatched += item[j].weight * itemCredit[j];
        if (itemCredit[j] == 0 && item[j].kind == TokKind::Number) ++p.itemNumbersLeft;
        if (itemCredit[j] == 0 && item[j].kind == TokKind::Size) ++p.itemSizesLeft;
        if (itemCredit[j] == 0 && item[j].kind == TokKind::Word) ++p.itemWordsLeft;
    }
    return p;
}

// Whether the numbers of a model stand in the item's name one after another, in their
// order: «ТМЛ 70-8» is not «ТМЛ 70-10-8», nor «ТМЛ 6-8» «ТМЛ 35-8-6».
bool numbersInARow(const Text& model, const Text& item) {
    std::vector<std::u16string_view> want, have;
    for (const Tok& t : model.toks)
        if (t.kind == TokKind::Number) want.push_back(model.view(t));
    for (const Tok& t : item.toks)
        if (t.kind == TokKind::Number) have.push_back(item.view(t));
    if (want.empty()) return true;
    return std::search(have.begin(), have.end(), want.begin(), want.end()) != have.end();
}

bool hasDigit(std::u16string_view v) { return std::any_of(v.begin(), v.end(), isDigit); }

// Letters (two or more) with a number glued or after a dash: a series or a model as the
// trade writes it («ВА47-29» gives «ва47», «ДВО-520» «дво520»), in the one form.
// A Latin capital glued to three digits or more is one too («F202», «S201»). With the text as
// written (original, one character for each of chars) and a line not written all in
// capitals (spaced), letters in capitals and a number after a blank are a code too («ВМ 386»,
// «ДСП 8255»).
void seriesCodes(const std::u16string& chars, std::vector<std::u16string>& out,
                 QStringView original = {}, bool spaced = false) {
    if (size_t(original.size()) != chars.size()) spaced = false;
    size_t i = 0;
    while (i < chars.size()) {
        if (!isLetter(chars[i]) || (i > 0 && isLetter(chars[i - 1]))) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < chars.size() && isLetter(chars[j])) ++j;
        size_t k = j;
        if (k < chars.size() && (chars[k] == u'-' || chars[k] == u'\u2013' || chars[k] == u'\u2014'))
            ++k;
        bool apart = false;
        if (spaced && k == j && j - i <= 5 && k < chars.size() && chars[k] == u' ' &&
            std::all_of(original.begin() + qsizetype(i), original.begin() + qsizetype(j),
                        [](QChar c) { return c.isUpper(); })) {
            while (k < chars.size() && chars[k] == u' ') ++k;
            apart = true;
        }
        size_t d = k;
        while (d < chars.size() && isDigit(chars[d])) ++d;
        if (apart && d > k && i + 1 < j) {
            // Written apart, an item may write its letters and number apart too, with a sign
            // between («МРПИ 10», «МРПИ d10»): the letters' length is kept after a marker.
            std::u16string code = chars.substr(i, j - i) + chars.substr(k, d - k);
            code.push_back(char16_t(0xE100 + (j - i)));
            if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
            i = std::max(j, i + 1);
            continue;
        }
        const bool letterCode = j - i == 1 && k == j && d - k >= 3 && chars[i] < 0x80 &&
                                size_t(original.size()) == chars.size() && original[qsizetype(i)].isUpper();
        if ((j - i >= 2 || letterCode) && d > k) {
            std::u16string code = chars.substr(i, j - i) + chars.substr(k, d - k);
            // The numbers after dashes are the series too: «ВА47-29» is not «ВА47-100».
            while (d + 1 < chars.size() && chars[d] == u'-' && isDigit(chars[d + 1])) {
                size_t e = d + 1;
                while (e < chars.size() && isDigit(chars[e])) ++e;
                if (e - d - 1 < 2 || (e < chars.size() && (isLetter(chars[e]) || chars[e] == u'.' ||
                                                          chars[e] == u',')))
                    break;
                code += chars.substr(d + 1, e - d - 1);
                d = e;
            }
            if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
        }
        i = std::max(j, i + 1);
    }
}

// Runs of two or more numbers joined by dashes, no blank between («70-8», «47-29»), each as
// its numbers (in the one form: «016» is 16).
std::vector<std::vector<std::u16string>> numberCodes(std::u16string_view s) {
    std::vector<std::vector<std::u16string>> out;
    size_t i = 0;
    while (i < s.size()) {
        if (!isDigit(s[i]) || (i > 0 && (isDigit(s[i - 1]) || isLetter(s[i - 1])))) {
            ++i;
            continue;
        }
        std::vector<std::u16string> run;
        size_t j = i;
        while (true) {
            size_t k = j;
            while (k < s.size() && isDigit(s[k])) ++k;
            std::u16string n(s.substr(j, k - j));
            while (n.size() > 1 && n.front() == u'0') n.erase(0, 1);
            run.push_back(n);
            if (k + 1 < s.size() && s[k] == u'-' && isDigit(s[k + 1])) {
                j = k + 1;
                continue;
            }
            j = k;
            break;
        }
        if (run.size() >= 2 && (j >= s.size() || !isLetter(s[j]))) out.push_back(run);
        i = j;
    }
    return out;
}

bool codesInARow(const std::vector<std::vector<std::u16string>>& codes, const Text& item) {
    if (codes.empty()) return true;
    std::vector<std::u16string_view> have;
    for (const Tok& t : item.toks)
        if (t.kind == TokKind::Number) have.push_back(item.view(t));
    for (const auto& code : codes) {
        const bool all = std::all_of(code.begin(), code.end(), [&](const std::u16string& n) {
            return std::find(have.begin(), have.end(), n) != have.end();
        });
        if (all && std::search(have.begin(), have.end(), code.begin(), code.end(),
                               [](std::u16string_view a, const std::u16string& b) {
                                   return a == b;
                               }) == have.end())
            return false;
    }
    return true;
}

}  // namespace

PriceIndex::PriceIndex() : d(new Impl) {}
PriceIndex::~PriceIndex() { delete d; }
PriceIndex::PriceIndex(PriceIndex&& o) noexcept
    : m_text(std::move(o.m_text)),
      m_textEnd(std::move(o.m_textEnd)),
      m_price(std::move(o.m_price)),
      d(o.d) {
    o.d = new Impl;
}
PriceIndex& PriceIndex::operator=(PriceIndex&& o) noexcept {
    std::swap(m_text, o.m_text);
    std::swap(m_textEnd, o.m_textEnd);
    std::swap(m_price, o.m_price);
    std::swap(d, o.d);
    return *this;
}

void PriceIndex::reserve(int items, qsizetype textBytes) {
    m_text.reserve(textBytes);
    hugePages(m_text.constData(), size_t(m_text.capacity()));
    m_textEnd.reserve(size_t(items) * 2);
    m_price.reserve(size_t(items));
}

void PriceIndex::add(QByteArrayView name, QByteArrayView article, double price) {
    m_price.push_back(price);
    m_text.append(name.data(), name.size());
    m_textEnd.push_back(quint32(m_text.size()));
    m_text.append(article.data(), article.size());
    m_textEnd.push_back(quint32(m_text.size()));
    d->built = false;
}


bool PriceIndex::isBuilt() const { return d->built; }

QString PriceIndex::name(int item) const {
    return QString::fromUtf8(slice(m_text, m_textEnd, size_t(item) * 2));
}

QString PriceIndex::article(int item) const {
    return QString::fromUtf8(slice(m_text, m_textEnd, size_t(item) * 2 + 1));
}

namespace {

// The keys of one run of items, numbered by a table of the run's own, so that runs are
// read side by side and joined afterwards.
struct Part {
    int from = 0, to = 0;
    KeyTable table;
    std::vector<quint64> keyOfLocal;  // local key number → key
    std::vector<quint32> counts;      // items per local key
    std::vector<quint32> itemKeys;    // local key numbers, item after item
    std::vector<quint32> itemKeyEnd;  // per item of the run
    std::vector<std::pair<quint64, quint32>> articles;
    std::vector<quint64> names;
};

}  // namespace

bool PriceIndex::build(const std::atomic<bool>* cancel,
                       const std::function<void(int done)>& progress) {
    Impl& x = *d;
    x = Impl{};
    const int n = size();
    x.items = n;
    const int threads =
        n < 50'000 ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<Part> parts(static_cast<size_t>(threads));
    std::atomic<int> done{0};
    auto stopped = [&] { return cancel && cancel->load(std::memory_order_relaxed); };
    auto scan = [&](Part& p, bool reports) {
        const size_t count = size_t(p.to - p.from);
        p.table.reserve(count / 16 + 1024);
        p.itemKeys.reserve(count * 9);
        hugePages(p.itemKeys.data(), p.itemKeys.capacity() * sizeof(quint32));
        p.itemKeyEnd.reserve(count);
        p.articles.reserve(count);
        Text t;
        std::vector<quint32> mine;
        for (int i = p.from; i < p.to; ++i) {
            if (((i - p.from) & 0x3FFF) == 0x3FFF) {
                if (stopped()) return;
                const int now = done.fetch_add(0x4000) + 0x4000;
                if (reports && progress) progress(std::min(now, n));
            }
            fold(slice(m_text, m_textEnd, size_t(i) * 2), t.chars);
            analyse(t);
            namesGiven(slice(m_text, m_textEnd, size_t(i) * 2), p.names);
            mine.clear();
            for (const Tok& tok : t.toks) {
                const auto key = keyOf(t, tok);
                if (!key) continue;
                const quint32 k = p.table.findOrAdd(*key, quint32(p.counts.size()));
                if (k == p.counts.size()) {
                    p.counts.push_back(0);
                    p.keyOfLocal.push_back(*key);
                }
                if (std::find(mine.begin(), mine.end(), k) != mine.end()) continue;
                mine.push_back(k);
                ++p.counts[k];
                p.itemKeys.push_back(k);
            }
            p.itemKeyEnd.push_back(quint32(p.itemKeys.size()));
            fold(slice(m_text, m_textEnd, size_t(i) * 2 + 1), t.chars);
            analyse(t);
            if (!t.compact.empty()) p.articles.push_back({hashOf(u'a', t.compact), quint32(i)});
        }
        // Each run's articles sorted here, side by side; merged afterwards.
        std::sort(p.articles.begin(), p.articles.end());
    };
    for (int p = 0; p < threads; ++p) {
        parts[size_t(p)].from = int(qint64(n) * p / threads);
        parts[size_t(p)].to = int(qint64(n) * (p + 1) / threads);
    }
    {
        std::vector<std::thread> helpers;
        for (int p = 1; p < threads; ++p)
            helpers.emplace_back(scan, std::ref(parts[size_t(p)]), false);
        scan(parts[0], true);
        for (auto& h : helpers) h.join();
    }
    if (stopped()) return false;

    // One numbering of the keys for all runs, then the postings laid out key by key, each
    // key's items in ascending order.
    size_t distinct = 0, total = 0, articles = 0;
    for (const Part& p : parts) {
        distinct += p.counts.size();
        total += p.itemKeys.size();
        articles += p.articles.size();
    }
    x.keys.reserve(distinct);
    std::vector<quint32> counts;
    std::vector<std::vector<quint32>> global(parts.size());
    for (size_t p = 0; p < parts.size(); ++p) {
        global[p].resize(parts[p].counts.size());
        for (size_t l = 0; l < parts[p].counts.size(); ++l) {
            const quint32 k = x.keys.findOrAdd(parts[p].keyOfLocal[l], quint32(counts.size()));
            if (k == counts.size()) counts.push_back(0);
            counts[k] += parts[p].counts[l];
            global[p][l] = k;
        }
        parts[p].table = KeyTable{};
    }
    x.keyStart.assign(counts.size() + 1, 0);
    for (size_t k = 0; k < counts.size(); ++k) x.keyStart[k + 1] = x.keyStart[k] + counts[k];
    x.postings.reserve(total);
    hugePages(x.postings.data(), total * sizeof(quint32));
    x.postings.resize(total);
    std::vector<quint32> fill(x.keyStart.begin(), x.keyStart.end() - 1);
    x.articles.reserve(articles);
    for (size_t p = 0; p < parts.size(); ++p) {
        Part& part = parts[p];
        quint32 from = 0;
        for (int i = part.from; i < part.to; ++i) {
            const quint32 end = part.itemKeyEnd[size_t(i - part.from)];
            for (quint32 j = from; j < end; ++j)
                x.postings[fill[global[p][part.itemKeys[j]]]++] = quint32(i);
            from = end;
        }
        const size_t sorted = x.articles.size();
        x.articles.insert(x.articles.end(), part.articles.begin(), part.articles.end());
        std::inplace_merge(x.articles.begin(), x.articles.begin() + qsizetype(sorted),
                           x.articles.end());
        x.names.insert(x.names.end(), part.names.begin(), part.names.end());
        part = Part{};
    }
    std::sort(x.names.begin(), x.names.end());
    x.names.erase(std::unique(x.names.begin(), x.names.end()), x.names.end());
    if (progress) progress(n);
    x.reads.reset(n);
    x.built = !stopped();
    return x.built;
}

std::vector<Candidate> PriceIndex::candidates(QStringView lineName, QStringView model,
                                              int limit) const {
    const Impl& x = *d;
    if (!x.built || x.items == 0) return {};
    fold(lineName, tName.chars);
    analyse(tName);
    fold(model, tModel.chars);
    analyse(tModel);
    if (tName.toks.empty() && tModel.toks.empty()) return {};

    // What the line states, read as attributes; its other words weighed by likeness.
    const std::u16string nameFolded = folded(lineName), modelFolded = folded(model);
    Attributes lineAttrs = readAttributes(nameFolded);
    const Attributes modelAttrs = readAttributes(modelFolded, kindOf(lineAttrs));
    tNameRest.chars = leftover(nameFolded, lineAttrs);
    analyse(tNameRest);
    tModelRest.chars = leftover(modelFolded, modelAttrs);
    analyse(tModelRest);
    lineAttrs = lineAttributes(lineName, model);
    const bool lineNamesMaker = lineAttrs.has(Attr::Maker);
    const auto hasLower = [](QStringView t) {
        return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLower(); });
    };
    const bool inCapitals = !hasLower(lineName) && !hasLower(model);
    // Words of the model in capitals that no attribute took («Glossa RJ45», «Optima»): a
    // name the item must state, when one of the candidates does.
    std::vector<std::pair<quint64, std::u16string>> modelNames;
    {
        qsizetype w = 0;
        while (w < model.size()) {
            while (w < model.size() && !model[w].isLetter()) ++w;
            qsizetype e = w;
            while (e < model.size() && model[e].isLetter()) ++e;
            const bool read = std::any_of(
                modelAttrs.values.begin(), modelAttrs.values.end(), [&](const AttrValue& v) {
                    return v.to > v.from && w < qsizetype(v.to) && qsizetype(v.from) < e;
                });
            // Not in a line written all in capitals, where names and words look alike; nor
            // a word left out of the weighing («ГОСТ 7399-97»).
            const bool weighed = size_t(e) <= tModelRest.chars.size() &&
                                 tModelRest.chars[size_t(w)] != u' ';
            if (e - w >= 4 && model[w].isUpper() && !read && weighed && !inCapitals) {
                const std::string sound = soundOf(model.mid(w, e - w));
                const std::u16string value(sound.begin(), sound.end());
                if (sound.size() >= 3 &&
                    std::none_of(lineAttrs.values.begin(), lineAttrs.values.end(),
                                 [&](const AttrValue& v) {
                                     return v.key == Attr::Maker && v.value == value;
                                 }))
                    modelNames.push_back({soundHash(sound), value});
            }
            w = e;
        }
    }
    std::vector<quint32> namesHeld;  // per candidate, a bit for each of modelNames it holds
    // The line's series and model codes left after the attributes («ВА47», «ДВО-520»).
    std::vector<std::u16string> lineCodes;
    seriesCodes(tNameRest.chars, lineCodes, lineName, !inCapitals);
    seriesCodes(tModelRest.chars, lineCodes, model, !inCapitals);

    std::vector<Weighted> line;
    weighted(x, tModelRest, line);
    weighted(x, tNameRest, line);
    std::vector<Weighted> modelTokens;
    weighted(x, tModel, modelTokens);

    // The line's codes as written (chunks with a digit), to meet an item's article.
    std::vector<quint64> codes;
    auto addCodes = [&](const Text& t) {
        quint16 from = 0;
        quint16 runFrom = 0;  // where the run of chunks with a digit before this one began
        bool run = false;
        for (quint16 end : t.chunkEnds) {
            const std::u16string_view chunk(t.compact.data() + from, end - from);
            const bool digit = hasDigit(chunk);
            if (chunk.size() >= 4 && digit) codes.push_back(hashOf(u'a', chunk));
            // An article written in parts, a maker after it: «SKV62 00051 Сокол-Видео».
            if (digit && run)
                codes.push_back(hashOf(u'a', std::u16string_view(t.compact.data() + runFrom,
                                                                 end - runFrom)));
            if (!digit || !run) runFrom = from;
            run = digit;
            from = end;
        }
    };
    addCodes(tModel);
    addCodes(tName);
    const quint64 modelKey = tModel.compact.empty() ? 0 : hashOf(u'a', tModel.compact);
    const std::vector<std::vector<std::u16string>> modelCodes = numberCodes(modelFolded);
    const bool modelIsCode =
        QStringView(model).trimmed().indexOf(u' ') < 0 && tModel.compact.size() >= 6 &&
        std::count_if(tModel.compact.begin(), tModel.compact.end(), isDigit) >= 4;

    std::vector<quint32> found;
    auto byArticle = [&](quint64 key) {
        auto it = std::lower_bound(x.articles.begin(), x.articles.end(),
                                   std::pair<quint64, quint32>{key, 0});
        for (int taken = 0; it != x.articles.end() && it->first == key && taken < 200;
             ++it, ++taken)
            found.push_back(it->second);
    };
    if (modelKey) byArticle(modelKey);
    for (quint64 c : codes) byArticle(c);

    // Items sharing the line's rarest keys, by the weight they share, within a budget of
    // postings: common words («кабель» in a cable list) only sort what rare ones found.
    struct KeyUse {
        quint32 key;
        quint32 df;
        float weight;
    };
    std::vector<KeyUse> uses;
    auto addKeys = [&](const Text& t) {
        for (const Tok& tok : t.toks) {
            const auto key = keyOf(t, tok);
            if (!key) continue;
            const auto k = x.keys.find(*key);
            if (!k) continue;
            if (std::any_of(uses.begin(), uses.end(), [&](const KeyUse& u) { return u.key == *k; }))
                continue;
            uses.push_back({*k, x.keyStart[*k + 1] - x.keyStart[*k], float(x.weight(t, tok))});
        }
    };
    addKeys(tModel);
    addKeys(tName);
    std::sort(uses.begin(), uses.end(),
              [](const KeyUse& a, const KeyUse& b) { return a.df < b.df; });
    // The thread's own arrays, once looked up: a thread_local is costly in the inner loop.
    std::vector<float>& accVec = tAcc;
    std::vector<quint32>& touched = tTouched;
    if (accVec.size() < size_t(x.items)) {
        accVec.clear();
        accVec.shrink_to_fit();
        accVec.reserve(size_t(x.items));
        hugePages(accVec.data(), size_t(x.items) * sizeof(float));
        accVec.assign(size_t(x.items), 0.f);
    }
    float* const acc = accVec.data();
    touched.clear();
    constexpr quint32 kBudget = 20'000;
    quint32 spent = 0;
    for (const KeyUse& u : uses) {
        if (spent > 0 && spent + u.df > kBudget) continue;
        const quint32* p = x.postings.data() + x.keyStart[u.key];
        const quint32* const end = p + std::min(u.df, kBudget);
        for (; p < end; ++p) {
            const quint32 item = *p;
            if (acc[item] == 0.f) touched.push_back(item);
            acc[item] += u.weight;
        }
        spent += u.df;
    }
    // The best by the weight they share (ties by number), sorted side by side with it.
    constexpr size_t kShortList = 150;
    if (touched.size() > kShortList) {
        thread_local std::vector<std::pair<float, quint32>> ranked;
        std::vector<std::pair<float, quint32>>& r = ranked;
        r.clear();
        r.reserve(touched.size());
        for (quint32 item : touched) r.push_back({-acc[item], item});
        std::nth_element(r.begin(), r.begin() + kShortList, r.end());
        for (size_t k = 0; k < kShortList; ++k) touched[k] = r[k].second;
        for (size_t k = 0; k < r.size(); ++k) acc[r[k].second] = 0.f;
        touched.resize(kShortList);
    } else {
        for (quint32 item : touched) acc[item] = 0.f;
    }
    found.insert(found.end(), touched.begin(), touched.end());
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());

    // Every candidate scored on its whole texts.
    std::vector<Candidate> out;
    out.reserve(found.size());
    std::vector<std::pair<Candidate, Pairing>> pending;
    pending.reserve(found.size());
    std::vector<bool> wordFound(line.size(), false);
    // The line's words as written in lower case, in the one form.
    std::vector<std::u16string> lowerWords;
    for (QStringView text : {lineName, model}) {
        qsizetype w = 0;
        while (w < text.size()) {
            while (w < text.size() && !text[w].isLetter()) ++w;
            qsizetype e = w;
            while (e < text.size() && text[e].isLetter()) ++e;
            if (e > w && text[w].isLower()) lowerWords.push_back(folded(text.mid(w, e - w)));
            w = e;
        }
    }
    thread_local ItemRead scratch;
    thread_local Attributes withMakers;
    for (quint32 i : found) {
        const ItemRead* r = x.reads.find(int(i));
        if (!r) {
            ItemRead* read = x.reads.full() ? &scratch : new ItemRead;
            readItem(x, slice(m_text, m_textEnd, size_t(i) * 2),
                     slice(m_text, m_textEnd, size_t(i) * 2 + 1), *read);
            r = read == &scratch ? read : x.reads.keep(int(i), read);
        }
        const Text& tItem = r->item;
        const Attributes* attrs = &r->attrs;
        if (lineNamesMaker) {
            withMakers = r->attrs;
            withMakers.values.insert(withMakers.values.end(), r->makers.begin(), r->makers.end());
            // A name of the line that a word of the item sounds like, whether or not the
            // price list gives it in quotes («серия Unica» and «… СУ Unica белый»).
            for (const AttrValue& v : lineAttrs.values) {
                if (v.key != Attr::Maker) continue;
                const std::string sound(v.value.begin(), v.value.end());
                if (std::binary_search(r->sounds.begin(), r->sounds.end(), soundHash(sound)) &&
                    std::none_of(withMakers.values.begin(), withMakers.values.end(),
                                 [&](const AttrValue& m) {
                                     return m.key == Attr::Maker && m.value == v.value;
                                 }))
                    withMakers.values.push_back({Attr::Maker, v.value, 0, 0, v.shown});
            }
            attrs = &withMakers;
        }
        const Attributes& itemAttrs = *attrs;
        const size_t nameCount = r->rest_.size();
        const std::u16string& art = r->article.compact;
        const std::u16string& mod = tModel.compact;
        const bool articleEqual = !mod.empty() && art == mod;
        const bool codeIsArticle =
            !art.empty() && std::find(codes.begin(), codes.end(), hashOf(u'a', art)) != codes.end();
        // The article's parts count only when the line names the article: otherwise its
        // digits would meet the line's numbers by chance (a 40 А line, an article MVA40-…).
        const std::vector<Weighted>& item =
            articleEqual || codeIsArticle ? r->withArticle : r->rest_;
        bool inName = false;
        if (!mod.empty() && !articleEqual) {
            const std::u16string_view hay(tItem.compact);
            for (size_t at = hay.find(mod); at != std::u16string_view::npos && !inName;
                 at = hay.find(mod, at + 1))
                inName = tItem.onBound(at) && tItem.onBound(at + mod.size());
        }
        Pairing p = pair(line, item, nameCount);
        // Each attribute weighs as a telling word: found alike it counts on both sides; one
        // the item leaves unsaid lowers the score a little, one it states otherwise a lot.
        AttrFit fit = compareAttributes(lineAttrs, itemAttrs);
        // A model's code of numbers («ТМЛ 70-8») whose numbers the item has, but not in a
        // row, is another model («ТМЛ 70-10-8»).
        if (!articleEqual && !codeIsArticle && !codesInARow(modelCodes, tItem)) ++fit.clashes;
        // A model that is one code of digits («76310016», «BRN41-00026») is an article: an
        // item neither having it nor naming it is another product, or says nothing of it.
        if (modelIsCode && !articleEqual && !codeIsArticle && !inName) {
            ++fit.open;
            ++fit.missing;
        }
        // A series the line names must stand in the item: «ВА47» is not «ВМ-214».
        if (!articleEqual && !codeIsArticle)
            for (const std::u16string& code : lineCodes) {
                if (!code.empty() && code.back() >= 0xE100) {
                    // Letters and number written apart: both among the item's tokens.
                    const size_t n = code.back() - 0xE100;
                    const std::u16string_view letters(code.data(), n);
                    const std::u16string_view number(code.data() + n, code.size() - n - 1);
                    bool hasLetters = false, hasNumber = false;
                    for (const Tok& t : tItem.toks) {
                        hasLetters |= t.kind == TokKind::Word && tItem.view(t) == letters;
                        hasNumber |= t.kind == TokKind::Number && tItem.view(t) == number;
                    }
                    if (!hasLetters || !hasNumber) {
                        ++fit.open;
                        ++fit.missing;
                    }
                    continue;
                }
                bool there = false;
                const std::u16string_view hay(tItem.compact);
                // The code's number ends where the item's does: «ВД1» is not «ВД100».
                for (size_t at = hay.find(code); at != std::u16string_view::npos && !there;
                     at = hay.find(code, at + 1))
                    there = tItem.onBound(at) &&
                            (tItem.onBound(at + code.size()) || !isDigit(hay[at + code.size()]));
                if (!there) {
                    ++fit.open;
                    ++fit.missing;
                }
            }
        p.lineTotal += kAttrWeight * (fit.matched + fit.clashes + fit.open);
        p.lineMatched += kAttrWeight * fit.matched;
        // Makers are read from an item only when the line names one: they weigh nowhere.
        p.itemTotal += kAttrWeight * r->attrKeys;
        p.itemMatched += kAttrWeight * fit.matched;
        // The model's tokens are looked for in the item's whole name, attributes and all.
        const std::vector<Weighted>& itemName = r->whole;
        for (size_t li = 0; li < line.size(); ++li)
            if (std::find(p.wordsLeft.begin(), p.wordsLeft.end(), quint16(li)) ==
                p.wordsLeft.end())
                wordFound[li] = true;
        {
            quint32 held = 0;
            for (size_t n = 0; n < modelNames.size() && n < 32; ++n)
                if (std::binary_search(r->sounds.begin(), r->sounds.end(), modelNames[n].first))
                    held |= 1u << n;
            namesHeld.push_back(held);
        }
        Candidate c{int(i), 0,         Kind::Alike, 0,          fit.matched,
                    fit.clashes, fit.open, fit.missing, 0,         m_price[i]};
        if (articleEqual) {
            c.kind = Kind::ArticleEqual;
        } else {
            if (inName) {
                c.kind = Kind::ModelInName;
            } else if (codeIsArticle) {
                c.kind = Kind::CodeIsArticle;
            } else if (!modelTokens.empty() &&
                       (modelTokens.size() >= 2 || modelTokens[0].text.size() >= 3) &&
                       std::all_of(
                           modelTokens.begin(), modelTokens.end(),
                           [&](const Weighted& w) { return bestCredit(w, itemName) >= 0.85; }) &&
                       numbersInARow(tModel, tItem)) {
                c.kind = Kind::ModelTokensInName;
            }
        }
        pending.push_back({c, std::move(p)});
    }
    // A word of the line written in lower case that no candidate holds is the designer's
    // description («с медными жилами», «для внутренней прокладки»): it tells no candidate
    // from another and stands in no item, so no item is held back by it. Names, series and
    // codes (capitals, digits) count however rare.
    std::vector<bool> filler(line.size(), false);
    for (size_t li = 0; li < line.size(); ++li)
        filler[li] = !wordFound[li] && line[li].kind == TokKind::Word &&
                     std::find(lowerWords.begin(), lowerWords.end(), line[li].text) !=
                         lowerWords.end();
    quint32 namesSeen = 0;
    for (quint32 held : namesHeld) namesSeen |= held;
    for (size_t n = 0; n < pending.size(); ++n) {
        if (pending[n].first.kind == Kind::ArticleEqual) continue;
        const int lacking = std::popcount(namesSeen & ~namesHeld[n]);
        pending[n].first.open += lacking;
        pending[n].first.missing += lacking;
    }
    for (auto& [c, p] : pending) {
        for (quint16 li : p.wordsLeft) {
            if (!filler[li]) continue;
            p.lineTotal -= line[li].weight;
            --p.lineWordsLeft;
        }
        // A number of the line that the item lacks, while the item has one the line lacks,
        // is another value of the same thing (16 А against 25 А): that weighs heavily. A
        // number the item merely lacks weighs less; one it merely adds, only by its weight.
        double penalty = 1;
        const int numberClashes = std::min(p.lineNumbersLeft, p.itemNumbersLeft);
        penalty *= std::pow(0.5, numberClashes);
        penalty *= std::pow(0.85, p.lineNumbersLeft - numberClashes);
        penalty *= std::pow(0.6, std::min(p.lineSizesLeft, p.itemSizesLeft));
        // So are words, more mildly: «бел.» against «антрацит», curve C against B.
        penalty *= std::pow(kWordClash, std::min(p.lineWordsLeft, p.itemWordsLeft));
        penalty *= std::pow(kAttrClash, c.clashes);
        penalty *= std::pow(kAttrOpen, c.open);
        c.cover = p.lineTotal > 0 ? p.lineMatched / p.lineTotal : 0;
        c.coverItem = p.itemTotal > 0 ? p.itemMatched / p.itemTotal : 0;
        const double sim = (0.7 * c.cover + 0.3 * c.coverItem) * penalty;
        switch (c.kind) {
            case Kind::ArticleEqual:
                c.score = 80 + 20 * sim;
                break;
            case Kind::ModelInName:
            case Kind::CodeIsArticle:
                c.score = 60 + 20 * sim;
                break;
            case Kind::ModelTokensInName:
                c.score = 45 + 25 * sim;
                break;
            case Kind::Alike:
                c.score = 60 * sim;
                break;
        }
        out.push_back(c);
    }
    std::sort(out.begin(), out.end(), ranksBefore);
    if (out.size() > size_t(limit)) out.resize(size_t(limit));
    return out;
}

bool ranksBefore(const Candidate& a, const Candidate& b) {
    // An exact article first, then items that state nothing otherwise than the line, then
    // those that leave nothing essential unsaid, each by score.
    const auto key = [](const Candidate& c) {
        return std::tuple(c.kind != Kind::ArticleEqual, c.clashes > 0, c.missing > 0);
    };
    if (key(a) != key(b)) return key(a) < key(b);
    return a.score != b.score ? a.score > b.score : a.item < b.item;
}

Verdict judge(std::vector<Candidate> ranked) {
    std::stable_sort(ranked.begin(), ranked.end(), ranksBefore);
    Verdict v;
    std::vector<Candidate> equal;
    if (!ranked.empty()) {
        const Candidate& top = ranked[0];
        const bool article = top.kind == Kind::ArticleEqual;
        // The items that fit the line as well as the best: nothing stated otherwise, no more
        // left unsaid, about as alike; the same article from several suppliers is one item.
        auto equalFit = [&](const Candidate& c) {
            if (article) return c.kind == Kind::ArticleEqual;
            if (c.clashes > 0) return false;
            return c.open <= top.open && c.missing <= top.missing && c.matched >= top.matched &&
                   c.cover >= top.cover - kEqualCover && top.score - c.score <= kEqual;
        };
        // An article states everything; otherwise the line's essential attributes must all
        // be stated alike, and most of its words found.
        // A line stating many attributes, all alike, needs fewer of its other words: a
        // designer's «с медными жилами, не распространяющий горение» says the mark again.
        // So does a line whose model the item's name holds whole, every attribute alike.
        const bool strong =
            article || (top.clashes == 0 && top.missing == 0 &&
                        ((top.score >= kStrong && top.cover >= kCovered) ||
                         (top.matched >= kManyAlike && top.cover >= kCoveredByMany) ||
                         (top.open == 0 &&
                          ((top.kind == Kind::ModelInName && top.cover >= kCoveredByModel) ||
                           (top.matched >= kAllAlike && top.cover >= kCoveredAllAlike)))));
        if (strong) {
            double runnerUp = 0;
            for (const Candidate& c : ranked) {
                if (equalFit(c))
                    equal.push_back(c);
                else if (c.clashes == 0 && c.missing == 0)
                    runnerUp = std::max(runnerUp, c.score);
            }
            if (article || top.score - runnerUp >= kAhead) {
                // Of equal fits the cheapest; one without a known price only when none has.
                std::stable_sort(equal.begin(), equal.end(),
                                 [](const Candidate& a, const Candidate& b) {
                                     const bool ak = !std::isnan(a.price), bk = !std::isnan(b.price);
                                     if (ak != bk) return ak;
                                     return ak && a.price < b.price;
                                 });
                v.fill = equal.front().item;
                v.equalFits = int(equal.size());
            } else {
                equal.clear();
            }
        }
    }
    // The fill and its equals first, cheapest first, then the rest as ranked.
    std::vector<Candidate> offered = equal;
    for (const Candidate& c : ranked) {
        if (std::any_of(equal.begin(), equal.end(),
                        [&](const Candidate& e) { return e.item == c.item; }))
            continue;
        offered.push_back(c);
    }
    const size_t most =
        std::max<size_t>(size_t(kOffered), std::min<size_t>(equal.size(), kMostOffered));
    if (offered.size() > most) offered.resize(most);
    v.offered = std::move(offered);
    return v;
}

Attributes PriceIndex::lineAttributes(QStringView lineName, QStringView model) const {
    // Makers are looked for in each part beside what that part was read to state.
    Attributes a = readAttributes(folded(lineName));
    Attributes m = readAttributes(folded(model), kindOf(a));
    knownNames(lineName, d->names, a);
    knownNames(model, d->names, m);
    mergeAttributes(a, m);
    seriesNamed(lineName, a);
    seriesNamed(model, a);
    return a;
}

Attributes PriceIndex::itemAttributes(int item) const {
    const QByteArrayView name = slice(m_text, m_textEnd, size_t(item) * 2);
    Attributes a = readAttributes(folded(name));
    knownNames(QString::fromUtf8(name), d->names, a);
    return a;
}

Verdict PriceIndex::match(QStringView lineName, QStringView model) const {
    return judge(candidates(lineName, model, kJudged));
}

QString normalized(QStringView text) {
    Text t;
    fold(text, t.chars);
    analyse(t);
    return joinTokens(t);
}

std::u16string folded(QStringView text) {
    std::u16string out;
    fold(text, out);
    return out;
}

std::u16string folded(QByteArrayView utf8) {
    std::u16string out;
    fold(utf8, out);
    return out;
}

QString compact(QStringView text) {
    Text t;
    fold(text, t.chars);
    analyse(t);
    return QString::fromStdU16String(t.compact);
}

}  // namespace matching
