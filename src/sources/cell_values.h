#pragma once

// Cell values of workbooks as a person sees them, in the program's form: numbers with a
// decimal comma, no grouping and no exponent, in the shortest form that gives the
// number back (to the 15 significant digits a spreadsheet shows, so a cached formula
// result 1577.6000000000001 reads "1577,6"); dates DD.MM.YYYY, times HH:MM:SS.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace sources {

// Elapsed: a time that may pass 24 hours ([h]:mm:ss), shown with all its hours.
enum class DateKind { None, Date, Time, DateTime, Elapsed };

QByteArray numberText(double value);
// The number a file writes as text ("1577.6", "1E-3"); the text itself when it is not one.
QByteArray numberText(QStringView stored);
QByteArray numberText(QByteArrayView stored);

// A spreadsheet serial day number (days since 30.12.1899, or since 01.01.1904 in books
// that say so) in the form kind asks for. Serials below 61 follow Excel's count, which
// holds a 29.02.1900 that never was.
QByteArray serialDateText(double serial, bool date1904, DateKind kind);

// The built-in number formats of Excel that show dates or times.
DateKind dateKindOfBuiltinFormat(int id);
// A format code such as "dd/mm/yyyy" or "[$-419]d mmmm yyyy h:mm": quoted text, escaped
// characters and bracketed parts aside, d or y make a date and h or s a time (m counts
// as a date part unless an h or s is there as well); [h], [mm] or [ss] without a date
// part make an elapsed time.
DateKind dateKindOfFormatCode(QStringView code);

// ISO 8601 as OpenDocument and Office Open XML write dates: "2024-01-05" or
// "2024-01-05T10:30:00" (a zone such as Z or +03:00 after it is not shown); a time of
// midnight is not shown. Unreadable: the text itself.
QByteArray isoDateText(QStringView iso);
// An ISO 8601 duration as OpenDocument writes times: "PT10H30M00S" -> "10:30:00", with all
// its hours however many ("PT296296H17M36S" -> "296296:17:36"), days counted in hours.
QByteArray isoDurationText(QStringView duration);

}  // namespace sources
