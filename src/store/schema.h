#pragma once

#include <QStringList>

// The seven tables, created on a new or empty database file. Existing tables
// are never altered.
QStringList schemaStatements();
