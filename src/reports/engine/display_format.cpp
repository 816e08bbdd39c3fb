/*
 * Renders a value as text by a display format. Date patterns go through Qt's date formatting in
 * the Russian locale. Number patterns work in fixed point, in ten-thousandths from
 * textnum::readFixed, so no floating rounding enters. applyFormat() picks the path; formatNumber()
 * reads the pattern, roundTo() rounds, then the digits are split, trimmed of extra zeros and
 * grouped.
 */
#include "reports/engine/display_format.h"

#include <QDate>
#include <QLocale>

#include "store/textnum.h"

namespace report {

namespace {

constexpr QChar kGroupSeparator = QChar(0x202F);  // narrow no-break space
constexpr int kStoredDecimals = 4;

bool isDatePattern(const QString& format) {
    return format.contains(u'd') || format.contains(u'M') || format.contains(u'y');
}

std::optional<QDate> readDate(const QString& value) {
    const QString text = textnum::trimmed(value);
    // The first pattern that yields a valid date wins.
    for (const char* pattern : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate date = QDate::fromString(text, QLatin1String(pattern));
        if (date.isValid()) return date;
    }
    return std::nullopt;
}

bool isBlank(QChar c) { return c == u' ' || c == QChar(0x00A0) || c == kGroupSeparator; }

// amount in ten-thousandths, rounded to `decimals`, ties to even.
qint64 roundTo(qint64 amount, int decimals) {
    // unit is 10^(4 − decimals), which is 100 for two decimals. For example, 12350 gives quotient
    // 123 and remainder 50, a tie with an odd quotient, so 124 (1,24); 12250 stays 122. Division
    // truncates toward zero, so negatives round the same way.
    qint64 unit = 1;
    for (int i = decimals; i < kStoredDecimals; ++i) unit *= 10;
    const qint64 quotient = amount / unit;
    const qint64 remainder = amount % unit;
    qint64 rounded = quotient;
    const qint64 twice = 2 * (remainder < 0 ? -remainder : remainder);
    if (twice > unit || (twice == unit && quotient % 2 != 0)) rounded += amount < 0 ? -1 : 1;
    return rounded;
}

QString formatNumber(qint64 amount, const QString& format) {
    const qsizetype comma = format.indexOf(u',');
    const QString whole = comma < 0 ? format : format.left(comma);
    const QString fraction = comma < 0 ? QString() : format.mid(comma + 1);
    // "0,00##" allows four decimals at most and two at least; zeros are counted anywhere in the
    // fraction.
    const int maxDecimals = std::min<int>(kStoredDecimals, int(fraction.size()));
    const int minDecimals = std::min<int>(maxDecimals, int(fraction.count(u'0')));
    const bool grouped = std::any_of(whole.begin(), whole.end(), isBlank);

    qint64 scaled = roundTo(amount, maxDecimals);
    const bool negative = scaled < 0;
    QString digits = QString::number(negative ? -scaled : scaled);
    // Padding keeps at least one integer digit: 5 at two decimals becomes "005", shown as 0,05.
    if (digits.size() <= maxDecimals)
        digits = QString(maxDecimals + 1 - digits.size(), u'0') + digits;
    QString integer = digits.left(digits.size() - maxDecimals);
    QString decimals = digits.right(maxDecimals);
    while (decimals.size() > minDecimals && decimals.endsWith(u'0')) decimals.chop(1);
    if (grouped) {
        // Separators go every three digits from the right: 268248 becomes 268 248.
        for (qsizetype at = integer.size() - 3; at > 0; at -= 3)
            integer.insert(at, kGroupSeparator);
    }
    QString out = negative ? QStringLiteral("-") + integer : integer;
    if (!decimals.isEmpty()) out += u',' + decimals;
    return out;
}

}  // namespace

QString applyFormat(const QString& value, const QString& format) {
    if (format.isEmpty()) return value;
    if (isDatePattern(format)) {
        const auto date = readDate(value);
        // A value that none of the three date patterns reads is returned unchanged.
        return date ? QLocale(QLocale::Russian, QLocale::Russia).toString(*date, format) : value;
    }
    const auto amount = textnum::readFixed(value);
    return amount ? formatNumber(*amount, format) : value;
}

QList<FormatPreset> formatPresets() {
    return {{QStringLiteral("# ##0,00"), QStringLiteral("деньги: 268 248,20")},
            {QStringLiteral("# ##0,00##"), QStringLiteral("цена: 12,50 или 12,1234")},
            {QStringLiteral("# ##0,####"), QStringLiteral("количество: 2 или 2,5")},
            {QStringLiteral("# ##0"), QStringLiteral("целое: 1 200")},
            {QStringLiteral("dd.MM.yyyy"), QStringLiteral("дата: 17.12.2026")},
            {QStringLiteral("d MMMM yyyy г."), QStringLiteral("дата: 17 декабря 2026 г.")}};
}

}  // namespace report
