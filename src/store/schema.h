#pragma once

#include <QStringList>

// The seven tables, created on a new or empty database file, and the price
// history, created on any file that lacks it. Existing tables are never altered.
QStringList schemaStatements();
