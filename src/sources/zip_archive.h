#pragma once

// The zip archive of a workbook (.xlsx, .ods) and the XML parts inside it, read with
// libzip and QXmlStreamReader a chunk at a time, so a sheet of any size passes through
// a few kilobytes of memory. Everything a hostile archive can do is refused with a
// message naming the file: a truncated or damaged archive, an encrypted part, a part
// that would unpack to more than the limit (whatever its header claims), XML with a
// document type declaration or entity references.

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <functional>

#include "sources/xml_scanner.h"

struct zip;
struct zip_file;
typedef struct zip_file zip_file_t;

namespace sources {

// Sheets, shared strings and OpenDocument content may unpack to this much; the other
// parts (relationships, workbook, styles) to a sixteenth of it.
constexpr qint64 kMaxPartBytes = qint64(1) << 30;
constexpr qint64 kMaxSmallPartBytes = kMaxPartBytes / 16;

class ZipArchive {
  public:
    // Throws Error naming path when the file is not a readable zip archive.
    explicit ZipArchive(const QString& path);
    // The archive in memory (tests, the fuzzer); path only names it in messages.
    ZipArchive(const QString& path, QByteArray bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const QString& path() const { return path_; }
    // Asked as parts unpack (bytes of the part done, of its size); false stops the
    // reading with Stopped.
    void setProgress(std::function<bool(qint64, qint64)> progress) {
        progress_ = std::move(progress);
    }
    bool contains(const QString& name) const;
    // A small part whole; throws Error when it is missing, damaged or too large.
    QByteArray read(const QString& name) const;
    // Streams the XML part through body, which reads it with next(). Throws Error when
    // the part is missing, damaged, too large, not well-formed or declares a DTD.
    void parse(const QString& name, qint64 limit,
               const std::function<void(QXmlStreamReader&)>& body) const;
    // The same with the fast scanner, for the large parts.
    void scan(const QString& name, qint64 limit,
              const std::function<void(XmlScanner&)>& body) const;

  private:
    qint64 indexOf(const QString& name) const;
    void checkSize(qint64 index, const QString& name, qint64 limit) const;
    zip_file_t* openPart(const QString& name, qint64 limit) const;

    qint64 sizeOf(qint64 index) const;

    QString path_;
    QByteArray bytes_;
    zip* archive_ = nullptr;
    std::function<bool(qint64, qint64)> progress_;
};

// The next token of a part being parsed; false at its end. Throws Error (through the
// surrounding ZipArchive::parse) for a DTD, an entity reference or malformed XML.
// Elements nested deeper than kMaxXmlDepth are refused the same way.
bool next(QXmlStreamReader& xml);
// Skips the current start element with all it holds, through next() (never
// QXmlStreamReader::skipCurrentElement, which no depth bound watches).
void skipElement(QXmlStreamReader& xml);
// The value of the attribute of this local name, whatever its namespace prefix; a view
// into attributes, which must outlive it.
QStringView attribute(const QXmlStreamAttributes& attributes, QStringView localName);

// Whether the file is a zip archive of an OpenDocument spreadsheet.
bool isOpenDocument(const QString& path);

}  // namespace sources
