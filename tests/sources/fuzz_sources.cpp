// libFuzzer entries for the table-source readers; ZELMO_FUZZ_READER picks the reader
// (csv, xlsx, ods or xls), so each is its own fuzzer. An input is one options byte
// (bits 0-1: separator auto, ';', ',' or tab; bits 2-3: encoding auto, cp866, cp1251 or
// utf-8; bit 4: the second sheet) followed by the file's bytes. The seeds are in
// tests/data/sources/fuzz_seeds/<reader>.

#include <cstddef>
#include <cstdint>

#include "sources/csv_table.h"
#include "sources/ods_table.h"
#include "sources/xls_table.h"
#include "sources/xlsx_table.h"

namespace {

std::unique_ptr<sources::TableSource> open(const QByteArray& bytes,
                                           const sources::OpenOptions& options) {
    const QString name = QStringLiteral("fuzz." ZELMO_FUZZ_READER);
    const QByteArrayView reader(ZELMO_FUZZ_READER);
    if (reader == "csv") return sources::parseCsv(name, bytes, options);
    if (reader == "xlsx") return sources::parseXlsx(name, bytes, options);
    if (reader == "ods") return sources::parseOds(name, bytes, options);
    return sources::parseXls(name, bytes, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    sources::OpenOptions options;
    static const char separators[] = {0, ';', ',', '\t'};
    if (const char s = separators[flags & 3]) options.separator = QLatin1Char(s);
    static const char* const encodings[] = {"", "cp866", "cp1251", "utf-8"};
    options.encoding = QString::fromLatin1(encodings[(flags >> 2) & 3]);
    options.sheetIndex = (flags >> 4) & 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        const auto table = open(bytes, options);
        if (!table) return 0;
        const int columns = table->columnCount() < 64 ? table->columnCount() : 64;
        const int records = table->recordCount() < 64 ? table->recordCount() : 64;
        for (int r = 1; r <= records; ++r)
            for (int c = 0; c < columns; ++c) (void)table->textUtf8(r, c);
        if (table->recordCount() > 0 && table->columnCount() > 0)
            (void)table->text(table->recordCount(), table->columnCount() - 1);
    } catch (const sources::Error&) {
    }
    return 0;
}
