#include "pricelists/price_list_refresh.h"

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>

#include "pricelists/price_history.h"
#include "sources/table_source.h"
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

// Matching works on the UTF-8 bytes the list and the file give: a hundred thousand
// items and records are compared without a string object each. Texts become QStrings
// only for what the plan lists.

QByteArrayView trimmed(QByteArrayView text) { return textnum::trimmedView(text); }

// A record's or an item's key. Keys of the two kinds never meet: an article key
// starts with 'A', a name key with 'N'. Short keys stay inside std::string itself.
std::string matchKey(QByteArrayView article, QByteArrayView name) {
    std::string key(1, 'A');
    key.reserve(article.size() + 1);
    const bool ascii =
        std::all_of(article.begin(), article.end(), [](char c) { return uchar(c) < 0x80; });
    if (ascii) {
        for (const char c : article)
            if (uchar(c) > 32 && c != '.' && c != '-')
                key += char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    } else {
        key += articleKey(QString::fromUtf8(article)).toStdString();
    }
    if (key.size() > 1) return key;
    const QByteArrayView n = trimmed(name);
    key = 'N';
    key.append(n.data(), size_t(n.size()));
    return key;
}

// What a key shows the user: the article as written, or the name.
QString shownKey(const QString& article, const QString& trimmedName) {
    return articleKey(article).isEmpty() ? trimmedName : textnum::trimmed(article);
}

bool samePrice(QByteArrayView a, QByteArrayView b) {
    if (trimmed(a) == trimmed(b)) return true;
    const std::optional<qint64> x = textnum::readFixed(QString::fromUtf8(a));
    const std::optional<qint64> y = textnum::readFixed(QString::fromUtf8(b));
    return x && y && *x == *y;
}

// The changes land on rows spread over the whole table. With SQLite's default page
// cache (2 MB) the unit would spill pages to the file long before its end, syncing
// the journal each time: ten times slower than the plain load of the same file. For
// the length of the unit the cache may grow to 64 MB; it gives the memory back after.
// A PostgreSQL server keeps its own cache.
class LargerPageCache {
  public:
    explicit LargerPageCache(Database& db) : m_db(db) {
        if (db.isPostgres()) return;
        SqlList current(db, "cache_size", "pragma cache_size");
        current.open();
        m_old = current.isEmpty() ? 0 : current.value(0, 0).toLongLong();
        // Positive: pages (of 4 KB here); negative: kibibytes.
        const qint64 kib = m_old > 0 ? m_old * 4 : -m_old;
        if (kib >= kKibibytes) return;
        db.exec("pragma cache_size=" + QString::number(-kKibibytes));
        m_changed = true;
    }
    ~LargerPageCache() {
        if (!m_changed) return;
        try {
            m_db.exec("pragma cache_size=" + QString::number(m_old));
        } catch (const AppError&) {
            // Only the memory of a cache is at stake; the data is written.
        }
    }
    LargerPageCache(const LargerPageCache&) = delete;
    LargerPageCache& operator=(const LargerPageCache&) = delete;

  private:
    static constexpr qint64 kKibibytes = 65536;
    Database& m_db;
    qint64 m_old = 0;
    bool m_changed = false;
};

std::optional<double> percentChange(const QString& oldPrice, const QString& oldCurrency,
                                    const QString& price, const QString& currency) {
    if (oldCurrency != currency) return std::nullopt;
    const std::optional<qint64> x = textnum::readFixed(oldPrice);
    const std::optional<qint64> y = textnum::readFixed(price);
    if (!x || !y || *x == 0) return std::nullopt;
    return double(*y - *x) * 100.0 / double(*x);
}

// Where a key was seen: how many items and records carry it, and the first item.
struct KeyUse {
    int items = 0;
    int firstItem = -1;
    int records = 0;
    int ambiguity = -1;  // index into the plan's ambiguous list, once there
    bool ambiguous() const { return items > 1 || records > 1; }
};

// Rows read to be written in the same unit are locked against other estimators' writes
// until it ends (PostgreSQL); SQLite lets one writer at a time anyway and knows no such
// clause.
QString lockedFor(const Database& db, const char* how) {
    return db.isPostgres() ? QStringLiteral(" for ") + QLatin1String(how) : QString();
}

std::optional<QString> nameIfAny(Database& db, const char* table, qint64 id,
                                 const QString& lock = {}) {
    SqlList list(db, "refresh_name",
                 QStringLiteral("select fdescr from %1 where _id=%2%3")
                     .arg(QLatin1String(table))
                     .arg(id)
                     .arg(lock));
    list.open();
    if (list.isEmpty()) return std::nullopt;
    return list.value(0, 0);
}

QString nameOf(Database& db, const char* table, qint64 id, const QString& whenMissing) {
    const std::optional<QString> name = nameIfAny(db, table, id);
    if (!name) throw AppError(whenMissing);
    return *name;
}

// The supplier's items in the group, held as the list holds them (one text buffer).
class Items {
  public:
    Items(Database& db, qint64 firm, qint64 group, const QString& lock = {})
        : m_list(db, "refresh_items",
                 "select _id, fdescr, farticul, fcena, fvaluta from tcomponents where ffirm=" +
                     QString::number(firm) + " and fgroup=" + QString::number(group) +
                     " order by _id" + lock) {
        m_list.open();
        m_list.fetchAll();
    }
    std::vector<std::pair<qint64, quint64>> digests() const {
        std::vector<std::pair<qint64, quint64>> out;
        out.reserve(size_t(size()));
        for (int i = 0; i < size(); ++i) {
            std::string text;
            for (const QByteArrayView part : {name(i), article(i), price(i), currency(i)})
                text.append(part.data(), size_t(part.size())).push_back('\x1f');
            out.emplace_back(m_list.utf8(i, 0).toLongLong(),
                             quint64(std::hash<std::string>{}(text)));
        }
        return out;
    }
    int size() const { return m_list.rowCount(); }
    QByteArrayView name(int i) const { return m_list.utf8(i, 1); }
    QByteArrayView article(int i) const { return m_list.utf8(i, 2); }
    QByteArrayView price(int i) const { return m_list.utf8(i, 3); }
    QByteArrayView currency(int i) const { return m_list.utf8(i, 4); }
    RefreshItem item(int i) const {
        return {m_list.value(i, 0).toLongLong(), m_list.value(i, 1), m_list.value(i, 2),
                m_list.value(i, 3), m_list.value(i, 4)};
    }

  private:
    SqlList m_list;
};

// The records read from the file, their texts in one buffer.
class Records {
  public:
    void add(const SourceRecord& r) {
        m_rows.push_back({r.number, int(m_text.size())});
        m_text.append(r.name).append(r.article).append(r.price);
        m_rows.back().articleAt = m_rows.back().nameAt + int(r.name.size());
        m_rows.back().priceAt = m_rows.back().articleAt + int(r.article.size());
        m_rows.back().end = int(m_text.size());
    }
    int size() const { return int(m_rows.size()); }
    int number(int r) const { return m_rows[r].number; }
    QByteArrayView name(int r) const { return part(m_rows[r].nameAt, m_rows[r].articleAt); }
    QByteArrayView article(int r) const { return part(m_rows[r].articleAt, m_rows[r].priceAt); }
    QByteArrayView price(int r) const { return part(m_rows[r].priceAt, m_rows[r].end); }
    RefreshRecord record(int r) const {
        return {number(r), QString::fromUtf8(name(r)), QString::fromUtf8(article(r)),
                QString::fromUtf8(price(r))};
    }

  private:
    QByteArrayView part(int from, int to) const {
        return QByteArrayView(m_text.constData() + from, to - from);
    }
    struct Row {
        int number;
        int nameAt;
        int articleAt = 0;
        int priceAt = 0;
        int end = 0;
    };
    QByteArray m_text;
    std::vector<Row> m_rows;
};

Records readSource(const sources::TableSource& table, const ImportPlan& plan, int first, int last,
                   const Progress& progress) {
    Records records;
    const bool finished = readRecords(table, plan, first, last, progress,
                                      [&](const SourceRecord& record) { records.add(record); });
    if (!finished) throw AppError(QStringLiteral("Обновление прервано, ничего не изменено."));
    return records;
}

// Keys to their KeyUse: open addressing over a small slot array (a hash tag and an
// entry number each), the entries and the keys' bytes in insertion order. Sized once
// for all the keys there can be, so an entry never moves and a KeyUse& stays valid.
// When the file lists the items in the order they were loaded, the records meet
// their entries in that order too, which keeps the work in the processor's cache.
class KeyTable {
  public:
    explicit KeyTable(size_t keys) : m_mask(std::bit_ceil(keys + keys / 2 + 16) - 1) {
        m_slots.resize(m_mask + 1);
        m_entries.reserve(keys);
        m_bytes.reserve(keys * 12);
    }
    KeyUse& operator[](std::string_view key) {
        const size_t hash = std::hash<std::string_view>()(key);
        const quint32 tag = quint32(hash >> 32) | 1;  // 0 marks a free slot
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.tag == 0) {
                slot = {tag, quint32(m_entries.size())};
                m_entries.push_back({m_bytes.size(), key.size(), {}});
                m_bytes.append(key);
                return m_entries.back().use;
            }
            if (slot.tag != tag) continue;
            Entry& entry = m_entries[slot.entry];
            if (std::string_view(m_bytes).substr(entry.offset, entry.length) == key)
                return entry.use;
        }
    }

  private:
    struct Slot {
        quint32 tag = 0;
        quint32 entry = 0;
    };
    struct Entry {
        size_t offset;
        size_t length;
        KeyUse use;
    };
    size_t m_mask;
    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
    std::string m_bytes;
};

void match(RefreshPlan& plan, const Items& items, const Records& records) {
    KeyTable uses(size_t(items.size() + records.size()));
    std::vector<KeyUse*> itemUse(items.size());
    for (int i = 0; i < items.size(); ++i) {
        KeyUse& use = uses[matchKey(items.article(i), items.name(i))];
        if (use.items++ == 0) use.firstItem = i;
        itemUse[i] = &use;
    }
    std::vector<KeyUse*> recordUse(records.size());
    for (int r = 0; r < records.size(); ++r) {
        KeyUse& use = uses[matchKey(records.article(r), records.name(r))];
        ++use.records;
        recordUse[r] = &use;
    }

    // Records in file order, so that every list of the plan follows the file.
    const QByteArray currency = plan.currency.toUtf8();
    for (int r = 0; r < records.size(); ++r) {
        KeyUse& use = *recordUse[r];
        if (use.ambiguous()) {
            if (use.ambiguity < 0) {
                use.ambiguity = int(plan.ambiguous.size());
                plan.ambiguous.push_back({shownKey(QString::fromUtf8(records.article(r)),
                                                   QString::fromUtf8(records.name(r))),
                                          {},
                                          {}});
            }
            plan.ambiguous[use.ambiguity].records.push_back(records.record(r));
        } else if (use.items == 0) {
            plan.added.push_back(records.record(r));
        } else {
            const int i = use.firstItem;
            if (trimmed(items.currency(i)) == currency &&
                samePrice(items.price(i), records.price(r))) {
                ++plan.unchanged;
                continue;
            }
            RefreshItem item = items.item(i);
            const QString price = QString::fromUtf8(records.price(r));
            const QString oldCurrency = textnum::trimmed(item.currency);
            std::optional<double> percent =
                percentChange(item.price, oldCurrency, price, plan.currency);
            plan.changed.push_back(
                {std::move(item), records.number(r), price, plan.currency, percent});
        }
    }
    for (int i = 0; i < items.size(); ++i) {
        const KeyUse& use = *itemUse[i];
        if (use.records == 0)
            plan.missing.push_back(items.item(i));
        else if (use.ambiguous())
            plan.ambiguous[use.ambiguity].items.push_back(items.item(i));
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

RefreshPlan planRefresh(Database& db, const sources::TableSource* table, const MappingCells& cells,
                        int first, int last, const QString& currency, const Progress& progress) {
    if (last < first)
        throw AppError(QStringLiteral("Диапазон строк пуст: конечная строка (%1) меньше "
                                      "начальной (%2). Обновлять нечем.")
                           .arg(last)
                           .arg(first));
    if (!table) throw AppError(QStringLiteral("Не выбран файл источника (DBF)."));
    const ImportPlan mapping = planImport(cells, table->columnCount());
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
    const Records records = readSource(*table, mapping, first, last, progress);
    // Matching nothing would list every item as missing.
    if (records.size() == 0)
        throw AppError(QStringLiteral("В строках %1–%2 файла нет ни одной записи с "
                                      "наименованием. Обновлять нечем: проверьте диапазон строк.")
                           .arg(first)
                           .arg(last));
    const Items items(db, plan.firm, plan.group);
    match(plan, items, records);
    plan.seen = items.digests();
    return plan;
}

namespace {

// What another estimator changed in the plan's supplier and group since the plan was
// read; empty when nothing. Run under the lock, the rows read stay locked to the end of
// the unit.
QString changesSince(Database& db, const RefreshPlan& plan) {
    QStringList what;
    if (!nameIfAny(db, "tfirms", plan.firm, lockedFor(db, "share")))
        what << QStringLiteral("поставщик «%1» удалён").arg(plan.firmName);
    if (!nameIfAny(db, "tgroups", plan.group, lockedFor(db, "share")))
        what << QStringLiteral("группа «%1» удалена").arg(plan.groupName);
    const std::vector<std::pair<qint64, quint64>> now =
        Items(db, plan.firm, plan.group, lockedFor(db, "update")).digests();
    int removed = 0, added = 0, changed = 0;
    size_t a = 0, b = 0;
    while (a < plan.seen.size() || b < now.size()) {
        if (b == now.size() || (a < plan.seen.size() && plan.seen[a].first < now[b].first)) {
            ++removed;
            ++a;
        } else if (a == plan.seen.size() || now[b].first < plan.seen[a].first) {
            ++added;
            ++b;
        } else {
            if (plan.seen[a].second != now[b].second) ++changed;
            ++a;
            ++b;
        }
    }
    if (removed) what << QStringLiteral("удалено позиций: %1").arg(removed);
    if (changed) what << QStringLiteral("изменено позиций (цена, валюта, наименование или "
                                        "артикул): %1").arg(changed);
    if (added) what << QStringLiteral("добавлено позиций: %1").arg(added);
    if (what.isEmpty()) return {};
    return QStringLiteral("Изменения не записаны: после того как была составлена сводка, другой "
                          "пользователь изменил прайс поставщика «%1», группа «%2»: %3. Сводка "
                          "больше не отвечает тому, что в базе.")
        .arg(plan.firmName, plan.groupName, what.join(QStringLiteral("; ")));
}

}  // namespace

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
    // Items go for good: a copy of the database first.
    if (removeMissing && !plan.missing.empty()) db.backUp(backups::Reason::Refresh);
    const LargerPageCache cache(db);
    db.transact([&] {
        // Two refreshes of one supplier wait for each other; the supplier, the group and
        // its items are then read again and stay locked until the unit ends, so what is
        // written is what the summary showed.
        db.lockFor(QStringLiteral("tcomponents\n%1").arg(plan.firm));
        const QString changed = changesSince(db, plan);
        if (!changed.isEmpty()) throw RefreshOutdated(changed);
        // Every write of the refresh is batched: a thousand rows a round trip to a server.
        Statement update = db.prepare("update tcomponents set fcena=?, fvaluta=? where _id=?");
        update.setBatched();
        HistoryWriter history(db, now);
        history.setBatched();
        // Updates first, then their history: each table's pages stay in the cache.
        for (const PriceChange& change : plan.changed) {
            step();
            update.bind(1, change.price).bind(2, change.currency).bind(3, change.item.id).run();
        }
        for (const PriceChange& change : plan.changed) {
            history.add(change.item.id, change.item.price, change.item.currency, change.price,
                        change.currency);
            ++result.changed;
        }
        Statement insert = db.prepare(
            "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
            "values (?, ?, ?, ?, ?, ?)");
        insert.setBatched().bind(3, plan.group).bind(4, plan.firm).bind(6, plan.currency);
        for (const RefreshRecord& record : plan.added) {
            step();
            insert.bind(1, record.name).bind(2, record.price).bind(5, record.article).run();
            ++result.added;
        }
        if (removeMissing) {
            Statement remove = db.prepare("delete from tcomponents where _id=?");
            remove.setBatched();
            for (const RefreshItem& item : plan.missing) {
                step();
                remove.bind(1, item.id).run();
                ++result.removed;
            }
        }
        insert.flush();  // the answers of every batched run above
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
    // An item of the old list has only old-price cells, a record of the new file only new ones.
    const auto itemRow = [&](const QString& state, const RefreshItem& i) {
        return csvLine(
            {state, i.name, article(i.article), price(i.price), i.currency, {}, {}, {}, {}});
    };
    const auto recordRow = [&](const QString& state, const RefreshRecord& r) {
        return csvLine({state,
                        r.name,
                        article(r.article),
                        {},
                        {},
                        price(r.price),
                        plan.currency,
                        {},
                        number(r.number)});
    };
    for (const RefreshRecord& r : plan.added) out += recordRow(QStringLiteral("новая"), r);
    for (const RefreshItem& i : plan.missing)
        out += itemRow(QStringLiteral("нет в новом файле"), i);
    for (const Ambiguity& a : plan.ambiguous) {
        for (const RefreshItem& i : a.items) out += itemRow(QStringLiteral("неоднозначно"), i);
        for (const RefreshRecord& r : a.records)
            out += recordRow(QStringLiteral("неоднозначно"), r);
    }
    return out;
}

}  // namespace pricelist
