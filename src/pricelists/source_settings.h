#pragma once

#include <QString>
#include <optional>

class Database;

// A supplier's source settings beside its column profile: how its files are read
// (table tfirm_sources, one row per supplier, keyed by the supplier's _id). They are
// written with the profile and come back with it when the supplier is clicked.
namespace pricelist {

struct SourceSettings {
    QString encoding;   // a choice of sources::encodingNames(); "авто" by default
    QString sheet;      // the name of the sheet of a workbook; empty: the first
    QString separator;  // a choice of sources::separatorNames(); "авто" by default
    bool operator==(const SourceSettings&) const = default;
};

std::optional<SourceSettings> readSourceSettings(Database& db, qint64 firm);
// Runs inside the caller's transaction.
void writeSourceSettings(Database& db, qint64 firm, const SourceSettings& settings);
void deleteSourceSettings(Database& db, qint64 firm);

}  // namespace pricelist
