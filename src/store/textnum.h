#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

// Numbers held as text. Prices, quantities, coefficients, sums and rates live in cells,
// labels and table columns as text with a decimal comma, whatever the system locale:
// stored data and the rates service both use the comma. Every conversion of the program
// goes through here so that reading, writing and rounding agree everywhere.
//
// Reading accepts: optional blanks/control characters (codes 0..32) at both ends, an
// optional sign, decimal digits, at most one decimal comma with digits on at least one
// side of it. Anything else is not a number: an empty text, a point, a thousands
// separator (the blank U+0020, the no-break space U+00A0 or the narrow no-break space
// U+202F that the Russian locale groups digits with), an exponent, any other character.
// Digits past the fourth decimal are rounded to the nearest ten-thousandth, ties to
// even, exactly on the decimal digits. A value beyond the qint64 range of
// ten-thousandths (about 9.22e14) is not a number.
namespace textnum {

// Characters of codes 0..32 removed at both ends / at the start only.
QString trimmed(QStringView text);
QString trimmedStart(QStringView text);
// trimmed() without a copy: a view into the same characters.
QStringView trimmedView(QStringView text);
// The same on UTF-8 bytes (codes 0..32 are single bytes there).
QByteArrayView trimmedView(QByteArrayView text);

// A text as a four-decimal fixed-point amount (ten-thousandths); nullopt when not a number.
std::optional<qint64> readFixed(QStringView text);
// readFixed / 10000.0
std::optional<double> read(QStringView text);

// value * 10000 rounded to the nearest whole number, ties to even. Throws AppError when the
// value is not finite or lies outside the qint64 range of ten-thousandths.
qint64 toFixed(double value);
// Shortest plain form: optional minus, whole digits, and only for a non-zero fraction a
// comma and the fraction without trailing zeros. No grouping, no exponent.
QString writeFixed(qint64 tenThousandths);
// writeFixed(toFixed(value)); throws like toFixed.
QString write(double value);

// Two-decimal rounding in double precision: value / 0.01 rounded to the nearest whole
// number, ties to even, times 0.01 (0.01 being the double nearest to 1/100). Ties are
// judged on the double quotient, so 0.125 gives 0.12 and 0.135 gives 0.14.
double roundCents(double value);

}  // namespace textnum
