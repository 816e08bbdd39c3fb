#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Single-byte code pages that DBF and CSV files from Russian and West-European suppliers
// are written in (and the rates service answers in), decoded with our own tables so that
// nothing depends on ICU.
namespace codepages {

enum class CodePage { Cp866, Cp1251, Koi8r, Cp1252, Cp437, Cp850, Cp852, Cp1250, Utf8 };

QString codePageName(CodePage page);

// Accepts the names codePageName() gives and their usual aliases ("866", "windows-1251", ...).
std::optional<CodePage> codePageByName(QStringView name);

// The language-driver byte of the table header (offset 29).
std::optional<CodePage> codePageOfDriverId(quint8 id);

// The language-driver name of a dBase 7 header ("DB866RU0", "DBWINUS0", ...).
std::optional<CodePage> codePageOfDriverName(QByteArrayView name);

// The text of a .cpg file beside the table ("866", "1251", "UTF-8", ...).
std::optional<CodePage> codePageOfCpg(QByteArrayView text);

// Code pages a table may declare beyond the nine above (Chinese, Japanese, Korean, Thai,
// Greek, Turkish, Hebrew, Arabic, Baltic, other DOS and Macintosh pages) are decoded by the
// system's converters (ICU, through QStringDecoder) when it has them. The converter name
// for a language-driver byte ("cp936"), nullopt for a byte that names none of them.
std::optional<QByteArray> foreignCodePageOfDriverId(quint8 id);
// The converter name for the text of a .cpg file that names none of the nine ("936" and
// "cp936" give "cp936", "GBK" stays "GBK"); nullopt for an empty text.
std::optional<QByteArray> foreignCodePageOfCpg(QByteArrayView text);

QString decode(QByteArrayView bytes, CodePage page);
// The same text as decode(), straight into UTF-8 (for bulk loads into the database).
QByteArray decodeToUtf8(QByteArrayView bytes, CodePage page);

// Decides whether undeclared text is UTF-8: every byte sequence valid, and at least one
// character beyond ASCII. A sequence cut off at the end of a piece is allowed, as a
// writer cutting text to a field's width leaves it.
class Utf8Guess {
  public:
    void add(QByteArrayView bytes);
    bool isUtf8() const { return valid_ && beyondAscii_; }

  private:
    bool valid_ = true;
    bool beyondAscii_ = false;
};

// Decides whether undeclared Russian text is cp866 or cp1251: each byte above 0x7F
// counts for the code page in which it is a Russian letter.
class RussianGuess {
  public:
    void add(QByteArrayView bytes);
    bool hasEnoughEvidence() const;
    CodePage result() const;

  private:
    long long cp866Letters_ = 0;
    long long cp1251Letters_ = 0;
};

}  // namespace codepages

// The DBF reader and the rates answer came first and name these dbf::...
namespace dbf {
using namespace codepages;
}  // namespace dbf
