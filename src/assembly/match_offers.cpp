/*
 * Saves and reloads the offers that matching produced for a kit's lines, in the table tmy_offers,
 * one row per offer. store deletes every row under the project and object, then inserts each
 * line's offers, using the offer's position in its vector as frank. load reads the rows back
 * ordered by fline and then frank, so each vector comes back in the order it was stored. The
 * line's own fields (mark, hint, name, model) are repeated on every row of the line.
 */
#include "assembly/match_offers.h"

#include "store/database.h"
#include "store/sql_list.h"
#include "store/textnum.h"

namespace offers {

void store(Database& db, const kit::StoredUnder& under, const std::map<int, LineOffers>& lines) {
    // Deleting first means a kit saved again keeps no rows of its earlier lines. A line with no
    // offers gets no row, so load will not return it.
    db.exec(QStringLiteral("delete from tmy_offers where fproject=? and fobject=?"),
            {under.project, under.object});
    Statement insert = db.prepare(QStringLiteral(
        "insert into tmy_offers (fproject, fobject, fline, fdescr_pro, fmodel, fmark, fhint, "
        "frank, fcomponent, fscore, fremembered, fdescr_f, ffirm, farticul, fcena, fvaluta, "
        "fwhy) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    insert.setBatched();
    for (const auto& [line, l] : lines) {
        // rank is the offer's index in its vector, 0 for the first; load orders by it to rebuild
        // the vector in the same order.
        for (size_t rank = 0; rank < l.offers.size(); ++rank) {
            const MatchOffer& o = l.offers[rank];
            // MatchOffer::row is not among the columns, so loaded offers keep its default of -1.
            insert
                .bindAll({under.project, under.object, QString::number(line), l.lineName,
                          l.lineModel, l.mark, l.hint, QString::number(rank), QString::number(o.id),
                          QString::number(o.score),
                          o.remembered ? QStringLiteral("1") : QStringLiteral("0"), o.name,
                          o.supplier, o.article, o.price, o.currency, o.why})
                .run();
        }
    }
    insert.flush();
}

std::map<int, LineOffers> load(Database& db, const QString& project, const QString& object) {
    SqlList rows(db, QStringLiteral("tmy_offers"), QString());
    rows.setQueryText(QStringLiteral("select * from tmy_offers where fproject=? and fobject=? "
                                     "order by fline, frank"),
                      {textnum::trimmed(project), textnum::trimmedStart(object)});
    rows.open();
    rows.fetchAll();
    std::map<int, LineOffers> lines;
    for (int row = 0; row < rows.rowCount(); ++row) {
        bool ok = false;
        const int line = rows.value(row, u"fline").toInt(&ok);
        // Rows whose fline is not a number, or is below 1, are skipped.
        if (!ok || line < 1) continue;
        // operator[] creates the entry on the line's first row; each later row of the line
        // overwrites these fields with the same values that store wrote.
        LineOffers& l = lines[line];
        l.mark = rows.value(row, u"fmark");
        l.hint = rows.value(row, u"fhint");
        l.lineName = rows.value(row, u"fdescr_pro");
        l.lineModel = rows.value(row, u"fmodel");
        MatchOffer o;
        o.id = rows.value(row, u"fcomponent").toLongLong();
        o.score = rows.value(row, u"fscore").toInt();
        // Only the text "1" reads as remembered, the value that store writes for true.
        o.remembered = rows.value(row, u"fremembered") == u"1";
        o.name = rows.value(row, u"fdescr_f");
        o.supplier = rows.value(row, u"ffirm");
        o.article = rows.value(row, u"farticul");
        o.price = rows.value(row, u"fcena");
        o.currency = rows.value(row, u"fvaluta");
        o.why = rows.value(row, u"fwhy");
        l.offers.push_back(o);
    }
    return lines;
}

}  // namespace offers
