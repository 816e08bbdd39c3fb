// The fast XML scanner of the large workbook parts, fed a few bytes at a time so that
// every token also crosses a refill of its buffer.
#include <QtTest>
#include <algorithm>
#include <cstring>

#include "sources/xml_scanner.h"

namespace {

// Every token as text: <name a=value>, </name>, "text".
QStringList tokens(const QByteArray& xml, qsizetype chunk, QByteArrayView attribute = "a") {
    qsizetype at = 0;
    sources::XmlScanner scanner([&](char* buffer, qsizetype capacity) {
        // Hands over at most chunk bytes, never more than the scanner's free capacity or what
        // remains: with chunk 3, capacity 4096 and 10 bytes left it gives 3, and once the read
        // position reaches the end it gives 0.
        const qsizetype n = std::min({chunk, capacity, xml.size() - at});
        std::memcpy(buffer, xml.constData() + at, size_t(n));
        // Shared read position, advanced here so that the next refill continues where this one
        // stopped.
        at += n;
        return n;
    });
    QStringList out;
    using Token = sources::XmlScanner::Token;
    // Tokens are read until Finished; a refusal is thrown as sources::XmlRefusal out of this
    // function, which is what refused() catches.
    for (Token t = scanner.next(); t != Token::Finished; t = scanner.next()) {
        const QString name = QString::fromUtf8(scanner.name());
        if (t == Token::Start) {
            const QByteArrayView value = scanner.attribute(attribute);
            // An empty value prints the same as a missing attribute, so "<r>" covers both; for
            // example <c a='1'/> gives "<c 1>".
            out << "<" + name + (value.isEmpty() ? "" : " " + QString::fromUtf8(value)) + ">";
        } else if (t == Token::End) {
            out << "</" + name + ">";
        } else {
            // Any token other than Start or End is printed as quoted text.
            out << '"' + QString::fromUtf8(scanner.text()) + '"';
        }
    }
    return out;
}

}  // namespace

class TstXmlScanner : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void wellFormed_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("declaration, comment, empty element")
            << QByteArray("<?xml version=\"1.0\"?>\n<!-- c > d --><x:r><c a='1'/></x:r>")
            << QStringList{"<r>", "<c 1>", "</c>", "</r>"};
        QTest::newRow("entities and character references")
            << QByteArray("<r a=\"&lt;&amp;&#1053;&#x41;\">&quot;&apos;&gt;&#1084;</r>")
            << QStringList{"<r <&НA>", "\"\"'>м\"", "</r>"};
        QTest::newRow("> inside an attribute value")
            << QByteArray("<r a=\"x>y\" b='2'><v>1</v></r>")
            << QStringList{"<r x>y>", "<v>", "\"1\"", "</v>", "</r>"};
        QTest::newRow("CDATA") << QByteArray("<r><![CDATA[<a&b>]]></r>")
                               << QStringList{"<r>", "\"<a&b>\"", "</r>"};
        QTest::newRow("UTF-8 text") << QString("<t>Кабель ВВГнг</t>").toUtf8()
                                    << QStringList{"<t>", "\"Кабель ВВГнг\"", "</t>"};
    }
    void wellFormed() {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, expected);
        // With 1 byte, every token crosses a refill; with 1 << 20, the whole input fits in one
        // call unless the capacity limits it.
        for (const qsizetype chunk : {qsizetype(1), qsizetype(3), qsizetype(1) << 20})
            QCOMPARE(tokens(xml, chunk), expected);
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reason");
        QTest::newRow("DTD") << QByteArray("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>") << "DTD";
        QTest::newRow("entity") << QByteArray("<r>&e;</r>") << "сущност";
        QTest::newRow("mismatched") << QByteArray("<r><a></b></r>") << "не совпадает";
        QTest::newRow("unclosed") << QByteArray("<r><a>") << "оборван";
        QTest::newRow("cut in a tag") << QByteArray("<r><a b=\"") << "оборван";
        QTest::newRow("nothing") << QByteArray("") << "нет ни одного элемента";
        QTest::newRow("two roots") << QByteArray("<r/><r/>") << "второй корневой";
        QTest::newRow("text outside") << QByteArray("<r/>x") << "вне корневого";
        QTest::newRow("bad character reference") << QByteArray("<r>&#0;</r>") << "ссылка";
        QTest::newRow("attribute without quotes") << QByteArray("<r a=1/>") << "кавычек";
    }
    void refused() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, reason);
        try {
            // Two-byte chunks make each refused construct span refills; if the scan ends without a
            // refusal, the test fails.
            tokens(xml, 2);
            QFAIL("the XML was taken");
        } catch (const sources::XmlRefusal& e) {
            // Reason only has to be contained in the refusal's text, so each row names a
            // distinctive fragment of it.
            QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
        }
    }
};

QTEST_GUILESS_MAIN(TstXmlScanner)
#include "tst_xml_scanner.moc"
