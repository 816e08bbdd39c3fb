/*
 * Implements the pull scanner over one sliding byte buffer that the Fill callback tops up.
 * ensure() moves unread bytes to the front and doubles the buffer when needed, so find() and
 * findSequence() return offsets from pos_ rather than pointers. next() tells what starts at pos_
 * and hands out views into buffer_, lineBuffer_ or textBuffer_, each good only until the following
 * call. open_ keeps owned copies of the open tag names for matching end tags, and pendingEnd_ lets
 * an empty element yield Start and then End.
 */
#include "sources/xml_scanner.h"

#include <cstring>

namespace sources {
namespace {

// ensure() doubles the 64 KiB buffer as a longer token needs and refuses once it is 64 MiB and
// full, which caps any single tag, text run, comment or CDATA section.
constexpr qsizetype kFirstBuffer = qsizetype(1) << 16;
constexpr qsizetype kMaxToken = qsizetype(64) << 20;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "x:row" gives "row"; a name without a colon is returned whole.
QByteArrayView localName(QByteArrayView name) {
    const qsizetype colon = name.lastIndexOf(':');
    return colon < 0 ? name : name.sliced(colon + 1);
}

// Encodes one code point in 1 to 4 bytes: U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

XmlRefusal malformed(const char* what) {
    return XmlRefusal(QStringLiteral("XML не разобран: %1").arg(QString::fromUtf8(what)));
}

}  // namespace

XmlScanner::XmlScanner(Fill fill) : fill_(std::move(fill)) { buffer_.resize(kFirstBuffer); }

// Compaction comes before growth, so consumed bytes never make the buffer larger; it doubles only
// when unread bytes fill it. A fill of zero or less ends the input for good. Moving bytes
// invalidates the views handed out before.
bool XmlScanner::ensure(qsizetype bytes) {
    while (end_ - pos_ < bytes && !atEnd_) {
        if (pos_ > 0) {
            std::memmove(buffer_.data(), buffer_.constData() + pos_, size_t(end_ - pos_));
            end_ -= pos_;
            pos_ = 0;
        }
        if (end_ == buffer_.size()) {
            if (buffer_.size() >= kMaxToken) throw malformed("слишком длинный элемент");
            buffer_.resize(buffer_.size() * 2);
        }
        const qsizetype n = fill_(buffer_.data() + end_, buffer_.size() - end_);
        if (n <= 0)
            atEnd_ = true;
        else
            end_ += n;
    }
    return end_ - pos_ >= bytes;
}

// After a miss it asks for one byte past what is loaded and searches only the new bytes; -1 means
// the input ended first.
qsizetype XmlScanner::find(char c, qsizetype from) {
    while (true) {
        if (pos_ + from < end_) {
            const void* hit =
                std::memchr(buffer_.constData() + pos_ + from, c, size_t(end_ - pos_ - from));
            if (hit) return static_cast<const char*>(hit) - (buffer_.constData() + pos_);
        }
        from = end_ - pos_;
        if (!ensure(from + 1)) return -1;
    }
}

// A false start resumes one byte later, so "-->" is found in "--->" at offset 1.
qsizetype XmlScanner::findSequence(QByteArrayView s, qsizetype from) {
    while (true) {
        const qsizetype at = find(s[0], from);
        if (at < 0) return -1;
        if (!ensure(at + s.size())) return -1;
        if (QByteArrayView(buffer_.constData() + pos_ + at, s.size()) == s) return at;
        from = at + 1;
    }
}

// XML reads every CR LF, and every CR alone, as LF; a CR written as a reference (&#13;,
// or Excel's _x000D_) stays.
QByteArrayView XmlScanner::normalizedLineEnds(QByteArrayView raw) {
    // Without a CR the input view comes back as it is; otherwise the copy in lineBuffer_, which
    // the next call replaces.
    if (raw.indexOf('\r') < 0) return raw;
    lineBuffer_.clear();
    lineBuffer_.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\r') {
            lineBuffer_ += raw[i];
            continue;
        }
        lineBuffer_ += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    }
    return lineBuffer_;
}

QByteArrayView XmlScanner::unescape(QByteArrayView raw, QByteArray& into) const {
    if (raw.indexOf('&') < 0) return raw;
    into.clear();
    into.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            into += raw[i];
            continue;
        }
        // A reference runs from & to the next semicolon: &#x41; gives the hex digits "41", code
        // 65, appended as "A".
        const qsizetype semicolon = raw.indexOf(';', i);
        if (semicolon < 0) throw malformed("незакрытая ссылка &");
        const QByteArrayView entity = raw.sliced(i + 1, semicolon - i - 1);
        i = semicolon;
        if (entity == "lt")
            into += '<';
        else if (entity == "gt")
            into += '>';
        else if (entity == "amp")
            into += '&';
        else if (entity == "quot")
            into += '"';
        else if (entity == "apos")
            into += '\'';
        else if (entity.startsWith('#')) {
            const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
            bool ok = false;
            const qulonglong code =
                entity.sliced(hex ? 2 : 1).toByteArray().toULongLong(&ok, hex ? 16 : 10);
            // An empty or non-numeric body such as &#; or &#x; is refused too, since toULongLong
            // then fails.
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                throw malformed("неверная ссылка на символ");
            appendUtf8(into, char32_t(code));
        } else {
            // Any other named entity would need a declaration to resolve, and declarations are
            // refused, so the reference is refused as well.
            throw XmlRefusal(QStringLiteral("XML со ссылками на сущности не принимается"));
        }
    }
    return into;
}

XmlScanner::Token XmlScanner::next() {
    // The End owed by an empty element comes before any further input is read, with name_ still
    // holding the start tag's name.
    if (pendingEnd_) {
        pendingEnd_ = false;
        open_.pop_back();
        return Token::End;
    }
    extraAttributes_.clear();
    if (!sawRoot_ && open_.empty() && pos_ == 0 && !bomChecked_) {
        // .NET writers start a part with a UTF-8 byte-order mark.
        bomChecked_ = true;
        if (ensure(3) && QByteArrayView(buffer_.constData(), 3) == "\xEF\xBB\xBF") pos_ = 3;
    }
    while (true) {
        // A document must have had a root and closed every element; after that, each later call
        // returns Finished again.
        if (!ensure(1)) {
            if (!open_.empty()) throw malformed("документ оборван");
            if (!sawRoot_) throw malformed("нет ни одного элемента");
            return Token::Finished;
        }
        if (buffer_[pos_] != '<') {
            const qsizetype lt = find('<', 0);
            const qsizetype length = lt < 0 ? end_ - pos_ : lt;
            const QByteArrayView raw(buffer_.constData() + pos_, length);
            pos_ += length;
            // Whitespace outside the root is dropped without a token.
            if (open_.empty()) {
                for (const char c : raw)
                    if (!isSpace(c)) throw malformed("текст вне корневого элемента");
                continue;
            }
            text_ = unescape(normalizedLineEnds(raw), textBuffer_);
            return Token::Text;
        }
        if (!ensure(2)) throw malformed("документ оборван");
        const char second = buffer_[pos_ + 1];
        if (second == '/') {
            // The name must equal the innermost open one byte for byte, prefix included, so
            // </x:row> does not close <row>.
            const qsizetype gt = find('>', 2);
            if (gt < 0) throw malformed("документ оборван");
            const QByteArrayView raw =
                QByteArrayView(buffer_.constData() + pos_ + 2, gt - 2).trimmed();
            if (open_.empty() ||
                QByteArrayView(open_.back().data(), qsizetype(open_.back().size())) != raw)
                throw malformed("закрывающий тег не совпадает с открытым");
            open_.pop_back();
            name_ = localName(raw);
            pos_ += gt + 1;
            return Token::End;
        }
        if (second == '?') {
            const qsizetype close = findSequence("?>", 2);
            if (close < 0) throw malformed("документ оборван");
            pos_ += close + 2;
            continue;
        }
        if (second == '!') {
            // Nine bytes tell the three forms apart; near the end fewer may load, and the prefix
            // tests then simply fail.
            ensure(9);
            const QByteArrayView head(buffer_.constData() + pos_,
                                      std::min<qsizetype>(9, end_ - pos_));
            if (head.startsWith("<!--")) {
                const qsizetype close = findSequence("-->", 4);
                if (close < 0) throw malformed("документ оборван");
                pos_ += close + 3;
                continue;
            }
            if (head.startsWith("<![CDATA[")) {
                const qsizetype close = findSequence("]]>", 9);
                if (close < 0) throw malformed("документ оборван");
                if (open_.empty()) throw malformed("текст вне корневого элемента");
                // CDATA content gets its line ends normalized but no references undone.
                text_ =
                    normalizedLineEnds(QByteArrayView(buffer_.constData() + pos_ + 9, close - 9));
                pos_ += close + 3;
                return Token::Text;
            }
            if (head.startsWith("<!DOCTYPE"))
                throw XmlRefusal(QStringLiteral("XML с объявлением DTD не принимается"));
            throw malformed("неизвестная разметка <!");
        }
        scanTag();
        return Token::Start;
    }
}

// Ends the tag at the first > outside quotes and refuses a second root or nesting past
// kMaxXmlDepth. For <c r="A1"/> the name is "c", attributes_ is ` r="A1"`, and pendingEnd_ is set.
void XmlScanner::scanTag() {
    // The tag ends at the first > outside quotes (attribute values may hold one).
    qsizetype i = 1;
    char quote = 0;
    while (true) {
        // ensure() may move the data, so the byte is read through pos_ again.
        if (pos_ + i >= end_ && !ensure(i + 1)) throw malformed("документ оборван");
        const char c = buffer_[pos_ + i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        } else if (c == '<') {
            throw malformed("< внутри тега");
        }
        ++i;
    }
    QByteArrayView tag(buffer_.constData() + pos_ + 1, i - 1);
    pos_ += i + 1;
    const bool empty = tag.endsWith('/');
    if (empty) tag.chop(1);
    qsizetype nameEnd = 0;
    while (nameEnd < tag.size() && !isSpace(tag[nameEnd])) ++nameEnd;
    const QByteArrayView raw = tag.first(nameEnd);
    if (raw.isEmpty()) throw malformed("тег без имени");
    if (open_.empty() && sawRoot_) throw malformed("второй корневой элемент");
    if (open_.size() >= size_t(kMaxXmlDepth)) throw malformed("элементы вложены слишком глубоко");
    sawRoot_ = true;
    // Copied, since the view into buffer_ goes stale when ensure() compacts.
    open_.emplace_back(raw.data(), size_t(raw.size()));
    name_ = localName(raw);
    attributes_ = tag.sliced(nameEnd);
    pendingEnd_ = empty;
}

// Parses attributes_ from its start on each call and returns the first value whose local name
// matches, so r:id answers "id"; a malformed attribute before the match throws. Unescaped values
// go into new deque entries, which stay in place as the deque grows, so several values from one
// tag stay valid together until next().
QByteArrayView XmlScanner::attribute(QByteArrayView wanted) {
    const QByteArrayView a = attributes_;
    qsizetype i = 0;
    while (true) {
        while (i < a.size() && isSpace(a[i])) ++i;
        if (i >= a.size()) return {};
        const qsizetype nameStart = i;
        while (i < a.size() && a[i] != '=' && !isSpace(a[i])) ++i;
        const QByteArrayView name = a.sliced(nameStart, i - nameStart);
        while (i < a.size() && isSpace(a[i])) ++i;
        if (i >= a.size() || a[i] != '=') throw malformed("атрибут без значения");
        ++i;
        while (i < a.size() && isSpace(a[i])) ++i;
        if (i >= a.size() || (a[i] != '"' && a[i] != '\''))
            throw malformed("значение атрибута без кавычек");
        const char quote = a[i++];
        const qsizetype close = a.indexOf(quote, i);
        if (close < 0) throw malformed("значение атрибута без кавычек");
        const QByteArrayView value = a.sliced(i, close - i);
        i = close + 1;
        if (localName(name) != wanted) continue;
        if (value.indexOf('&') < 0) return value;
        extraAttributes_.emplace_back();
        return unescape(value, extraAttributes_.back());
    }
}

// Appends each text and CDATA token of the element and its descendants, copied at once because
// next() overwrites text_: <t>a<b>b</b>c</t> gives "abc".
QByteArray XmlScanner::elementText() {
    QByteArray text;
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
            case Token::Start:
                ++depth;
                break;
            case Token::End:
                --depth;
                break;
            case Token::Text:
                text += text_;
                break;
            case Token::Finished:
                return text;
        }
    }
    return text;
}

// Same depth count as elementText, discarding everything; the matching End is consumed.
void XmlScanner::skipElement() {
    int depth = 1;
    while (depth > 0) {
        const Token t = next();
        if (t == Token::Start) ++depth;
        if (t == Token::End) --depth;
        if (t == Token::Finished) return;
    }
}

}  // namespace sources
