#include "pricelists/price_list_refresh.h"

#include <QHash>
#include <algorithm>

#include "dbf/dbf_table.h"
#include "pricelists/price_history.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "store/textnum.h"

namespace pricelist {

namespace {

constexpr int kProgressStep = 2000;

bool ignoredInArticle(char16_t c) {
    switch (c) {
        case u'.':
        case u'-':
        case u'\u00A0':  // no-break space
        case u'\u00AD':  // soft hyphen
        case u'\u2007':  // figure space
        case u'\u202F':  // narrow no-break space
        case u'\u2212':  // minus sign
            return true;
        default:
            return c <= 32 || (c >= u'\u2010' && c <= u'\u2015');  // hyphens and dashes
    }
}

// Keys of the two kinds never meet: an article key starts with 'A', a name key with 'N'.
QString recordKey(const QString& article, const QString& trimmedName) {
    const QString key = articleKey(article);
    return key.isEmpty() ? u'N' + trimmedName : u'A' + key;
}

// What a key shows the user: the article as written, or the name.
QString shownKey(const QString& article, const QString& trimmedName) {
    return articleKey(article).isEmpty() ? trimmedName : textnum::trimmed(article);
}

bool samePrice(const QString& a, const QString& b) {
    const std::optional<qint64> x = textnum::readFixed(a);
    const std::optional<qint64> y = textnum::readFixed(b);
    if (x && y) return *x == *y;
    return textnum::trimmed(a) == textnum::trimmed(b);
}

std::optional<double> percentChange(const QString& oldPrice, const QString& oldCurrency,
                                    const QString& price, const QString& currency) {
    if (oldCurrency != currency) return std::nullopt;
    const std::optional<qint64> x = textnum::readFixed(oldPrice);
    const std::optional<qint64> y = textnum::readFixed(price);
    if (!x || !y || *x == 0) return std::nullopt;
    return double(*y - *x) * 100.0 / double(*x);
}

// Where a key was seen: how many items and records carry it, and the first of each.
struct KeyUse {
    int items = 0;
    int firstItem = -1;
    int records = 0;
    int firstRecord = -1;
    bool ambiguous() const { return items > 1 || records > 1; }
};

QString nameOf(Database& db, const char* table, qint64 id, const QString& whenMissing) {
    SqlList list(
        db, "refresh_name",
        QStringLiteral("select fdescr from %1 where _id=%2").arg(QLatin1String(table)).arg(id));
    list.open();
    if (list.isEmpty()) throw AppError(whenMissing);
    return list.value(0, 0);
}

std::vector<RefreshItem> readItems(Database& db, qint64 firm, qint64 group) {
    SqlList list(db, "refresh_items",
                 "select _id, fdescr, farticul, fcena, fvaluta from tcomponents where ffirm=" +
                     QString::number(firm) + " and fgroup=" + QString::number(group) +
                     " order by _id");
    list.open();
    list.fetchAll();
    std::vector<RefreshItem> items;
    items.reserve(list.rowCount());
    for (int row = 0; row < list.rowCount(); ++row)
        items.push_back({list.value(row, 0).toLongLong(), list.value(row, 1), list.value(row, 2),
                         list.value(row, 3), list.value(row, 4)});
    return items;
}

std::vector<RefreshRecord> readSource(const dbf::Table& table, const ImportPlan& plan, int first,
                                      int last, const Progress& progress) {
    std::vector<RefreshRecord> records;
    const bool finished =
        readRecords(table, plan, first, last, progress, [&](const SourceRecord& record) {
            records.push_back({record.number, QString::fromUtf8(record.name),
                               QString::fromUtf8(record.article), QString::fromUtf8(record.price)});
        });
    if (!finished) throw AppError(QStringLiteral("Обновление прервано, ничего не изменено."));
    return records;
}

void match(RefreshPlan& plan, std::vector<RefreshItem>& items,
           std::vector<RefreshRecord>& records) {
    QHash<QString, KeyUse> uses;
    uses.reserve(qsizetype(items.size() + records.size()));
    std::vector<QString> itemKeys;
    itemKeys.reserve(items.size());
    for (int i = 0; i < int(items.size()); ++i) {
        itemKeys.push_back(recordKey(items[i].article, textnum::trimmed(items[i].name)));
        KeyUse& use = uses[itemKeys.back()];
        if (use.items++ == 0) use.firstItem = i;
    }
    std::vector<QString> recordKeys;
    recordKeys.reserve(records.size());
    for (int r = 0; r < int(records.size()); ++r) {
        recordKeys.push_back(recordKey(records[r].article, records[r].name));
        KeyUse& use = uses[recordKeys.back()];
        if (use.records++ == 0) use.firstRecord = r;
    }

    // Records in file order, so that every list of the plan follows the file.
    QHash<QString, int> ambiguityOf;  // key -> index into plan.ambiguous
    for (int r = 0; r < int(records.size()); ++r) {
        const QString& key = recordKeys[r];
        const KeyUse use = uses.value(key);
        RefreshRecord& record = records[r];
        if (use.ambiguous()) {
            auto at = ambiguityOf.find(key);
            if (at == ambiguityOf.end()) {
                at = ambiguityOf.insert(key, int(plan.ambiguous.size()));
                plan.ambiguous.push_back({shownKey(record.article, record.name), {}, {}});
            }
            plan.ambiguous[*at].records.push_back(std::move(record));
        } else if (use.items == 0) {
            plan.added.push_back(std::move(record));
        } else {
            const RefreshItem& item = items[use.firstItem];
            const QString oldCurrency = textnum::trimmed(item.currency);
            if (oldCurrency == plan.currency && samePrice(item.price, record.price)) {
                ++plan.unchanged;
                continue;
            }
            plan.changed.push_back(
                {item, record.number, record.price, plan.currency,
                 percentChange(item.price, oldCurrency, record.price, plan.currency)});
        }
    }
    for (int i = 0; i < int(items.size()); ++i) {
        const KeyUse use = uses.value(itemKeys[i]);
        if (use.records == 0)
            plan.missing.push_back(std::move(items[i]));
        else if (use.ambiguous())
            plan.ambiguous[ambiguityOf.value(itemKeys[i])].items.push_back(std::move(items[i]));
    }
}

}  // namespace

QString articleKey(QStringView article) {
    QString key;
    key.reserve(article.size());
    for (const QChar c : article)
        if (!ignoredInArticle(c.unicode())) key += c;
    return key.toCaseFolded();
}

int RefreshPlan::ambiguousRecords() const {
    int count = 0;
    for (const Ambiguity& a : ambiguous) count += int(a.records.size());
    return count;
}

RefreshPlan planRefresh(Database& db, const dbf::Table* table, const MappingCells& cells, int first,
                        int last, const QString& currency, const Progress& progress) {
    if (last < first)
        throw AppError(QStringLiteral("Диапазон строк пуст: конечная строка (%1) меньше "
                                      "начальной (%2). Обновлять нечем.")
                           .arg(last)
                           .arg(first));
    if (!table) throw AppError(QStringLiteral("Не выбран файл источника (DBF)."));
    const ImportPlan mapping = planImport(cells, int(table->fields().size()));
    RefreshPlan plan;
    plan.firm = mapping.firm;
    plan.group = mapping.group;
    plan.currency = currency;
    plan.firmName = nameOf(db, "tfirms", mapping.firm,
                           QStringLiteral("Поставщика с ID %1 нет в списке поставщиков. Щелкните "
                                          "поставщика в списке поставщиков.")
                               .arg(mapping.firm));
    plan.groupName =
        nameOf(db, "tgroups", mapping.group,
               QStringLiteral("Группы с ID %1 нет в списке групп. Щелкните группу в списке групп.")
                   .arg(mapping.group));
    std::vector<RefreshRecord> records = readSource(*table, mapping, first, last, progress);
    std::vector<RefreshItem> items = readItems(db, plan.firm, plan.group);
    match(plan, items, records);
    return plan;
}

RefreshResult applyRefresh(Database& db, const RefreshPlan& plan, bool removeMissing,
                           const QDateTime& now, const Progress& progress) {
    RefreshResult result;
    const int total =
        int(plan.changed.size() + plan.added.size() + (removeMissing ? plan.missing.size() : 0));
    int done = 0;
    const auto step = [&] {
        if (progress && done % kProgressStep == 0 && !progress(done, total))
            throw AppError(QStringLiteral("Обновление прервано, ничего не изменено."));
        ++done;
    };
    db.transact([&] {
        Statement update = db.prepare("update tcomponents set fcena=?, fvaluta=? where _id=?");
        HistoryWriter history(db);
        for (const PriceChange& change : plan.changed) {
            step();
            update.bind(1, change.price).bind(2, change.currency).bind(3, change.item.id).run();
            history.add(change.item.id, now, change.item.price, change.item.currency, change.price,
                        change.currency);
            ++result.changed;
        }
        Statement insert = db.prepare(
            "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
            "values (?, ?, ?, ?, ?, ?)");
        insert.bind(3, plan.group).bind(4, plan.firm).bind(6, plan.currency);
        for (const RefreshRecord& record : plan.added) {
            step();
            insert.bind(1, record.name).bind(2, record.price).bind(5, record.article).run();
            ++result.added;
        }
        if (removeMissing) {
            Statement remove = db.prepare("delete from tcomponents where _id=?");
            for (const RefreshItem& item : plan.missing) {
                step();
                remove.bind(1, item.id).run();
                ++result.removed;
            }
        }
        if (progress) progress(total, total);
    });
    return result;
}

QString percentText(double percent) {
    const QString digits = QString::number(std::abs(percent), 'f', 1).replace(u'.', u',');
    if (digits == u"0,0") return digits;
    return (percent > 0 ? u'+' : u'-') + digits;
}

namespace {

QByteArray csvField(const QString& text) {
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

QByteArray csvLine(const QStringList& fields) {
    QByteArray line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ';';
        line += csvField(fields[i]);
    }
    return line + "\r\n";
}

// Prices and articles come padded with the file's blanks; the summary shows them without.
QString price(const QString& text) { return textnum::trimmed(text); }
QString article(const QString& text) { return textnum::trimmed(text); }

QString number(int record) { return QString::number(record); }

}  // namespace

QByteArray summaryCsv(const RefreshPlan& plan) {
    QByteArray out = "\xEF\xBB\xBF";
    out += csvLine({QStringLiteral("Поставщик"), plan.firmName});
    out += csvLine({QStringLiteral("Группа"), plan.groupName});
    out += csvLine({QStringLiteral("Новых"), QString::number(plan.added.size())});
    out += csvLine({QStringLiteral("Изменилось"), QString::number(plan.changed.size())});
    out += csvLine({QStringLiteral("Без изменений"), QString::number(plan.unchanged)});
    out += csvLine({QStringLiteral("Нет в новом файле"), QString::number(plan.missing.size())});
    out += csvLine({QStringLiteral("Неоднозначных"), QString::number(plan.ambiguousRecords())});
    out += "\r\n";
    out += csvLine({QStringLiteral("Состояние"), QStringLiteral("Наименование"),
                    QStringLiteral("Артикул"), QStringLiteral("Старая цена"),
                    QStringLiteral("Старая валюта"), QStringLiteral("Новая цена"),
                    QStringLiteral("Новая валюта"), QStringLiteral("Изменение, %"),
                    QStringLiteral("Запись файла")});
    for (const PriceChange& c : plan.changed)
        out += csvLine({QStringLiteral("изменилась"), c.item.name, article(c.item.article),
                        price(c.item.price), c.item.currency, price(c.price), c.currency,
                        c.percent ? percentText(*c.percent) : QString(), number(c.record)});
    for (const RefreshRecord& r : plan.added)
        out += csvLine({QStringLiteral("новая"),
                        r.name,
                        article(r.article),
                        {},
                        {},
                        price(r.price),
                        plan.currency,
                        {},
                        number(r.number)});
    for (const RefreshItem& i : plan.missing)
        out += csvLine({QStringLiteral("нет в новом файле"),
                        i.name,
                        article(i.article),
                        price(i.price),
                        i.currency,
                        {},
                        {},
                        {},
                        {}});
    for (const Ambiguity& a : plan.ambiguous) {
        for (const RefreshItem& i : a.items)
            out += csvLine({QStringLiteral("неоднозначно"),
                            i.name,
                            article(i.article),
                            price(i.price),
                            i.currency,
                            {},
                            {},
                            {},
                            {}});
        for (const RefreshRecord& r : a.records)
            out += csvLine({QStringLiteral("неоднозначно"),
                            r.name,
                            article(r.article),
                            {},
                            {},
                            price(r.price),
                            plan.currency,
                            {},
                            number(r.number)});
    }
    return out;
}

}  // namespace pricelist
