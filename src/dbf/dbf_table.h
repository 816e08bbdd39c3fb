#pragma once

// Reader of dBase tables (.dbf), as suppliers and designers send them.
//
// Versions: dBase III and III+ (0x03, with memo 0x83), dBase IV and 5 (0x8B, 0xCB),
// dBase 7 (0x04, 0x8C), FoxBASE+/FoxPro 2.x (0x03, 0xF5, 0xFB) and Visual FoxPro
// (0x30, 0x31, 0x32). Memo text comes from the .dbt (dBase) or .fpt (FoxPro) file
// beside the table, found whatever the case of its extension.
//
// Values as text (what the import windows and the zelmo-dbf tool show):
//   C        as stored, decoded; trailing blanks kept, trailing NUL padding dropped
//   V, Q     Visual FoxPro varchar and varbinary: their own length, decoded as C
//   N, F     decimal with a comma ("12,50"); blank, NUL-padded or not a number -> empty
//   D        DD.MM.YYYY from the first 8 bytes; blank or impossible date -> empty
//   L        "T" or "F"; blank or "?" -> empty
//   M        the memo text; no memo -> empty; binary memos (pictures, OLE) -> empty
//   I, +     integer (dBase 7 stores them big-endian with the sign bit flipped)
//   B        Visual FoxPro double with a comma; the dBase 7 binary memo -> empty
//   O        dBase 7 double with a comma
//   Y        currency: up to 4 decimals with a comma, trailing zeros dropped ("12,5")
//   T, @     DD.MM.YYYY HH:MM:SS (rounded to the second); blank -> empty. T holds two
//            little-endian longs (Julian day, milliseconds); dBase 7's @ a big-endian
//            double of milliseconds since 31.12.0000
//   other    empty text, never raw bytes (G, P, W; the _NullFlags system field is not
//            listed at all, and a Visual FoxPro null is empty)
//
// Code page: a name given by the caller wins; otherwise the language driver of the
// header, then a .cpg file beside the table (one whose text is no code page name is
// ignored, and encodingNote() says so). A declared page beyond our own nine is
// decoded by the system's converters (ICU), or the table is refused with a message
// saying so. A table that declares none is read as UTF-8 when its character fields are
// valid UTF-8 with some non-ASCII text, else as cp866 or cp1251, whichever they read as
// Russian letters in.
//
// Records marked as deleted are neither shown nor counted; records are numbered
// from 1 among the shown ones. A damaged or foreign file is refused at open with a
// Russian message naming it, and so is a table of more than ten million records
// (checked before anything is allocated for them); a damaged memo is reported when
// its value is read, and only that cell is lost: views show unreadableMark() there.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace dbf {

class Error : public std::runtime_error {
  public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct Field {
    QString name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

enum class MemoFormat { None, DBase, FoxPro };

// The bytes of a table and its companions, as open() gathers them from the files.
struct Source {
    QString path;
    QByteArray table;
    QString memoPath;
    QByteArray memo;
    MemoFormat memoFormat = MemoFormat::None;
    QByteArray cpg;  // the text of a .cpg file beside the table, if any
    QString cpgPath;
};

// What a view shows in place of a value that cannot be read (a damaged memo block).
QString unreadableMark();

// The choices for the encoding combo of the import windows; the first is "авто".
QStringList encodingNames();

class Table {
  public:
    // encoding: empty or "авто" for the declared or detected code page, else one of
    // encodingNames(). Throws Error for a file that cannot be read as a table.
    static Table open(const QString& path, const QString& encoding = {});
    static Table fromSource(Source source, const QString& encoding = {});

    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;
    ~Table();

    const QList<Field>& fields() const;
    int recordCount() const;
    // record counts the shown records from 1, field the fields from 0; out of range
    // either throws Error.
    QString text(int record, int field) const;
    // text() in UTF-8, without the detour through QString for character fields.
    QByteArray textUtf8(int record, int field) const;
    QString encoding() const;
    bool encodingDetected() const;  // true when the file declared no code page
    // Why the code page was not taken from where it is usually declared, for the window
    // to say: a .cpg beside the table that names no code page (a web page saved under
    // its name) is ignored. Empty when there is nothing to say.
    QString encodingNote() const;
    QString path() const;

  private:
    static Table openFile(const QString& path, const QString& encoding);
    void checkCell(int record, int field) const;
    struct Impl;
    explicit Table(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace dbf
