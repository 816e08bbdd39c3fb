/*
 * Turns the mapping grid's cell texts into a checked ImportPlan, reads the chosen range of source
 * records through it, and inserts them into tcomponents inside one database unit. planImport runs
 * before any record is read. readRecords is the single reader: loadRecords gives it an insert per
 * record, and loadPriceList wraps that in db.transact. A failed read and a stopped progress both
 * end as AppError. The file also words the summary after a load and converts the supplier's column
 * profile to and from its comma-joined text.
 */
#include "pricelists/price_list_import.h"

#include <algorithm>
#include <optional>

#include "sources/table_source.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/textnum.h"

namespace pricelist {

namespace {

// Titles of the mapping grid's rows, for messages that point at a cell.
const QString kNameRow = QStringLiteral("Наименование");
const QString kPriceRow = QStringLiteral("Цена");
const QString kArticleRow = QStringLiteral("Артикул");
const QString kGroupRow = QStringLiteral("Группа");
const QString kFirmRow = QStringLiteral("Фирма");

// How often the progress is reported: often enough for a smooth bar, rarely
// enough to cost nothing against the inserts.
constexpr int kProgressStep = 2000;

// Blanks around the number are dropped first, and an empty or non-numeric cell gives nullopt
// rather than 0.
std::optional<qint64> wholeNumber(const QString& cell) {
    bool ok = false;
    const qint64 value = textnum::trimmed(cell).toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

int sourceField(const QString& row, const QString& cell, int columnCount) {
    const std::optional<qint64> column = wholeNumber(cell);
    if (!column) {
        throw AppError(
            QStringLiteral("В строке «%1» таблицы колонок должен стоять номер колонки источника "
                           "(от 1 до %2), а стоит «%3».")
                .arg(row)
                .arg(columnCount)
                .arg(cell));
    }
    if (*column < 1 || *column > columnCount) {
        throw AppError(QStringLiteral("В строке «%1» таблицы колонок указана колонка %2, а в "
                                      "источнике колонки с номерами от 1 до %3.")
                           .arg(row)
                           .arg(*column)
                           .arg(columnCount));
    }
    // The grid counts columns from 1 and the reader from 0, so a cell "3" in a 5-column source
    // gives field 2.
    return int(*column - 1);
}

// Only the form is checked here, so zero, negative or unknown IDs pass; whatToClick ends the
// message and tells the user where to pick one.
qint64 rowId(const QString& row, const QString& cell, const QString& whatToClick) {
    const std::optional<qint64> id = wholeNumber(cell);
    if (!id) {
        throw AppError(QStringLiteral("В строке «%1» таблицы колонок должен стоять номер (ID), а "
                                      "стоит «%2». Щелкните %3.")
                           .arg(row, cell, whatToClick));
    }
    return *id;
}

QByteArray recordText(const sources::TableSource& table, int record, int field) {
    try {
        // A reader error becomes an AppError that carries the record number, so the caller's unit
        // ends with a message the window can show.
        return table.textUtf8(record, field);
    } catch (const sources::Error& e) {
        throw AppError(QStringLiteral("Запись %1 не прочитана, ничего не загружено: %2")
                           .arg(record)
                           .arg(e.message()));
    }
}

int loadRecords(Database& db, const sources::TableSource& table, const ImportPlan& plan, int first,
                int last, const QString& currency, const Progress& progress,
                WithoutPrice& withoutPrice) {
    Statement insert = db.prepare(
        "insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) "
        "values (?, ?, ?, ?, ?, ?)");
    // Group, firm and currency are the same for every row, so they are bound once, and each record
    // rebinds only parameters 1, 2 and 5.
    insert.setBatched().bind(3, plan.group).bind(4, plan.firm).bind(6, currency);
    int added = 0;
    const bool finished = readRecords(
        table, plan, first, last, progress,
        [&](const SourceRecord& record) {
            insert.bindUtf8(1, record.name)
                .bindUtf8(2, record.price)
                .bindUtf8(5, record.article)
                .run();
            ++added;
        },
        &withoutPrice);
    // The flush comes before the interruption check, so every batched run has been sent before the
    // unit either returns or throws.
    insert.flush();
    if (!finished) throw AppError(QStringLiteral("Загрузка прервана, ничего не загружено."));
    return added;
}

}  // namespace

ImportPlan planImport(const MappingCells& cells, int columnCount) {
    ImportPlan plan;
    plan.nameField = sourceField(kNameRow, cells.name, columnCount);
    plan.priceField = sourceField(kPriceRow, cells.price, columnCount);
    plan.articleField = sourceField(kArticleRow, cells.article, columnCount);
    plan.group = rowId(kGroupRow, cells.group, QStringLiteral("группу в списке групп"));
    plan.firm = rowId(kFirmRow, cells.firm, QStringLiteral("поставщика в списке поставщиков"));
    return plan;
}

bool readRecords(const sources::TableSource& table, const ImportPlan& plan, int first, int last,
                 const Progress& progress, const std::function<void(const SourceRecord&)>& take,
                 WithoutPrice* withoutPrice) {
    // With first 0 and last 10 on a 5-record file, from is 1, to is 5 and total is 5. With first 8
    // and last 10, total is 0 and the loop never runs.
    const int from = std::max(first, 1);
    const int to = std::min(last, table.recordCount());
    const int total = std::max(0, to - from + 1);
    SourceRecord record;
    for (int number = from; number <= to; ++number) {
        const int done = number - from;
        // done is 0 at the first record, so progress is asked before anything is read and then
        // every 2000 records.
        if (progress && done % kProgressStep == 0 && !progress(done, total)) return false;
        const QByteArray name = recordText(table, number, plan.nameField);
        // record.name views the local name buffer, which lives only until this iteration ends, so
        // take must copy whatever it keeps.
        record.name = textnum::trimmedView(QByteArrayView(name));
        if (record.name.isEmpty()) continue;
        record.number = number;
        // "12-50" becomes "12,50".
        record.price = recordText(table, number, plan.priceField).replace('-', ',');
        // Records with a blank name were already skipped, so the count covers named records only,
        // and it grows whether or not they are kept.
        if (withoutPrice && textnum::trimmedView(QByteArrayView(record.price)).isEmpty()) {
            ++withoutPrice->count;
            if (!withoutPrice->keep) continue;
        }
        record.article = recordText(table, number, plan.articleField);
        take(record);
    }
    if (progress) progress(total, total);
    return true;
}

int importPriceList(Database& db, const sources::TableSource* table, const MappingCells& cells,
                    int first, int last, const QString& currency, const Progress& progress) {
    return loadPriceList(db, table, cells, first, last, currency, true, progress).added;
}

LoadResult loadPriceList(Database& db, const sources::TableSource* table, const MappingCells& cells,
                         int first, int last, const QString& currency, bool keepWithoutPrice,
                         const Progress& progress) {
    LoadResult result;
    result.first = first;
    result.last = last;
    result.withoutPrice.keep = keepWithoutPrice;
    // An empty range is accepted even with no file chosen, and first and last stay in the result
    // as given.
    if (last < first) {
        db.commit();
        return result;
    }
    if (!table) throw AppError(QStringLiteral("Не выбран файл источника."));
    const ImportPlan plan = planImport(cells, table->columnCount());
    // The reported range is clamped the same way readRecords clamps its own range.
    result.first = std::max(first, 1);
    result.last = std::min(last, table->recordCount());
    db.transact([&] {
        result.withoutPrice.count = 0;
        result.added =
            loadRecords(db, *table, plan, first, last, currency, progress, result.withoutPrice);
    });
    return result;
}

QString loadSummary(const LoadResult& result) {
    const QString text = sources::loadedSummary(result.added, result.first, result.last);
    const int without = result.withoutPrice.count;
    if (without == 0) return text;
    // With keep false and 3 records without a price, the text gains a line saying 3 were not
    // loaded, and it names the option that loads them.
    return text + (result.withoutPrice.keep
                       ? QStringLiteral(".\nИз них без цены: %1.").arg(without)
                       : QStringLiteral(".\nБез цены не загружено строк: %1 (разделы и "
                                        "категории прайса). Чтобы загрузить и их, отметьте "
                                        "«Загружать строки без цены».")
                             .arg(without));
}

QString profileText(const QString& name, const QString& price, const QString& article) {
    return name + ',' + price + ',' + article;
}

ProfileCells parseProfile(const QString& fnumcols) {
    const QString p = textnum::trimmed(fnumcols);
    if (p.isEmpty()) return {};
    const auto split = [](const QString& text) -> std::pair<QString, QString> {
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma < 0) return {QString(), text};
        return {text.left(comma), text.mid(comma + 1)};
    };
    // Only the first two commas split the text, so "2,5,7,9" gives article "7,9". Blanks inside
    // stay, so "2 , 5,7" gives "2 " and " 5".
    const auto [name, rest] = split(p);
    const auto [price, article] = split(rest);
    return {name, price, article};
}

}  // namespace pricelist
