/*
 * Picks a reader for a file and turns the interface's choices and messages into text. formatOf()
 * looks at the first eight bytes and falls back on the extension. openTable() resolves the path,
 * hands the file to the reader for its format, and turns running out of memory anywhere in reading
 * into a refusal that names the file. The helpers build the combo choices, map separator names
 * both ways, name sheet columns by letters and word the Russian refusals and load summaries.
 */
#include "sources/table_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <new>

#include "dbf/dbf_table.h"
#include "sources/csv_table.h"
#include "sources/dbf_source.h"
#include "sources/ods_table.h"
#include "sources/xls_table.h"
#include "sources/xlsx_table.h"
#include "sources/zip_archive.h"

namespace sources {
namespace {

// One name serves both directions, so separatorOfName() and nameOfSeparator() agree on the tab's
// label.
const QString kTab = QStringLiteral("табуляция");

// An OpenDocument book saved with a password says so in its manifest; its content is
// then no XML, and would otherwise read as a damaged book.
bool isEncryptedOpenDocument(const QString& path) {
    // Any Error from opening or parsing the archive counts as not encrypted, which leaves
    // openOds() to refuse the file with its own reason.
    try {
        const ZipArchive zip(path);
        const QString manifest = QStringLiteral("META-INF/manifest.xml");
        if (!zip.contains(manifest)) return false;
        bool encrypted = false;
        zip.parse(manifest, kMaxSmallPartBytes, [&encrypted](QXmlStreamReader& xml) {
            // The scan stops at the first encryption-data element or at the end of the manifest.
            while (!encrypted && next(xml))
                encrypted = xml.isStartElement() && xml.name() == u"encryption-data";
        });
        return encrypted;
    } catch (const Error&) {
        return false;  // the reader itself says what is wrong with the archive
    }
}

}  // namespace

Format formatOf(const QString& path) {
    QFile file(path);
    // A file that does not open reads as no bytes, so the extension alone decides.
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
    // Both workbook formats are zip archives, and isOpenDocument() tells ODS from XLSX, so a
    // renamed file still goes to the right reader.
    if (head.startsWith("PK\x03\x04")) return isOpenDocument(path) ? Format::Ods : Format::Xlsx;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return Format::Xls;
    // Excel 2.1-4.0 wrote a sheet as its bare record stream.
    if (hasBiffSignature(head)) return Format::Xls;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv" || suffix == u"txt" || suffix == u"tsv") return Format::Csv;
    if (suffix == u"xlsx" || suffix == u"xlsm") return Format::Xlsx;
    if (suffix == u"ods") return Format::Ods;
    if (suffix == u"xls") return Format::Xls;
    // Any other extension, or none at all, is tried as a DBF table.
    return Format::Dbf;
}

std::unique_ptr<TableSource> openTable(const QString& path, const OpenOptions& options) {
    const QString full = QFileInfo(path).absoluteFilePath();
    // Missing paths and directories are refused before any format is guessed.
    if (!QFileInfo(full).isFile()) throw fileError(full, QStringLiteral("файл не найден"));
    try {
        switch (formatOf(full)) {
            case Format::Csv:
                return openCsv(full, options);
            case Format::Xlsx:
                return openXlsx(full, options);
            case Format::Ods:
                // Checked before openOds(), so a password-protected book is refused as such and
                // not as damaged XML.
                if (isEncryptedOpenDocument(full))
                    throw fileError(full, QStringLiteral("книга защищена паролем"));
                return openOds(full, options);
            case Format::Xls:
                return openXls(full, options);
            case Format::Dbf:
                break;
        }
        // UTF-16 is a choice for delimited text only, so a DBF open with it is refused here. Case
        // is ignored, so "UTF-16LE" matches too.
        if (options.encoding.startsWith(QLatin1String("utf-16"), Qt::CaseInsensitive)) {
            throw fileError(full, QStringLiteral("таблицы DBF не пишутся в кодировке %1: "
                                                 "выберите другую кодировку")
                                      .arg(options.encoding));
        }
        return openDbf(full, options);
    } catch (const std::bad_alloc&) {
        // Not the advice to take fewer records: nothing was taken yet, the file itself is
        // more than memory holds as read.
        throw fileError(full, QStringLiteral("файл слишком велик или повреждён: для его "
                                             "чтения не хватило памяти"));
    }
}

QStringList encodingNames() {
    return dbf::encodingNames() << QStringLiteral("utf-16le") << QStringLiteral("utf-16be");
}

QStringList separatorNames() {
    return {QStringLiteral("авто"), QStringLiteral(";"), QStringLiteral(","), kTab};
}

QChar separatorOfName(const QString& name) {
    if (name == kTab) return QLatin1Char('\t');
    // Any other one-character text is taken as the separator as it stands. A lone space, and
    // longer texts such as «авто», give null, which means detect.
    if (name.size() == 1 && name != u" ") return name[0];
    return {};
}

QString nameOfSeparator(QChar separator) {
    // Null means detected, shown as the first choice, «авто».
    if (separator.isNull()) return separatorNames().constFirst();
    return separator == QLatin1Char('\t') ? kTab : QString(separator);
}

QString columnLetters(int column) {
    QString name;
    // Bijective base 26: n starts at column+1 and each step takes a digit 1..26 as a letter.
    // Column 27 gives n=28, which yields 'B', then n=1 yields 'A', so «AB». Column 25 gives «Z»
    // and column 26 gives «AA».
    for (int n = column + 1; n > 0; n = (n - 1) / 26) name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

Error fileError(const QString& path, const QString& reason) {
    return Error(QStringLiteral("Не удалось прочитать файл «%1»: %2.")
                     .arg(QDir::toNativeSeparators(path), reason));
}

QString loadedSummary(int loaded, int first, int last) {
    // Russian agreement goes by the last two digits: a count ending in 1 but not 11 takes
    // «строка», one ending in 2–4 but not 12–14 takes «строки», and the rest take «строк». So 21
    // gives «строка», 12 and 25 give «строк», and 22 gives «строки».
    const int tens = loaded % 100;
    const int ones = loaded % 10;
    const char* form = "Загружено %1 строк (строки %2–%3)";
    if (ones == 1 && tens != 11) form = "Загружена %1 строка (строки %2–%3)";
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        form = "Загружено %1 строки (строки %2–%3)";
    return QString::fromUtf8(form).arg(loaded).arg(first).arg(last);
}

}  // namespace sources
