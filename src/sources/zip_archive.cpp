/*
 * Reads parts of a zip archive, opened with libzip from a file or from bytes in memory, and
 * streams each to a parser: scan() feeds XmlScanner through a fill callback, parse() gives
 * QXmlStreamReader a PartDevice. Both go through openPart(), which checks a part's declared size
 * and encryption before unpacking; the unpacked bytes are then counted again against the same
 * limit, and progress_, when set, is asked before each chunk. libzip codes and XmlRefusal become
 * fileError messages naming file and part. next(), skipElement() and attribute() serve
 * QXmlStreamReader callers, with next() refusing DTDs, entity references and overdeep nesting.
 */
#include "sources/zip_archive.h"

#include <zip.h>
#include <QFile>
#include <QIODevice>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "sources/table_source.h"

namespace sources {
namespace {

// Folds libzip codes into the reasons a user can act on; any other code is shown by its number.
QString zipReason(int code) {
    switch (code) {
        case ZIP_ER_NOZIP:
            return QStringLiteral("это не архив Excel или OpenDocument");
        case ZIP_ER_INCONS:
        case ZIP_ER_EOF:
        case ZIP_ER_SEEK:
            return QStringLiteral("архив повреждён или обрезан");
        case ZIP_ER_CRC:
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA:
            return QStringLiteral("данные архива повреждены");
        case ZIP_ER_COMPNOTSUPP:
            return QStringLiteral("архив сжат неизвестным способом");
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            return QStringLiteral("файл защищён паролем");
        case ZIP_ER_MEMORY:
            return QStringLiteral("не хватило памяти");
        case ZIP_ER_EXISTS:
            return QStringLiteral(
                "в архиве две части с одним именем (архив повреждён или "
                "собран неверно)");
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
            return QStringLiteral("файл не открывается");
        default:
            return QStringLiteral("ошибка архива %1").arg(code);
    }
}

// Rounds up, so a size just over a limit never shows as equal to it: 1 byte gives 1, 1048577 bytes
// give 2.
QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

// One part of the archive as a sequential device; it stops with an error, rather than
// hand on more, once the part has given more than its limit.
class PartDevice : public QIODevice {
  public:
    using Progress = std::function<bool(qint64, qint64)>;
    // Owns the part handle, closed in the destructor, and opens itself read-only at once; size is
    // only the total passed to progress, 0 when unknown.
    PartDevice(zip_file_t* file, qint64 limit, const Progress& progress = {}, qint64 size = 0)
        : file_(file), limit_(limit), progress_(progress), size_(size) {
        open(QIODevice::ReadOnly);
    }
    ~PartDevice() override { zip_fclose(file_); }
    bool isSequential() const override { return true; }
    bool overLimit() const { return overLimit_; }
    int zipError() const { return zipError_; }
    bool stopped() const { return stopped_; }

  protected:
    // After any failure every later read fails too, so parsing cannot resume past it; the flags
    // remain for parse() to report.
    qint64 readData(char* data, qint64 maxSize) override {
        if (overLimit_ || zipError_ || stopped_) return -1;
        // An exception must not pass through QXmlStreamReader: the device fails instead,
        // and parse() says why.
        if (progress_ && !progress_(total_, size_)) {
            stopped_ = true;
            return -1;
        }
        const zip_int64_t n = zip_fread(file_, data, zip_uint64_t(maxSize));
        if (n < 0) {
            zipError_ = zip_error_code_zip(zip_file_get_error(file_));
            // zipError() doubles as the failure flag, so a failure without a libzip code is stored
            // as a read error rather than as 0.
            if (zipError_ == 0) zipError_ = ZIP_ER_READ;
            return -1;
        }
        total_ += n;
        // Counted on the bytes actually unpacked, not the declared size; the chunk that crosses
        // the limit is not passed on.
        if (total_ > limit_) {
            overLimit_ = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    zip_file_t* file_;
    qint64 limit_;
    Progress progress_;
    qint64 size_;
    qint64 total_ = 0;
    bool overLimit_ = false;
    bool stopped_ = false;
    int zipError_ = 0;
};

// The UTF-16 of a part that begins with its byte-order mark or with "<" in UTF-16.
std::optional<QStringConverter::Encoding> utf16Of(QByteArrayView head) {
    // Recognised by its byte-order mark, or by a first "<" whose zero byte falls after it
    // (little-endian) or before it (big-endian).
    if (head.startsWith("\xFF\xFE") || head.startsWith(QByteArrayView("<\0", 2)))
        return QStringConverter::Utf16LE;
    if (head.startsWith("\xFE\xFF") || head.startsWith(QByteArrayView("\0<", 2)))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

QString utf16Failure(const QString& part) {
    return QStringLiteral("часть «%1» повреждена: неверный текст UTF-16").arg(part);
}

// The depth of the part parse() is reading on this thread: QXmlStreamReader keeps every
// open element, so a part nested millions deep would take gigabytes.
struct ParseDepth {
    const QXmlStreamReader* reader = nullptr;
    int depth = 0;
};
// parse() points this at its own reader and restores the previous value on leaving, so next()
// counts depth only for that reader, even when parse() calls nest on one thread.
thread_local ParseDepth parseDepth;

}  // namespace

ZipArchive::ZipArchive(const QString& path) : path_(path) {
    int code = 0;
    // libzip is given the path in the file system's encoding.
    const QByteArray name = QFile::encodeName(path);
    archive_ = zip_open(name.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    // Writers others read leave small inconsistencies (a local header that differs from
    // the directory); the directory is then taken as it stands. Every part is still
    // checked as it unpacks: its size against the limit, its data against its checksum.
    if (!archive_ && code == ZIP_ER_INCONS)
        archive_ = zip_open(name.constData(), ZIP_RDONLY, &code);
    if (archive_) return;
    // An archive cut short has lost its table of contents at the end: libzip then sees
    // no archive at all, though the file begins as one.
    QFile file(path);
    if (code == ZIP_ER_NOZIP && file.open(QIODevice::ReadOnly) && file.read(4) == "PK\x03\x04")
        code = ZIP_ER_INCONS;
    throw fileError(path_, zipReason(code));
}

// bytes_ is a member because the buffer source, made with freep 0, reads it in place without
// owning it, so it must outlive archive_. A source that failed to open is freed here, as
// zip_open_from_source leaves it to the caller then; only an inconsistency leads to the unchecked
// second try.
ZipArchive::ZipArchive(const QString& path, QByteArray bytes)
    : path_(path), bytes_(std::move(bytes)) {
    zip_error_t error;
    zip_error_init(&error);
    for (const int flags : {ZIP_RDONLY | ZIP_CHECKCONS, ZIP_RDONLY}) {
        zip_error_fini(&error);
        zip_error_init(&error);
        zip_source_t* source =
            zip_source_buffer_create(bytes_.constData(), zip_uint64_t(bytes_.size()), 0, &error);
        if (!source) break;
        archive_ = zip_open_from_source(source, flags, &error);
        if (archive_) break;
        zip_source_free(source);
        if (zip_error_code_zip(&error) != ZIP_ER_INCONS) break;
    }
    int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    // As for a file: bytes that start like an archive yet are not recognised as one count as
    // damaged.
    if (code == ZIP_ER_NOZIP && bytes_.startsWith("PK\x03\x04")) code = ZIP_ER_INCONS;
    if (!archive_) throw fileError(path_, zipReason(code));
}

ZipArchive::~ZipArchive() {
    if (archive_) zip_discard(archive_);
}

qint64 ZipArchive::indexOf(const QString& name) const {
    // The name is looked up as UTF-8 with case ignored; -1 when absent.
    return zip_name_locate(archive_, name.toUtf8().constData(), ZIP_FL_NOCASE);
}

bool ZipArchive::contains(const QString& name) const { return indexOf(name) >= 0; }

// Refuses a part before unpacking if libzip cannot describe it, if it is encrypted, or if its
// declared size exceeds limit; fields libzip marks as unknown go unchecked.
void ZipArchive::checkSize(qint64 index, const QString& name, qint64 limit) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &stat) != 0)
        throw fileError(path_, zipReason(ZIP_ER_INCONS));
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        throw fileError(path_, zipReason(ZIP_ER_NOPASSWD));
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(limit)) {
        throw fileError(path_, QStringLiteral("часть «%1» при распаковке заняла бы %2 МБ, "
                                              "больше допустимых %3 МБ")
                                   .arg(name, megabytes(qint64(stat.size)), megabytes(limit)));
    }
}

// Uses parse() only for its device, limit, progress and errors, taking the bytes raw; an empty
// chunk ends the loop, and parse() then throws if the device failed.
QByteArray ZipArchive::read(const QString& name) const {
    QByteArray bytes;
    parse(name, kMaxSmallPartBytes, [&bytes](QXmlStreamReader& xml) {
        // The part is wanted whole: take it from the device unparsed.
        QIODevice* device = xml.device();
        while (!device->atEnd()) {
            const QByteArray chunk = device->read(1 << 16);
            if (chunk.isEmpty()) break;
            bytes += chunk;
        }
    });
    return bytes;
}

// 0 when unknown; used only as the total for progress.
qint64 ZipArchive::sizeOf(qint64 index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &stat) != 0) return 0;
    return (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
}

// The caller owns the returned handle and must close it.
zip_file_t* ZipArchive::openPart(const QString& name, qint64 limit) const {
    const qint64 index = indexOf(name);
    if (index < 0) throw fileError(path_, QStringLiteral("в архиве нет части «%1»").arg(name));
    checkSize(index, name, limit);
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (!file) throw fileError(path_, zipReason(zip_error_code_zip(zip_get_error(archive_))));
    return file;
}

void ZipArchive::scan(const QString& name, qint64 limit,
                      const std::function<void(XmlScanner&)>& body) const {
    // Closes the part however body() leaves, by return or by exception.
    struct Closer {
        zip_file_t* file;
        ~Closer() { zip_fclose(file); }
    } part{openPart(name, limit)};
    qint64 total = 0;
    const qint64 size = progress_ ? sizeOf(indexOf(name)) : 0;
    const auto readRaw = [&](char* buffer, qsizetype capacity) -> qsizetype {
        // Exceptions may pass through XmlScanner, unlike QXmlStreamReader, so a stop or a failure
        // is thrown where it happens.
        if (progress_ && !progress_(total, size)) throw Stopped();
        const zip_int64_t n = zip_fread(part.file, buffer, zip_uint64_t(capacity));
        if (n < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(part.file));
            throw fileError(path_, zipReason(code ? code : ZIP_ER_READ));
        }
        total += n;
        if (total > limit) {
            throw fileError(path_, QStringLiteral("часть «%1» при распаковке занимает больше "
                                                  "допустимых %2 МБ")
                                       .arg(name, megabytes(limit)));
        }
        return qsizetype(n);
    };
    // The scanner reads UTF-8; a part written in UTF-16 (some writers do) is turned into
    // UTF-8 on the way, a chunk at a time.
    bool started = false;
    std::optional<QStringDecoder> utf16;
    QByteArray pending;
    qsizetype pendingAt = 0;
    // Hands out pending from pendingAt across calls; the first chunk decides once whether the part
    // is UTF-16, and each chunk has room for at least four bytes. The decoder keeps state between
    // chunks, so a code unit split across two reads is joined, and a chunk that decodes to nothing
    // makes the loop read again. A decoder error fails the part, and is checked once more at the
    // end of input.
    XmlScanner xml([&](char* buffer, qsizetype capacity) -> qsizetype {
        while (pendingAt >= pending.size()) {
            pending.resize(std::max<qsizetype>(capacity, 4));
            pendingAt = 0;
            const qsizetype n = readRaw(pending.data(), pending.size());
            pending.resize(n);
            if (!started) {
                started = true;
                if (const auto encoding = utf16Of(pending)) utf16.emplace(*encoding);
            }
            if (!utf16) {
                if (n == 0) return 0;
                break;
            }
            if (n == 0) {
                if (utf16->hasError()) throw fileError(path_, utf16Failure(name));
                return 0;
            }
            pending = QString(utf16->decode(pending)).toUtf8();
            if (utf16->hasError()) throw fileError(path_, utf16Failure(name));
        }
        const qsizetype n = std::min(capacity, pending.size() - pendingAt);
        std::memcpy(buffer, pending.constData() + pendingAt, size_t(n));
        pendingAt += n;
        return n;
    });
    try {
        body(xml);
    } catch (const XmlRefusal& refusal) {
        throw fileError(path_,
                        QStringLiteral("часть «%1» повреждена: %2").arg(name, refusal.reason()));
    }
}

// The device fails quietly instead of throwing, so its state is checked both when body throws an
// XmlRefusal and after body returns: a stop throws Stopped, and an over-limit or libzip failure is
// reported in place of the parser's message. Otherwise the refusal carries the reader's line
// number.
void ZipArchive::parse(const QString& name, qint64 limit,
                       const std::function<void(QXmlStreamReader&)>& body) const {
    PartDevice device(openPart(name, limit), limit, progress_,
                      progress_ ? sizeOf(indexOf(name)) : 0);
    QXmlStreamReader xml(&device);
    struct DepthScope {
        ParseDepth saved = parseDepth;
        explicit DepthScope(const QXmlStreamReader* reader) { parseDepth = {reader, 0}; }
        ~DepthScope() { parseDepth = saved; }
    } depthScope(&xml);
    const auto deviceFailure = [&]() -> std::optional<Error> {
        if (device.stopped()) throw Stopped();
        if (device.overLimit()) {
            return fileError(path_, QStringLiteral("часть «%1» при распаковке занимает больше "
                                                   "допустимых %2 МБ")
                                        .arg(name, megabytes(limit)));
        }
        if (device.zipError()) return fileError(path_, zipReason(device.zipError()));
        return std::nullopt;
    };
    try {
        body(xml);
    } catch (const XmlRefusal& refusal) {
        if (const auto failure = deviceFailure()) throw *failure;
        throw fileError(path_, QStringLiteral("часть «%1» повреждена: %2 (строка %3)")
                                   .arg(name, refusal.reason())
                                   .arg(xml.lineNumber()));
    }
    if (const auto failure = deviceFailure()) throw *failure;
}

// Returns false at the end of the document and true for any other accepted token. Depth counts
// only for the reader that parseDepth names, and more than kMaxXmlDepth open elements are refused.
bool next(QXmlStreamReader& xml) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (parseDepth.reader == &xml) {
        if (token == QXmlStreamReader::StartElement && ++parseDepth.depth > kMaxXmlDepth)
            throw XmlRefusal(QStringLiteral("элементы вложены слишком глубоко"));
        if (token == QXmlStreamReader::EndElement) --parseDepth.depth;
    }
    switch (token) {
        case QXmlStreamReader::DTD:
            throw XmlRefusal(QStringLiteral("XML с объявлением DTD не принимается"));
        case QXmlStreamReader::EntityReference:
            throw XmlRefusal(QStringLiteral("XML со ссылками на сущности не принимается"));
        case QXmlStreamReader::Invalid:
            // An Invalid token without an error ends reading like the end of the document.
            if (xml.error() == QXmlStreamReader::NoError) return false;
            throw XmlRefusal(QStringLiteral("XML не разобран: %1").arg(xml.errorString()));
        case QXmlStreamReader::EndDocument:
            return false;
        default:
            return true;
    }
}

// Expects the reader on a start element; consumes through its matching end or up to the end of the
// document.
void skipElement(QXmlStreamReader& xml) {
    int depth = 1;
    while (depth > 0 && next(xml)) {
        if (xml.isStartElement()) ++depth;
        if (xml.isEndElement()) --depth;
    }
}

// QXmlStreamAttribute::name() is the local name, so prefixes are ignored; the first match wins,
// and an empty view means none.
QStringView attribute(const QXmlStreamAttributes& attributes, QStringView localName) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == localName) return a.value();
    return {};
}

bool isOpenDocument(const QString& path) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) return false;
    bool found = false;
    const zip_int64_t index = zip_name_locate(archive, "mimetype", 0);
    if (index >= 0) {
        if (zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0)) {
            char head[64] = {};
            const zip_int64_t n = zip_fread(file, head, sizeof head - 1);
            found =
                n > 0 && QByteArrayView(head, n).startsWith("application/vnd.oasis.opendocument");
            zip_fclose(file);
        }
    }
    if (!found)
        found = zip_name_locate(archive, "content.xml", 0) >= 0 &&
                zip_name_locate(archive, "[Content_Types].xml", 0) < 0;
    zip_discard(archive);
    return found;
}

}  // namespace sources
