#include "sources/xls_table.h"

#include <freexl.h>
#include <QFile>

#include "sources/cell_values.h"
#include "sources/sheet_cells.h"
#include "sources/workbook_sheets.h"

namespace sources {
namespace {

QString freexlReason(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return QStringLiteral("файл не открывается");
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("не хватило памяти");
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return QStringLiteral("в файле нет книги Excel");
        case FREEXL_UNSUPPORTED_CHARSET:
        case FREEXL_INVALID_CHARACTER:
            return QStringLiteral("текст книги в неизвестной кодировке");
        default:
            return QStringLiteral("книга Excel повреждена (код %1)").arg(code);
    }
}

// Closes the book however the reading ends.
struct Book {
    const void* handle = nullptr;
    ~Book() {
        if (handle) freexl_close(handle);
    }
};

QByteArray cellText(const FreeXL_CellValue& cell) {
    switch (cell.type) {
        case FREEXL_CELL_INT:
            return QByteArray::number(cell.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return numberText(cell.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_TIME:
            return cell.value.text_value;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME: {
            QString iso = QString::fromLatin1(cell.value.text_value);
            iso.replace(QLatin1Char(' '), QLatin1Char('T'));
            return isoDateText(iso);
        }
        default:
            return {};
    }
}

}  // namespace

std::unique_ptr<TableSource> openXls(const QString& path, const OpenOptions& options) {
    Book book;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &book.handle);
    if (opened != FREEXL_OK) throw fileError(path, freexlReason(opened));
    unsigned int info = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info != FREEXL_BIFF_PLAIN)
        throw fileError(path, QStringLiteral("книга защищена паролем"));
    unsigned int sheetCount = 0;
    freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    QStringList names;
    for (unsigned int i = 0; i < sheetCount && i < 0xFFFF; ++i) {
        const char* name = nullptr;
        freexl_get_worksheet_name(book.handle, quint16(i), &name);
        names << (name ? QString::fromUtf8(name) : QStringLiteral("Лист%1").arg(i + 1));
    }
    if (names.isEmpty()) throw fileError(path, QStringLiteral("в книге нет листов"));
    const int shown = chooseSheet(path, names, options);
    int code = freexl_select_active_worksheet(book.handle, quint16(shown));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (code == FREEXL_OK) code = freexl_worksheet_dimensions(book.handle, &rows, &columns);
    if (code != FREEXL_OK) throw fileError(path, freexlReason(code));
    SheetCells cells;
    try {
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(book.handle, r, c, &cell) != FREEXL_OK) continue;
                cells.add(int(r), int(c), cellText(cell));
            }
        }
        cells.finish();
    } catch (const LimitError& e) {
        throw fileError(path, e.reason());
    }
    auto table = std::make_unique<SheetTable>(path, std::move(cells));
    table->setSheets(names, shown);
    return table;
}

}  // namespace sources
