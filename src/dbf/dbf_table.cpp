/*
 * Reads dBase, dBase 7, FoxPro and Visual FoxPro tables into memory and turns each cell into
 * display text on demand. openFile (or fromSource, for bytes already in hand) fills a Source with
 * the table bytes and the memo file and .cpg found beside it. Impl::parse then checks the header,
 * reads the field descriptors, picks a code page, lays out field offsets and lists the records not
 * marked deleted. checkMemo must follow parse, because it needs the listed fields to know whether
 * a memo is required, and it sets the block size memoText relies on. text() and textUtf8() decode
 * a cell from the kept bytes each time they are called.
 */
#include "dbf/dbf_table.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "codepages/code_pages.h"

namespace dbf {
namespace {

// The header's version byte sorts a table into one of these. The family decides header and
// descriptor sizes, which memo suffix is tried first, whether V, Q and B are read, and how I, O
// and @ values are laid out.
enum class Family { DBase, DBase7, FoxPro, VisualFoxPro };

// Descriptors start right after the header, so these two sizes are also where readDescriptors
// begins reading.
constexpr int kHeaderSize = 32;
constexpr int kDBase7HeaderSize = 68;
constexpr int kDescriptorSize = 32;
constexpr int kDBase7DescriptorSize = 48;
constexpr char kDescriptorEnd = 0x0D;
// Some writers end the field list with a line feed instead.
constexpr char kDescriptorEndLf = 0x0A;
// First byte of each record. indexRecords leaves records marked with it out of shownRecords, and
// the code-page guess skips them.
constexpr char kDeletedMark = '*';
// openFile reads one byte more than this from a .cpg, so a file of exactly 64 bytes passes and
// anything longer fails the size check in namesCodePage.
constexpr qsizetype kMaxCpgBytes = 64;

// A code page name as .cpg files hold it ("1251", "UTF-8", "ANSI 1251", "cp866"): one
// short line of letters, digits and a few marks. A page saved from the web under the
// .cpg's name, or any other text, is none.
bool namesCodePage(QByteArrayView cpg) {
    if (cpg.size() > kMaxCpgBytes) return false;
    const QByteArrayView name = cpg.trimmed();
    // Padding around the name is allowed within the 64 bytes, but the trimmed name itself must be
    // 1 to 40 bytes; e.g. "1251" followed by CR LF passes.
    if (name.isEmpty() || name.size() > 40) return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':' ||
                        c == ' ';
        if (!ok) return false;
    }
    return true;
}
// Ends the text of a dBase memo; memoText cuts the text at the first one it finds.
constexpr char kMemoEnd = 0x1A;
constexpr char kMemoUnitEnd = 0x1F;
// Block size used for version 0x83 tables, and for dBase memos whose header is under 22 bytes or
// holds zero at byte 20.
constexpr qint64 kDBase3MemoBlock = 512;
// 31.12.0000 as a Julian day: the day zero of dBase 7 timestamps kept as milliseconds.
constexpr qint64 kJulianDayZero = 1721425;
// Visual FoxPro field flags (byte 18 of a field descriptor).
constexpr quint8 kNullableFlag = 0x02;
// dateTimeText accepts milliseconds only in the range [0, kMsPerDay).
constexpr qint64 kMsPerDay = 86400000;
// What the import windows can show and load: a view row and a record number are ints,
// and an index of a few hundred million records would not fit in memory. Real price
// lists stay far below.
constexpr qint64 kMaxRecords = 10'000'000;
// The code-page guess looks at no more than this many bytes of records.
constexpr qint64 kMaxGuessBytes = 64 * 1024 * 1024;

// The list entry and the encoding argument that ask for the code page to be found rather than
// named.
QString auto_() { return QStringLiteral("авто"); }

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString outOfMemory() {
    return QStringLiteral(
        "не хватило памяти, чтобы открыть её; закройте другие программы и "
        "повторите");
}

// Every reading error names the table's path and a reason. The reason strings are lowercase
// fragments that continue the sentence after the colon.
Error tableError(const QString& path, const QString& reason) {
    return Error(
        QStringLiteral("Не удалось прочитать таблицу DBF «%1»: %2.").arg(shown(path), reason));
}

// Each byte goes through quint8 first, so a char above 0x7F is not sign-extended into the higher
// bits.
quint16 le16(const char* p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
quint32 le32(const char* p) {
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}
quint32 be32(const char* p) {
    return quint32(quint8(p[3])) | quint32(quint8(p[2])) << 8 | quint32(quint8(p[1])) << 16 |
           quint32(quint8(p[0])) << 24;
}
quint16 be16(const char* p) { return quint16(quint8(p[1]) | quint8(p[0]) << 8); }
quint64 le64(const char* p) { return quint64(le32(p)) | quint64(le32(p + 4)) << 32; }
// The two 64-bit readers are built from halves: le64 puts the second four bytes high, be64 puts
// the first four bytes high.
quint64 be64(const char* p) { return quint64(be32(p)) << 32 | quint64(be32(p + 4)); }

// parse refuses any version byte not listed here. openFile also uses the family, before parsing,
// to try .fpt before .dbt for FoxPro tables.
std::optional<Family> familyOf(quint8 version) {
    switch (version) {
        case 0x03:
        case 0x05:
        case 0x43:
        case 0x63:
        case 0x83:
        case 0x8B:
        case 0xCB:
        case 0xE5:
            return Family::DBase;
        case 0x04:
        case 0x8C:
            return Family::DBase7;
        case 0xF5:
        case 0xFB:
            return Family::FoxPro;
        case 0x30:
        case 0x31:
        case 0x32:
            return Family::VisualFoxPro;
        default:
            return std::nullopt;
    }
}

// dBase 7 keeps numbers so that their bytes sort as the values do: big-endian with the
// sign bit flipped (and, for negative doubles, every bit).
qint32 sortableInt32(const char* p) { return qint32(be32(p) ^ 0x80000000u); }
// A stored value with the top bit set was a non-negative double and only loses that bit. Any other
// stored value was negative and had all its bits inverted, so all of them are inverted back.
double sortableDouble(const char* p) {
    quint64 bits = be64(p);
    bits = (bits & 0x8000000000000000ull) ? bits ^ 0x8000000000000000ull : ~bits;
    return std::bit_cast<double>(bits);
}

// Numbers are shown with a decimal comma throughout.
QString withComma(QString text) { return text.replace(QLatin1Char('.'), QLatin1Char(',')); }

// Infinity and NaN give an empty cell. Other values get the shortest digits that read back to the
// same double, e.g. 0.1 gives "0,1".
QString doubleText(double value) {
    if (!std::isfinite(value)) return {};
    return withComma(QString::number(value, 'f', QLocale::FloatingPointShortest));
}

// An empty view counts as blank as well: only spaces and NULs, or nothing at all, means no value.
bool isBlank(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (c != ' ' && c != '\0') return false;
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks and NUL bytes removed at both ends: writers pad with either.
QByteArrayView withoutPadding(QByteArrayView bytes) {
    // Tabs count as padding here too, as well as blanks and NULs.
    const auto pad = [](char c) { return c == ' ' || c == '\0' || c == '\t'; };
    while (!bytes.isEmpty() && pad(bytes.front())) bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && pad(bytes.back())) bytes.chop(1);
    return bytes;
}

// N and F hold the number as text: "   12.50", "-.5", "1.5E+10", "113\0". Written back
// as stored, with a decimal comma and a zero before a bare fraction.
QString numericText(QByteArrayView bytes) {
    const QByteArrayView s = withoutPadding(bytes);
    qsizetype i = 0;
    QString out;
    // An optional sign is accepted; '+' is dropped from the result.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        if (s[i] == '-') out += QLatin1Char('-');
        ++i;
    }
    const qsizetype intStart = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    const QByteArrayView intDigits = s.sliced(intStart, i - intStart);
    QByteArrayView fracDigits;
    // Either '.' or ',' is taken as the decimal separator.
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        const qsizetype fracStart = ++i;
        while (i < s.size() && isDigit(s[i])) ++i;
        fracDigits = s.sliced(fracStart, i - fracStart);
    }
    // A sign or a point on its own, such as "-" or ".", is no number, and the cell stays empty.
    if (intDigits.isEmpty() && fracDigits.isEmpty()) return {};
    QByteArrayView exponent;
    // The exponent keeps its sign and is upper-cased: "1.5e-3" gives "1,5E-3". An 'E' with no
    // digits after it makes the whole value empty.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        const qsizetype expStart = i++;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        const qsizetype digitsStart = i;
        while (i < s.size() && isDigit(s[i])) ++i;
        if (i == digitsStart) return {};
        exponent = s.sliced(expStart, i - expStart);
    }
    // Anything left over, such as the space inside "1 2" or a trailing letter, makes the cell
    // empty rather than half-read.
    if (i != s.size()) return {};
    // A missing integer part gets a zero and the fraction keeps its stored digits: "-.5" gives
    // "-0,5" and "12.50" gives "12,50".
    out += intDigits.isEmpty() ? QStringLiteral("0") : QString::fromLatin1(intDigits);
    if (!fracDigits.isEmpty()) out += QLatin1Char(',') + QString::fromLatin1(fracDigits);
    if (!exponent.isEmpty()) out += QString::fromLatin1(exponent).toUpper();
    return out;
}

// Gives DD.MM.YYYY with zero padding, the year always in four digits; day 5 of month 3 of year 987
// gives 05.03.0987.
QString dateText(const QDate& date) {
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

// YYYYMMDD; real tools also write it into wider fields, blank after the eighth byte.
QString storedDateText(QByteArrayView bytes) {
    // The cell is empty when there are fewer than eight bytes, when a non-digit (a blank included)
    // is among the first eight, or when QDate rejects the date, e.g. one with month 13.
    if (bytes.size() < 8) return {};
    bytes = bytes.first(8);
    for (const char c : bytes) {
        if (!isDigit(c)) return {};
    }
    const QDate date(bytes.first(4).toInt(), bytes.sliced(4, 2).toInt(),
                     bytes.sliced(6, 2).toInt());
    return date.isValid() && date.year() >= 1 ? dateText(date) : QString();
}

QString dateTimeText(qint64 julianDay, qint64 ms) {
    // A day of zero or less, or milliseconds outside one day, gives an empty cell.
    if (julianDay <= 0 || ms < 0 || ms >= kMsPerDay) return {};
    // Rounds to the nearest second. A time that rounds up to 86400 seconds moves to midnight of
    // the next day: 86399600 ms gives the next day at 00:00:00.
    qint64 seconds = (ms + 500) / 1000;
    if (seconds == 86400) {
        ++julianDay;
        seconds = 0;
    }
    const QDate date = QDate::fromJulianDay(julianDay);
    // The year is kept to 1..9999, the range dateText prints in four digits.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) return {};
    return QStringLiteral("%1 %2:%3:%4")
        .arg(dateText(date))
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Two little-endian longs: the Julian day and the milliseconds since midnight.
QString julianTimestampText(QByteArrayView bytes) {
    // The caller has checked that there are eight bytes. Both longs are read unsigned, so a stored
    // negative day or time becomes a large value that the range checks in dateTimeText turn into
    // an empty cell.
    return dateTimeText(le32(bytes.data()), le32(bytes.data() + 4));
}

// dBase 7 keeps a timestamp as a plain big-endian double of milliseconds counted from
// 31.12.0000 (01.01.1900 00:00 is 42 CB 40 62 AA 88 00 00). A value that is no such
// double is read as the two longs of the published description of the format.
QString timestampText(QByteArrayView bytes, Family family) {
    if (isBlank(bytes)) return {};
    if (family == Family::DBase7) {
        const double ms = std::bit_cast<double>(be64(bytes.data()));
        // Up to the year 9999 and past day zero; anything else is not this encoding.
        if (std::isfinite(ms) && ms >= kMsPerDay && ms < 3.2e14) {
            // The value is rounded to whole milliseconds, then split into days and the time of
            // day: 90061000 ms gives day zero plus 1 and 3661000 ms, shown as 01:01:01.
            const auto whole = qint64(std::llround(ms));
            return dateTimeText(kJulianDayZero + whole / kMsPerDay, whole % kMsPerDay);
        }
    }
    // Tables of other families, and dBase 7 bytes that fail the double checks, are read as the two
    // longs.
    return julianTimestampText(bytes);
}

// Y holds a signed count of ten-thousandths. -12345 gives "-1,2345" and 150000 gives "15", because
// trailing zeros of the fraction are dropped.
QString currencyText(QByteArrayView bytes) {
    const auto value = qint64(le64(bytes.data()));
    // The magnitude is taken in unsigned arithmetic, so the most negative value does not overflow
    // when it is negated.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    QString text =
        (value < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 10000);
    QString fraction = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    return fraction.isEmpty() ? text : text + QLatin1Char(',') + fraction;
}

// Only the first byte counts. Any other first byte, a blank or '?' among them, gives an empty
// cell.
QString logicalText(QByteArrayView bytes) {
    if (bytes.isEmpty()) return {};
    switch (bytes[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return QStringLiteral("T");
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return QStringLiteral("F");
        default:
            return {};
    }
}

// A memo field holds its block number as ten ASCII digits, or as a little-endian long
// in Visual FoxPro. Zero or blank means no memo.
std::optional<quint32> memoBlock(QByteArrayView bytes) {
    // A four-byte field is read as a binary pointer. Wider fields are read as digits up to the
    // first NUL, so "      0012" gives block 12.
    if (bytes.size() == 4) {
        const quint32 block = le32(bytes.data());
        return block ? std::optional(block) : std::nullopt;
    }
    const QByteArrayView digits = bytes.trimmed();
    quint64 block = 0;
    for (const char c : digits) {
        if (c == '\0') break;
        if (!isDigit(c)) return std::nullopt;
        block = block * 10 + quint64(c - '0');
        // A number beyond 32 bits, or any non-digit, is no pointer, and the memo shows as empty.
        if (block > 0xFFFFFFFFull) return std::nullopt;
    }
    return block ? std::optional(quint32(block)) : std::nullopt;
}

// One descriptor as stored, before layOut widens C lengths or drops _NullFlags. decimals is the
// raw byte, which for wide C fields carries the high byte of the length.
struct RawField {
    QByteArray name;
    char type;
    int length;
    int decimals;
    quint8 flags;  // Visual FoxPro only
};

// Where a Visual FoxPro field's bits sit in the record's _NullFlags field; -1 for none.
struct NullBits {
    int null = -1;       // set: the value is null
    int varLength = -1;  // V and Q: set when the value is shorter than the field and its
                         // length is in the field's last byte
};

// Tries the base name with each suffix in order, first exactly and then ignoring case, so the
// suffix order decides which memo wins when both exist. For "price.DBF" with "PRICE.FPT" beside
// it, the file is found in the second pass.
std::optional<QString> findBeside(const QString& path, const QStringList& suffixes) {
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QDir dir = info.dir();
    for (const QString& suffix : suffixes) {
        const QString candidate = dir.filePath(base + QLatin1Char('.') + suffix);
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    // A file copied from Windows may carry any mix of cases in its name.
    const QStringList all = dir.entryList(QDir::Files);
    for (const QString& suffix : suffixes) {
        for (const QString& name : all) {
            if (name.compare(base + QLatin1Char('.') + suffix, Qt::CaseInsensitive) == 0) {
                return dir.filePath(name);
            }
        }
    }
    return std::nullopt;
}

// The file's bytes, mapped when the system allows it so that a large table opens at
// once; `file` keeps the mapping alive.
QByteArray readWhole(const QString& path, std::unique_ptr<QFile>& file, const QString& tablePath,
                     bool isMemo) {
    const QFileInfo info(path);
    const QString what =
        isMemo ? QStringLiteral("файл примечаний «%1»").arg(shown(path)) : QStringLiteral("файл");
    // A file that is missing, is not a regular file, cannot be opened or is read short throws an
    // error. The error names the table, and the memo file too when that is the one at fault.
    if (!info.exists()) throw tableError(tablePath, what + QStringLiteral(" не найден"));
    if (!info.isFile()) throw tableError(tablePath, what + QStringLiteral(" не является файлом"));
    file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        throw tableError(tablePath, what + QStringLiteral(" не открывается для чтения"));
    }
    const qint64 size = file->size();
    // An empty file gives an empty array, and the callers' size checks then report it.
    if (size == 0) return {};
    // fromRawData does not copy, so the array is valid only while `file` stays open and mapped;
    // this is why Impl keeps tableFile and memoFile.
    if (uchar* data = file->map(0, size)) {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    // When mapping is refused, the bytes are read whole instead, and a short read is an error.
    QByteArray bytes = file->readAll();
    if (bytes.size() != size) {
        throw tableError(tablePath, what + QStringLiteral(" не удалось прочитать целиком"));
    }
    return bytes;
}

}  // namespace

// TableModel shows this in a cell whose memo cannot be read.
QString unreadableMark() { return QStringLiteral("⚠ не читается"); }

// The automatic choice comes first, then the nine code pages. Each name comes from codePageName,
// so chooseCodePage accepts it back through codePageByName.
QStringList encodingNames() {
    QStringList names{auto_()};
    for (const CodePage page :
         {CodePage::Cp866, CodePage::Cp1251, CodePage::Koi8r, CodePage::Cp1252, CodePage::Cp437,
          CodePage::Cp850, CodePage::Cp852, CodePage::Cp1250, CodePage::Utf8}) {
        names << codePageName(page);
    }
    return names;
}

struct Table::Impl {
    // source owns the table bytes. When they are mapped, tableFile and memoFile must outlive them,
    // because record() and cellBytes point straight into source.table.
    Source source;
    std::unique_ptr<QFile> tableFile;
    std::unique_ptr<QFile> memoFile;
    Family family = Family::DBase;
    quint8 version = 0;
    // Offset of record 0 as the header gives it. Each record is recordLength bytes, the first of
    // them the deletion mark.
    qint64 dataStart = 0;
    qint64 recordLength = 0;
    QList<Field> fields;
    std::vector<int> offsets;           // of each listed field within a record
    // Shown index i is file record shownRecords[i], so deleted records never reach the view.
    std::vector<quint32> shownRecords;  // file index of each record not deleted
    CodePage page = CodePage::Cp866;
    // When foreignPage is non-empty it takes precedence over page in decodeText and in encoding().
    QByteArray foreignPage;  // a declared code page beyond our own tables, for QStringDecoder
    // Mutable because decoding changes the decoder's state even from const reads.
    mutable QStringDecoder foreignDecoder;
    // detected means the page was guessed from the text. cpgIgnored means a .cpg was found but did
    // not look like a code page name.
    bool detected = false;
    bool cpgIgnored = false;
    std::vector<NullBits> nullBits;  // of each listed field
    // Offset and byte length of the Visual FoxPro _NullFlags field. The offset is -1 when there is
    // none, and bitSet then reports every bit clear.
    qint64 nullFlagsOffset = -1;
    qint64 nullFlagsLength = 0;
    // Set by checkMemo. It stays zero for tables without M fields, which never call memoText.
    qint64 memoBlockSize = 0;

    void parse(const QString& encoding);
    std::vector<RawField> readDescriptors() const;
    void layOut(std::vector<RawField> raw);
    void indexRecords(quint32 declaredCount);
    void chooseCodePage(const QString& encoding, const std::vector<RawField>& raw);
    void useForeignPage(const QByteArray& name);
    QString decodeText(QByteArrayView bytes) const;
    QByteArray decodeUtf8(QByteArrayView bytes) const;
    bool bitSet(const char* record, int bit) const;
    QByteArrayView cellBytes(const char* record, size_t field) const;
    bool needsMemo() const;
    void checkMemo();

    // shownIndex counts from zero over the records not deleted. It is not bounds-checked here;
    // Table::checkCell checks it before the call.
    const char* record(int shownIndex) const {
        return source.table.constData() + dataStart +
               qint64(shownRecords[size_t(shownIndex)]) * recordLength;
    }
    QString valueText(const Field& field, QByteArrayView bytes) const;
    QString memoText(QByteArrayView pointer) const;
    // Memo errors name both the memo file and its table.
    Error memoError(const QString& reason) const {
        return Error(QStringLiteral("Файл примечаний «%1» таблицы «%2» повреждён: %3.")
                         .arg(shown(source.memoPath), shown(source.path), reason));
    }
};

void Table::Impl::parse(const QString& encoding) {
    const QByteArray& t = source.table;
    if (t.size() < kHeaderSize) {
        throw tableError(
            source.path,
            QStringLiteral("файл слишком короткий для таблицы (%1 байт)").arg(t.size()));
    }
    version = quint8(t[0]);
    const auto familyFound = familyOf(version);
    if (!familyFound) {
        throw tableError(source.path,
                         QStringLiteral("это не таблица dBase или FoxPro (признак версии 0x%1)")
                             .arg(version, 2, 16, QLatin1Char('0')));
    }
    family = *familyFound;
    dataStart = le16(t.constData() + 8);
    recordLength = le16(t.constData() + 10);
    const qint64 headerMinimum = family == Family::DBase7 ? kDBase7HeaderSize : kHeaderSize;
    // Records must start past the fixed header, where the descriptors lie, and no later than the
    // end of the file.
    if (dataStart <= headerMinimum || dataStart > t.size()) {
        throw tableError(source.path,
                         QStringLiteral("неверная длина заголовка (%1)").arg(dataStart));
    }
    if (recordLength < 1) throw tableError(source.path, QStringLiteral("нулевая длина записи"));
    // Refused before anything is allocated or scanned for the records.
    const qint64 records =
        std::min<qint64>(le32(t.constData() + 4), (t.size() - dataStart) / recordLength);
    // records is the smaller of the declared count and what fits in the file. A huge declared
    // count in a file with room for 500 records gives 500 and passes here; indexRecords then
    // reports the file as cut.
    if (records > kMaxRecords) {
        throw tableError(source.path,
                         QStringLiteral("в ней %1 записей, а программа показывает и загружает "
                                        "не больше %2; разделите таблицу на части")
                             .arg(records)
                             .arg(kMaxRecords));
    }

    // Order matters. The code page is chosen before layOut, which decodes the field names in it.
    // indexRecords runs after layOut has confirmed that recordLength matches the fields.
    std::vector<RawField> raw = readDescriptors();
    chooseCodePage(encoding, raw);
    layOut(std::move(raw));
    indexRecords(le32(t.constData() + 4));
}

std::vector<RawField> Table::Impl::readDescriptors() const {
    const QByteArray& t = source.table;
    const bool level7 = family == Family::DBase7;
    const qint64 size = level7 ? kDBase7DescriptorSize : kDescriptorSize;
    // dBase 7 descriptors are 48 bytes, with a 32-byte name and the length at 33. The others are
    // 32 bytes, with an 11-byte name and the length at 16. The decimals are in the next byte
    // either way.
    const int nameSize = level7 ? 32 : 11;
    const int lengthAt = level7 ? 33 : 16;
    std::vector<RawField> raw;
    // A line feed ends the list only where the fields read so far make up the record.
    const auto endsWithLf = [&raw, this](qint64 at) {
        // A line feed is accepted as the end only when the fields so far, plus the deletion byte,
        // add up to recordLength under either reading of C lengths; with fields of 10 and 5 bytes,
        // recordLength must be 16. Otherwise the byte is read as the start of another descriptor.
        if (source.table[at] != kDescriptorEndLf || raw.empty()) return false;
        qint64 plain = 1, wide = 1;
        for (const RawField& f : raw) {
            plain += f.length;
            wide += f.length + (f.type == 'C' ? f.decimals * 256 : 0);
        }
        return plain == recordLength || wide == recordLength;
    };
    qint64 pos = level7 ? kDBase7HeaderSize : kHeaderSize;
    // The loop stops at 0x0D, at an accepted line feed, or when another descriptor would run past
    // dataStart.
    while (pos < dataStart && t[pos] != kDescriptorEnd && !endsWithLf(pos)) {
        if (pos + size > dataStart) break;
        const char* d = t.constData() + pos;
        const QByteArrayView nameBytes(d, nameSize);
        const qsizetype nul = nameBytes.indexOf('\0');
        // The name ends at its first NUL and is trimmed. The flags byte at 18 is read only from
        // 32-byte descriptors; dBase 7 fields get zero.
        raw.push_back({nameBytes.first(nul < 0 ? nameSize : nul).trimmed().toByteArray(),
                       d[nameSize], quint8(d[lengthAt]), quint8(d[lengthAt + 1]),
                       level7 ? quint8(0) : quint8(d[18])});
        pos += size;
    }
    // Running out of header without a terminator is damage, and so is a list with no fields.
    if (pos >= dataStart || (t[pos] != kDescriptorEnd && !endsWithLf(pos))) {
        throw tableError(source.path, QStringLiteral("описание полей в заголовке повреждено"));
    }
    if (raw.empty()) throw tableError(source.path, QStringLiteral("в таблице нет ни одного поля"));
    return raw;
}

void Table::Impl::layOut(std::vector<RawField> raw) {
    // Record length as the fields declare it, plus one for the deletion byte. With wideCharacters
    // a C field adds decimals × 256, so length 44 with decimals 1 counts as 300.
    auto total = [&raw](bool wideCharacters) {
        qint64 sum = 1;  // the deletion mark
        for (const RawField& f : raw) {
            sum += f.length + (wideCharacters && f.type == 'C' ? f.decimals * 256 : 0);
        }
        return sum;
    };
    // FoxPro and Clipper keep character fields over 255 long with the high byte of the
    // length in the decimals.
    bool wide = false;
    // Plain lengths are tried first. C fields are widened only when the plain sum misses and the
    // wide sum hits; a miss both ways is an error.
    if (total(false) != recordLength) {
        if (total(true) != recordLength) {
            throw tableError(
                source.path,
                QStringLiteral("сумма длин полей (%1) не сходится с длиной записи (%2)")
                    .arg(total(false) - 1)
                    .arg(recordLength - 1));
        }
        wide = true;
    }
    int offset = 1;
    int nextBit = 0;
    for (const RawField& f : raw) {
        const bool wideText = wide && f.type == 'C';
        const int length = f.length + (wideText ? f.decimals * 256 : 0);
        // A type '0' field named _NullFlags is not listed as a field; only its place is kept, for
        // bitSet.
        const bool systemField =
            f.type == '0' && f.name.compare("_NullFlags", Qt::CaseInsensitive) == 0;
        if (systemField) {
            nullFlagsOffset = offset;
            nullFlagsLength = length;
        } else {
            // A wide C field shows 0 decimals, because there the byte is part of the length.
            fields.append({decodeText(f.name), f.type, length, wideText ? 0 : f.decimals});
            offsets.push_back(offset);
            // Visual FoxPro gives each V and Q field a bit in _NullFlags, then each nullable
            // field one, in field order.
            NullBits bits;
            if (family == Family::VisualFoxPro) {
                if (f.type == 'V' || f.type == 'Q') bits.varLength = nextBit++;
                if (f.flags & kNullableFlag) bits.null = nextBit++;
            }
            nullBits.push_back(bits);
        }
        // The offset also advances over _NullFlags, so later fields keep their true positions in
        // the record.
        offset += length;
    }
}

void Table::Impl::indexRecords(quint32 declaredCount) {
    const qint64 available = (source.table.size() - dataStart) / recordLength;
    // Unlike the cap in parse, which takes the smaller count, this compares the declared count
    // with how many whole records the file holds, so a cut file is refused.
    if (qint64(declaredCount) > available) {
        throw tableError(source.path,
                         QStringLiteral("файл обрезан: в заголовке %1 записей, а в файле целиком "
                                        "помещается %2")
                             .arg(declaredCount)
                             .arg(available));
    }
    shownRecords.reserve(declaredCount);
    const char* data = source.table.constData() + dataStart;
    for (quint32 i = 0; i < declaredCount; ++i) {
        // Only the first byte is checked, and any value other than '*' counts as a live record.
        if (data[qint64(i) * recordLength] != kDeletedMark) shownRecords.push_back(i);
    }
}

void Table::Impl::chooseCodePage(const QString& encoding, const std::vector<RawField>& raw) {
    const QString wanted = encoding.trimmed();
    // An encoding the user names wins over anything the file declares. An unknown name is an
    // error, not a fallback to guessing.
    if (!wanted.isEmpty() && wanted != auto_()) {
        const auto named = codePageByName(wanted);
        if (!named) throw Error(QStringLiteral("Неизвестная кодировка «%1».").arg(wanted));
        page = *named;
        return;
    }
    // Header byte 29 is the language driver. A driver byte that names a page with no table of our
    // own goes to the system's converter at once.
    const quint8 driver = quint8(source.table[29]);
    std::optional<CodePage> declared = codePageOfDriverId(driver);
    if (!declared) {
        if (const auto foreign = foreignCodePageOfDriverId(driver)) {
            useForeignPage(*foreign);
            return;
        }
    }
    // A dBase 7 table may name its driver as text at offset 32 instead.
    if (!declared && family == Family::DBase7) {
        declared = codePageOfDriverName(QByteArrayView(source.table.constData() + 32, 32));
    }
    // A .cpg that does not look like a code page name is ignored, and encodingNote later tells the
    // user so.
    if (!declared && !source.cpg.isEmpty() && !namesCodePage(source.cpg)) cpgIgnored = true;
    // Only a plausible .cpg is read: our own tables first, the system's converters second.
    if (!declared && !source.cpg.isEmpty() && !cpgIgnored) {
        declared = codePageOfCpg(source.cpg);
        if (!declared) {
            if (const auto foreign = foreignCodePageOfCpg(source.cpg)) {
                useForeignPage(*foreign);
                return;
            }
        }
    }
    if (declared) {
        page = *declared;
        return;
    }
    // With nothing declared, the page is guessed from the field names and the text of C and V
    // fields.
    detected = true;
    // UTF-8 first: its multi-byte letters would otherwise count as Russian letters of
    // either single-byte page.
    Utf8Guess utf8;
    RussianGuess guess;
    std::vector<std::pair<qint64, qint64>> textSpans;
    qint64 offset = 1;
    for (const RawField& f : raw) {
        utf8.add(f.name);
        guess.add(f.name);
        // Offsets here use plain lengths, because layOut has not yet decided about wide C fields;
        // spans that reach past recordLength are skipped below.
        if (f.type == 'C' || f.type == 'V') textSpans.emplace_back(offset, f.length);
        offset += f.length;
    }
    // The layout is not checked yet: read only what lies inside the file.
    const qint64 size = source.table.size();
    const quint32 count = le32(source.table.constData() + 4);
    // Reads at most kMaxGuessBytes of records and never past the end of the file. The loop stops
    // early once RussianGuess has enough evidence.
    const qint64 end = std::min(size, dataStart + kMaxGuessBytes);
    for (qint64 i = 0; i < count && !guess.hasEnoughEvidence(); ++i) {
        const qint64 start = dataStart + i * recordLength;
        if (start + recordLength > end) break;
        if (source.table[start] == kDeletedMark) continue;
        for (const auto& [at, length] : textSpans) {
            if (at + length > recordLength) continue;
            const QByteArrayView text(source.table.constData() + start + at, length);
            utf8.add(text);
            guess.add(text);
        }
    }
    // UTF-8 is chosen only when every sequence was valid and some text went beyond ASCII;
    // otherwise RussianGuess picks the page.
    page = utf8.isUtf8() ? CodePage::Utf8 : guess.result();
}

void Table::Impl::useForeignPage(const QByteArray& name) {
    // The converter is built at once, so an unsupported page fails when the table opens, with
    // advice to pick an encoding by hand, rather than on the first cell.
    foreignDecoder = QStringDecoder(name.constData());
    if (!foreignDecoder.isValid()) {
        throw tableError(source.path,
                         QStringLiteral("в ней объявлена кодировка %1, а она не поддерживается; "
                                        "выберите кодировку в списке вручную")
                             .arg(QString::fromLatin1(name)));
    }
    // foreignPage is set only after the decoder has proved valid; decodeText and encoding() test
    // it.
    foreignPage = name;
}

QString Table::Impl::decodeText(QByteArrayView bytes) const {
    if (foreignPage.isEmpty()) return decode(bytes, page);
    // The state is reset for each cell, so a sequence cut off at the end of one value does not
    // spill into the next.
    foreignDecoder.resetState();
    return foreignDecoder.decode(bytes);
}

QByteArray Table::Impl::decodeUtf8(QByteArrayView bytes) const {
    // Our own tables decode straight to UTF-8; a system converter goes through QString first.
    return foreignPage.isEmpty() ? decodeToUtf8(bytes, page) : decodeText(bytes).toUtf8();
}

// Bit n is bit n % 8 of byte n / 8 in _NullFlags, counted from the least significant bit, so bit
// 10 is bit 2 of the second byte. A negative bit, a table without the field, or a bit past its
// length reads as clear.
bool Table::Impl::bitSet(const char* record, int bit) const {
    if (bit < 0 || nullFlagsOffset < 0 || bit / 8 >= nullFlagsLength) return false;
    return (quint8(record[nullFlagsOffset + bit / 8]) >> (bit % 8)) & 1;
}

// The bytes of a cell that hold its value: a varying-length field's own length, nothing
// for a null.
QByteArrayView Table::Impl::cellBytes(const char* record, size_t field) const {
    const Field& f = fields[qsizetype(field)];
    QByteArrayView bytes(record + offsets[field], f.length);
    const NullBits& bits = nullBits[field];
    // A null cell gives an empty view, which valueText turns into an empty text.
    if (bitSet(record, bits.null)) return {};
    // With the varying bit set, the last byte holds the used length, capped to the bytes before
    // it. In a 10-byte field ending in 3 the value is the first 3 bytes; ending in 200, the first
    // 9.
    if (bitSet(record, bits.varLength) && !bytes.isEmpty()) {
        const qsizetype used = quint8(bytes.back());
        bytes = bytes.first(std::min(used, bytes.size() - 1));
    }
    return bytes;
}

bool Table::Impl::needsMemo() const {
    return std::any_of(fields.cbegin(), fields.cend(),
                       [](const Field& f) { return f.type == 'M'; });
}

void Table::Impl::checkMemo() {
    if (!needsMemo()) return;
    // A table with M fields but no memo file is refused, even when every memo pointer is blank.
    if (source.memoFormat == MemoFormat::None) {
        throw tableError(source.path, QStringLiteral("не найден файл примечаний (.dbt или .fpt) "
                                                     "для его полей типа M"));
    }
    const QByteArray& m = source.memo;
    if (source.memoFormat == MemoFormat::FoxPro) {
        if (m.size() < 8) throw memoError(QStringLiteral("нет заголовка"));
        // A FoxPro memo keeps its block size big-endian at byte 6, and zero is refused because
        // memoText multiplies by it.
        memoBlockSize = be16(m.constData() + 6);
        if (memoBlockSize == 0) throw memoError(QStringLiteral("нулевой размер блока"));
        return;
    }
    // dBase III always uses 512-byte blocks; dBase IV and later write the size at 20.
    memoBlockSize = kDBase3MemoBlock;
    // For version 0x83 tables the block size stays 512 whatever the memo header says.
    if (version != 0x83 && m.size() >= 22 && le16(m.constData() + 20) != 0) {
        memoBlockSize = le16(m.constData() + 20);
    }
}

QString Table::Impl::memoText(QByteArrayView pointer) const {
    const auto block = memoBlock(pointer);
    if (!block) return {};
    const QByteArray& m = source.memo;
    // The block number times the block size gives the byte offset: block 3 with 64-byte blocks
    // starts at 192.
    const qint64 start = qint64(*block) * memoBlockSize;
    if (start >= m.size()) {
        throw memoError(QStringLiteral("ссылка на блок %1 за концом файла").arg(*block));
    }
    const char* p = m.constData() + start;
    const qint64 left = m.size() - start;
    if (source.memoFormat == MemoFormat::FoxPro) {
        if (left < 8) throw memoError(QStringLiteral("блок %1 обрезан").arg(*block));
        // A FoxPro block starts with a big-endian type and length. Only type 1 is shown as text;
        // any other type gives an empty cell.
        const quint32 type = be32(p);
        const qint64 length = be32(p + 4);
        if (length > left - 8) throw memoError(QStringLiteral("блок %1 обрезан").arg(*block));
        constexpr quint32 kTextMemo = 1;
        return type == kTextMemo ? decodeText({p + 8, length}) : QString();
    }
    // Without the dBase IV header, the text runs from the block start to the first 0x1A, or to the
    // end of the file if there is none.
    QByteArrayView text(p, left);
    // dBase IV and later start a block with FF FF 08 00 and the length, header included.
    if (left >= 8 && quint8(p[0]) == 0xFF && quint8(p[1]) == 0xFF && p[2] == 0x08 && p[3] == 0x00) {
        const qint64 length = le32(p + 4);
        // The counted length includes its 8-byte header, so a value below 8 or past the end of the
        // file is damage.
        if (length < 8 || length > left) {
            throw memoError(QStringLiteral("блок %1 обрезан").arg(*block));
        }
        text = QByteArrayView(p + 8, length - 8);
        // Some writers end the text inside the counted length with 0x1F.
        if (const qsizetype unitEnd = text.indexOf(kMemoUnitEnd); unitEnd >= 0) {
            text = text.first(unitEnd);
        }
    }
    const qsizetype end = text.indexOf(kMemoEnd);
    return decodeText(end < 0 ? text : text.first(end));
}

QString Table::Impl::valueText(const Field& field, QByteArrayView bytes) const {
    switch (field.type) {
        case 'V':  // Visual FoxPro varchar
        case 'Q':  // and varbinary, shown as text as well
            // V and Q are read only in Visual FoxPro tables; in other families these letters give
            // empty cells.
            if (family != Family::VisualFoxPro) return {};
            [[fallthrough]];
        case 'C': {
            // Trailing NULs are cut, but trailing spaces are kept as stored.
            qsizetype length = bytes.size();
            while (length > 0 && bytes[length - 1] == '\0') --length;
            return decodeText(bytes.first(length));
        }
        case 'N':
        case 'F':
            return numericText(bytes);
        case 'D':
            return storedDateText(bytes);
        case 'L':
            return logicalText(bytes);
        case 'M':
            return memoText(bytes);
        case 'I':
        case '+':
            if (bytes.size() != 4) return {};
            return QString::number(family == Family::DBase7 ? sortableInt32(bytes.data())
                                                            : qint32(le32(bytes.data())));
        case 'B':
            // B is read as a little-endian double only outside dBase 7; there it gives an empty
            // cell.
            if (bytes.size() != 8 || family == Family::DBase7) return {};
            return doubleText(std::bit_cast<double>(le64(bytes.data())));
        case 'O':
            if (bytes.size() != 8) return {};
            return doubleText(family == Family::DBase7 ? sortableDouble(bytes.data())
                                                       : std::bit_cast<double>(le64(bytes.data())));
        case 'Y':
            return bytes.size() == 8 ? currencyText(bytes) : QString();
        case 'T':
            // T always holds the two longs; @ tries the dBase 7 double first.
            return bytes.size() == 8 ? julianTimestampText(bytes) : QString();
        case '@':
            return bytes.size() == 8 ? timestampText(bytes, family) : QString();
        default:
            // Any other type letter gives an empty cell.
            return {};
    }
}

// Table can only be moved. These members are defined here, where Impl is complete, because Impl
// owns the mapped files.
Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::~Table() = default;

// For bytes already in hand, the source's memo is taken as given. Only a bad_alloc during parsing
// becomes the out-of-memory message.
Table Table::fromSource(Source source, const QString& encoding) {
    auto impl = std::make_unique<Impl>();
    impl->source = std::move(source);
    try {
        impl->parse(encoding);
    } catch (const std::bad_alloc&) {
        throw tableError(impl->source.path, outOfMemory());
    }
    impl->checkMemo();
    return Table(std::move(impl));
}

// A bad_alloc anywhere in reading or parsing becomes a table error with the out-of-memory reason;
// other errors pass through unchanged.
Table Table::open(const QString& path, const QString& encoding) {
    try {
        return openFile(path, encoding);
    } catch (const std::bad_alloc&) {
        throw tableError(QFileInfo(path).absoluteFilePath(), outOfMemory());
    }
}

Table Table::openFile(const QString& path, const QString& encoding) {
    auto impl = std::make_unique<Impl>();
    Source& s = impl->source;
    s.path = QFileInfo(path).absoluteFilePath();
    s.table = readWhole(s.path, impl->tableFile, s.path, false);
    // The family is read before parsing only to pick which memo suffix to try first. An unknown
    // version is left for parse to report.
    const auto family = s.table.isEmpty() ? std::nullopt : familyOf(quint8(s.table[0]));
    const bool foxFirst = family == Family::FoxPro || family == Family::VisualFoxPro;
    const QStringList memoSuffixes =
        foxFirst ? QStringList{"fpt", "dbt"} : QStringList{"dbt", "fpt"};
    if (const auto memo = findBeside(s.path, memoSuffixes)) {
        s.memoPath = *memo;
        // The suffix of the file found decides the memo format, not the table's family.
        s.memoFormat = memo->endsWith(QLatin1String("fpt"), Qt::CaseInsensitive)
                           ? MemoFormat::FoxPro
                           : MemoFormat::DBase;
    }
    if (const auto cpg = findBeside(s.path, {QStringLiteral("cpg")})) {
        QFile file(*cpg);
        // A .cpg is a few bytes; anything larger is not one (namesCodePage says so).
        if (file.open(QIODevice::ReadOnly)) s.cpg = file.read(kMaxCpgBytes + 1);
        s.cpgPath = *cpg;
    }
    // parse runs before the memo is read, because needsMemo depends on the fields it lists.
    impl->parse(encoding);
    // The memo file is read only when a field needs it, so a stray one does no harm.
    if (impl->needsMemo() && s.memoFormat != MemoFormat::None) {
        s.memo = readWhole(s.memoPath, impl->memoFile, s.path, true);
    }
    impl->checkMemo();
    return Table(std::move(impl));
}

const QList<Field>& Table::fields() const { return impl_->fields; }

// Deleted records are not counted.
int Table::recordCount() const { return int(impl_->shownRecords.size()); }

// record counts from 1 over live records and field counts from 0 over listed fields; both messages
// number them from 1.
void Table::checkCell(int record, int field) const {
    const Impl& d = *impl_;
    if (record < 1 || record > recordCount()) {
        throw Error(QStringLiteral("В таблице «%1» нет записи %2: записей в ней %3.")
                        .arg(shown(d.source.path))
                        .arg(record)
                        .arg(recordCount()));
    }
    if (field < 0 || field >= d.fields.size()) {
        throw Error(QStringLiteral("В таблице «%1» нет столбца %2: столбцов в ней %3.")
                        .arg(shown(d.source.path))
                        .arg(field + 1)
                        .arg(d.fields.size()));
    }
}

QString Table::text(int record, int field) const {
    checkCell(record, field);
    const Impl& d = *impl_;
    // record - 1 turns the 1-based record number into an index into shownRecords.
    return d.valueText(d.fields[field], d.cellBytes(d.record(record - 1), size_t(field)));
}

// For bulk loads, C fields, and V and Q fields in Visual FoxPro, decode straight to UTF-8 without
// a QString per cell, cutting trailing NULs as valueText does. Other types go through text().
QByteArray Table::textUtf8(int record, int field) const {
    checkCell(record, field);
    const Impl& d = *impl_;
    const Field& f = d.fields[field];
    const bool varying = (f.type == 'V' || f.type == 'Q') && d.family == Family::VisualFoxPro;
    if (f.type != 'C' && !varying) return text(record, field).toUtf8();
    QByteArrayView bytes = d.cellBytes(d.record(record - 1), size_t(field));
    while (!bytes.isEmpty() && bytes.back() == '\0') bytes.chop(1);
    return d.decodeUtf8(bytes);
}

// The name of a system converter as given, otherwise the name of our own page.
QString Table::encoding() const {
    return impl_->foreignPage.isEmpty() ? codePageName(impl_->page)
                                        : QString::fromLatin1(impl_->foreignPage);
}

bool Table::encodingDetected() const { return impl_->detected; }

// Empty unless a .cpg was set aside as no code page name; the note then names that file.
QString Table::encodingNote() const {
    if (!impl_->cpgIgnored) return {};
    const QString name = impl_->source.cpgPath.isEmpty()
                             ? QStringLiteral(".cpg")
                             : QFileInfo(impl_->source.cpgPath).fileName();
    return QStringLiteral(
               "Файл «%1» рядом с таблицей не называет кодировку и не учтён; "
               "кодировка определена по тексту.")
        .arg(name);
}

QString Table::path() const { return impl_->source.path; }

}  // namespace dbf
