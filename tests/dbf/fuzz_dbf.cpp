// libFuzzer entry for the DBF reader. An input is: one flags byte (bits 0-1: memo
// format none, dBase or FoxPro; bits 2-3: encoding auto, cp866, cp1251 or utf-8), the
// memo length as a little-endian long, the memo bytes, then the table bytes. The seeds
// in tests/data/dbf/fuzz_seeds follow this layout.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dbf/dbf_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const uint8_t flags = data[0];
    uint32_t memoLength = 0;
    std::memcpy(&memoLength, data + 1, 4);
    const size_t rest = size - 5;
    const size_t memoSize = memoLength < rest ? memoLength : rest;

    dbf::Source source;
    source.path = QStringLiteral("fuzz.dbf");
    source.memoPath = QStringLiteral("fuzz.memo");
    source.memo = QByteArray(reinterpret_cast<const char*>(data + 5), qsizetype(memoSize));
    source.table =
        QByteArray(reinterpret_cast<const char*>(data + 5 + memoSize), qsizetype(rest - memoSize));
    const int memoKind = flags & 3;
    source.memoFormat = memoKind == 1   ? dbf::MemoFormat::DBase
                        : memoKind == 2 ? dbf::MemoFormat::FoxPro
                                        : dbf::MemoFormat::None;
    static const char* const encodings[] = {"", "cp866", "cp1251", "utf-8"};
    try {
        const dbf::Table table =
            dbf::Table::fromSource(source, QString::fromLatin1(encodings[(flags >> 2) & 3]));
        const int columns = int(table.fields().size());
        // Enough records to reach every code path without letting one input run long.
        const int records = table.recordCount() < 64 ? table.recordCount() : 64;
        for (int r = 1; r <= records; ++r) {
            for (int c = 0; c < columns; ++c) {
                try {
                    (void)table.text(r, c);
                } catch (const dbf::Error&) {
                }
            }
        }
        if (table.recordCount() > 0) (void)table.text(table.recordCount(), columns - 1);
    } catch (const dbf::Error&) {
    }
    return 0;
}
