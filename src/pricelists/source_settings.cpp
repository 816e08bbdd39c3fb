/*
 * Reads, upserts and deletes the single row of tfirm_sources holding a supplier's encoding, sheet
 * and separator, keyed by ffirm.
 */
#include "pricelists/source_settings.h"

#include "store/database.h"
#include "store/sql_list.h"

namespace pricelist {

std::optional<SourceSettings> readSourceSettings(Database& db, qint64 firm) {
    SqlList list(db, QStringLiteral("SQL_firm_source"),
                 "select fencoding, fsheet, fseparator from tfirm_sources where ffirm=" +
                     QString::number(firm));
    list.open();
    // A supplier with no row gives nullopt, which is distinct from a stored row whose texts are
    // empty.
    if (list.isEmpty()) return std::nullopt;
    // The values come back in the select's column order: encoding, sheet, separator.
    return SourceSettings{list.value(0, 0), list.value(0, 1), list.value(0, 2)};
}

void writeSourceSettings(Database& db, qint64 firm, const SourceSettings& settings) {
    // The conflict on ffirm makes a second save overwrite the existing row instead of adding
    // another. Only the firm number is spliced into the text; the three settings are bound as
    // parameters.
    db.exec(
        // An upsert both engines take (SQLite's "insert or replace" is its alone).
        "insert into tfirm_sources (ffirm, fencoding, fsheet, fseparator) values (" +
            QString::number(firm) +
            ", ?, ?, ?) on conflict (ffirm) do update set fencoding=excluded.fencoding, "
            "fsheet=excluded.fsheet, fseparator=excluded.fseparator",
        {settings.encoding, settings.sheet, settings.separator});
}

void deleteSourceSettings(Database& db, qint64 firm) {
    db.exec("delete from tfirm_sources where ffirm=" + QString::number(firm));
}

}  // namespace pricelist
