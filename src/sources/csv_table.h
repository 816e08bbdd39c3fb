#pragma once

// Delimited text (.csv, .txt), as spreadsheets and suppliers' systems export it.
//
// Encoding: a BOM says UTF-8 or UTF-16; otherwise zero bytes on every other place say
// UTF-16 (little- or big-endian by which places), text that is valid UTF-8 is UTF-8, text
// whose non-ASCII characters read as UTF-8 all but a few bytes is UTF-8 too (those bytes
// shown as «�», and warning() names their records), and anything else cp1251 or cp866,
// whichever its bytes read as Russian letters in. A code page chosen in the window wins
// over all of that but a UTF-16 BOM (a BOM is dropped); "utf-16" alone takes the byte
// order the zero bytes show.
// Separator: the one of ; , tab that splits the first lines into the same number of
// fields (more than one) most often; ties go to ; then , then tab. A chosen one wins.
// Fields follow RFC 4180: a field in double quotes may hold separators, line breaks and
// doubled quotes; a quote inside an unquoted field is an ordinary character, and a
// quote left open runs to the end of the file. Lines end in CR LF, LF or CR; every line
// is a record, an empty one an empty record; a last line break makes no record.

#include <memory>

#include "sources/table_source.h"

namespace sources {

// A file larger than this is refused: it is read whole into memory.
constexpr qint64 kMaxCsvBytes = qint64(512) << 20;

std::unique_ptr<TableSource> openCsv(const QString& path, const OpenOptions& options);
// The same over bytes already read (tests, the fuzzer); path only names them.
std::unique_ptr<TableSource> parseCsv(const QString& path, QByteArray bytes,
                                      const OpenOptions& options);

}  // namespace sources
