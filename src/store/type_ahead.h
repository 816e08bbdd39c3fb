#pragma once

#include <QString>

class SqlList;

// Type-ahead search in a grid: one search text per window, shared by its grids.
// Escape and Backspace empty the text; Enter does nothing; any other character
// is added while the text is shorter than 10 bytes of UTF-8, and the list moves
// to its first row whose fdescr begins with the text (case-sensitive). Without
// a match the current row stays. Returns the row moved to, or -1.
int typeAhead(QString& search, const QString& typed, SqlList& list);

// The text part alone, for callers that search something else.
enum class TypeAheadStep { Clear, Ignore, Search };
TypeAheadStep typeAheadStep(QString& search, const QString& typed);
