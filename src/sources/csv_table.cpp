#include "sources/csv_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "codepages/code_pages.h"
#include "sources/sheet_cells.h"

namespace sources {
namespace {

using codepages::CodePage;

constexpr int kSampleRecords = 50;

// Walks the fields of delimited text. sink(row, column, begin, end, unescaped) gets each
// field: [begin, end) of text when the field needs no change, else its text in
// unescaped (quotes undone). Stops after maxRecords records when that is positive.
template <class Sink, class RowStart = void (*)(int, qsizetype)>
void walkFields(
    QByteArrayView text, char separator, int maxRecords, Sink&& sink,
    RowStart&& rowStart = [](int, qsizetype) {}) {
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
    bool rowBegins = true;
    while (i < n) {
        if (rowBegins) {
            rowStart(row, i);
            rowBegins = false;
        }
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
        rowBegins = true;
        if (maxRecords > 0 && row >= maxRecords) return;
    }
}

// The separator that splits the first records most consistently into several fields,
// judged on the first megabyte (a file of one huge line would otherwise be walked whole,
// field by field, three times).
char detectSeparator(QByteArrayView text) {
    text = text.first(std::min<qsizetype>(text.size(), qsizetype(1) << 20));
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
    // Offsets in utf8 of the «�» put for bytes that are not UTF-8, in order.
    std::vector<qsizetype> replaced;
};

const QString kUtf16Le = QStringLiteral("utf-16le");
const QString kUtf16Be = QStringLiteral("utf-16be");

// UTF-16 without a byte-order mark, told by its zero bytes: the ASCII of a delimited
// file (separators, digits, line breaks) puts a zero in every other byte, on the odd
// places for little-endian text and the even ones for big-endian. Text in a single-byte
// code page or UTF-8 holds no zero bytes at all.
std::optional<QStringConverter::Encoding> utf16ByZeros(QByteArrayView bytes) {
    const QByteArrayView sample = bytes.first(std::min<qsizetype>(bytes.size(), 64 * 1024));
    qsizetype even = 0, odd = 0;
    for (qsizetype i = 0; i < sample.size(); ++i)
        if (sample[i] == 0) ++(i % 2 ? odd : even);
    const qsizetype pairs = sample.size() / 2;
    if (pairs == 0) return std::nullopt;
    if (odd * 10 >= pairs && even * 20 <= odd) return QStringConverter::Utf16LE;
    if (even * 10 >= pairs && odd * 20 <= even) return QStringConverter::Utf16BE;
    return std::nullopt;
}

QByteArray utf16ToUtf8(QByteArrayView bytes, QStringConverter::Encoding encoding) {
    QStringDecoder decoder(encoding);
    return QString(decoder.decode(bytes)).toUtf8();
}

// Text that is UTF-8 but for a few stray bytes (a line pasted from elsewhere, a
// damaged byte): more than 95 % of its non-ASCII characters read as UTF-8. Such a file
// is decoded as UTF-8 with «�» for each byte that does not read, rather than as a
// single-byte code page that would garble all of it.
struct Utf8Reading {
    qsizetype valid = 0;    // characters beyond ASCII that read
    qsizetype invalid = 0;  // bytes that do not
};

// The length of the UTF-8 sequence at p[i], or 0 when none starts there.
int utf8Sequence(const unsigned char* p, qsizetype i, qsizetype n) {
    const unsigned char c = p[i];
    int length = 0;
    char32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > n) return 0;
    for (int k = 1; k < length; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i + k] & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

Utf8Reading readAsUtf8(QByteArrayView bytes) {
    Utf8Reading r;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8Sequence(p, i, n);
        if (length) {
            ++r.valid;
            i += length;
        } else {
            ++r.invalid;
            ++i;
        }
    }
    return r;
}

bool mostlyUtf8(const Utf8Reading& r) {
    return r.valid > 0 && r.invalid * 20 < r.valid + r.invalid;
}

// UTF-8 with «�» in place of each byte that does not read; where they went in replaced.
QByteArray repairedUtf8(QByteArrayView bytes, std::vector<qsizetype>& replaced) {
    QByteArray out;
    out.reserve(bytes.size() + 64);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        if (const int length = utf8Sequence(p, i, n)) {
            i += length;
            continue;
        }
        out.append(bytes.sliced(copied, i - copied));
        replaced.push_back(out.size());
        out.append("\xEF\xBF\xBD");
        copied = ++i;
    }
    out.append(bytes.sliced(copied));
    return out;
}

Decoded decodeText(const QString& path, QByteArray bytes, const QString& chosen) {
    const auto starts = [&bytes](std::initializer_list<unsigned char> bom) {
        if (bytes.size() < qsizetype(bom.size())) return false;
        return std::equal(bom.begin(), bom.end(), bytes.constData(), [](unsigned char a, char b) {
            return a == static_cast<unsigned char>(b);
        });
    };
    const QString wanted = chosen.trimmed().toLower();
    const bool chosenUtf16 = wanted.startsWith(u"utf-16") || wanted.startsWith(u"utf16");
    if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
        const bool little = starts({0xFF, 0xFE});
        return {utf16ToUtf8(QByteArrayView(bytes).sliced(2),
                            little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE),
                little ? kUtf16Le : kUtf16Be, false};
    }
    if (chosenUtf16) {
        // "utf-16" alone: the order of its bytes as they show, little-endian if nothing does.
        QStringConverter::Encoding order =
            wanted.endsWith(u"be")   ? QStringConverter::Utf16BE
            : wanted.endsWith(u"le") ? QStringConverter::Utf16LE
                                     : utf16ByZeros(bytes).value_or(QStringConverter::Utf16LE);
        const bool little = order == QStringConverter::Utf16LE;
        return {utf16ToUtf8(bytes, order), little ? kUtf16Le : kUtf16Be, false};
    }
    const bool bom = starts({0xEF, 0xBB, 0xBF});
    if (bom) bytes.remove(0, 3);
    if (!wanted.isEmpty() && wanted != encodingNames().constFirst()) {
        const auto page = codepages::codePageByName(wanted);
        if (!page)
            throw fileError(path,
                            QStringLiteral("неизвестная кодировка «%1»").arg(chosen.trimmed()));
        return {codepages::decodeToUtf8(bytes, *page), codepages::codePageName(*page), false};
    }
    if (!bom) {
        if (const auto order = utf16ByZeros(bytes)) {
            const bool little = *order == QStringConverter::Utf16LE;
            return {utf16ToUtf8(bytes, *order), little ? kUtf16Le : kUtf16Be, true};
        }
    }
    const QString utf8 = codepages::codePageName(CodePage::Utf8);
    if (QByteArrayView(bytes).isValidUtf8()) return {std::move(bytes), utf8, !bom};
    if (bom || mostlyUtf8(readAsUtf8(bytes))) {
        Decoded decoded{{}, utf8, !bom, {}};
        decoded.utf8 = repairedUtf8(bytes, decoded.replaced);
        return decoded;
    }
    codepages::RussianGuess guess;
    guess.add(bytes);
    const CodePage page = guess.result();
    return {codepages::decodeToUtf8(bytes, page), codepages::codePageName(page), true};
}

// «… строки 3, 17 и ещё 40»: the records holding a replaced byte, the first few named.
QString replacedWarning(const QString& path, const QList<int>& records, qsizetype total) {
    QStringList named;
    for (const int record : records) named << QString::number(record);
    QString where = named.join(QStringLiteral(", "));
    if (total > records.size()) where += QStringLiteral(" и ещё в %1").arg(total - records.size());
    return QStringLiteral(
               "В файле «%1» есть байты, которые не читаются в кодировке utf-8: они "
               "показаны как «�» (записи %2). Если текст выглядит неверно, выберите "
               "кодировку файла.")
        .arg(QDir::toNativeSeparators(path), where);
}

}  // namespace

std::unique_ptr<TableSource> parseCsv(const QString& path, QByteArray bytes,
                                      const OpenOptions& options) {
    Decoded decoded = decodeText(path, std::move(bytes), options.encoding);
    const QChar chosen = options.separator;
    const char separator = chosen.isNull() || chosen.unicode() > 0x7F
                               ? detectSeparator(decoded.utf8)
                               : char(chosen.unicode());
    SheetCells cells;
    // Records holding a «�», the first few by number.
    constexpr int kNamedRecords = 10;
    QList<int> replacedRecords;
    qsizetype recordsReplaced = 0;
    try {
        // The decoded text becomes the cells' text as it is, not a second copy of it;
        // fields whose quotes were undone follow it, in the order met.
        const QByteArrayView utf8 = decoded.utf8;
        QByteArray unquoted;
        auto replaced = decoded.replaced.cbegin();
        int lastRow = -1;
        walkFields(
            utf8, separator, 0,
            [&](int row, int column, qsizetype begin, qsizetype end, QByteArrayView own) {
                if (own.isNull()) return cells.addRef(row, column, begin, end - begin);
                if (own.isEmpty()) return;
                cells.addRef(row, column, utf8.size() + unquoted.size(), own.size());
                unquoted.append(own);
            },
            [&](int row, qsizetype start) {
                if (options.progress && row % 4096 == 0 &&
                    !options.progress(utf8.size() / 2 + start / 2, utf8.size()))
                    throw Stopped();
                // Replacements before this record's start belong to the records before.
                bool hit = false;
                while (replaced != decoded.replaced.cend() && *replaced < start) {
                    hit = true;
                    ++replaced;
                }
                if (hit && lastRow >= 0) {
                    if (replacedRecords.size() < kNamedRecords) replacedRecords << lastRow + 1;
                    ++recordsReplaced;
                }
                lastRow = row;
            });
        if (replaced != decoded.replaced.cend() && lastRow >= 0) {
            if (replacedRecords.size() < kNamedRecords) replacedRecords << lastRow + 1;
            ++recordsReplaced;
        }
        decoded.utf8.append(unquoted);
        unquoted.clear();
        cells.adoptText(std::move(decoded.utf8));
        cells.finish();
    } catch (const LimitError& e) {
        throw fileError(path, e.reason());
    }
    auto table = std::make_unique<SheetTable>(path, std::move(cells));
    table->setEncoding(decoded.encoding, decoded.detected);
    table->setSeparator(QLatin1Char(separator));
    if (recordsReplaced > 0)
        table->setWarning(replacedWarning(path, replacedRecords, recordsReplaced));
    return table;
}

std::unique_ptr<TableSource> openCsv(const QString& path, const OpenOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(path, QStringLiteral("файл не открывается (%1)").arg(file.errorString()));
    if (file.size() > kMaxCsvBytes) {
        throw fileError(path, QStringLiteral("файл больше %1 МБ").arg(kMaxCsvBytes >> 20));
    }
    // Read in pieces, so that reading a large file can be followed and stopped.
    const qint64 size = file.size();
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    constexpr qint64 kPiece = qint64(4) << 20;
    while (done < size) {
        if (options.progress && !options.progress(done / 2, size)) throw Stopped();
        const qint64 n = file.read(bytes.data() + done, std::min(kPiece, size - done));
        if (n <= 0) break;
        done += n;
    }
    bytes.truncate(done);
    if (file.error() != QFileDevice::NoError)
        throw fileError(path, QStringLiteral("файл не читается (%1)").arg(file.errorString()));
    return parseCsv(path, std::move(bytes), options);
}

}  // namespace sources
