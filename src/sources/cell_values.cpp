#include "sources/cell_values.h"

#include <QDate>
#include <QString>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sources {
namespace {

constexpr int kSecondsPerDay = 86400;
// 31.12.9999, the last day a spreadsheet shows as a date.
constexpr double kLastSerial = 2958465;

QByteArray dateText(QDate date) {
    return date.isValid() ? date.toString(u"dd.MM.yyyy").toLatin1() : QByteArray();
}

QByteArray timeText(int seconds) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buffer;
}

QByteArray joined(const QByteArray& date, const QByteArray& time, DateKind kind) {
    switch (kind) {
        case DateKind::Date:
            return date;
        case DateKind::Time:
            return time;
        default:
            return time == "00:00:00" ? date : date + ' ' + time;
    }
}

bool isOneOf(QChar c, const char* letters) {
    for (const char* p = letters; *p; ++p)
        if (c.toLower() == QLatin1Char(*p)) return true;
    return false;
}

}  // namespace

QByteArray numberText(double value) {
    if (!std::isfinite(value)) return {};
    // What a spreadsheet shows: 15 significant digits.
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.15g", value);
    value = std::strtod(rounded, nullptr);
    if (value == 0) return "0";
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return {};
    QByteArray text(buffer, result.ptr - buffer);
    text.replace('.', ',');
    return text;
}

QByteArray numberText(QByteArrayView stored) {
    const QByteArrayView number = stored.trimmed();
    double value = 0;
    const char* end = number.data() + number.size();
    const auto result = std::from_chars(number.data(), end, value);
    if (number.isEmpty() || result.ec != std::errc() || result.ptr != end)
        return stored.toByteArray();
    return numberText(value);
}

QByteArray numberText(QStringView stored) { return numberText(QByteArrayView(stored.toUtf8())); }

QByteArray serialDateText(double serial, bool date1904, DateKind kind) {
    if (!std::isfinite(serial) || serial < 0 || serial >= kLastSerial + 1)
        return numberText(serial);
    double days = std::floor(serial);
    int seconds = int(std::llround((serial - days) * kSecondsPerDay));
    if (seconds >= kSecondsPerDay) {
        days += 1;
        seconds -= kSecondsPerDay;
    }
    const auto day = qint64(days);
    QByteArray date;
    if (date1904) {
        date = dateText(QDate(1904, 1, 1).addDays(day));
    } else if (day >= 61) {
        date = dateText(QDate(1899, 12, 30).addDays(day));
    } else if (day == 60) {
        date = "29.02.1900";
    } else if (day == 0) {
        date = "00.01.1900";
    } else {
        date = dateText(QDate(1899, 12, 31).addDays(day));
    }
    return joined(date, timeText(seconds), kind);
}

DateKind dateKindOfBuiltinFormat(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47))
        return DateKind::Time;
    if (id == 22) return DateKind::DateTime;
    return DateKind::None;
}

DateKind dateKindOfFormatCode(QStringView code) {
    // Only the first section counts: the one positive numbers are shown with.
    bool date = false, time = false, month = false;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != QLatin1Char('"');
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            // [h], [mm], [ss]: elapsed time; [Red], [$-419]: colour and locale.
            const qsizetype close = code.indexOf(QLatin1Char(']'), i);
            const QStringView inside = code.mid(i + 1, close < 0 ? 0 : close - i - 1);
            if (!inside.isEmpty() && isOneOf(inside[0], "hms") &&
                inside.count(inside[0]) == inside.size())
                time = true;
            i = close < 0 ? code.size() : close;
            ++bracket;
        } else if (c == QLatin1Char(';')) {
            break;
        } else if (isOneOf(c, "dy")) {
            date = true;
        } else if (isOneOf(c, "hs")) {
            time = true;
        } else if (isOneOf(c, "m")) {
            month = true;
        }
    }
    if (month && !time) date = true;
    if (date && time) return DateKind::DateTime;
    if (date) return DateKind::Date;
    return time ? DateKind::Time : DateKind::None;
}

QByteArray isoDateText(QStringView iso) {
    const QDate date = QDate::fromString(iso.left(10).toString(), Qt::ISODate);
    if (!date.isValid()) return iso.toUtf8();
    const qsizetype t = iso.indexOf(QLatin1Char('T'));
    if (t < 0) return dateText(date);
    const QStringView clock = iso.mid(t + 1);
    const int hours = clock.left(2).toInt();
    const int minutes = clock.mid(3, 2).toInt();
    const int seconds = int(std::lround(clock.mid(6).toString().toDouble()));
    const int total = hours * 3600 + minutes * 60 + seconds;
    if (total == 0) return dateText(date);
    return dateText(date) + ' ' + timeText(std::min(total, kSecondsPerDay - 1));
}

QByteArray isoDurationText(QStringView duration) {
    if (!duration.startsWith(u"PT") && !duration.startsWith(u"-PT")) return duration.toUtf8();
    double hours = 0, minutes = 0, seconds = 0;
    QString number;
    for (const QChar c : duration.mid(duration.indexOf(QLatin1Char('T')) + 1)) {
        if (c.isDigit() || c == QLatin1Char('.')) {
            number += c;
            continue;
        }
        const double value = number.toDouble();
        number.clear();
        if (c == QLatin1Char('H')) hours = value;
        if (c == QLatin1Char('M')) minutes = value;
        if (c == QLatin1Char('S')) seconds = value;
    }
    const qint64 total = std::llround(hours * 3600 + minutes * 60 + seconds);
    if (total < 0 || total > 1000 * 3600) return duration.toUtf8();
    return timeText(int(total));
}

}  // namespace sources
