/*
 * Keeps and finds the pairs of line text and item that filled kit lines. pairsOfKit turns a kit's
 * rows into pairs keyed by lineKey; remember writes them to tmatch_memory so that there is one row
 * per key. recall reads the pairs back in batches for a set of lines. findItems locates each
 * remembered item among the current price index's items by compact article or name, within its
 * suppliers. whereLearnt words the pair's origin for a person.
 */
#include "assembly/match_memory.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <unordered_set>

#include "assembly/matching.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "store/textnum.h"

namespace memory {

namespace {

// A cell of a kit row as an item reference takes it: older saves wrote "нэт" for empty.
QString itemCell(const kit::Row& row, int column) {
    // A column's whenEmpty placeholder becomes an empty string, so an old save's placeholder never
    // counts as an item.
    const QString text = textnum::trimmed(row[size_t(column)]);
    return text == kit::columns()[size_t(column)].whenEmpty ? QString() : text;
}

// Keys asked for at once: a statement of a few hundred marks suits both engines.
constexpr int kKeysAtOnce = 200;

}  // namespace

// Name and model are joined by a space before normalizing, so the key depends on both.
QString lineKey(QStringView name, QStringView model) {
    return matching::normalized(name.toString() + u' ' + model.toString());
}

std::map<QString, Remembered> pairsOfKit(const std::vector<kit::Row>& rows, const QString& project,
                                         const QString& object, const QString& date) {
    std::map<QString, Remembered> pairs;
    for (const kit::Row& row : rows) {
        Remembered r;
        r.item = {itemCell(row, kit::kSupplier), itemCell(row, kit::kArticle),
                  itemCell(row, kit::kPriceName)};
        // Only the price-list name decides whether a row has an item. A row with a supplier and
        // article but no name is skipped.
        if (r.item.name.isEmpty()) continue;  // no item on this line
        r.lineName = row[kit::kName];
        r.lineModel = row[kit::kModel];
        const QString key = lineKey(r.lineName, r.lineModel);
        if (key.isEmpty()) continue;
        r.project = project;
        r.object = object;
        r.date = date;
        // Assigning by key lets a later row of the same text replace an earlier one.
        pairs[key] = r;
    }
    return pairs;
}

void remember(Database& db, const std::map<QString, Remembered>& pairs) {
    if (pairs.empty()) return;
    Statement forget = db.prepare(QStringLiteral("delete from tmatch_memory where fkey=?"));
    Statement insert = db.prepare(QStringLiteral(
        "insert into tmatch_memory (fkey, fdescr_pro, fmodel, ffirm, farticul, fdescr_f, "
        "fproject, fobject, fdate) values (?,?,?,?,?,?,?,?,?)"));
    forget.setBatched();
    insert.setBatched();
    // The delete runs before the insert for each key. In the reverse order it would remove the row
    // just written.
    for (const auto& [key, r] : pairs) {
        forget.bind(1, key).run();
        insert
            .bindAll({key, r.lineName, r.lineModel, r.item.supplier, r.item.article, r.item.name,
                      r.project, r.object, r.date})
            .run();
    }
    forget.flush();
    insert.flush();
}

std::map<QString, Remembered> recall(Database& db, const std::vector<LineText>& lines) {
    // Looked up by key and, should the one form have changed since a pair was stored, by
    // the line's name as written; either way a row counts only when its own line text has
    // the key now.
    QStringList keys, names;
    for (const LineText& l : lines) {
        const QString key = lineKey(l.name, l.model);
        if (key.isEmpty() || keys.contains(key)) continue;
        keys << key;
        names << l.name;
    }
    std::map<QString, Remembered> found;
    // Batches of 200 keys: 450 keys give batches of 200, 200 and 50. Both in-lists use the same
    // placeholders, so a batch of 200 binds 400 values, keys first and then names.
    for (qsizetype from = 0; from < keys.size(); from += kKeysAtOnce) {
        const QStringList someKeys = keys.mid(from, kKeysAtOnce);
        const QStringList someNames = names.mid(from, kKeysAtOnce);
        QStringList marks(someKeys.size(), QStringLiteral("?"));
        const QString in = marks.join(u',');
        SqlList rows(db, QStringLiteral("tmatch_memory"), QString());
        // Older rows first: the newest pair of a text is the one kept.
        rows.setQueryText(QStringLiteral("select _id, fdescr_pro, fmodel, ffirm, farticul, "
                                         "fdescr_f, fproject, fobject, fdate from tmatch_memory "
                                         "where fkey in (%1) or fdescr_pro in (%1) order by _id")
                              .arg(in),
                          someKeys + someNames);
        rows.open();
        rows.fetchAll();
        for (int row = 0; row < rows.rowCount(); ++row) {
            Remembered r;
            r.lineName = rows.value(row, u"fdescr_pro");
            r.lineModel = rows.value(row, u"fmodel");
            const QString key = lineKey(r.lineName, r.lineModel);
            // A row found through its name is kept only if its own text normalizes to one of this
            // batch's keys. So a row with the same name but another model is dropped.
            if (!someKeys.contains(key)) continue;
            r.item = {rows.value(row, u"ffirm"), rows.value(row, u"farticul"),
                      rows.value(row, u"fdescr_f")};
            r.project = rows.value(row, u"fproject");
            r.object = rows.value(row, u"fobject");
            r.date = rows.value(row, u"fdate");
            // Rows come in _id order, so the newest row for a key overwrites older ones here.
            found[key] = r;
        }
    }
    return found;
}

std::vector<std::optional<int>> findItems(const matching::PriceIndex& index,
                                          const std::vector<qint64>& supplierOf,
                                          const std::vector<Wanted>& wanted,
                                          const std::atomic<bool>* cancel) {
    std::vector<std::optional<int>> found(wanted.size());
    QHash<QString, std::vector<size_t>> byArticle, byName;
    std::unordered_set<qint64> suppliers;
    bool anySupplier = false;
    size_t left = 0;
    for (size_t w = 0; w < wanted.size(); ++w) {
        // The article is used when it is not empty, and the name only otherwise. An entry with
        // neither stays nullopt and is left out of the left count.
        const QString article = matching::compact(wanted[w].article);
        const QString name = article.isEmpty() ? matching::compact(wanted[w].name) : QString();
        if (article.isEmpty() && name.isEmpty()) continue;
        (article.isEmpty() ? byName[name] : byArticle[article]).push_back(w);
        // One entry that accepts any supplier sets anySupplier, which turns off the per-item
        // supplier skip below.
        if (wanted[w].suppliers.empty()) anySupplier = true;
        suppliers.insert(wanted[w].suppliers.begin(), wanted[w].suppliers.end());
        ++left;
    }
    const auto supplierFits = [&](size_t w, qint64 supplier) {
        const std::vector<qint64>& s = wanted[w].suppliers;
        return s.empty() || std::find(s.begin(), s.end(), supplier) != s.end();
    };
    // Items are read in index order, and an entry that is already found is skipped. So the first
    // fitting item wins, and the loop ends once left reaches 0.
    for (int item = 0; item < index.size() && left > 0; ++item) {
        // The cancel flag is read only every 4096 items, starting at item 0.
        if (cancel && item % 4096 == 0 && cancel->load()) break;
        // An item past the end of supplierOf is treated as supplier 0.
        const qint64 supplier = size_t(item) < supplierOf.size() ? supplierOf[size_t(item)] : 0;
        if (!anySupplier && !suppliers.count(supplier)) continue;
        const auto take = [&](const std::vector<size_t>& ws) {
            for (size_t w : ws) {
                if (found[w] || !supplierFits(w, supplier)) continue;
                found[w] = item;
                --left;
            }
        };
        // An entry sits in byArticle or in byName, never both, so one item cannot satisfy the same
        // entry twice.
        if (!byArticle.isEmpty()) {
            const auto it = byArticle.constFind(matching::compact(index.article(item)));
            if (it != byArticle.cend()) take(*it);
        }
        if (!byName.isEmpty()) {
            const auto it = byName.constFind(matching::compact(index.name(item)));
            if (it != byName.cend()) take(*it);
        }
    }
    return found;
}

QString whereLearnt(const Remembered& r) {
    // The date is parsed in the stored form. If it is empty or has another form, the text carries
    // no date.
    const QDateTime when = QDateTime::fromString(r.date, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString text = QStringLiteral("так эта строка заполнена в комплекте «%1» проекта «%2»")
                       .arg(textnum::trimmed(r.object), textnum::trimmed(r.project));
    if (when.isValid()) text += u' ' + when.toString(QStringLiteral("dd.MM.yyyy"));
    return text;
}

}  // namespace memory
