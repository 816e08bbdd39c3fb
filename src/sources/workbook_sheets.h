#pragma once

#include <QStringList>

#include "sources/table_source.h"

namespace sources {

// The sheet to show of a book with these sheets: the one named in options (exactly,
// else ignoring case), else the one numbered there. Throws Error when that number is
// not a sheet of the book.
int chooseSheet(const QString& path, const QStringList& names, const OpenOptions& options);

}  // namespace sources
