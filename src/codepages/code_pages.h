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

QString decode(QByteArrayView bytes, CodePage page);
// The same text as decode(), straight into UTF-8 (for bulk loads into the database).
QByteArray decodeToUtf8(QByteArrayView bytes, CodePage page);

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
