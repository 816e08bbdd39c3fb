/*
 * Reads Excel BIFF2–8 workbooks, bare or inside an OLE compound file, into a SheetTable.
 * RecordReader walks the little-endian record stream. BiffBook first reads the book globals:
 * shared strings, the sheet list, code page, date mode, number formats and XF records. It then
 * reads the cell records of the one chosen sheet into SheetCells, turning numbers, dates,
 * booleans, errors and cached formula results into cell text. Byte strings of BIFF2–5 are decoded
 * with the declared or chosen code page, so sheet names are decoded only after the globals have
 * been read. Every LimitError, whether from the reader or from the cell store, reaches parseXls()
 * and becomes an Error naming the file.
 */
#include "sources/xls_table.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "codepages/code_pages.h"
#include "sources/cell_values.h"
#include "sources/compound_file.h"
#include "sources/sheet_cells.h"
#include "sources/workbook_sheets.h"

namespace sources {
namespace {

// Record numbers. BIFF2 has cell records of its own (a 3-byte attribute block in place
// of the 2-byte XF index); the later versions share one layout.
enum Record : quint16 {
    kBof2 = 0x0009,
    kBof3 = 0x0209,
    kBof4 = 0x0409,
    kBof = 0x0809,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kCodePage = 0x0042,
    kDateMode = 0x0022,
    kFormat2 = 0x001E,
    kFormat = 0x041E,
    kXf2 = 0x0043,
    kXf3 = 0x0243,
    kXf4 = 0x0443,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kBoundSheet = 0x0085,
    kBundleSheet = 0x008F,
    kInteger2 = 0x0002,
    kNumber2 = 0x0003,
    kLabel2 = 0x0004,
    kBoolErr2 = 0x0005,
    kFormula = 0x0006,  // BIFF2 and BIFF5-8, each in its own layout
    kString2 = 0x0007,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kFormula3 = 0x0206,
    kString = 0x0207,
    kFormula4 = 0x0406,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kLabelSst = 0x00FD,
    kMergedCells = 0x00E5,
};

constexpr quint16 kWorkbookGlobals = 0x0005;
constexpr quint16 kWorkbookGlobals4 = 0x0100;
// 31.12.9999, the last day a spreadsheet shows as a date.
constexpr double kLastSerial = 2958465;

// The bytes are put together by hand, so the result is the same on any host byte order; callers
// check the record length before reading.
quint16 le16(const char* p) { return quint16(quint8(p[0]) | quint16(quint8(p[1])) << 8); }
quint32 le32(const char* p) { return quint32(le16(p)) | quint32(le16(p + 2)) << 16; }
// The eight bytes are a little-endian IEEE double, copied bit for bit.
double leDouble(const char* p) {
    const quint64 bits = quint64(le32(p)) | quint64(le32(p + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An RK number: a 30-bit integer or the upper 30 bits of a double, perhaps divided by 100.
double rkValue(quint32 rk) {
    // With bit 1 set, the upper 30 bits are a signed integer, shifted down arithmetically. With
    // bit 1 clear, they are the top 30 bits of a double whose low 34 bits are zero. Bit 0 divides
    // the value by 100: rk = 12345 << 2 | 3 gives 123.45.
    double value;
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 1 ? value / 100 : value;
}

QByteArray errorText(quint8 code) {
    // Codes outside this table give an empty text, which addError() turns into an unreadable cell.
    switch (code) {
        case 0x00:
            return "#NULL!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALUE!";
        case 0x17:
            return "#REF!";
        case 0x1D:
            return "#NAME?";
        case 0x24:
            return "#NUM!";
        case 0x2A:
            return "#Н/Д";
        default:
            return {};
    }
}

// Elapsed time ("[h]:mm:ss"): hours go on past 24.
bool isElapsedFormat(QStringView code) {
    // Scans only outside quoted text, and a backslash escapes the next character, so a quoted
    // "[h]" or an escaped \[h is not an elapsed unit.
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != QLatin1Char('"');
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char(';')) {
            return false;
        } else if (c == QLatin1Char('[') && i + 1 < code.size()) {
            const QChar unit = code[i + 1].toLower();
            if (unit == u'h' || unit == u'm' || unit == u's') return true;
        }
    }
    return false;
}

QByteArray elapsedText(double days) {
    // Rounded to whole seconds, and hours do not wrap at 24: 1.5 days gives 129600 s, written
    // 36:00:00. A negative value keeps its sign in front.
    const qint64 total = std::llround(std::fabs(days) * 86400);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%02lld:%02d:%02d", days < 0 ? "-" : "",
                  static_cast<long long>(total / 3600), int(total / 60 % 60), int(total % 60));
    return buffer;
}

struct NumberFormat {
    DateKind kind = DateKind::None;
    bool elapsed = false;
};

NumberFormat formatOfCode(QStringView code) {
    // An elapsed format becomes a time kind with the elapsed flag set, and addNumber() checks that
    // flag before any date handling.
    if (isElapsedFormat(code)) return {DateKind::Time, true};
    return {dateKindOfFormatCode(code), false};
}

// One record of the stream.
struct Rec {
    quint16 id = 0;
    QByteArrayView data;
    qsizetype offset = 0;  // of its header in the stream
};

class RecordReader {
  public:
    explicit RecordReader(QByteArrayView stream, qsizetype from = 0) : stream_(stream), at_(from) {}

    // False at the end of the stream; a record cut by the end throws LimitError.
    bool next(Rec& r) {
        // Fewer than four bytes left, including a trailing partial header, end the stream quietly.
        if (at_ + 4 > stream_.size()) return false;
        const quint16 length = le16(stream_.data() + at_ + 2);
        // A header whose length runs past the stream throws, so every Rec handed out lies wholly
        // inside the stream.
        if (at_ + 4 + length > stream_.size())
            throw LimitError(QStringLiteral("книга Excel повреждена или обрезана"));
        r.id = le16(stream_.data() + at_);
        r.data = stream_.sliced(at_ + 4, length);
        r.offset = at_;
        at_ += 4 + length;
        return true;
    }
    // The next record's number without reading it; 0 at the end.
    quint16 peek() const { return at_ + 4 <= stream_.size() ? le16(stream_.data() + at_) : 0; }

  private:
    QByteArrayView stream_;
    qsizetype at_;
};

bool isBof(quint16 id) { return id == kBof2 || id == kBof3 || id == kBof4 || id == kBof; }

// Reads forward through a record and the CONTINUE records after it, as BIFF8 splits
// long strings: a string's characters may go on in the next record, which then starts
// with a new option byte saying whether they are one or two bytes each.
class Pieces {
  public:
    explicit Pieces(std::vector<QByteArrayView> pieces) : pieces_(std::move(pieces)) {}

    // Empty pieces are passed over, so the end comes only when no bytes remain in any piece.
    bool atEnd() {
        skipEmpty();
        return piece_ >= pieces_.size();
    }
    std::optional<quint8> byte() {
        skipEmpty();
        if (piece_ >= pieces_.size()) return std::nullopt;
        // skipEmpty() leaves at_ inside a non-empty piece, so the index is in range.
        return quint8(pieces_[piece_][at_++]);
    }
    // Reads little-endian across pieces with no option byte between them; gives nullopt if the
    // data ends partway.
    std::optional<quint32> number(int bytes) {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto b = byte();
            if (!b) return std::nullopt;
            value |= quint32(*b) << (8 * i);
        }
        return value;
    }
    // Returns false when the data ends before count bytes are passed; a count of 0 always
    // succeeds.
    bool skip(quint64 count) {
        while (count > 0) {
            skipEmpty();
            if (piece_ >= pieces_.size()) return false;
            const quint64 take = qMin<quint64>(count, quint64(pieces_[piece_].size() - at_));
            at_ += qsizetype(take);
            count -= take;
        }
        return true;
    }
    // count characters, one or two bytes each as `wide` says, into UTF-16.
    bool characters(quint32 count, bool wide, QString& out) {
        out.clear();
        while (count > 0) {
            // Only characters() treats a piece boundary as a restart: the first byte of the next
            // piece is a new option byte, and its bit 0 sets the width for the rest of the string.
            if (piece_ < pieces_.size() && at_ >= pieces_[piece_].size()) {
                // The characters go on in the next piece, after an option byte of its own.
                ++piece_;
                at_ = 0;
                // A continuation that is missing or empty makes the string unreadable.
                if (piece_ >= pieces_.size() || pieces_[piece_].isEmpty()) return false;
                wide = (quint8(pieces_[piece_][0]) & 1) != 0;
                at_ = 1;
                continue;
            }
            if (piece_ >= pieces_.size()) return false;
            const QByteArrayView p = pieces_[piece_];
            const qsizetype width = wide ? 2 : 1;
            const qsizetype fit = (p.size() - at_) / width;
            // One byte left in a two-byte piece cannot hold a character, so it is dropped and the
            // next pass of the loop moves on to the following piece.
            if (fit == 0) {
                at_ = p.size();  // a stray half character
                continue;
            }
            // Takes as many whole characters as this piece holds, up to the number still needed.
            const qsizetype take = qMin<qsizetype>(fit, count);
            const char* d = p.data() + at_;
            if (wide) {
                for (qsizetype i = 0; i < take; ++i) out += QChar(le16(d + 2 * i));
            } else {
                out += QString::fromLatin1(d, take);
            }
            at_ += take * width;
            count -= quint32(take);
        }
        return true;
    }

  private:
    void skipEmpty() {
        while (piece_ < pieces_.size() && at_ >= pieces_[piece_].size()) {
            ++piece_;
            at_ = 0;
        }
    }
    std::vector<QByteArrayView> pieces_;
    size_t piece_ = 0;
    qsizetype at_ = 0;
};

// A BIFF8 Unicode string in one record: 2-byte count (1 byte in sheet names), options,
// rich-text and phonetic counts, characters. Nullopt if it does not fit.
std::optional<QString> unicodeString(QByteArrayView data, qsizetype& at, int countBytes) {
    // The count and the option byte must be in range. On success, at ends just past the
    // characters.
    if (at + countBytes + 1 > data.size()) return std::nullopt;
    const quint32 count = countBytes == 1 ? quint8(data[at]) : le16(data.data() + at);
    at += countBytes;
    const quint8 options = quint8(data[at++]);
    const bool wide = options & 1;
    // Bit 3 announces a 2-byte rich-text run count and bit 2 a 4-byte phonetic size; both are
    // skipped, and the characters follow them.
    if (options & 8) at += 2;
    if (options & 4) at += 4;
    const qsizetype bytes = qsizetype(count) * (wide ? 2 : 1);
    // This check also covers the skipped counts, because at has already moved past them.
    if (at + bytes > data.size()) return std::nullopt;
    QString text;
    if (wide) {
        text.reserve(count);
        for (quint32 i = 0; i < count; ++i) text += QChar(le16(data.data() + at + 2 * i));
    } else {
        // Narrow characters are the low bytes of UTF-16, so Latin-1 decoding gives them exactly.
        text = QString::fromLatin1(data.data() + at, bytes);
    }
    at += bytes;
    return text;
}

struct Sheet {
    QByteArray rawName;  // BIFF5 names wait for the code page
    QString name;
    // Compared against the BOF offsets found in the stream; stays -1 until a sheet record sets it.
    qsizetype position = -1;  // of its BOF in the stream, as the book says
};

class BiffBook {
  public:
    BiffBook(const QString& path, QByteArrayView stream, const OpenOptions& options)
        : path_(path), stream_(stream), options_(options) {
        // A code page chosen in the window wins over the one the book declares.
        if (!options.encoding.isEmpty() && options.encoding != encodingNames().constFirst()) {
            // A name that codePageByName() does not know leaves cp1251 in place and pageChosen_
            // false, so a page the book declares can still apply.
            if (const auto page = codepages::codePageByName(options.encoding)) {
                page_ = *page;
                codePageName_ = codepages::codePageName(*page);
                pageChosen_ = true;
            }
        }
    }

    std::unique_ptr<TableSource> read() {
        RecordReader reader(stream_);
        Rec bof;
        // The stream must open with a BOF of at least four bytes, holding the version and the
        // substream type.
        if (!reader.next(bof) || !isBof(bof.id) || bof.data.size() < 4)
            throw LimitError(QStringLiteral("в файле нет книги Excel"));
        version_ = versionOf(bof);
        const quint16 type = le16(bof.data.data() + 2);
        std::vector<qsizetype> substreams = topLevelSubstreams();
        int shown = 0;
        qsizetype sheetStart = 0;
        // A globals substream means a workbook with a sheet list; otherwise the stream is a single
        // sheet.
        if (type == kWorkbookGlobals || type == kWorkbookGlobals4) {
            readGlobals();
            // Sheet names are decoded only now, after the globals have set the code page.
            decodeSheetNames();
            // Sheets after the globals whose BOF says worksheet (or macro sheet, which
            // holds cells too); charts and modules are no tables.
            std::vector<std::pair<QString, qsizetype>> tables;
            for (size_t i = 0; i < sheets_.size(); ++i) {
                qsizetype at = sheets_[i].position;
                // When the recorded position is not a substream start, the sheet is taken as
                // substream i+1, since substream 0 is the globals. So sheet 0 maps to
                // substreams[1].
                if (std::find(substreams.begin(), substreams.end(), at) == substreams.end())
                    at = i + 1 < substreams.size() ? substreams[i + 1] : -1;
                if (at >= 0 && holdsCells(at)) tables.emplace_back(sheets_[i].name, at);
            }
            if (sheets_.empty()) {
                // A BIFF4 workbook, or a book that lists no sheets: its substreams in order.
                for (size_t i = 1; i < substreams.size(); ++i)
                    if (holdsCells(substreams[i]))
                        tables.emplace_back(QStringLiteral("Лист%1").arg(tables.size() + 1),
                                            substreams[i]);
            }
            if (tables.empty()) throw LimitError(QStringLiteral("в книге нет листов"));
            for (const auto& t : tables) names_ << t.first;
            // The index is into names_, which lists only the kept sheets, so it also indexes
            // tables.
            shown = chooseSheet(path_, names_, options_);
            sheetStart = tables[size_t(shown)].second;
        } else {
            // A worksheet on its own (BIFF2-4): its formats come within it.
            names_ << QStringLiteral("Лист1");
            shown = chooseSheet(path_, names_, options_);
            // Its formats then come inside the sheet, and readSheet() reads them as it goes.
            ownFormats_ = true;
        }
        // sheetStart stays 0 for a single sheet, so reading begins at the sheet's own BOF.
        readSheet(sheetStart);
        cells_.finish();
        auto table = std::make_unique<SheetTable>(path_, std::move(cells_));
        table->setSheets(names_, shown);
        // A book without a CODEPAGE record is read in cp1251 unless the user chose another:
        // that page is not the book's word, and the window says so.
        if (version_ <= 5) table->setEncoding(codePageName_, !pageChosen_ && !pageDeclared_);
        return table;
    }

  private:
    static int versionOf(const Rec& bof) {
        switch (bof.id) {
            case kBof2:
                return 2;
            case kBof3:
                return 3;
            case kBof4:
                return 4;
            default:
                break;
        }
        // BIFF5 and BIFF8 share one BOF record number and differ only in the version word at its
        // start.
        const quint16 v = le16(bof.data.data());
        if (v == 0x0500) return 5;
        if (v == 0x0600) return 8;
        // Some writers leave the version out; BIFF8's BOF is the longer one.
        return bof.data.size() >= 16 ? 8 : 5;
    }

    // Where each substream of the stream begins (a BOF at depth 0; charts within a
    // sheet have BOF and EOF of their own).
    std::vector<qsizetype> topLevelSubstreams() const {
        std::vector<qsizetype> starts;
        RecordReader reader(stream_);
        Rec r;
        int depth = 0;
        try {
            // Depth counts nested BOF/EOF pairs, so a chart's BOF inside a sheet is not taken for
            // a new substream.
            while (reader.next(r)) {
                if (isBof(r.id)) {
                    if (depth == 0) starts.push_back(r.offset);
                    ++depth;
                } else if (r.id == kEof && depth > 0) {
                    --depth;
                }
            }
        } catch (const LimitError&) {
            // A cut in a later sheet shows when that sheet is read.
        }
        return starts;
    }

    bool holdsCells(qsizetype at) const {
        RecordReader reader(stream_, at);
        Rec bof;
        // Only the BOF's substream type is looked at; a position past the stream, or one without a
        // BOF, holds no cells.
        if (!reader.next(bof) || !isBof(bof.id) || bof.data.size() < 4) return false;
        const quint16 type = le16(bof.data.data() + 2);
        return type == 0x0010 || type == 0x0040;
    }

    void readGlobals() {
        RecordReader reader(stream_);
        Rec r;
        // Skips the globals' own BOF, which read() has already checked.
        reader.next(r);
        while (reader.next(r)) {
            if (r.id == kEof) return;
            if (r.id == kSst) {
                std::vector<QByteArrayView> pieces{r.data};
                Rec more;
                while (reader.peek() == kContinue && reader.next(more)) pieces.push_back(more.data);
                readSharedStrings(std::move(pieces));
            } else if (r.id == kBoundSheet) {
                readBoundSheet(r.data);
            } else if (r.id == kBundleSheet) {
                readBundleSheet(r.data);
            } else {
                // Every other record goes to readBookRecord(), which ignores the kinds it does not
                // handle.
                readBookRecord(r);
            }
        }
    }

    // Records of the book as a whole: in the globals of BIFF5-8, within the sheet in BIFF2-4.
    void readBookRecord(const Rec& r) {
        const char* d = r.data.data();
        const qsizetype n = r.data.size();
        switch (r.id) {
            case kFilePass:
                // An encrypted book is refused before any of its records are misread as cells.
                throw LimitError(QStringLiteral("книга защищена паролем"));
            case kCodePage:
                if (n >= 2) setCodePage(le16(d));
                break;
            case kDateMode:
                // Only a value of exactly 1 switches to the 1904 date base.
                if (n >= 2) date1904_ = le16(d) == 1;
                break;
            case kFormat:
            case kFormat2:
                readFormat(r);
                break;
            case kXf:
                // XFs are numbered by their order: the position in xfFormats_ is the XF index that
                // cells refer to, and the value is its format id, taken from bytes 2–3 in BIFF5–8.
                if (n >= 4) xfFormats_.push_back(le16(d + 2));
                break;
            case kXf3:
            case kXf4:
                // BIFF3 and BIFF4 XFs hold the format id in a single byte at offset 1.
                if (n >= 2) xfFormats_.push_back(quint8(d[1]));
                break;
            default:
                break;
        }
    }

    void readFormat(const Rec& r) {
        const QByteArrayView d = r.data;
        int id = 0;
        QString code;
        if (version_ >= 8) {
            if (d.size() < 2) return;
            id = le16(d.data());
            qsizetype at = 2;
            const auto text = unicodeString(d, at, 2);
            if (!text) return;
            code = *text;
        } else {
            // BIFF2-4 number their formats by order; BIFF5 says the number.
            qsizetype at = 0;
            if (version_ == 5) {
                if (d.size() < 2) return;
                id = le16(d.data());
                at = 2;
            } else {
                // BIFF2–4 format ids follow the order of the FORMAT records, counted from 0.
                id = formatsInOrder_++;
                // The later FORMAT record number has two bytes before the length byte; the BIFF2
                // one has none.
                if (r.id == kFormat) at = 2;
            }
            if (at >= d.size()) return;
            const int length = quint8(d[at]);
            // The code's length byte is clamped to what the record actually holds.
            code = decode(d.sliced(at + 1, qMin<qsizetype>(length, d.size() - at - 1)));
        }
        // A later FORMAT with the same id replaces the earlier one.
        formats_[id] = formatOfCode(code);
    }

    void readBoundSheet(QByteArrayView d) {
        if (d.size() < 7) return;
        Sheet sheet;
        sheet.position = qsizetype(le32(d.data()));
        if (version_ >= 8) {
            qsizetype at = 6;
            if (const auto name = unicodeString(d, at, 1)) sheet.name = *name;
        } else {
            const int length = quint8(d[6]);
            // BIFF5 names are kept as bytes; decodeSheetNames() decodes them once the code page is
            // known.
            sheet.rawName = d.sliced(7, qMin<qsizetype>(length, d.size() - 7)).toByteArray();
        }
        sheets_.push_back(std::move(sheet));
    }

    // BIFF4 workbooks: the stream position, then the name as a byte string at the end.
    void readBundleSheet(QByteArrayView d) {
        if (d.size() < 5) return;
        Sheet sheet;
        sheet.position = qsizetype(le32(d.data()));
        // The name's length byte is the first byte whose value equals the number of bytes after
        // it. In a 10-byte record with 5 at offset 4, the name is bytes 5–9. With no such byte,
        // the name stays empty.
        for (qsizetype at = 4; at < d.size(); ++at) {
            if (quint8(d[at]) == d.size() - at - 1) {
                sheet.rawName = d.sliced(at + 1).toByteArray();
                break;
            }
        }
        sheets_.push_back(std::move(sheet));
    }

    void decodeSheetNames() {
        for (size_t i = 0; i < sheets_.size(); ++i) {
            Sheet& s = sheets_[i];
            if (version_ < 8) s.name = decode(s.rawName);
            // Unnamed sheets become «ЛистN», with N counted from 1 over all listed sheets.
            if (s.name.isEmpty()) s.name = QStringLiteral("Лист%1").arg(i + 1);
        }
    }

    void readSharedStrings(std::vector<QByteArrayView> pieces) {
        Pieces in(std::move(pieces));
        // The first four bytes hold the total count, which is not needed; the unique count follows
        // them.
        if (!in.skip(4)) return;
        const auto unique = in.number(4);
        if (!unique) return;
        QString text;
        // The count is the writer's word: the strings end where the data ends.
        for (quint32 i = 0; i < *unique && !in.atEnd(); ++i) {
            const auto count = in.number(2);
            const auto options = in.byte();
            if (!count || !options) return;
            // The run count and the phonetic size come before the characters, but their data comes
            // after them, and the skip below passes over it.
            const auto runs = *options & 8 ? in.number(2) : std::optional<quint32>(0);
            const auto phonetic = *options & 4 ? in.number(4) : std::optional<quint32>(0);
            if (!runs || !phonetic) return;
            if (!in.characters(*count, *options & 1, text)) return;
            const QByteArray utf8 = text.toUtf8();
            // Each string is stored once in the cell buffer; LABELSST cells refer to it by offset
            // and length instead of copying it.
            shared_.emplace_back(cells_.appendText(utf8), utf8.size());
            // Any shortfall stops the table where it is: the strings read so far stay, and a later
            // index past them makes an unreadable cell.
            if (!in.skip(quint64(*runs) * 4 + *phonetic)) return;
        }
    }

    void setCodePage(quint16 number) {
        // BIFF8 texts say their own width; 1200 (UTF-16) means nothing to byte strings.
        if (pageChosen_ || version_ >= 8 || number == 1200) return;
        if (number == 367 || number == 32769) number = 1252;
        if (number == 32768) number = 10000;
        // pageDeclared_ is set even when the page then proves unsupported and the book is refused.
        pageDeclared_ = true;
        // The foreign decoder is dropped first, because decode() prefers it whenever it is valid.
        foreign_ = QStringDecoder();
        // Pages in the codepages tables are tried first; any others go to QStringDecoder by name.
        if (const auto page = codepages::codePageByName(QString::number(number))) {
            page_ = *page;
            codePageName_ = codepages::codePageName(*page);
            return;
        }
        QByteArray name;
        switch (number) {
            case 10000:
                name = "macintosh";
                break;
            case 10006:
                name = "x-mac-greek";
                break;
            case 10007:
                name = "x-mac-cyrillic";
                break;
            case 10029:
                name = "x-mac-centraleurroman";
                break;
            default:
                // Any other number is tried as «cp» followed by the number.
                name = "cp" + QByteArray::number(number);
                break;
        }
        foreign_ = QStringDecoder(name.constData());
        // An unsupported page refuses the book instead of guessing. A page the user picks in the
        // window sets pageChosen_, which makes this record be skipped.
        if (!foreign_.isValid()) {
            throw LimitError(QStringLiteral("книга в кодировке %1, а она не поддерживается; "
                                            "выберите кодировку в списке вручную")
                                 .arg(QString::fromLatin1(name)));
        }
        codePageName_ = QString::fromLatin1(name);
    }

    QString decode(QByteArrayView bytes) {
        // BIFF8 byte strings are compressed Unicode, the low bytes of UTF-16.
        if (version_ >= 8) return QString::fromLatin1(bytes);
        if (foreign_.isValid()) {
            // Reset for each string, so decoder state left by one text does not carry into the
            // next.
            foreign_.resetState();
            return foreign_.decode(bytes);
        }
        return codepages::decode(bytes, page_);
    }

    // The cell's number format: BIFF2 carries it in the cell's attributes, the later
    // versions through the cell's XF.
    NumberFormat formatOfCell(const char* d) const {
        int id;
        if (version_ == 2) {
            // BIFF2 cells carry the format id in the low six bits of the second attribute byte.
            id = quint8(d[5]) & 0x3F;
        } else {
            const quint16 xf = le16(d + 4);
            // An XF index past the XF records read gives no format, so the value shows as a plain
            // number.
            if (xf >= xfFormats_.size()) return {};
            id = xfFormats_[xf];
        }
        // The book's own FORMAT records win over the built-in ids.
        const auto found = formats_.find(id);
        if (found != formats_.end()) return found->second;
        // Only BIFF5 and later fall back on built-in format ids, and id 46 is taken as elapsed
        // time.
        if (version_ >= 5) {
            if (id == 46) return {DateKind::Time, true};
            return {dateKindOfBuiltinFormat(id), false};
        }
        return {};
    }

    void addNumber(int row, int column, double value, NumberFormat format) {
        // Infinite and NaN values are made unreadable instead of being shown.
        if (!std::isfinite(value)) {
            cells_.addUnreadable(row, column, "число не записано в файле как число");
            return;
        }
        if (format.kind == DateKind::None) {
            cells_.add(row, column, numberText(value));
        } else if (format.elapsed) {
            cells_.add(row, column, elapsedText(value));
        } else if (value < 0 || value >= kLastSerial + 1) {
            cells_.addUnreadable(
                row, column,
                "число " + numberText(value) + " в формате даты не соответствует никакой дате");
        } else {
            cells_.add(row, column, serialDateText(value, date1904_, format.kind));
        }
    }

    // A formula's cached result: a number, or a kind in the first byte when the last two
    // are FFFF (0 text in the next STRING record, 1 boolean, 2 error, 3 empty text).
    void addFormula(int row, int column, const char* result, NumberFormat format) {
        // An 8-byte result whose bytes 6–7 are not FFFF is a double.
        if (le16(result + 6) != 0xFFFF) {
            addNumber(row, column, leDouble(result), format);
            return;
        }
        switch (quint8(result[0])) {
            case 0:
                // The text comes in the STRING record expected next. Until then the cell is
                // pending, and it becomes unreadable if another cell record arrives first.
                pending_ = {row, column};
                break;
            case 1:
                cells_.add(row, column, result[2] ? "ИСТИНА" : "ЛОЖЬ");
                break;
            case 2:
                addError(row, column, quint8(result[2]));
                break;
            case 3:
                // An empty text result adds no cell, like any other empty text.
                break;
            default:
                cells_.addUnreadable(row, column, "у формулы результат неизвестного вида");
        }
    }

    void addError(int row, int column, quint8 code) {
        const QByteArray text = errorText(code);
        if (text.isEmpty())
            cells_.addUnreadable(row, column, "в ячейке ошибка неизвестного вида");
        else
            cells_.add(row, column, text);
    }

    // A formula whose text result was to follow in a STRING record that never came.
    void dropPending() {
        // Only a pending formula becomes unreadable; the pending place is cleared either way.
        if (pending_.first >= 0)
            cells_.addUnreadable(pending_.first, pending_.second,
                                 "у формулы нет сохранённого результата");
        pending_ = {-1, -1};
    }

    QString byteString(QByteArrayView d, qsizetype at, int countBytes) {
        // A missing count gives an empty text, and a count longer than the data is clamped to it.
        if (at + countBytes > d.size()) return {};
        const qsizetype length = countBytes == 1 ? quint8(d[at]) : le16(d.data() + at);
        at += countBytes;
        return decode(d.sliced(at, qMin<qsizetype>(length, d.size() - at)));
    }

    // A text record's string: BIFF8 Unicode, BIFF3-7 a byte string with a 2-byte count.
    QString recordString(QByteArrayView d, qsizetype at) {
        // A BIFF8 string that does not fit gives an empty text.
        if (version_ >= 8) return unicodeString(d, at, 2).value_or(QString());
        return byteString(d, at, 2);
    }

    void readSheet(qsizetype start) {
        RecordReader reader(stream_, start);
        Rec r;
        // Skips the sheet's BOF, which read() or holdsCells() has already checked.
        reader.next(r);  // its BOF
        int depth = 0;
        bool formatsReset = false;
        while (true) {
            if (!reader.next(r)) {
                // A formula still pending at the end of the sheet has no result.
                dropPending();
                return;  // no EOF, but no record cut either
            }
            if (isBof(r.id)) {
                ++depth;  // a chart within the sheet
                continue;
            }
            if (r.id == kEof) {
                // An EOF at depth above 0 closes a chart; only the sheet's own EOF ends the
                // reading.
                if (depth-- > 0) continue;
                dropPending();
                return;
            }
            if (depth > 0) continue;
            // BIFF2–4 keep formats and XFs in the sheet stream, and they are read here like book
            // records.
            if (ownFormats_ || version_ <= 4) {
                // A BIFF4 workbook's sheets carry their own formats.
                const bool format = r.id == kFormat || r.id == kFormat2 || r.id == kXf2 ||
                                    r.id == kXf3 || r.id == kXf4;
                // In a BIFF4 workbook the globals' formats are cleared at the sheet's first format
                // record, once, so the sheet's order-numbered formats and XFs start from 0 and are
                // not appended to the globals'.
                if (format && !ownFormats_ && !formatsReset) {
                    formats_.clear();
                    xfFormats_.clear();
                    formatsInOrder_ = 0;
                    formatsReset = true;
                }
                readBookRecord(r);
            }
            // Every record is also offered to readCell(), which ignores the kinds it does not
            // know.
            readCell(r);
        }
    }

    void readCell(const Rec& r) {
        const QByteArrayView data = r.data;
        const char* d = data.data();
        const qsizetype n = data.size();
        if (r.id == kString || r.id == kString2) {
            // A STRING record with no pending formula is ignored.
            if (pending_.first < 0) return;
            // BIFF2's STRING has a 1-byte count; the later ones have a 2-byte count.
            const QString text = r.id == kString2 ? byteString(data, 0, 1) : recordString(data, 0);
            cells_.add(pending_.first, pending_.second, text.toUtf8());
            pending_ = {-1, -1};
            return;
        }
        // Every cell record starts with its row and column, two bytes each.
        if (n < 4) return;
        const int row = le16(d);
        const int column = le16(d + 2);
        switch (r.id) {
            case kNumber:
                // Every cell record first drops a formula still waiting for its STRING, because
                // that STRING is accepted only directly after the formula.
                dropPending();
                if (n >= 14) addNumber(row, column, leDouble(d + 6), formatOfCell(d));
                break;
            case kRk:
                dropPending();
                if (n >= 10) addNumber(row, column, rkValue(le32(d + 6)), formatOfCell(d));
                break;
            case kMulRk:
                dropPending();
                // After the row and first column come 6-byte pairs of XF index and RK value, and
                // the last two bytes give the last column. An 18-byte record holds two cells, at
                // offsets 4 and 10.
                for (qsizetype at = 4, c = column; at + 6 <= n - 2; at += 6, ++c)
                    addNumber(row, int(c), rkValue(le32(d + at + 2)), formatOfXf(le16(d + at)));
                break;
            case kLabelSst: {
                dropPending();
                if (n < 10) break;
                const quint32 index = le32(d + 6);
                // An index past the strings read, as with a short or damaged SST, makes the cell
                // unreadable.
                if (index < shared_.size())
                    cells_.addRef(row, column, shared_[index].first, shared_[index].second);
                else
                    cells_.addUnreadable(row, column,
                                         "в книге нет строки, на которую ссылается ячейка");
                break;
            }
            case kLabel:
            case kRString:
                dropPending();
                // The formatting runs of a rich string, which follow its text, are not read.
                cells_.add(row, column, recordString(data, 6).toUtf8());
                break;
            case kBoolErr:
                dropPending();
                if (n >= 8) addBoolErr(row, column, quint8(d[6]), d[7] != 0);
                break;
            case kFormula:
                dropPending();
                // BIFF2 formulas have the 3-byte attribute block, so their result starts at offset
                // 7 instead of 6.
                if (version_ == 2) {
                    if (n >= 15) addFormula(row, column, d + 7, formatOfCell(d));
                } else if (n >= 14) {
                    addFormula(row, column, d + 6, formatOfCell(d));
                }
                break;
            case kFormula3:
            case kFormula4:
                dropPending();
                if (n >= 14) addFormula(row, column, d + 6, formatOfCell(d));
                break;
            case kInteger2:
                dropPending();
                // BIFF2's INTEGER holds an unsigned 16-bit value.
                if (n >= 9) addNumber(row, column, le16(d + 7), formatOfCell(d));
                break;
            case kNumber2:
                dropPending();
                if (n >= 15) addNumber(row, column, leDouble(d + 7), formatOfCell(d));
                break;
            case kLabel2:
                dropPending();
                // BIFF2 labels are byte strings with a 1-byte count after the 3-byte attributes.
                cells_.add(row, column, byteString(data, 7, 1).toUtf8());
                break;
            case kBoolErr2:
                dropPending();
                if (n >= 9) addBoolErr(row, column, quint8(d[7]), d[8] != 0);
                break;
            case kMergedCells: {
                // Each 8-byte range gives first row, last row, first column and last column, while
                // addMerge() takes top, left, bottom, right. The loop also stops at the end of the
                // record, whatever the count says.
                const int count = le16(d);
                for (qsizetype i = 0, at = 2; i < count && at + 8 <= n; ++i, at += 8)
                    cells_.addMerge(le16(d + at), le16(d + at + 4), le16(d + at + 2),
                                    le16(d + at + 6));
                break;
            }
            default:
                break;
        }
    }

    NumberFormat formatOfXf(quint16 xf) const {
        // MULRK gives an XF index with no cell record around it, so the index is placed at offset
        // 4, where formatOfCell() reads it for BIFF3–8.
        char fake[6] = {};
        fake[4] = char(xf & 0xFF);
        fake[5] = char(xf >> 8);
        return formatOfCell(fake);
    }

    void addBoolErr(int row, int column, quint8 value, bool error) {
        if (error)
            addError(row, column, value);
        else
            cells_.add(row, column, value ? "ИСТИНА" : "ЛОЖЬ");
    }

    QString path_;
    QByteArrayView stream_;
    // Held by reference, so a BiffBook must not outlive the OpenOptions it was built with;
    // parseXls() builds and uses one within a single expression.
    const OpenOptions& options_;
    int version_ = 8;
    bool ownFormats_ = false;
    bool pageChosen_ = false;
    bool pageDeclared_ = false;
    bool date1904_ = false;
    // cp1251 until the user or a CODEPAGE record names another page.
    codepages::CodePage page_ = codepages::CodePage::Cp1251;
    QStringDecoder foreign_;
    QString codePageName_ = codepages::codePageName(codepages::CodePage::Cp1251);
    std::map<int, NumberFormat> formats_;
    int formatsInOrder_ = 0;
    std::vector<quint16> xfFormats_;
    std::vector<Sheet> sheets_;
    QStringList names_;
    // Offset and length of each shared string in cells_'s text buffer, indexed by SST position.
    std::vector<std::pair<qsizetype, qsizetype>> shared_;
    // Row and column of a formula waiting for its STRING record; -1 when there is none.
    std::pair<int, int> pending_{-1, -1};
    SheetCells cells_;
};

}  // namespace

bool hasBiffSignature(QByteArrayView head) {
    // A bare BIFF stream starts with a BOF record, and its length must be 4 to 20 bytes for the
    // start to count as one.
    if (head.size() < 4) return false;
    const quint16 id = le16(head.data());
    const quint16 length = le16(head.data() + 2);
    return (id == kBof2 || id == kBof3 || id == kBof4 || id == kBof) && length >= 4 && length <= 20;
}

std::unique_ptr<TableSource> parseXls(const QString& path, QByteArrayView bytes,
                                      const OpenOptions& options) {
    try {
        QByteArray stream;
        QByteArrayView book = bytes;
        // A compound file holds the book as a stream, which is read out into a buffer of its own;
        // a bare BIFF file is read in place.
        if (CompoundFile::hasSignature(bytes)) {
            const CompoundFile file(bytes);
            // An encrypted .xlsx or .docx comes as a compound file with these streams.
            if (file.findStream({QStringLiteral("EncryptedPackage")}) >= 0)
                throw LimitError(QStringLiteral("книга защищена паролем"));
            // The book stream is looked for under both names.
            const int index = file.findStream({QStringLiteral("Workbook"), QStringLiteral("Book")});
            if (index < 0) throw LimitError(QStringLiteral("в файле нет книги Excel"));
            stream = file.read(index);
            book = stream;
        } else if (!hasBiffSignature(bytes)) {
            throw LimitError(QStringLiteral("в файле нет книги Excel"));
        }
        // LimitErrors from the reader, the compound file or the cell store's limits become a
        // refusal naming the file. Other Errors, such as the one from chooseSheet(), pass through
        // unchanged.
        return BiffBook(path, book, options).read();
    } catch (const LimitError& e) {
        throw fileError(path, e.reason());
    }
}

std::unique_ptr<TableSource> openXls(const QString& path, const OpenOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(path, QStringLiteral("файл не открывается"));
    const qint64 size = file.size();
    // An empty file is refused before mapping.
    if (size == 0) throw fileError(path, QStringLiteral("файл пуст"));
    // Mapped, not copied: the book's stream is the one copy the reading needs.
    if (uchar* mapped = file.map(0, size)) {
        // The map lasts as long as file, which is destroyed only after parseXls() returns.
        return parseXls(path, QByteArrayView(reinterpret_cast<const char*>(mapped), size), options);
    }
    // When mapping fails, the file is read whole instead.
    const QByteArray bytes = file.readAll();
    // A short read refuses the file instead of parsing a truncated book.
    if (bytes.size() != size) throw fileError(path, QStringLiteral("файл не читается"));
    return parseXls(path, bytes, options);
}

}  // namespace sources
