#pragma once

// A small pull scanner for the large parts of a workbook (sheets, shared strings): UTF-8
// in, views of UTF-8 out, no QString per cell, several times faster than
// QXmlStreamReader on the same part. It takes what well-formed spreadsheet XML holds:
// elements with attributes, text, CDATA, comments, processing instructions, the five
// predefined entities and character references. It refuses, with an XmlRefusal, a
// document type declaration, any other entity reference, mismatched or unclosed tags,
// elements nested deeper than kMaxXmlDepth and a token larger than 64 MB. A UTF-8
// byte-order mark before the document is skipped. Names are given without their
// namespace prefix.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sources {

// A sheet needs about ten levels of elements and a cell's rich text a few more; a part
// nested deeper is hostile (every open element costs memory for its name).
constexpr int kMaxXmlDepth = 256;

// A part that cannot be read as the XML it should be; the archive names file and part.
class XmlRefusal : public std::runtime_error {
  public:
    explicit XmlRefusal(const QString& reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromUtf8(what()); }
};

class XmlScanner {
  public:
    // Fills buffer with up to capacity bytes of the part; 0 at its end. May throw.
    using Fill = std::function<qsizetype(char* buffer, qsizetype capacity)>;
    enum class Token { Start, End, Text, Finished };

    explicit XmlScanner(Fill fill);

    Token next();
    // Of the current start or end element.
    QByteArrayView name() const { return name_; }
    // Of the current start element: the value of the attribute of this local name, with
    // entities undone; empty when absent. Valid until the next call of next().
    QByteArrayView attribute(QByteArrayView localName);
    // Of the current text token, entities undone.
    QByteArrayView text() const { return text_; }

    // The text inside the current start element, its children's included; leaves the
    // scanner on the element's end.
    QByteArray elementText();
    // Skips the current start element with all it holds.
    void skipElement();

  private:
    bool ensure(qsizetype bytes);            // at least bytes past pos_
    qsizetype find(char c, qsizetype from);  // offset from pos_, refilling
    qsizetype findSequence(QByteArrayView s, qsizetype from);
    void scanTag();
    QByteArrayView unescape(QByteArrayView raw, QByteArray& into) const;
    QByteArrayView normalizedLineEnds(QByteArrayView raw);

    Fill fill_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
    bool atEnd_ = false;

    QByteArrayView name_;
    QByteArrayView attributes_;  // the raw text after the name in a start tag
    QByteArrayView text_;
    QByteArray textBuffer_;
    QByteArray lineBuffer_;
    std::deque<QByteArray> extraAttributes_;  // attribute values with entities undone
    bool pendingEnd_ = false;                 // an empty element <a/> still owes its end
    std::vector<std::string> open_;
    bool sawRoot_ = false;
    bool bomChecked_ = false;
};

}  // namespace sources
