#pragma once

#include <QString>
#include <QStringList>

// Display formats: how a text item shows the values of its [expressions].
//   Numbers, "# ##0,00": digits before the comma, a blank among them groups the thousands
//     (with a narrow no-break space, as Russian money is written: 268 248,20); after the
//     comma a "0" is a decimal always shown, a "#" one shown only when it is not zero
//     ("0,00##": 1,5 -> 1,50; 10,1234 -> 10,1234). At most four decimals, since amounts
//     are kept to four; rounding is to the nearest, ties to the even neighbour.
//   Dates, any pattern with d, M or y: Qt's date letters with Russian month names
//     ("dd.MM.yyyy", "d MMMM yyyy г." -> 17 декабря 2026 г.).
// A value that is not a number (or, for a date pattern, not a date) is shown as it is,
// so a format never hides what the data holds; an empty format shows every value as is.
namespace report {

QString applyFormat(const QString& value, const QString& format);

struct FormatPreset {
    QString format;
    QString caption;  // for the designer's list
};
// The formats the designer offers; the user may type any other.
QList<FormatPreset> formatPresets();

}  // namespace report
