#pragma once

// Excel 97-2003 workbooks (.xls, BIFF 2 to 8) through libfreexl, which reads the whole
// book (at most 65,536 rows by 256 columns a sheet) and gives its text as UTF-8. Dates
// come as the library decodes them by the cell's format; a password-protected book is
// refused.

#include <memory>

#include "sources/table_source.h"

namespace sources {

std::unique_ptr<TableSource> openXls(const QString& path, const OpenOptions& options);

}  // namespace sources
