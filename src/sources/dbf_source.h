#pragma once

#include <memory>

#include "sources/table_source.h"

namespace sources {

// A DBF table (dbf::Table) as a table source: its fields are the columns.
std::unique_ptr<TableSource> openDbf(const QString& path, const OpenOptions& options);

}  // namespace sources
