#pragma once

#include <QString>
#include <functional>

#include "store/connection_settings.h"

// zelmo-db copy: every table of the program from one database to another (SQLite file or
// PostgreSQL, either way), keys kept, in one transaction on the target, after which each
// table's key generator continues after the largest key it ever gave.
namespace dbcopy {

// How a copy ended; the numbers are zelmo-db's exit codes.
enum class Outcome {
    Copied = 0,
    Failed = 1,          // a read or a write failed; the target is as it was
    Usage = 2,           // the command line is wrong (a password in it, too)
    TargetNotEmpty = 3,  // the target holds rows and --replace was not given
    CannotOpen = 4,      // the source or the target cannot be opened or reached
};

// A failure that ends the copy, with its Russian message.
struct CopyError {
    Outcome outcome;
    QString message;
};

struct Options {
    bool replace = false;  // empty the target's tables first (in the same transaction)
};

// The tables copied, in order, and their key columns.
struct TableInfo {
    const char* name;
    const char* key;
    bool generatedKey;  // the key is the table's own counter (autoincrement / identity)
};
extern const TableInfo kTables[13];

// Copies source to target; progress(text) gets a line per table and per block of rows.
// Throws CopyError; the target is then as it was (a new SQLite file is removed).
void copy(const ConnectionSettings& source, const ConnectionSettings& target,
          const Options& options, const std::function<void(const QString&)>& progress);

}  // namespace dbcopy
