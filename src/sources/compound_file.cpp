/*
 * Reads the compound-file container of an Excel book. The constructor builds the FAT from the
 * header and the DIFAT chain, reads the directory through it, and reads the mini FAT and mini
 * stream last, since these need both. sector, chain and readChain are the shared path for every
 * later read. read picks the ordinary sectors or the mini sectors by size against the cutoff.
 * file_ is only viewed, never copied.
 */
#include "sources/compound_file.h"

#include <QStringList>
#include <algorithm>

#include "sources/sheet_cells.h"

namespace sources {
namespace {

constexpr quint32 kMaxSector = 0xFFFFFFFA;  // larger numbers are markers
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr int kHeaderSize = 512;
constexpr int kHeaderFatSlots = 109;
constexpr int kEntrySize = 128;
constexpr int kMiniSectorSize = 64;

quint16 le16(const char* p) { return quint16(quint8(p[0]) | quint16(quint8(p[1])) << 8); }

quint32 le32(const char* p) { return quint32(le16(p)) | quint32(le16(p + 2)) << 16; }

[[noreturn]] void damaged(const QString& what) {
    throw LimitError(QStringLiteral("контейнер книги повреждён (%1)").arg(what));
}

}  // namespace

bool CompoundFile::hasSignature(QByteArrayView bytes) {
    return bytes.startsWith(QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

CompoundFile::CompoundFile(QByteArrayView file) : file_(file) {
    if (file.size() < kHeaderSize || !hasSignature(file)) damaged(QStringLiteral("нет заголовка"));
    const char* h = file.data();
    const int shift = le16(h + 30);
    if (shift != 9 && shift != 12) damaged(QStringLiteral("размер сектора"));
    sectorShift_ = shift;
    miniCutoff_ = le32(h + 56);
    const quint32 sectorSize = 1u << shift;
    const quint32 perSector = sectorSize / 4;
    // No table can hold more sectors than the file has.
    const quint64 fileSectors = quint64(file.size()) / sectorSize + 1;

    // The sectors of the FAT: 109 in the header, the rest in the DIFAT chain.
    const quint32 fatSectors = le32(h + 44);
    if (fatSectors > fileSectors) damaged(QStringLiteral("размер таблицы секторов"));
    std::vector<quint32> fatIds;
    for (int i = 0; i < kHeaderFatSlots && fatIds.size() < fatSectors; ++i)
        fatIds.push_back(le32(h + 76 + 4 * i));
    quint32 difat = le32(h + 68);
    // Each DIFAT sector holds perSector - 1 FAT sector ids, with its last slot naming the next
    // DIFAT sector; more hops than the file has sectors means a loop.
    for (quint64 hops = 0; fatIds.size() < fatSectors; ++hops) {
        if (difat > kMaxSector || hops > fileSectors)
            damaged(QStringLiteral("цепочка таблицы секторов"));
        const QByteArrayView s = sector(difat);
        if (s.size() < qsizetype(sectorSize)) damaged(QStringLiteral("таблица секторов обрезана"));
        for (quint32 i = 0; i + 1 < perSector && fatIds.size() < fatSectors; ++i)
            fatIds.push_back(le32(s.data() + 4 * i));
        difat = le32(s.data() + sectorSize - 4);
    }
    fat_.reserve(fatIds.size() * perSector);
    for (const quint32 id : fatIds) {
        if (id > kMaxSector) damaged(QStringLiteral("таблица секторов"));
        const QByteArrayView s = sector(id);
        // A short last sector fills its missing slots as free, so each FAT sector adds exactly
        // perSector entries and every id keeps its position.
        for (quint32 i = 0; i < perSector; ++i)
            fat_.push_back(4 * qsizetype(i) + 4 <= s.size() ? le32(s.data() + 4 * i) : kFreeSector);
    }

    // The directory: 128-byte entries in its own chain.
    const QByteArray directory = readChain(le32(h + 48), ~quint64(0));
    for (qsizetype at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
        const char* e = directory.constData() + at;
        Entry entry;
        // Names are UTF-16LE code units. The byte count is capped at the 64-byte name field, and a
        // NUL ends the name early.
        const int nameBytes = qMin<int>(le16(e + 64), 64);
        for (int i = 0; i + 1 < nameBytes; i += 2) {
            const char16_t c = le16(e + i);
            if (c == 0) break;
            entry.name += QChar(c);
        }
        entry.type = quint8(e[66]);
        entry.start = le32(e + 116);
        // Version 3 files may leave garbage in the upper half of the size.
        entry.size =
            shift == 9 ? le32(e + 120) : quint64(le32(e + 120)) | quint64(le32(e + 124)) << 32;
        entries_.push_back(std::move(entry));
    }
    if (entries_.empty() || entries_.front().type != 5)
        damaged(QStringLiteral("нет корня каталога"));

    // The mini stream is the root's own data; its FAT has a chain of its own.
    const quint32 miniFatStart = le32(h + 60);
    // Without a mini FAT count and start, miniFat_ and miniStream_ stay empty.
    if (le32(h + 64) > 0 && miniFatStart <= kMaxSector) {
        const QByteArray table = readChain(miniFatStart, ~quint64(0));
        miniFat_.reserve(size_t(table.size() / 4));
        for (qsizetype i = 0; i + 4 <= table.size(); i += 4)
            miniFat_.push_back(le32(table.constData() + i));
        miniStream_ = readChain(entries_.front().start, entries_.front().size);
    }
}

// Names are tried in the order given, so the first name found wins over later ones; only stream
// entries (type 2) match.
int CompoundFile::findStream(const QStringList& names) const {
    for (const QString& name : names) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].type == 2 && entries_[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
    }
    return -1;
}

QByteArrayView CompoundFile::sector(quint32 id) const {
    // The header takes the slot before sector 0, so id 0 is at offset 512 in 512-byte sectors and
    // at 4096 in 4096-byte ones.
    const qint64 offset = (qint64(id) + 1) << sectorShift_;
    if (offset >= file_.size()) damaged(QStringLiteral("сектор %1 за концом файла").arg(id));
    // The last sector of a file some writers cut short: what is there is read.
    return file_.sliced(offset, qMin<qint64>(qint64(1) << sectorShift_, file_.size() - offset));
}

std::vector<quint32> CompoundFile::chain(quint32 start, const std::vector<quint32>& table) const {
    std::vector<quint32> ids;
    // Each id is checked before table[id] is read for the next step. If 3 points to 5 and 5 back
    // to 3, ids grow to the table's size and then the chain throws.
    for (quint32 id = start; id != kEndOfChain; id = table[id]) {
        if (id >= table.size()) damaged(QStringLiteral("цепочка секторов"));
        // A chain longer than the table has entries goes round in a loop.
        if (ids.size() >= table.size()) damaged(QStringLiteral("цепочка секторов замкнута"));
        ids.push_back(id);
    }
    return ids;
}

QByteArray CompoundFile::readChain(quint32 start, quint64 size) const {
    QByteArray bytes;
    if (start == kEndOfChain || size == 0) return bytes;
    const std::vector<quint32> ids = chain(start, fat_);
    const quint64 most = quint64(ids.size()) << sectorShift_;
    // Reserving the smaller of the claimed size and the chain's capacity keeps a false size from
    // allocating beyond the file. The last piece is cut to size.
    bytes.reserve(qsizetype(qMin(size, most)));
    for (const quint32 id : ids) {
        const QByteArrayView s = sector(id);
        bytes.append(
            s.first(qsizetype(qMin<quint64>(size - quint64(bytes.size()), quint64(s.size())))));
        if (quint64(bytes.size()) >= size) break;
    }
    return bytes;
}

QByteArray CompoundFile::read(int index) const {
    if (index < 0 || size_t(index) >= entries_.size()) return {};
    const Entry& e = entries_[size_t(index)];
    // Smaller streams are read from 64-byte mini sectors, sector n starting at n * 64: a 100-byte
    // stream takes 64 bytes and then 36.
    if (e.size >= miniCutoff_) return readChain(e.start, e.size);
    QByteArray bytes;
    if (e.size == 0) return bytes;
    const std::vector<quint32> ids = chain(e.start, miniFat_);
    bytes.reserve(qsizetype(qMin<quint64>(e.size, quint64(ids.size()) * kMiniSectorSize)));
    for (const quint32 id : ids) {
        const qint64 offset = qint64(id) * kMiniSectorSize;
        if (offset >= miniStream_.size()) damaged(QStringLiteral("малый сектор за концом потока"));
        const qint64 take = std::min({qint64(kMiniSectorSize), qint64(miniStream_.size() - offset),
                                      qint64(e.size) - qint64(bytes.size())});
        bytes.append(miniStream_.constData() + offset, take);
        if (quint64(bytes.size()) >= e.size) break;
    }
    return bytes;
}

}  // namespace sources
