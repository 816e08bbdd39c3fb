/*
 * Turns raw cell values (doubles, numeric text, serial day numbers, ISO dates and durations) into
 * display text, and classifies number formats by the DateKind that serialDateText takes.
 * numberText works from the 15 significant digits printf gives, not from the binary digits of the
 * double. serialDateText and isoDateText share dateText and timeText. joined then picks the date,
 * the time or both.
 */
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

// Hours do not wrap at 24 and may take more than two digits: 129600 seconds gives "36:00:00".
QByteArray timeText(qint64 seconds) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buffer;
}

// Any other kind, DateTime included, shows both parts, but it drops a time of exactly midnight.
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
    // What a spreadsheet shows: 15 significant digits, written out in decimal from those
    // digits (not from the binary value, whose exact digits run on past the 17th:
    // 1.23456789E+22 is 12345678900000000000000, not 12345678899999999524864).
    char scientific[40];
    // %.14e gives one digit before the point and fourteen after: 1577.6000000000001 becomes
    // "1.57760000000000e+03", so digits are "157760000000000" and the exponent is 3.
    std::snprintf(scientific, sizeof scientific, "%.14e", value);
    const char* p = scientific;
    const bool negative = *p == '-';
    if (negative) ++p;
    QByteArray digits;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
    if (digits == "0") return "0";
    QByteArray text;
    // exponent + 1 digits go before the comma: "15776" with exponent 3 gives "1577,6", and "12"
    // with exponent 4 pads to "12000"; "1" with exponent -3 gives "0,001".
    if (exponent >= 0) {
        const qsizetype whole = exponent + 1;
        if (digits.size() <= whole) {
            text = digits + QByteArray(whole - digits.size(), '0');
        } else {
            text = digits.left(whole) + ',' + digits.mid(whole);
        }
    } else {
        text = "0," + QByteArray(-exponent - 1, '0') + digits;
    }
    return negative ? '-' + text : text;
}

QByteArray numberText(QByteArrayView stored) {
    const QByteArrayView number = stored.trimmed();
    double value = 0;
    const char* end = number.data() + number.size();
    // The whole trimmed text must parse, so "12 шт" or "" comes back unchanged.
    const auto result = std::from_chars(number.data(), end, value);
    if (number.isEmpty() || result.ec != std::errc() || result.ptr != end)
        return stored.toByteArray();
    return numberText(value);
}

QByteArray numberText(QStringView stored) { return numberText(QByteArrayView(stored.toUtf8())); }

QByteArray serialDateText(double serial, bool date1904, DateKind kind) {
    // Negative or non-finite serials, and those past the last showable day, come back as plain
    // numbers.
    if (!std::isfinite(serial) || serial < 0 || serial >= kLastSerial + 1)
        return numberText(serial);
    if (kind == DateKind::Elapsed) return timeText(std::llround(serial * kSecondsPerDay));
    double days = std::floor(serial);
    int seconds = int(std::llround((serial - days) * kSecondsPerDay));
    // Rounding can reach a full day: 0.9999999 of a day rounds to 86400 seconds, which becomes
    // midnight of the next day.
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
    if (id == 46) return DateKind::Elapsed;  // [h]:mm:ss
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || id == 45 || id == 47)
        return DateKind::Time;
    if (id == 22) return DateKind::DateTime;
    return DateKind::None;
}

DateKind dateKindOfFormatCode(QStringView code) {
    // Only the first section counts: the one positive numbers are shown with.
    bool date = false, time = false, month = false, elapsed = false;
    bool quoted = false;
    int bracket = 0;
    // Literal text is skipped, both inside quotes and the one character after \, _ or *, so "0
    // \"days\"" makes no date.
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
            // Only one letter among h, m, s repeated marks elapsed time: "[h]" and "[mm]" do,
            // "[Red]" does not. An unclosed bracket ends the scan.
            if (!inside.isEmpty() && isOneOf(inside[0], "hms") &&
                inside.count(inside[0]) == inside.size())
                elapsed = true;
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
    // "mm:ss" counts m as minutes, giving Time; "[h]:mm:ss" without d or y is Elapsed; "dd.mm.yyyy
    // [h]:mm" is DateTime.
    if (month && !time && !elapsed) date = true;
    if (elapsed && !date) return DateKind::Elapsed;
    time = time || elapsed;
    if (date && time) return DateKind::DateTime;
    if (date) return DateKind::Date;
    return time ? DateKind::Time : DateKind::None;
}

QByteArray isoDateText(QStringView iso) {
    const QDate date = QDate::fromString(iso.left(10).toString(), Qt::ISODate);
    if (!date.isValid()) return iso.toUtf8();
    const qsizetype t = iso.indexOf(QLatin1Char('T'));
    if (t < 0) return dateText(date);
    QStringView clock = iso.mid(t + 1);
    // A zone after the time (Z, +03:00) does not change what the cell shows.
    qsizetype zone = 8;
    while (zone < clock.size() && (clock[zone].isDigit() || clock[zone] == QLatin1Char('.')))
        ++zone;
    clock = clock.left(zone);
    const int hours = clock.left(2).toInt();
    const int minutes = clock.mid(3, 2).toInt();
    const int seconds = int(std::lround(clock.mid(6).toString().toDouble()));
    const int total = hours * 3600 + minutes * 60 + seconds;
    if (total == 0) return dateText(date);
    // A total that rounds past the day is held at 23:59:59 rather than moving to the next date.
    return dateText(date) + ' ' + timeText(std::min(total, kSecondsPerDay - 1));
}

QByteArray isoDurationText(QStringView duration) {
    const bool negative = duration.startsWith(QLatin1Char('-'));
    const QStringView body = duration.mid(negative ? 1 : 0);
    if (!body.startsWith(QLatin1Char('P'))) return duration.toUtf8();
    double days = 0, hours = 0, minutes = 0, seconds = 0;
    bool inTime = false;
    QString number;
    // Digits collect until a unit letter ends them: "P1DT2H30M" gives 26:30:00. D after T is
    // refused, and so are H, M or S before it.
    for (const QChar c : body.mid(1)) {
        if (c.isDigit() || c == QLatin1Char('.')) {
            number += c;
            continue;
        }
        bool ok = false;
        const double value = number.toDouble(&ok);
        number.clear();
        if (c == QLatin1Char('T'))
            inTime = true;
        else if (!ok)
            return duration.toUtf8();
        else if (c == QLatin1Char('D') && !inTime)
            days = value;
        else if (c == QLatin1Char('H') && inTime)
            hours = value;
        else if (c == QLatin1Char('M') && inTime)
            minutes = value;
        else if (c == QLatin1Char('S') && inTime)
            seconds = value;
        else
            return duration.toUtf8();  // years, months, weeks: not a spreadsheet time
    }
    if (!number.isEmpty()) return duration.toUtf8();
    const double total = days * kSecondsPerDay + hours * 3600 + minutes * 60 + seconds;
    // Ten thousand years of hours is no time any sheet holds.
    if (!std::isfinite(total) || total > kLastSerial * kSecondsPerDay) return duration.toUtf8();
    const QByteArray shown = timeText(std::llround(total));
    // The minus sign stays only when the rounded time is not zero.
    return negative && std::llround(total) != 0 ? '-' + shown : shown;
}

}  // namespace sources
