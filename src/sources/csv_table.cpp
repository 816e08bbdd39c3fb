#include "sources/csv_table.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "codepages/code_pages.h"
#include "sources/sheet_cells.h"

namespace sources {
namespace {

using codepages::CodePage;

constexpr int kSampleRecords = 50;

// Walks the fields of delimited text. sink(row, column, begin, end, unescaped) gets each
// field: [begin, end) of text when the field needs no change, else its text in
// unescaped (quotes undone). Stops after maxRecords records when that is positive.
template <class Sink>
void walkFields(QByteArrayView text, char separator, int maxRecords, Sink&& sink) {
    const char* p = text.data();
    const qsizetype n = text.size();
    const auto stopAt = [&](qsizetype from) {
        qsizetype j = from;
        while (j < n && p[j] != separator && p[j] != '\n' && p[j] != '\r') ++j;
        return j;
    };
    qsizetype i = 0;
    int row = 0;
    int column = 0;
    QByteArray unescaped;
    while (i < n) {
        if (p[i] == '"') {
            unescaped.clear();
            qsizetype from = i + 1;
            bool changed = false;
            qsizetype end = n;
            while (true) {
                const void* quote = std::memchr(p + from, '"', size_t(n - from));
                if (!quote) {  // left open: the rest of the file
                    unescaped.append(p + from, n - from);
                    i = n;
                    break;
                }
                const qsizetype k = static_cast<const char*>(quote) - p;
                unescaped.append(p + from, k - from);
                if (k + 1 < n && p[k + 1] == '"') {
                    unescaped.append('"');
                    changed = true;
                    from = k + 2;
                    continue;
                }
                end = k;
                i = k + 1;
                break;
            }
            const qsizetype rest = stopAt(i);
            if (rest > i) {  // text after the closing quote belongs to the field
                unescaped.append(p + i, rest - i);
                changed = true;
            }
            i = rest;
            if (changed || end == n)
                sink(row, column, qsizetype(0), qsizetype(0), QByteArrayView(unescaped));
            else
                sink(row, column, end - unescaped.size(), end, QByteArrayView());
        } else {
            const qsizetype end = stopAt(i);
            sink(row, column, i, end, QByteArrayView());
            i = end;
        }
        if (i < n && p[i] == separator) {
            ++column;
            ++i;
            continue;
        }
        if (i < n && p[i] == '\r') ++i;
        if (i < n && p[i] == '\n') ++i;
        ++row;
        column = 0;
        if (maxRecords > 0 && row >= maxRecords) return;
    }
}

// The separator that splits the first records most consistently into several fields.
char detectSeparator(QByteArrayView text) {
    char best = ';';
    int bestScore = 0;
    int bestFields = 0;
    for (const char candidate : {';', ',', '\t'}) {
        std::map<int, int> fieldsPerRow;  // row -> fields
        walkFields(text, candidate, kSampleRecords,
                   [&](int row, int column, qsizetype, qsizetype, QByteArrayView) {
                       fieldsPerRow[row] = column + 1;
                   });
        std::map<int, int> rowsWithCount;
        for (const auto& [row, fields] : fieldsPerRow)
            if (fields > 1) ++rowsWithCount[fields];
        int score = 0;
        int fields = 0;
        for (const auto& [count, rows] : rowsWithCount) {
            if (rows > score || (rows == score && count > fields)) {
                score = rows;
                fields = count;
            }
        }
        if (score > bestScore || (score == bestScore && score > 0 && fields > bestFields)) {
            best = candidate;
            bestScore = score;
            bestFields = fields;
        }
    }
    return best;
}

struct Decoded {
    QByteArray utf8;
    QString encoding;
    bool detected = false;
};

Decoded decodeText(const QString& path, QByteArray bytes, const QString& chosen) {
    const auto starts = [&bytes](std::initializer_list<unsigned char> bom) {
        if (bytes.size() < qsizetype(bom.size())) return false;
        return std::equal(bom.begin(), bom.end(), bytes.constData(), [](unsigned char a, char b) {
            return a == static_cast<unsigned char>(b);
        });
    };
    if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
        const bool little = starts({0xFF, 0xFE});
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = decoder.decode(QByteArrayView(bytes).sliced(2));
        return {text.toUtf8(), QStringLiteral("utf-16"), false};
    }
    const bool bom = starts({0xEF, 0xBB, 0xBF});
    if (bom) bytes.remove(0, 3);
    const QString wanted = chosen.trimmed();
    if (!wanted.isEmpty() && wanted != encodingNames().constFirst()) {
        const auto page = codepages::codePageByName(wanted);
        if (!page) throw fileError(path, QStringLiteral("неизвестная кодировка «%1»").arg(wanted));
        return {codepages::decodeToUtf8(bytes, *page), codepages::codePageName(*page), false};
    }
    if (bom || QByteArrayView(bytes).isValidUtf8())
        return {std::move(bytes), codepages::codePageName(CodePage::Utf8), !bom};
    codepages::RussianGuess guess;
    guess.add(bytes);
    const CodePage page = guess.result();
    return {codepages::decodeToUtf8(bytes, page), codepages::codePageName(page), true};
}

}  // namespace

std::unique_ptr<TableSource> parseCsv(const QString& path, QByteArray bytes,
                                      const OpenOptions& options) {
    Decoded decoded = decodeText(path, std::move(bytes), options.encoding);
    const QByteArray utf8 = std::move(decoded.utf8);
    const QChar chosen = options.separator;
    const char separator =
        chosen.isNull() || chosen.unicode() > 0x7F ? detectSeparator(utf8) : char(chosen.unicode());
    SheetCells cells;
    try {
        const qsizetype base = cells.appendText(utf8);
        walkFields(utf8, separator, 0,
                   [&](int row, int column, qsizetype begin, qsizetype end, QByteArrayView own) {
                       if (!own.isNull())
                           cells.add(row, column, own);
                       else
                           cells.addRef(row, column, base + begin, end - begin);
                   });
        cells.finish();
    } catch (const LimitError& e) {
        throw fileError(path, e.reason());
    }
    auto table = std::make_unique<SheetTable>(path, std::move(cells));
    table->setEncoding(decoded.encoding, decoded.detected);
    table->setSeparator(QLatin1Char(separator));
    return table;
}

std::unique_ptr<TableSource> openCsv(const QString& path, const OpenOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(path, QStringLiteral("файл не открывается (%1)").arg(file.errorString()));
    if (file.size() > kMaxCsvBytes) {
        throw fileError(path, QStringLiteral("файл больше %1 МБ").arg(kMaxCsvBytes >> 20));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fileError(path, QStringLiteral("файл не читается (%1)").arg(file.errorString()));
    return parseCsv(path, std::move(bytes), options);
}

}  // namespace sources
