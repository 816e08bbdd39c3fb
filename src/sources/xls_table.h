#pragma once

// Excel 2.1 to 2003 workbooks (.xls): BIFF2, BIFF3 and BIFF4 files (a bare record
// stream, one sheet) and BIFF5/7 and BIFF8 books (the "Book" or "Workbook" stream of a
// compound file, compound_file.h), read by our own code. Only the sheet shown is read
// into memory, with the book's shared strings; every record length is checked.
//
// Cells as a person sees them (cell_values.h): numbers, and cached results of formulas
// (numbers, texts, booleans ИСТИНА/ЛОЖЬ, errors #DIV/0!, #Н/Д, ...); dates and times by
// the cell's number format, in the book's 1900 or 1904 system, elapsed formats ([h]:mm)
// as hours past 24; merged ranges as their top-left value. Byte strings of BIFF2-5 are
// decoded in the code page the book declares (CODEPAGE), else in the one chosen in the
// window, else cp1251. A cell whose value cannot be made out (a formula result of an
// unknown kind or missing, a date number no calendar has) is kept as unreadable, never
// as a plausible value.
//
// Refused with a reason: an encrypted book (FILEPASS, whatever the password, and an
// encrypted .xlsx, which comes wrapped in a compound file), a container without a book,
// a damaged or cut stream.

#include <QByteArrayView>
#include <memory>

#include "sources/table_source.h"

namespace sources {

std::unique_ptr<TableSource> openXls(const QString& path, const OpenOptions& options);
// The same from the file's bytes in memory; path only names the file in messages.
std::unique_ptr<TableSource> parseXls(const QString& path, QByteArrayView bytes,
                                      const OpenOptions& options);

// A bare BIFF2-4 stream starts with one of these records.
bool hasBiffSignature(QByteArrayView head);

}  // namespace sources
