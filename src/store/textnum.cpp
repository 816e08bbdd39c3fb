/*
 * Converts between decimal-comma text and four-decimal fixed-point amounts held as qint64
 * ten-thousandths. readFixed trims the text, takes the sign and passes the digits to readDigits,
 * which fills a Digits record; roundedMagnitude then rounds half-even on the fifth and later
 * decimals, and the sign decides the range check. toFixed scales a double the same way, and
 * writeFixed turns the integer back into the shortest text, so read, write and round agree.
 */
#include "store/textnum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "store/app_error.h"

namespace textnum {

namespace {

bool isTrimmedChar(QChar c) { return c.unicode() <= 32; }

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Magnitudes are gathered in 128 bits so that the range check comes after the digits are
// read, not in the middle of every multiplication.
using Wide = __int128;

// Negative amounts may reach this magnitude (INT64_MIN) but positive ones must stay below it,
// which is why readFixed checks the two signs differently.
constexpr Wide kMaxMagnitude = Wide(std::numeric_limits<qint64>::max()) + 1;  // |INT64_MIN|

struct Digits {
    Wide whole = 0;
    // Padded to four places after reading, so "1,5" leaves 5000 here.
    Wide fraction = 0;        // the first four decimals as ten-thousandths
    int roundDigit = 0;       // the fifth decimal
    bool beyondFive = false;  // a non-zero decimal after the fifth
    int count = 0;
};

// Reads digits from text[pos] on; whole part, then (after one comma) the fraction.
bool readDigits(QStringView text, qsizetype pos, Digits& d) {
    bool inFraction = false;
    int fractionDigits = 0;
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c == u',') {
            // A second comma makes the text not a number; a comma with no digits on either side
            // gives count 0, which readFixed rejects.
            if (inFraction) return false;
            inFraction = true;
            continue;
        }
        if (!isDigit(c)) return false;
        const int digit = c.unicode() - u'0';
        ++d.count;
        if (!inFraction) {
            // Held just past the range, so that any number of digits stays out of it.
            d.whole = std::min(d.whole * 10 + digit, kMaxMagnitude + 1);
        } else if (fractionDigits < 4) {
            d.fraction = d.fraction * 10 + digit;
            ++fractionDigits;
        } else if (fractionDigits == 4) {
            d.roundDigit = digit;
            ++fractionDigits;
        } else if (digit != 0) {
            d.beyondFive = true;
        }
    }
    for (; fractionDigits < 4; ++fractionDigits) d.fraction *= 10;
    return true;
}

Wide roundedMagnitude(const Digits& d) {
    // Example: "1,23456" gives 12345 with roundDigit 6, rounded up to 12346; "0,00015" gives 1
    // with an exact tie, and since 1 is odd it becomes 2, while "0,00005" stays 0.
    Wide magnitude = d.whole * 10000 + d.fraction;
    const bool tie = d.roundDigit == 5 && !d.beyondFive;
    if (d.roundDigit > 5 || (d.roundDigit == 5 && d.beyondFive) || (tie && magnitude % 2 != 0))
        ++magnitude;
    return magnitude;
}

}  // namespace

QStringView trimmedView(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedChar(text[begin])) ++begin;
    while (end > begin && isTrimmedChar(text[end - 1])) --end;
    return text.sliced(begin, end - begin);
}

QByteArrayView trimmedView(QByteArrayView text) {
    while (!text.isEmpty() && quint8(text.front()) <= 32) text = text.sliced(1);
    while (!text.isEmpty() && quint8(text.back()) <= 32) text.chop(1);
    return text;
}

QString trimmed(QStringView text) { return trimmedView(text).toString(); }

QString trimmedStart(QStringView text) {
    qsizetype begin = 0;
    while (begin < text.size() && isTrimmedChar(text[begin])) ++begin;
    return text.sliced(begin).toString();
}

std::optional<qint64> readFixed(QStringView text) {
    const QStringView t = trimmedView(text);
    if (t.isEmpty()) return std::nullopt;
    qsizetype pos = 0;
    const bool negative = t[0] == u'-';
    if (t[0] == u'-' || t[0] == u'+') ++pos;
    Digits d;
    if (!readDigits(t, pos, d) || d.count == 0) return std::nullopt;
    const Wide magnitude = roundedMagnitude(d);
    if (negative) {
        // The magnitude is negated in 128 bits before the cast, so 2^63 becomes exactly INT64_MIN.
        if (magnitude > kMaxMagnitude) return std::nullopt;
        return static_cast<qint64>(-magnitude);
    }
    if (magnitude >= kMaxMagnitude) return std::nullopt;
    return static_cast<qint64>(magnitude);
}

std::optional<double> read(QStringView text) {
    const std::optional<qint64> fixed = readFixed(text);
    if (!fixed) return std::nullopt;
    return static_cast<double>(*fixed) / 10000.0;
}

qint64 toFixed(double value) {
    if (!std::isfinite(value))
        throw AppError(QStringLiteral("Результат расчёта не является числом"));
    // Default floating-point environment: nearbyint rounds to nearest, ties to even.
    const double scaled = std::nearbyint(value * 10000.0);
    // 2^63 is exact in a double; scaled values equal to it are refused because the largest qint64
    // is 2^63 - 1.
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (scaled < -limit || scaled >= limit)
        throw AppError(
            QStringLiteral("Число вне допустимого диапазона: по модулю не более "
                           "922337203685477,5807"));
    return static_cast<qint64>(scaled);
}

QString writeFixed(qint64 tenThousandths) {
    const bool negative = tenThousandths < 0;
    const quint64 magnitude =
        negative ? quint64(0) - static_cast<quint64>(tenThousandths) : quint64(tenThousandths);
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 10000);
    const quint64 fraction = magnitude % 10000;
    if (fraction == 0) return text;
    // Example: 15000 gives fraction 5000, padded to "5000" and chopped to "5", so the text is
    // "1,5"; -1 gives "-0,0001".
    QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
    while (digits.endsWith(u'0')) digits.chop(1);
    return text + u',' + digits;
}

QString write(double value) { return writeFixed(toFixed(value)); }

double roundCents(double value) {
    // Built as 1/(10*10), which is the double nearest 0.01, the value that the header's tie
    // examples are judged against.
    static const double cent = 1.0 / (10.0 * 10.0);
    return std::nearbyint(value / cent) * cent;
}

}  // namespace textnum
