/*
 * Resolves the sheet to open from a book's sheet names and the caller's options, or refuses with a
 * message naming the file.
 */
#include "sources/workbook_sheets.h"

namespace sources {

int chooseSheet(const QString& path, const QStringList& names, const OpenOptions& options) {
    if (!options.sheetName.isEmpty()) {
        // The exact pass runs over all names first, so an exact match wins even over a
        // case-insensitive match that comes earlier.
        for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            for (qsizetype i = 0; i < names.size(); ++i)
                if (names[i].compare(options.sheetName, cs) == 0) return int(i);
        }
    }
    if (options.sheetIndex < 0 || options.sheetIndex >= names.size()) {
        throw fileError(path, QStringLiteral("в книге нет листа %1: листов в ней %2")
                                  .arg(options.sheetIndex + 1)
                                  .arg(names.size()));
    }
    return options.sheetIndex;
}

}  // namespace sources
