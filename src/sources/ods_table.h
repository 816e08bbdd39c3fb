#pragma once

// OpenDocument spreadsheets (.ods). content.xml is read streaming: repeated rows and
// cells are expanded only where they hold a value (the million empty rows a sheet ends
// with cost nothing), numbers, percentages and currency amounts by their stored value,
// dates and times by theirs, booleans as ИСТИНА/ЛОЖЬ, text from its paragraphs (joined
// by line breaks, comments left out); covered cells of a merged range are empty. A cell
// of more than 32 M characters (blanks written as <text:s text:c> are counted before they
// are expanded) and elements nested past kMaxXmlDepth are refused.

#include <QByteArray>
#include <memory>

#include "sources/table_source.h"

namespace sources {

std::unique_ptr<TableSource> openOds(const QString& path, const OpenOptions& options);
// The same over the bytes of the file (the fuzzer); path only names it.
std::unique_ptr<TableSource> parseOds(const QString& path, QByteArray bytes,
                                      const OpenOptions& options);

}  // namespace sources
