/*
 * Reads an .xlsx workbook held in a zip archive into a SheetTable. XlsxReader follows the package
 * relationships to the workbook part, lists its sheets and lets chooseSheet pick one by the
 * options, then reads that part's relationships to find the styles, the shared strings and the
 * chosen sheet. The order is needed: the styles and shared strings are read before the sheet,
 * because cells refer to them by index. All cells, shared texts and merges gather in one
 * SheetCells. A LimitError thrown anywhere on the way becomes a file error naming the archive.
 */
#include "sources/xlsx_table.h"

#include <QStringList>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sources/cell_values.h"
#include "sources/sheet_cells.h"
#include "sources/workbook_sheets.h"
#include "sources/zip_archive.h"

namespace sources {
namespace {

// One Relationship element of a .rels part; sheets refer to it by id, and it is looked up by the
// end of its type.
struct Relationship {
    QString id;
    QString type;
    QString target;  // the part name, resolved
};

// A sheet as the workbook lists it, in document order; relationship is its r:id in the workbook's
// relationships.
struct SheetRef {
    QString name;
    QString relationship;
};

// A part name from a relationship target: absolute ("/xl/workbook.xml", as some
// writers put it) or relative to the folder of the part that names it.
QString resolvePart(const QString& from, const QString& target) {
    // Relative targets start from the folder of from; "worksheets/sheet1.xml" named by
    // "xl/workbook.xml" gives "xl/worksheets/sheet1.xml".
    QStringList parts;
    if (!target.startsWith(QLatin1Char('/'))) {
        parts = from.split(QLatin1Char('/'));
        // For the package itself (from empty) the split gives one empty piece, so removing it
        // leaves the root.
        parts.removeLast();
    }
    for (const QString& piece : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == u"..") {
            // A ".." above the root is dropped, so "../a" named by "b.xml" gives "a".
            if (!parts.isEmpty()) parts.removeLast();
        } else if (piece != u".") {
            parts << piece;
        }
    }
    return parts.join(QLatin1Char('/'));
}

QString relationshipsOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a name without a slash gives
    // lastIndexOf -1, hence "_rels/workbook.xml.rels".
    return part.left(slash + 1) + "_rels/" + part.mid(slash + 1) + ".rels";
}

std::vector<Relationship> readRelationships(const ZipArchive& zip, const QString& part) {
    std::vector<Relationship> found;
    // An empty part stands for the package, whose relationships sit in _rels/.rels at the root.
    const QString name = part.isEmpty() ? QStringLiteral("_rels/.rels") : relationshipsOf(part);
    // A part without a .rels yields no relationships rather than an error.
    if (!zip.contains(name)) return found;
    zip.parse(name, kMaxSmallPartBytes, [&](QXmlStreamReader& xml) {
        while (next(xml)) {
            if (!xml.isStartElement() || xml.name() != u"Relationship") continue;
            const QXmlStreamAttributes a = xml.attributes();
            // External targets point outside the archive and are never parts.
            if (attribute(a, u"TargetMode") == u"External") continue;
            found.push_back({attribute(a, u"Id").toString(), attribute(a, u"Type").toString(),
                             resolvePart(part, attribute(a, u"Target").toString())});
        }
    });
    return found;
}

// The first relationship whose type ends with typeEnd, so transitional and strict type URIs both
// match; nullptr when none does.
const Relationship* byType(const std::vector<Relationship>& all, QStringView typeEnd) {
    for (const Relationship& r : all)
        if (r.type.endsWith(typeEnd)) return &r;
    return nullptr;
}

// The relationship id of a sheet element: r:id in whatever namespace the writer used
// (transitional and strict books differ).
QString relationshipId(const QXmlStreamAttributes& attributes) {
    // An id with no namespace is not taken; a sheet without a namespaced id gets an empty string.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == u"id" && !a.namespaceUri().isEmpty()) return a.value().toString();
    return {};
}

// Only "1" and "true" count; "TRUE", "0" or an empty value are false.
bool isTrue(QStringView value) { return value == u"1" || value == u"true"; }

// Elements of the workbook's own namespace (transitional, strict, or none at all in a
// hand-made book): Excel 2013 and later repeat names such as workbookPr in extension
// namespaces inside extLst, with other meanings.
bool isMainElement(const QXmlStreamReader& xml) {
    const QStringView uri = xml.namespaceUri();
    return uri.isEmpty() || uri == u"http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           uri == u"http://purl.oclc.org/ooxml/spreadsheetml/main";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Excel writes characters XML cannot hold as _xHHHH_ (UTF-16 units, a pair for a
// character beyond the first plane). One pass, so a text of a million of them costs no
// more than its length.
QByteArray unescapeExcel(QByteArrayView text) {
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    const auto flush = [&](qsizetype upTo) {
        if (upTo > copied) out += QString::fromUtf8(text.sliced(copied, upTo - copied));
    };
    // An escape is seven bytes, "_x" plus four hex digits plus "_"; "a_x000D_b" gives "a", a
    // carriage return and "b".
    for (qsizetype at = 0; at + 7 <= text.size();) {
        // Only a lowercase x is taken, as the pattern is compared byte by byte.
        if (text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') {
            ++at;
            continue;
        }
        int code = 0;
        for (int i = 2; i < 6 && code >= 0; ++i) {
            const int digit = hexDigit(text[at + i]);
            code = digit < 0 ? -1 : code * 16 + digit;
        }
        // Not four hex digits: move on one byte, so "_x_x0041_" still finds the escape that starts
        // at its third byte.
        if (code < 0) {
            ++at;
            continue;
        }
        flush(at);
        // Each escape gives one UTF-16 unit; two escapes in a row that form a surrogate pair join
        // into one character in the QString.
        out += QChar(char16_t(code));
        at += 7;
        copied = at;
    }
    flush(text.size());
    return out.toUtf8();
}

// The text of a string item (<si>, <is>): its <t> elements, phonetic runs aside.
QByteArray stringItemText(XmlScanner& xml) {
    // Called just after the start tag of si or is, which depth 1 counts; returns at its end tag,
    // or at the end of the document. Texts of all t elements outside rPh are joined, so the runs
    // of rich text read as one string.
    QByteArray text;
    int depth = 1;
    int phonetic = 0;
    bool inText = false;
    while (depth > 0) {
        switch (xml.next()) {
            case XmlScanner::Token::Start:
                ++depth;
                if (xml.name() == "rPh") ++phonetic;
                // Any start tag resets inText, so only text directly inside a t is taken.
                inText = xml.name() == "t";
                break;
            case XmlScanner::Token::End:
                --depth;
                if (xml.name() == "rPh") --phonetic;
                inText = false;
                break;
            case XmlScanner::Token::Text:
                if (inText && phonetic == 0) text += xml.text();
                break;
            case XmlScanner::Token::Finished:
                depth = 0;
                break;
        }
    }
    // Without "_x" the text is returned as is, sparing the conversion.
    return text.contains("_x") ? unescapeExcel(text) : text;
}

// "BC12" -> column 54, row 11 (from 0); false when it is not a cell reference.
bool parseReference(QByteArrayView ref, int& row, int& column) {
    qsizetype i = 0;
    qint64 c = 0;
    while (i < ref.size() &&
           ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        // Letters of either case (&~0x20 makes them upper); the clamp keeps a long run of letters
        // from overflowing while still exceeding kMaxColumns.
        c = std::min<qint64>(c * 26 + ((ref[i] & ~0x20) - 'A' + 1), kMaxColumns + 1);
        ++i;
    }
    // A '$' is accepted only between letters and digits; "$A$1" fails because it starts with no
    // letter.
    if (i < ref.size() && ref[i] == '$') ++i;
    qint64 r = 0;
    const qsizetype digits = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        r = std::min<qint64>(r * 10 + (ref[i] - '0'), kMaxRows + 1);
        ++i;
    }
    // False with no letters, no digits, or anything after the digits; "A0" passes and gives row
    // -1.
    if (c == 0 || i == digits || i != ref.size()) return false;
    row = int(r - 1);
    column = int(c - 1);
    return true;
}

// The number clamped to [-1, kMaxRows + 1]; fallback when digits are empty or not an integer.
int wholeNumber(QByteArrayView digits, int fallback) {
    bool ok = false;
    const qlonglong n = digits.toByteArray().toLongLong(&ok);
    return ok ? int(std::clamp<qlonglong>(n, -1, qlonglong(kMaxRows) + 1)) : fallback;
}

class XlsxReader {
  public:
    XlsxReader(const ZipArchive& zip, const OpenOptions& options) : zip_(zip), options_(options) {}

    std::unique_ptr<TableSource> read() {
        const std::vector<Relationship> package = readRelationships(zip_, {});
        const Relationship* office = byType(package, u"/officeDocument");
        // A package without an officeDocument relationship is read from the usual place of the
        // workbook.
        const QString workbook = office ? office->target : QStringLiteral("xl/workbook.xml");
        readWorkbook(workbook);
        if (sheets_.empty()) throw fileError(zip_.path(), QStringLiteral("в книге нет листов"));
        QStringList names;
        for (const SheetRef& s : sheets_) names << s.name;
        const int shown = chooseSheet(zip_.path(), names, options_);

        const std::vector<Relationship> parts = readRelationships(zip_, workbook);
        // Without a styles part styleKinds_ stays empty and every number reads as a plain number.
        if (const Relationship* styles = byType(parts, u"/styles")) readStyles(styles->target);
        // A book whose relationships name a shared-strings part it lacks is read without
        // it (its cells that refer to strings read empty), as other programs read it.
        if (const Relationship* strings = byType(parts, u"/sharedStrings");
            strings && zip_.contains(strings->target))
            readSharedStrings(strings->target);
        const QString wanted = sheets_[size_t(shown)].relationship;
        const Relationship* sheet = nullptr;
        // No break: when ids repeat, the last one wins.
        for (const Relationship& r : parts)
            if (r.id == wanted) sheet = &r;
        if (!sheet) {
            throw fileError(
                zip_.path(),
                QStringLiteral("лист «%1» не найден в архиве").arg(sheets_[size_t(shown)].name));
        }
        readSheet(sheet->target);
        cells_.finish();
        auto table = std::make_unique<SheetTable>(zip_.path(), std::move(cells_));
        table->setSheets(names, shown);
        return table;
    }

  private:
    // Gathers the 1904 flag and the sheets in order; isMainElement keeps extension elements of the
    // same names out.
    void readWorkbook(const QString& part) {
        zip_.parse(part, kMaxSmallPartBytes, [&](QXmlStreamReader& xml) {
            while (next(xml)) {
                if (!xml.isStartElement() || !isMainElement(xml)) continue;
                if (xml.name() == u"workbookPr") {
                    // A later workbookPr overrides an earlier one.
                    date1904_ = isTrue(attribute(xml.attributes(), u"date1904"));
                } else if (xml.name() == u"sheet") {
                    const QXmlStreamAttributes a = xml.attributes();
                    sheets_.push_back({attribute(a, u"name").toString(), relationshipId(a)});
                }
            }
        });
    }

    void readStyles(const QString& part) {
        // By id: a styles part may hold hundreds of thousands of formats and of styles.
        std::unordered_map<int, DateKind> custom;
        zip_.parse(part, kMaxSmallPartBytes, [&](QXmlStreamReader& xml) {
            bool inCellFormats = false;
            while (next(xml)) {
                // The end of cellXfs is checked before the filter below skips end tags, so xf
                // elements of cellStyleXfs or other lists are never taken.
                if (xml.isEndElement() && xml.name() == u"cellXfs") inCellFormats = false;
                if (!xml.isStartElement() || !isMainElement(xml)) continue;
                const QXmlStreamAttributes a = xml.attributes();
                // A numFmt counts only for the xf elements after it, in the part's usual order.
                if (xml.name() == u"numFmt") {
                    // A format defined twice counts as its last definition.
                    custom.insert_or_assign(attribute(a, u"numFmtId").toInt(),
                                            dateKindOfFormatCode(attribute(a, u"formatCode")));
                } else if (xml.name() == u"cellXfs") {
                    inCellFormats = true;
                } else if (inCellFormats && xml.name() == u"xf") {
                    const int id = attribute(a, u"numFmtId").toInt();
                    const auto found = custom.find(id);
                    // A custom definition of an id takes precedence over the built-in meaning of
                    // that id.
                    styleKinds_.push_back(found != custom.end() ? found->second
                                                                : dateKindOfBuiltinFormat(id));
                }
            }
        });
    }

    void readSharedStrings(const QString& part) {
        // Scanned with the large limit, unlike the small parts parsed above.
        zip_.scan(part, kMaxPartBytes, [&](XmlScanner& xml) {
            for (auto t = xml.next(); t != XmlScanner::Token::Finished; t = xml.next()) {
                if (t != XmlScanner::Token::Start || xml.name() != "si") continue;
                const QByteArray text = stringItemText(xml);
                if (shared_.size() >= size_t(kMaxCells))
                    throw LimitError(
                        QStringLiteral("в книге больше %1 строк текста").arg(kMaxCells));
                // Each text is stored once in cells_; shared_ keeps its offset and length, so
                // every cell naming it adds only a reference.
                shared_.emplace_back(cells_.appendText(text), text.size());
            }
        });
    }

    void readSheet(const QString& part) {
        zip_.scan(part, kMaxPartBytes, [&](XmlScanner& xml) {
            // Both start at -1 so that a row or cell without r takes index 0.
            int row = -1;
            int column = -1;
            for (auto t = xml.next(); t != XmlScanner::Token::Finished; t = xml.next()) {
                if (t != XmlScanner::Token::Start) continue;
                const QByteArrayView name = xml.name();
                if (name == "c") {
                    readCell(xml, row, column);
                } else if (name == "row") {
                    const QByteArrayView r = xml.attribute("r");
                    // Without r the row follows the previous one; r "3" gives row 2; an r that is
                    // not a number gives kMaxRows.
                    row = r.isEmpty() ? row + 1 : wholeNumber(r, kMaxRows + 1) - 1;
                    // A new row restarts the column count, so its first cell without r falls in
                    // column 0.
                    column = -1;
                } else if (name == "mergeCell") {
                    readMerge(xml.attribute("ref"));
                }
            }
        });
    }

    // column is updated by reference, so a following cell without r comes one past this one; a
    // cell's own r changes only refRow, not the row counter.
    void readCell(XmlScanner& xml, int row, int& column) {
        const QByteArrayView ref = xml.attribute("r");
        int refRow = row;
        if (ref.isEmpty()) {
            ++column;
        } else if (!parseReference(ref, refRow, column)) {
            throw LimitError(
                QStringLiteral("неверная ссылка на ячейку «%1»").arg(QString::fromUtf8(ref)));
        }
        const QByteArray type = xml.attribute("t").toByteArray();
        // A missing or non-numeric s means style 0.
        const int style = wholeNumber(xml.attribute("s"), 0);
        QByteArray value;
        QByteArray inlineText;
        bool hasValue = false;
        // Each child of c is consumed whole by its reader or by skipElement, so the next End read
        // is the cell's own end tag.
        int depth = 1;
        while (depth > 0) {
            const XmlScanner::Token t = xml.next();
            // A document cut inside a cell drops that cell.
            if (t == XmlScanner::Token::Finished) return;
            if (t == XmlScanner::Token::End) {
                --depth;
            } else if (t == XmlScanner::Token::Start) {
                if (xml.name() == "v") {
                    value = xml.elementText();
                    hasValue = true;
                } else if (xml.name() == "is") {
                    inlineText = stringItemText(xml);
                    hasValue = true;
                } else {
                    xml.skipElement();
                }
            }
        }
        // A cell with a style but no v or is adds nothing.
        if (!hasValue) return;
        if (type == "s") {
            bool ok = false;
            const qulonglong index = value.trimmed().toULongLong(&ok);
            // An index that is not a number or past the shared strings leaves the cell empty, not
            // an error.
            if (!ok || index >= shared_.size()) return;
            const auto [offset, length] = shared_[size_t(index)];
            cells_.addRef(refRow, column, offset, length);
        } else if (type == "inlineStr") {
            cells_.add(refRow, column, inlineText);
        } else if (type == "str" || type == "e") {
            // Formula strings and error codes are kept as written, with _xHHHH_ escapes decoded.
            cells_.add(refRow, column, value.contains("_x") ? unescapeExcel(value) : value);
        } else if (type == "b") {
            cells_.add(refRow, column,
                       isTrue(QString::fromLatin1(value.trimmed())) ? "ИСТИНА" : "ЛОЖЬ");
        } else if (type == "d") {
            cells_.add(refRow, column, isoDateText(QString::fromLatin1(value.trimmed())));
        } else {
            // No t, "n" or any unknown type goes the number way.
            cells_.add(refRow, column, numberValue(value, style));
        }
    }

    QByteArray numberValue(const QByteArray& value, int style) const {
        // A style out of the range of cellXfs reads as no date format.
        const DateKind kind = style >= 0 && size_t(style) < styleKinds_.size()
                                  ? styleKinds_[size_t(style)]
                                  : DateKind::None;
        if (kind == DateKind::None) return numberText(QByteArrayView(value));
        bool ok = false;
        const double serial = value.trimmed().toDouble(&ok);
        // A value that is not a number under a date format is kept as written.
        return ok ? serialDateText(serial, date1904_, kind) : value;
    }

    void readMerge(QByteArrayView ref) {
        const qsizetype colon = ref.indexOf(':');
        // A single-cell ref without a colon, or a half that is not a reference, adds no merge.
        if (colon < 0) return;
        int top = 0, left = 0, bottom = 0, right = 0;
        if (parseReference(ref.first(colon), top, left) &&
            parseReference(ref.sliced(colon + 1), bottom, right))
            cells_.addMerge(top, left, bottom, right);
    }

    const ZipArchive& zip_;
    const OpenOptions& options_;
    std::vector<SheetRef> sheets_;
    bool date1904_ = false;
    std::vector<DateKind> styleKinds_;
    // Offset and length of each shared string inside cells_, in the order of the si elements.
    std::vector<std::pair<qsizetype, qsizetype>> shared_;
    SheetCells cells_;
};

// Only LimitError is turned into a file error with the archive's path; other exceptions pass
// through unchanged.
std::unique_ptr<TableSource> readBook(const ZipArchive& zip, const OpenOptions& options) {
    try {
        return XlsxReader(zip, options).read();
    } catch (const LimitError& e) {
        throw fileError(zip.path(), e.reason());
    }
}

}  // namespace

std::unique_ptr<TableSource> openXlsx(const QString& path, const OpenOptions& options) {
    ZipArchive zip(path);
    // Progress is reported through the callback of the options while the archive is read.
    zip.setProgress(options.progress);
    return readBook(zip, options);
}

std::unique_ptr<TableSource> parseXlsx(const QString& path, QByteArray bytes,
                                       const OpenOptions& options) {
    return readBook(ZipArchive(path, std::move(bytes)), options);
}

}  // namespace sources
