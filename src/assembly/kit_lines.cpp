/*
 * Stores and reads one object's kit lines in tmy_complects. Each grid row is kColumnCount text
 * cells described by columns(). Saving locks the project and object pair, can compare a digest of
 * the stored lines with an expected one, then deletes and re-inserts every line and returns a
 * fresh digest. savedRow and kitDigest both read "нэт" in a kNone column as an empty cell, so
 * loaded and saved kits digest alike. The project cost is written under a lock, and only when a
 * recount of the objects gives the caller's total.
 */
#include "assembly/kit_lines.h"

#include <QCryptographicHash>
#include <QStringList>

#include "assembly/costing.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "store/textnum.h"

namespace kit {

namespace {

// The two whenEmpty values of columns(). Only in a kNone column do savedRow and kitDigest read
// this text back as an empty cell.
const QString kNone = QStringLiteral("нэт");
const QString kZero = QStringLiteral("0");

QString insertStatement() {
    // Fields and placeholders follow columns() in table order, so values bound in cell index order
    // line up; the 14 columns give 14 question marks.
    QStringList fields;
    QStringList marks;
    for (const ColumnInfo& c : columns()) {
        fields << c.field;
        marks << QStringLiteral("?");
    }
    return QStringLiteral("insert into tmy_complects (%1) values (%2)")
        .arg(fields.join(u','), marks.join(u','));
}

}  // namespace

const std::array<ColumnInfo, kColumnCount>& columns() {
    // The order here is the order of a Row's cells and of the insert's fields.
    static const std::array<ColumnInfo, kColumnCount> table = {{
        {QStringLiteral("Наименование по проекту"), 199, QStringLiteral("fdescr_pro"), kNone},
        {QStringLiteral("Модель"), 84, QStringLiteral("fmodel"), kNone},
        {QStringLiteral("Ед.изм."), 64, QStringLiteral("fizm"), kNone},
        {QStringLiteral("Кол-во"), 64, QStringLiteral("fquantity"), kZero},
        {QStringLiteral("Цена"), 64, QStringLiteral("fcena"), kZero},
        {QStringLiteral("Наименование по прайсу"), 250, QStringLiteral("fdescr_f"), kNone},
        {QStringLiteral("Производитель/поставщик"), 171, QStringLiteral("ffirm"), kNone},
        {QStringLiteral("Артикул"), 94, QStringLiteral("farticul"), kNone},
        {QStringLiteral("Валюта"), 57, QStringLiteral("fvaluta"), kNone},
        {QStringLiteral("Сумма (руб.)"), 93, QStringLiteral("fsumm"), kZero},
        {QStringLiteral("Коэф."), 64, QStringLiteral("fskidka"), kZero},
        {QStringLiteral("Проект"), 64, QStringLiteral("fproject"), kNone},
        {QStringLiteral("Объект"), 64, QStringLiteral("fobject"), kNone},
        {QStringLiteral("Группа"), 64, QStringLiteral("fgroup"), kNone},
    }};
    return table;
}

StoredUnder storedUnder(const std::vector<Row>& rows) {
    // The first row's project and object name the whole kit; an empty list gives a default
    // StoredUnder.
    if (rows.empty()) return {};
    return {rows.front()[kProject], rows.front()[kObject]};
}

// Takes rows by value because it overwrites each row's project and object with the first row's, as
// saveKit stores them.
QByteArray kitDigest(std::vector<Row> rows) {
    const StoredUnder under = storedUnder(rows);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (Row& row : rows) {
        row[kProject] = under.project;
        row[kObject] = under.object;
        for (int c = 0; c < kColumnCount; ++c) {
            // As savedRow reads it back: an older save's "нэт" is an empty cell.
            const QString& cell =
                columns()[c].whenEmpty == kNone && row[c] == kNone ? QString() : row[c];
            hash.addData(cell.toUtf8());
            // Cells end with 0x1f and rows with 0x1e, so the cells "ab","c" and "a","bc" hash
            // differently.
            hash.addData(QByteArrayView("\x1f"));
        }
        hash.addData(QByteArrayView("\x1e"));
    }
    return hash.result();
}

QByteArray storedKitDigest(Database& db, const StoredUnder& under) {
    SqlList stored(db, QStringLiteral("kit_digest"),
                   QStringLiteral("select * from tmy_complects where fproject=? and fobject=? "
                                  "order by _id"));
    stored.setQueryText(stored.queryText(), {under.project, under.object});
    stored.open();
    stored.fetchAll();
    std::vector<Row> rows;
    for (int row = 0; row < stored.rowCount(); ++row) rows.push_back(savedRow(stored, row));
    // Every line is stored under the names, so the digest sees the lines as they are.
    for (Row& row : rows) {
        row[kProject] = under.project;
        row[kObject] = under.object;
    }
    return kitDigest(std::move(rows));
}

void lockKit(Database& db, const StoredUnder& under) {
    // The key joins table, project and object with newlines, so each object's kit has its own lock
    // and two objects of one project do not wait on each other.
    db.lockFor(QStringLiteral("tmy_complects\n%1\n%2").arg(under.project, under.object));
}

SavedKit saveKit(Database& db, const std::vector<Row>& rows,
                 const std::optional<QByteArray>& expected) {
    // An empty grid is refused before any lock or delete, so it never wipes a stored kit.
    if (rows.empty()) throw AppError(QStringLiteral("В комплектации нет ни одной строки"));
    // The old kit is cleared under the very names the new one is stored under, so saving
    // the same grid twice never stores its lines twice.
    const StoredUnder under = storedUnder(rows);
    // Two estimators saving the same object's kit at once: the second waits for the first,
    // then finds the kit changed since it was loaded and is asked before replacing it.
    lockKit(db, under);
    // Without an expected digest the stored kit is replaced unchecked. A mismatch throws
    // KitChangedMeanwhile with the digest found now, so a later call given that digest passes this
    // check if nothing has changed again.
    if (expected) {
        QByteArray now = storedKitDigest(db, under);
        if (now != *expected)
            throw KitChangedMeanwhile(
                QStringLiteral("Комплектацию объекта «%1» проекта «%2» изменил другой "
                               "пользователь после того, как она была загружена или записана "
                               "здесь.")
                    .arg(under.object, under.project),
                std::move(now));
    }
    // Delete and insert use under's names rather than each row's, so rows carrying other names
    // still land in this one kit.
    db.exec(QStringLiteral("delete from tmy_complects where fproject=? and fobject=?"),
            {under.project, under.object});
    Statement insert = db.prepare(insertStatement());
    insert.setBatched();  // one round trip per thousand lines to a server, not per line
    for (const Row& row : rows) {
        QStringList values;
        for (int c = 0; c < kColumnCount; ++c) values << row[c];
        values[kProject] = under.project;
        values[kObject] = under.object;
        insert.bindAll(values).run();
    }
    // Sends the lines the batch still holds before the digest reads them back.
    insert.flush();
    // The digest is read back from the table, not taken from rows, so it matches what the next
    // load will see.
    return {under, storedKitDigest(db, under)};
}

SavedKitQuery savedKitQuery(const Database& db, const QString& projectName,
                            const QString& objectName) {
    // The project name is trimmed at both ends, the object name only at its start.
    const QStringList parameters{textnum::trimmed(projectName), textnum::trimmedStart(objectName)};
    if (db.isPostgres()) {
        // SQLite's cast reads the number a text begins with and gives 0 for none ('0,5' is
        // 0.0, '' is 0.0); PostgreSQL's would fail the whole list on such a text. The same
        // value, under SQLite's name for the column.
        return {QStringLiteral("select *, coalesce(cast(substring(fskidka from "
                               "'^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?)') as double "
                               "precision), 0) as \"cast(fskidka as real)\" from tmy_complects "
                               "where fproject=? and fobject=?"),
                parameters};
    }
    return {QStringLiteral("select *, cast(fskidka as real) from tmy_complects "
                           "where fproject=? and fobject=?"),
            parameters};
}

void lockProjectCosts(Database& db, qint64 projectId) {
    db.lockFor(QStringLiteral("tprojects\n") + QString::number(projectId));
}

void storeProjectCost(Database& db, qint64 projectId, const QString& total) {
    // Recounts under the project lock so no other writer can change the objects between the check
    // and the update.
    lockProjectCosts(db, projectId);
    SqlList objects(db, QStringLiteral("objects"),
                    "select * from tobjects where fproject=" + QString::number(projectId));
    objects.open();
    objects.fetchAll();
    std::vector<costing::ObjectCostAndQuantity> costs;
    for (int row = 0; row < objects.rowCount(); ++row) {
        const QString text = objects.value(row, u"fquantity");
        bool ok = true;
        // A quantity that is empty or not a whole number counts as absent, so that object adds 0
        // to the recount.
        const qint64 quantity = text.toLongLong(&ok);
        costs.push_back({objects.value(row, u"fsumm"),
                         text.isEmpty() || !ok ? std::nullopt : std::optional<qint64>(quantity),
                         objects.value(row, u"fdescr")});
    }
    QString now;
    // An AppError from the recount leaves now empty, which then differs from any non-empty total.
    try {
        now = costing::projectCost(costs);
    } catch (const AppError&) {
    }
    if (now != total)
        throw AppError(QStringLiteral(
            "Стоимость проекта не записана: пока шёл подсчёт, другой пользователь изменил "
            "стоимость или количество объектов этого проекта. Повторите подсчёт стоимости "
            "проекта."));
    db.exec("update tprojects set fsumm=? where _id=" + QString::number(projectId), {total});
}

Row savedRow(const SqlList& list, int row) {
    Row cells;
    for (int c = 0; c < kColumnCount; ++c) {
        // Cells are read by field name, so the table's own column order does not matter.
        cells[c] = list.value(row, columns()[c].field);
        if (columns()[c].whenEmpty == kNone && cells[c] == kNone) cells[c].clear();
    }
    return cells;
}

}  // namespace kit
