/*
 * Reads an OpenDocument spreadsheet from its zip archive into SheetCells, streaming content.xml.
 * readBook runs a ContentReader that collects every sheet's name and the cells of the sheet the
 * options ask for by index or by name. If chooseSheet then settles on a sheet that pass skipped, a
 * second pass reads only that sheet. ContentReader walks the table, row and cell elements, and
 * cellValue turns each cell into UTF-8 text by its value type. Repeated rows and columns are
 * expanded only for cells that hold a value, and a limit breach becomes a file error naming the
 * archive.
 */
#include "sources/ods_table.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "sources/cell_values.h"
#include "sources/sheet_cells.h"
#include "sources/workbook_sheets.h"
#include "sources/zip_archive.h"

namespace sources {
namespace {

// A missing, zero or negative count is read as 1. A larger count is capped at kMaxRows +
// kMaxColumns, which reaches past the end of either axis, so converting it to int cannot overflow.
int repeats(const QXmlStreamAttributes& attributes, QStringView localName) {
    const qint64 n = attribute(attributes, localName).toLongLong();
    return n < 1 ? 1 : int(std::min<qint64>(n, kMaxRows + qint64(kMaxColumns)));
}

// No cell of a price list comes near this; a file's cell that does is hostile.
constexpr qsizetype kMaxCellChars = qsizetype(32) << 20;

// Blanks written as <text:s text:c="1000"/> cost twenty bytes of the file for a thousand
// of the cell: counted against the limits before they are added, so a small file cannot
// make a cell of gigabytes.
void spendText(qsizetype& budget, const QString& text, qsizetype characters) {
    // Callers charge the budget before they append, so an oversize run of blanks throws before it
    // is built.
    budget -= characters;
    if (budget < 0) {
        throw LimitError(
            QStringLiteral("текст ячеек занял бы больше %1 МБ").arg(kMaxTextBytes >> 20));
    }
    if (text.size() + characters > kMaxCellChars) {
        throw LimitError(
            QStringLiteral("текст одной ячейки длиннее %1 млн знаков").arg(kMaxCellChars >> 20));
    }
}

// The paragraphs of a cell as one text; leaves the reader on the cell's end. budget is
// what the sheet's text may still grow by.
QString cellParagraphs(QXmlStreamReader& xml, qsizetype& budget) {
    QString text;
    // depth counts the open elements, starting at 1 for the cell itself. Text is taken only above
    // depth 1, that is, inside a child of the cell, so characters lying directly under the cell
    // are dropped.
    int depth = 1;
    int paragraphs = 0;
    while (depth > 0 && next(xml)) {
        if (xml.isEndElement()) {
            --depth;
            continue;
        }
        if (xml.isCharacters() && depth > 1) {
            spendText(budget, text, xml.text().size());
            text += xml.text();
            continue;
        }
        if (!xml.isStartElement()) continue;
        const QStringView name = xml.name();
        if (name == u"annotation") {
            skipElement(xml);
        } else if (name == u"p" || name == u"h") {
            // A line break goes between paragraphs, never before the first: paragraphs "a" and "b"
            // give "a\nb".
            if (paragraphs++ > 0) {
                spendText(budget, text, 1);
                text += QLatin1Char('\n');
            }
            ++depth;
        } else if (name == u"s") {
            // A missing or zero c still gives one blank, and a huge c is held to 1000 per element.
            const int count = std::clamp(int(attribute(xml.attributes(), u"c").toInt()), 1, 1000);
            spendText(budget, text, count);
            text += QString(count, QLatin1Char(' '));
            // Entering <text:s>, <text:tab> and <text:line-break> like any other element lets
            // their end tags balance depth.
            ++depth;
        } else if (name == u"tab") {
            spendText(budget, text, 1);
            text += QLatin1Char('\t');
            ++depth;
        } else if (name == u"line-break") {
            spendText(budget, text, 1);
            text += QLatin1Char('\n');
            ++depth;
        } else {
            ++depth;  // spans, links and the like: their text counts
        }
    }
    return text;
}

QByteArray cellValue(QXmlStreamReader& xml, const QXmlStreamAttributes& a, qsizetype& budget) {
    const QStringView type = attribute(a, u"value-type");
    // Typed values come from their attributes and the displayed paragraphs are skipped. Any other
    // type, or none, falls through to the paragraph text.
    if (type == u"float" || type == u"percentage" || type == u"currency") {
        skipElement(xml);
        return numberText(attribute(a, u"value"));
    }
    if (type == u"date") {
        skipElement(xml);
        return isoDateText(attribute(a, u"date-value"));
    }
    if (type == u"time") {
        skipElement(xml);
        return isoDurationText(attribute(a, u"time-value"));
    }
    if (type == u"boolean") {
        skipElement(xml);
        const QStringView value = attribute(a, u"boolean-value");
        // Any other boolean-value, including a missing one, reads as ЛОЖЬ.
        return value == u"true" || value == u"1" ? "ИСТИНА" : "ЛОЖЬ";
    }
    return cellParagraphs(xml, budget).toUtf8();
}

// One pass over content.xml: the names of all sheets, and the cells of the sheets
// wanted(index, name) asks for.
class ContentReader {
  public:
    using Wanted = std::function<bool(int, const QString&)>;

    ContentReader(const ZipArchive& zip, Wanted wanted) : zip_(zip), wanted_(std::move(wanted)) {}

    // Every table element takes the next index in document order, whether it is read or not. A
    // sheet that is not wanted is skipped whole.
    void run() {
        zip_.parse(QStringLiteral("content.xml"), kMaxPartBytes, [&](QXmlStreamReader& xml) {
            while (next(xml)) {
                if (!xml.isStartElement() || xml.name() != u"table") continue;
                const QString name = attribute(xml.attributes(), u"name").toString();
                const int index = int(names.size());
                names << name;
                if (!wanted_(index, name)) {
                    skipElement(xml);
                    continue;
                }
                SheetCells& cells = sheets[index];
                readTable(xml, cells);
                // finish sorts the cells, drops repeated places, clears cells hidden under merges
                // and builds the row index.
                cells.finish();
            }
        });
    }

    // names and sheets are the results of the pass, left public for readBook to take. sheets holds
    // only the wanted sheets, keyed by their index.
    QStringList names;
    std::map<int, SheetCells> sheets;

  private:
    void readTable(QXmlStreamReader& xml, SheetCells& cells) {
        int row = 0;
        // Header rows, row groups and the like are descended into, so their rows count as ordinary
        // rows. Other children, such as column definitions, are skipped.
        int depth = 1;
        while (depth > 0 && next(xml)) {
            if (xml.isEndElement()) {
                --depth;
            } else if (xml.isStartElement()) {
                if (xml.name() == u"table-row") {
                    const int times = repeats(xml.attributes(), u"number-rows-repeated");
                    readRow(xml, cells, row, times);
                    // The row is capped at kMaxRows + 1, so long repeated empty rows cannot
                    // overflow it. A value placed at or past kMaxRows is refused by SheetCells.
                    row = std::min(row + times, kMaxRows + 1);
                } else if (xml.name() == u"table-header-rows" || xml.name() == u"table-rows" ||
                           xml.name() == u"table-row-group") {
                    ++depth;
                } else {
                    skipElement(xml);
                }
            }
        }
    }

    void readRow(QXmlStreamReader& xml, SheetCells& cells, int row, int times) {
        std::vector<std::pair<int, QByteArray>> values;
        int column = 0;
        // This budget bounds only the parsing of this row's cells. The copies made for repeated
        // cells and rows are checked again by SheetCells::add as they are stored.
        qsizetype budget = kMaxTextBytes - cells.textBuffer().size();
        while (next(xml)) {
            // The loop relies on cellValue and skipElement leaving the reader on each child's end,
            // so the next end element it sees is the row's own.
            if (xml.isEndElement()) break;
            if (!xml.isStartElement()) continue;
            const QXmlStreamAttributes a = xml.attributes();
            const int span = repeats(a, u"number-columns-repeated");
            if (xml.name() == u"table-cell") {
                const QByteArray value = cellValue(xml, a, budget);
                if (!value.isEmpty()) {
                    // Copies stop one column past the last, so the store still refuses a real
                    // value there without millions of copies being stored. For example, column 5
                    // with span 10 fills columns 5 to 14.
                    for (int i = 0; i < span && column + i < kMaxColumns + 1; ++i)
                        values.emplace_back(column + i, value);
                }
            } else {
                skipElement(xml);  // covered cells of a merged range, and the rest
            }
            // Past the sheet's last column the count stops: a value still to come there is
            // refused by the store, and thousands of huge spans cannot overflow it.
            column = int(std::min<qint64>(qint64(column) + span, kMaxColumns));
        }
        // The row's values are added once for each repetition, and a repeated row without values
        // adds nothing. For example, times 3 with values in columns 0 and 2 gives six cells.
        for (int r = 0; r < times && !values.empty(); ++r)
            for (const auto& [c, value] : values) cells.add(row + r, c, value);
    }

    const ZipArchive& zip_;
    Wanted wanted_;
};

std::unique_ptr<TableSource> readBook(const ZipArchive& zip, const OpenOptions& options) {
    try {
        // The index match and the name match may point to different sheets, so this pass can read
        // up to two sheets.
        ContentReader first(zip, [&](int index, const QString& name) {
            return index == options.sheetIndex ||
                   (!options.sheetName.isEmpty() && name == options.sheetName);
        });
        first.run();
        if (first.names.isEmpty())
            throw fileError(zip.path(), QStringLiteral("в книге нет листов"));
        const int shown = chooseSheet(zip.path(), first.names, options);
        SheetCells cells;
        // The shown sheet is known only once all names are; a second pass reads it only if the
        // first pass skipped it.
        if (const auto found = first.sheets.find(shown); found != first.sheets.end()) {
            cells = std::move(found->second);
        } else {
            ContentReader second(zip,
                                 [shown](int index, const QString&) { return index == shown; });
            second.run();
            cells = std::move(second.sheets[shown]);
        }
        auto table = std::make_unique<SheetTable>(zip.path(), std::move(cells));
        table->setSheets(first.names, shown);
        return table;
    } catch (const LimitError& e) {
        throw fileError(zip.path(), e.reason());
    }
}

}  // namespace

std::unique_ptr<TableSource> openOds(const QString& path, const OpenOptions& options) {
    ZipArchive zip(path);
    // Only openOds hands the progress callback to the archive; parseOds reads without one.
    zip.setProgress(options.progress);
    return readBook(zip, options);
}

std::unique_ptr<TableSource> parseOds(const QString& path, QByteArray bytes,
                                      const OpenOptions& options) {
    return readBook(ZipArchive(path, std::move(bytes)), options);
}

}  // namespace sources
