#pragma once

// A table source: the records of a file that a price list or a design specification
// comes in, whatever the format. The import windows show it, and the two imports read
// it, only through this interface:
//
//   columns   counted from 0 here, shown to the user from 1; each has a name (the field
//             name of a DBF table, the column letter A, B, ... of a sheet or CSV file)
//   records   counted from 1; for a sheet record 1 is the sheet's first row, empty
//             rows are empty records, and the count ends at the last row holding a value
//   cell text the value as a person sees it: text as is, numbers with a decimal comma
//             in the shortest form ("1577,6"), dates DD.MM.YYYY
//
// Formats (openTable() tells them by content first, then by extension):
//   .dbf               dBase and FoxPro tables (dbf::Table)
//   .csv .txt          delimited text: separator ; , or tab; quotes as in RFC 4180;
//                      UTF-8 (with or without BOM), UTF-16 (with or without BOM),
//                      cp1251 or cp866
//   .xlsx .xlsm        Office Open XML workbooks, read streaming from the archive
//   .ods               OpenDocument spreadsheets, read streaming from the archive
//   .xls               Excel 2.1-2003 workbooks (BIFF2-8), our own reader (xls_table.h)
//
// Whatever cannot be read (a damaged, truncated or hostile file) is refused at open with
// an Error whose Russian message names the file; the whole table is then in memory in a
// compact form, so reading a cell never fails for a sheet (a damaged DBF memo can).
// Limits on cells, rows, columns, text and nesting bound what any file can cost; a file
// that still exhausts memory is refused as too large or malformed.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

namespace sources {

class Error : public std::runtime_error {
  public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

class TableSource {
  public:
    virtual ~TableSource() = default;

    virtual QString path() const = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual int recordCount() const = 0;
    // record from 1, column from 0; out of range throws Error.
    virtual QString text(int record, int column) const = 0;
    // text() as UTF-8, for bulk loads into the database.
    virtual QByteArray textUtf8(int record, int column) const = 0;

    // The code page the text was read in, and whether it was detected rather than
    // declared or chosen; empty for formats that carry their own (workbooks).
    virtual QString encoding() const { return {}; }
    virtual bool encodingDetected() const { return false; }
    // Something the user should know about how the code page was found (a .cpg beside
    // a DBF table that names none, and was ignored); empty when there is nothing.
    virtual QString encodingNote() const { return {}; }
    // The sheets of a workbook in book order and the one shown; a single table has none.
    virtual QStringList sheetNames() const { return {}; }
    virtual int sheetIndex() const { return 0; }
    // The separator a delimited text file was split at; null for other formats.
    virtual QChar separator() const { return {}; }
    // What the user should know about how the file was read (bytes that did not read in
    // its encoding, and where); empty when there is nothing to say.
    virtual QString warning() const { return {}; }
};

// Reading was stopped through OpenOptions::progress (the user's «Прервать»).
class Stopped : public Error {
  public:
    Stopped() : Error(QStringLiteral("Чтение файла прервано.")) {}
};

enum class Format { Dbf, Csv, Xlsx, Ods, Xls };

struct OpenOptions {
    QString encoding;   // empty or "авто": declared or detected; else one of encodingNames()
    QString sheetName;  // a sheet of this name if the book has one, else sheetIndex
    int sheetIndex = 0;
    QChar separator;  // null: detected
    // Called now and then while a file is read (from the reading thread): bytes done of
    // the file or of the part being read; false stops the reading with Stopped.
    std::function<bool(qint64 done, qint64 total)> progress;
};

// The format of the file: by its first bytes (zip, OLE compound file, BIFF), else by its
// extension (.csv and .txt are delimited text, anything else a DBF table).
Format formatOf(const QString& path);

std::unique_ptr<TableSource> openTable(const QString& path, const OpenOptions& options = {});

// The choices of the windows' encoding combo; the first is "авто". The code pages of
// DBF tables, then "utf-16le" and "utf-16be" (delimited text only).
QStringList encodingNames();
// The choices of the separator combo: "авто", ";", ",", "табуляция".
QStringList separatorNames();
// The separator a choice of separatorNames() stands for; null for "авто" and unknown texts.
QChar separatorOfName(const QString& name);
QString nameOfSeparator(QChar separator);

// "A", "B", ..., "Z", "AA", ...: the name of column `column` (from 0) of a sheet.
QString columnLetters(int column);

// What an import says it loaded: «Загружено 5 строк (строки 1–6)», the noun and verb
// agreeing with the count («Загружена 1 строка», «Загружено 3 строки»).
QString loadedSummary(int loaded, int first, int last);

// The Russian wording of a refusal: «Не удалось прочитать файл «PATH»: REASON.»
Error fileError(const QString& path, const QString& reason);

}  // namespace sources
