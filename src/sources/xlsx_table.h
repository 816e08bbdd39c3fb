#pragma once

// Office Open XML workbooks (.xlsx, .xlsm). The workbook part is found through the
// package relationships (relative and absolute part names alike), the sheet chosen by
// name or number, and its cells read streaming: shared and inline strings, numbers,
// dates by the cell's number format (1900 and 1904 date systems), booleans, errors as
// written, formulas by their cached values; the covered cells of a merged range are
// empty. Macros of .xlsm books are never looked at.

#include <QByteArray>
#include <memory>

#include "sources/table_source.h"

namespace sources {

std::unique_ptr<TableSource> openXlsx(const QString& path, const OpenOptions& options);
// The same over the bytes of the file (the fuzzer); path only names it.
std::unique_ptr<TableSource> parseXlsx(const QString& path, QByteArray bytes,
                                       const OpenOptions& options);

}  // namespace sources
