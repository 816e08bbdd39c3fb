/*
 * Turns records of a tabular source into composition lines of one project object in
 * tpro_complects, replacing whatever lines the object had. readMapping and checkRange validate
 * column numbers and the record range before any transaction starts. importRecords then deletes
 * the old lines and streams each record through recordLine into a batched insert, reporting
 * progress every kProgressStep records. replaceObjectLines does the same delete-and-insert for
 * lines already held in memory. importSummary turns the resulting counts into the message shown
 * afterwards.
 */
#include "projects/composition_import.h"

#include <QCoreApplication>

#include "sources/table_source.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/textnum.h"

namespace composition {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("composition", text); }

// Converts a 1-based column number typed by the user into a 0-based index. For example, "3" with
// fieldCount 5 gives 2. Text that is not an integer, or a number outside 1..fieldCount, throws
// AppError naming the label.
int readColumn(const QString& cell, const QString& label, int fieldCount) {
    bool ok = false;
    const int number = textnum::trimmed(cell).toInt(&ok);
    if (!ok) {
        // This is reached only after parsing failed, so an empty cell gets its own message rather
        // than the not-an-integer one.
        if (textnum::trimmed(cell).isEmpty())
            throw AppError(tr("Не задана колонка источника для «%1»").arg(label));
        throw AppError(tr("Колонка источника для «%1»: «%2» не целое число").arg(label, cell));
    }
    if (number < 1 || number > fieldCount)
        throw AppError(tr("Колонка источника %1 для «%2» вне файла: в нём колонок %3")
                           .arg(number)
                           .arg(label)
                           .arg(fieldCount));
    return number - 1;
}

// Only start's lower bound and end's upper bound are checked; importRecords calls this only when
// end >= start. For example, start 1 and end 120 against 100 records throws.
void checkRange(int start, int end, int recordCount) {
    if (start < 1)
        throw AppError(tr("Стартовая строка %1 вне файла: записи нумеруются с 1").arg(start));
    if (end > recordCount)
        throw AppError(tr("Конечная строка %1 вне файла: в нём записей %2. Для всех записей "
                          "укажите от 1 до %2")
                           .arg(end)
                           .arg(recordCount));
}

// The project and object ids are spliced in as numbers. The placeholders take descr, model, izm,
// quantity, firm, which is not Line's field order, so every bindAll must follow this order.
QString insertStatement(qint64 project, qint64 object) {
    return "insert into tpro_complects (fdescr, fmodel, fizm, fquantity, ffirm, fproject, "
           "fobject) values (?, ?, ?, ?, ?, " +
           QString::number(project) + ", " + QString::number(object) + ")";
}

// How often the progress is reported: often enough for a smooth bar, rarely enough to
// cost nothing against the inserts.
constexpr int kProgressStep = 500;

// A source read error becomes an AppError carrying the record number, so it leaves the transaction
// like any other failure.
QString cell(const sources::TableSource& table, int record, int field) {
    try {
        return table.text(record, field);
    } catch (const sources::Error& e) {
        throw AppError(
            tr("Запись %1 не прочитана, ничего не изменено: %2").arg(record).arg(e.message()));
    }
}

// An empty cell yields -1, meaning unmapped; any other text is validated exactly like a required
// column.
int optionalColumn(const QString& cell, const QString& label, int fieldCount) {
    return textnum::trimmed(cell).isEmpty() ? -1 : readColumn(cell, label, fieldCount);
}

QString optionalCell(const sources::TableSource& table, int record, int field) {
    return field < 0 ? QString() : cell(table, record, field);
}

// The five fields are read in Mapping order (name, model, quantity, unit, manufacturer) and
// trimmed together. An empty model then takes the trimmed product code, and an empty manufacturer
// the trimmed supplier. If those columns are unmapped too, the field stays empty.
Line recordLine(const sources::TableSource& table, int record, const Mapping& m) {
    const auto& f = m.fields;
    Line line = trimmedLine(cell(table, record, f[0]), optionalCell(table, record, f[1]),
                            cell(table, record, f[2]), cell(table, record, f[3]),
                            optionalCell(table, record, f[4]));
    if (line.model.isEmpty()) line.model = textnum::trimmed(optionalCell(table, record, m.code));
    if (line.firm.isEmpty()) line.firm = textnum::trimmed(optionalCell(table, record, m.supplier));
    return line;
}

}  // namespace

Mapping readMapping(const QStringList& cells, const QStringList& labels, int fieldCount) {
    Mapping mapping;
    mapping.code = optionalColumn(cells.value(kCodeCell), labels.value(kCodeCell), fieldCount);
    mapping.supplier =
        optionalColumn(cells.value(kSupplierCell), labels.value(kSupplierCell), fieldCount);
    // The model and the manufacturer may be left unmapped: many designers' files have no
    // such column (a line that names no maker), or hold them as "Код продукции" and
    // "Поставщик", which stand in for them.
    const bool optional[kMappedFields] = {false, true, false, false, true};
    for (int r = 0; r < kMappedFields; ++r)
        mapping.fields[r] = optional[r] ? optionalColumn(cells.value(r), labels.value(r), fieldCount)
                                        : readColumn(cells.value(r), labels.value(r), fieldCount);
    return mapping;
}

Line trimmedLine(const QString& descr, const QString& model, const QString& quantity,
                 const QString& izm, const QString& firm) {
    return {textnum::trimmed(descr), textnum::trimmed(model), textnum::trimmed(quantity),
            textnum::trimmed(izm), textnum::trimmed(firm)};
}

ImportResult importRecords(Database& db, qint64 project, qint64 object,
                           const sources::TableSource* table, const QStringList& mappingCells,
                           const QStringList& labels, int start, int end, bool keepWithoutQuantity,
                           const Progress& progress) {
    // All validation happens before db.transact, so a bad file, mapping or range throws without
    // deleting the object's lines.
    const bool anyRecord = end >= start;
    Mapping m;
    if (anyRecord) {
        if (!table) throw AppError(tr("Не открыт файл источника"));
        m = readMapping(mappingCells, labels, table->columnCount());
        checkRange(start, end, table->recordCount());
    }
    // For example, start 1 and end 100 gives a total of 100.
    const int total = anyRecord ? end - start + 1 : 0;
    ImportResult result;
    result.withoutQuantityKept = keepWithoutQuantity;
    db.transact([&] {
        // The counts are reset at the start of the body so they describe only the run that
        // commits.
        result = ImportResult{0, 0, keepWithoutQuantity, 0};
        db.exec("delete from tpro_complects where fproject=" + QString::number(project) +
                " and fobject=" + QString::number(object));
        // With an empty range only the delete is committed, leaving the object with no lines.
        if (!anyRecord) return;
        Statement insert = db.prepare(insertStatement(project, object));
        insert.setBatched();
        for (int i = start; i <= end; ++i) {
            const int done = i - start;
            // Progress is offered at done 0, 500, 1000 and so on. A false answer throws, which
            // undoes the delete along with any inserts.
            if (progress && done % kProgressStep == 0 && !progress(done, total))
                throw AppError(tr("Загрузка прервана, ничего не изменено."));
            const Line line = recordLine(*table, i, m);
            // A blank name is checked first, so a record that is blank in both name and quantity
            // counts only as nameless.
            if (line.descr.isEmpty()) {
                ++result.withoutName;
                continue;
            }
            // Such records are counted whether kept or not; kept ones are also counted in written.
            if (line.quantity.isEmpty()) {
                ++result.withoutQuantity;
                if (!keepWithoutQuantity) continue;
            }
            insert.bindAll({line.descr, line.model, line.izm, line.quantity, line.firm}).run();
            ++result.written;
        }
        // The flush sends any rows the batched statement still holds while the transaction is
        // open.
        insert.flush();
        // The final call reports completion, and its answer is ignored.
        if (progress) progress(total, total);
    });
    return result;
}

// Extends the loaded summary with a quantity note, worded by whether those records were kept, then
// the nameless count. The nameless line starts with a bare newline if the quantity note already
// ended in a period, otherwise with a period and a newline.
QString importSummary(const ImportResult& result, int start, int end) {
    QString text = sources::loadedSummary(result.written, start, end);
    if (result.withoutQuantity > 0) {
        text += result.withoutQuantityKept
                    ? tr(".\nИз них без количества: %1.").arg(result.withoutQuantity)
                    : tr(".\nБез количества не загружено строк: %1 (заголовки разделов, "
                         "продолжения наименований). Чтобы загрузить и их, отметьте "
                         "«Загружать строки без количества».")
                          .arg(result.withoutQuantity);
    }
    if (result.withoutName > 0)
        text += (result.withoutQuantity > 0 ? tr("\n") : tr(".\n")) +
                tr("Без наименования пропущено строк: %1.").arg(result.withoutName);
    return text;
}

QVector<Line> withNames(const QVector<Line>& lines) {
    QVector<Line> named;
    for (const Line& line : lines)
        if (!line.descr.isEmpty()) named << line;
    return named;
}

// Every given line is written, including ones with an empty name; withNames is the filter for
// those.
void replaceObjectLines(Database& db, qint64 project, qint64 object, const QVector<Line>& lines) {
    db.transact([&] {
        db.exec("delete from tpro_complects where fproject=" + QString::number(project) +
                " and fobject=" + QString::number(object));
        Statement insert = db.prepare(insertStatement(project, object));
        insert.setBatched();
        for (const Line& line : lines)
            insert.bindAll({line.descr, line.model, line.izm, line.quantity, line.firm}).run();
        insert.flush();
    });
}

}  // namespace composition
