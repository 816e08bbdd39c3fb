#include "projects/composition_import.h"

#include <QCoreApplication>

#include "sources/table_source.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/textnum.h"

namespace composition {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("composition", text); }

int readColumn(const QString& cell, const QString& label, int fieldCount) {
    bool ok = false;
    const int number = textnum::trimmed(cell).toInt(&ok);
    if (!ok) {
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

void checkRange(int start, int end, int recordCount) {
    if (start < 1)
        throw AppError(tr("Стартовая строка %1 вне файла: записи нумеруются с 1").arg(start));
    if (end - 1 > recordCount)
        throw AppError(tr("Конечная строка %1 вне файла: в нём записей %2. Конечная строка "
                          "не берётся, для всех записей укажите от 1 до %3")
                           .arg(end)
                           .arg(recordCount)
                           .arg(recordCount + 1));
}

QString insertStatement(qint64 project, qint64 object) {
    return "insert into tpro_complects (fdescr, fmodel, fizm, fquantity, ffirm, fproject, "
           "fobject) values (?, ?, ?, ?, ?, " +
           QString::number(project) + ", " + QString::number(object) + ")";
}

// How often the progress is reported: often enough for a smooth bar, rarely enough to
// cost nothing against the inserts.
constexpr int kProgressStep = 500;

QString cell(const sources::TableSource& table, int record, int field) {
    try {
        return table.text(record, field);
    } catch (const sources::Error& e) {
        throw AppError(
            tr("Запись %1 не прочитана, ничего не изменено: %2").arg(record).arg(e.message()));
    }
}

Line recordLine(const sources::TableSource& table, int record, const Mapping& m) {
    return trimmedLine(cell(table, record, m[0]), cell(table, record, m[1]),
                       cell(table, record, m[2]), cell(table, record, m[3]),
                       cell(table, record, m[4]));
}

}  // namespace

Mapping readMapping(const QStringList& cells, const QStringList& labels, int fieldCount) {
    Mapping mapping{};
    for (int r = 0; r < kMappedFields; ++r)
        mapping[r] = readColumn(cells.value(r), labels.value(r), fieldCount);
    return mapping;
}

Line trimmedLine(const QString& descr, const QString& model, const QString& quantity,
                 const QString& izm, const QString& firm) {
    return {textnum::trimmed(descr), textnum::trimmed(model), textnum::trimmed(quantity),
            textnum::trimmed(izm), textnum::trimmed(firm)};
}

int importRecords(Database& db, qint64 project, qint64 object, const sources::TableSource* table,
                  const QStringList& mappingCells, const QStringList& labels, int start, int end,
                  const Progress& progress) {
    const bool anyRecord = end - 1 >= start;
    Mapping m{};
    if (anyRecord) {
        if (!table) throw AppError(tr("Не открыт файл источника"));
        m = readMapping(mappingCells, labels, table->columnCount());
        checkRange(start, end, table->recordCount());
    }
    const int total = anyRecord ? end - start : 0;
    int written = 0;
    db.transact([&] {
        db.exec("delete from tpro_complects where fproject=" + QString::number(project) +
                " and fobject=" + QString::number(object));
        if (!anyRecord) return;
        Statement insert = db.prepare(insertStatement(project, object));
        insert.setBatched();
        for (int i = start; i < end; ++i) {
            const int done = i - start;
            if (progress && done % kProgressStep == 0 && !progress(done, total))
                throw AppError(tr("Загрузка прервана, ничего не изменено."));
            const Line line = recordLine(*table, i, m);
            if (line.descr.isEmpty()) continue;
            insert.bindAll({line.descr, line.model, line.izm, line.quantity, line.firm}).run();
            ++written;
        }
        insert.flush();
        if (progress) progress(total, total);
    });
    return written;
}

QVector<Line> withNames(const QVector<Line>& lines) {
    QVector<Line> named;
    for (const Line& line : lines)
        if (!line.descr.isEmpty()) named << line;
    return named;
}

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
