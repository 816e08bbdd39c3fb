#include "reports/engine/template_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

#include "store/app_error.h"
#include "store/file_error.h"

namespace report {

namespace {

const QString kRoot = QStringLiteral("zelmo-report");

// Thrown inside the reader and turned into one message that names the file and line.
struct FormatError {
    QString what;
};

struct Named {
    int value;
    const char* name;
};
constexpr Named kHAligns[] = {
    {int(HAlign::Left), "left"}, {int(HAlign::Center), "center"}, {int(HAlign::Right), "right"}};
constexpr Named kVAligns[] = {
    {int(VAlign::Top), "top"}, {int(VAlign::Center), "center"}, {int(VAlign::Bottom), "bottom"}};
constexpr Named kBorders[] = {
    {BorderLeft, "l"}, {BorderTop, "t"}, {BorderRight, "r"}, {BorderBottom, "b"}};

// Reads strictly (the first fault stops it) or leniently: a page, band or item that is
// wrong is left out and noted, and a file whose markup breaks off keeps what came before.
class Reader {
  public:
    Reader(const QByteArray& xml, bool lenient) : xml_(xml), lenient_(lenient) {}

    ReportTemplate read() {
        if (!nextElement() || xml_.name() != kRoot)
            throw FormatError{QStringLiteral("это не шаблон отчёта")};
        const int version = number(QStringLiteral("version"), 0);
        if (version != kTemplateVersion)
            throw FormatError{QStringLiteral("версия формата %1 не поддерживается").arg(version)};
        ReportTemplate layout;
        try {
            while (nextChildOf(kRoot)) {
                const auto name = xml_.name();
                if (name == QLatin1String("page"))
                    tolerate(QStringLiteral("размеры страницы"), [&] { layout.page = readPage(); });
                else if (name == QLatin1String("group"))
                    layout.setGroupExpression(0, xml_.attributes().value("expression").toString());
                else if (name == QLatin1String("band"))
                    tolerate(QStringLiteral("полоса"), [&] { readBand(layout); });
                else
                    xml_.skipCurrentElement();
            }
        } catch (const FormatError& e) {
            if (!lenient_) throw;
            dropped_
                << QStringLiteral("всё после строки %1: %2").arg(xml_.lineNumber()).arg(e.what);
        }
        return layout;
    }

    const QStringList& dropped() const { return dropped_; }

  private:
    // Moves to the next start element; false at the end of the document.
    bool nextElement() {
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            // The file is ours: a document type declaration can only smuggle in entities.
            if (token == QXmlStreamReader::DTD)
                throw FormatError{QStringLiteral("объявление DTD не допускается")};
            if (token == QXmlStreamReader::StartElement) return true;
        }
        checkError();
        return false;
    }

    // Moves to the next child element of the current element; false at its end.
    bool nextChildOf(const QString& parent) {
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::DTD)
                throw FormatError{QStringLiteral("объявление DTD не допускается")};
            if (token == QXmlStreamReader::StartElement) return true;
            if (token == QXmlStreamReader::EndElement && xml_.name() == parent) return false;
        }
        checkError();
        throw FormatError{QStringLiteral("файл обрывается")};
    }

    void checkError() {
        if (!xml_.hasError()) return;
        throw FormatError{QStringLiteral("нарушена разметка XML в строке %1 (%2)")
                              .arg(xml_.lineNumber())
                              .arg(xml_.errorString())};
    }

    double number(const QString& name, double fallback) {
        const auto text = xml_.attributes().value(name);
        if (text.isEmpty()) return fallback;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::abs(value) > 10000)
            throw FormatError{
                QStringLiteral("неверное значение «%1» атрибута %2").arg(text.toString(), name)};
        return value;
    }

    double length(const QString& name, double fallback) {
        const double value = number(name, fallback);
        if (value < 0)
            throw FormatError{QStringLiteral("отрицательный размер в атрибуте %1").arg(name)};
        return value;
    }

    bool flag(const QString& name) { return xml_.attributes().value(name) == QLatin1String("1"); }

    template <size_t N>
    int choice(const QString& name, const Named (&names)[N]) {
        const auto text = xml_.attributes().value(name);
        if (text.isEmpty()) return names[0].value;
        for (const Named& n : names)
            if (text == QLatin1String(n.name)) return n.value;
        throw FormatError{
            QStringLiteral("неверное значение «%1» атрибута %2").arg(text.toString(), name)};
    }

    PageSetup readPage() {
        PageSetup page;
        page.width = length(QStringLiteral("width"), page.width);
        page.height = length(QStringLiteral("height"), page.height);
        page.marginLeft = length(QStringLiteral("left"), page.marginLeft);
        page.marginTop = length(QStringLiteral("top"), page.marginTop);
        page.marginRight = length(QStringLiteral("right"), page.marginRight);
        page.marginBottom = length(QStringLiteral("bottom"), page.marginBottom);
        if (page.width < 20 || page.height < 20 ||
            page.marginTop + page.marginBottom >= page.height ||
            page.marginLeft + page.marginRight >= page.width)
            throw FormatError{QStringLiteral("размеры страницы не годятся для печати")};
        xml_.skipCurrentElement();
        return page;
    }

    // Runs the reading of one element; read leniently, a fault of its content leaves the
    // element out and is noted, while broken markup still ends the reading.
    template <typename Read>
    void tolerate(const QString& what, Read&& read) {
        const qint64 line = xml_.lineNumber();
        try {
            read();
        } catch (const FormatError& e) {
            if (!lenient_ || xml_.hasError()) throw;
            dropped_ << QStringLiteral("%1 в строке %2: %3").arg(what).arg(line).arg(e.what);
            if (xml_.tokenType() == QXmlStreamReader::StartElement) xml_.skipCurrentElement();
            checkError();
        }
    }

    void readBand(ReportTemplate& layout) {
        const QString key = xml_.attributes().value("kind").toString();
        const auto kind = bandKindFromKey(key);
        if (!kind) throw FormatError{QStringLiteral("неизвестная полоса «%1»").arg(key)};
        const auto index = layout.addBand(*kind, length(QStringLiteral("height"), 10));
        if (!index) throw FormatError{QStringLiteral("полоса «%1» повторяется").arg(key)};
        Band& band = layout.bands[size_t(*index)];
        band.repeatOnEveryPage = flag(QStringLiteral("repeat"));
        const QString where = QStringLiteral("элемент полосы «%1»").arg(bandKindCaption(*kind));
        while (nextChildOf(QStringLiteral("band"))) {
            const auto name = xml_.name();
            if (name == QLatin1String("text"))
                tolerate(where, [&] { band.items.push_back(readItem(ItemKind::Text)); });
            else if (name == QLatin1String("line"))
                tolerate(where, [&] { band.items.push_back(readItem(ItemKind::Line)); });
            else if (name == QLatin1String("rect"))
                tolerate(where, [&] { band.items.push_back(readItem(ItemKind::Rect)); });
            else
                xml_.skipCurrentElement();
        }
    }

    ReportItem readItem(ItemKind kind) {
        ReportItem item;
        item.kind = kind;
        item.geometry = {number(QStringLiteral("x"), 0), number(QStringLiteral("y"), 0),
                         length(QStringLiteral("w"), 0), length(QStringLiteral("h"), 0)};
        item.lineWidth = length(QStringLiteral("line-width"), item.lineWidth);
        if (kind != ItemKind::Text) {
            xml_.skipCurrentElement();
            return item;
        }
        item.hAlign = HAlign(choice(QStringLiteral("align"), kHAligns));
        item.vAlign = VAlign(choice(QStringLiteral("valign"), kVAligns));
        item.borders = readBorders();
        item.wordWrap = flag(QStringLiteral("wrap"));
        item.format = xml_.attributes().value("format").toString();
        const auto family = xml_.attributes().value("font");
        if (!family.isEmpty()) item.font.family = family.toString();
        item.font.pointSize = length(QStringLiteral("size"), item.font.pointSize);
        if (item.font.pointSize < 1) throw FormatError{QStringLiteral("слишком мелкий шрифт")};
        item.font.bold = flag(QStringLiteral("bold"));
        item.font.italic = flag(QStringLiteral("italic"));
        item.font.underline = flag(QStringLiteral("underline"));
        item.text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        checkError();
        return item;
    }

    int readBorders() {
        const auto text = xml_.attributes().value("borders");
        int borders = NoBorder;
        for (QChar c : text) {
            const auto it = std::find_if(std::begin(kBorders), std::end(kBorders),
                                         [c](const Named& n) { return c == QLatin1Char(*n.name); });
            if (it == std::end(kBorders))
                throw FormatError{QStringLiteral("неверные рамки «%1»").arg(text.toString())};
            borders |= it->value;
        }
        return borders;
    }

    QXmlStreamReader xml_;
    bool lenient_;
    QStringList dropped_;
};

QString numberText(double value) { return QString::number(value, 'g', 10); }

template <size_t N>
QString nameOf(int value, const Named (&names)[N]) {
    for (const Named& n : names)
        if (n.value == value) return QLatin1String(n.name);
    return QLatin1String(names[0].name);
}

void writeItem(QXmlStreamWriter& xml, const ReportItem& item) {
    static const char* const kTags[] = {"text", "line", "rect", "image"};
    xml.writeStartElement(QLatin1String(kTags[int(item.kind)]));
    xml.writeAttribute("x", numberText(item.geometry.x()));
    xml.writeAttribute("y", numberText(item.geometry.y()));
    xml.writeAttribute("w", numberText(item.geometry.width()));
    xml.writeAttribute("h", numberText(item.geometry.height()));
    xml.writeAttribute("line-width", numberText(item.lineWidth));
    if (item.kind == ItemKind::Text) {
        xml.writeAttribute("align", nameOf(int(item.hAlign), kHAligns));
        xml.writeAttribute("valign", nameOf(int(item.vAlign), kVAligns));
        QString borders;
        for (const Named& n : kBorders)
            if (item.borders & n.value) borders += QLatin1String(n.name);
        if (!borders.isEmpty()) xml.writeAttribute("borders", borders);
        if (item.wordWrap) xml.writeAttribute("wrap", "1");
        if (!item.format.isEmpty()) xml.writeAttribute("format", item.format);
        xml.writeAttribute("font", item.font.family);
        xml.writeAttribute("size", numberText(item.font.pointSize));
        if (item.font.bold) xml.writeAttribute("bold", "1");
        if (item.font.italic) xml.writeAttribute("italic", "1");
        if (item.font.underline) xml.writeAttribute("underline", "1");
        xml.writeCharacters(item.text);
    }
    xml.writeEndElement();
}

}  // namespace

ReportTemplate parseTemplate(const QByteArray& xml, const QString& fileNameForErrors) {
    Reader reader(xml, false);
    try {
        return reader.read();
    } catch (const FormatError& e) {
        throw AppError(QStringLiteral("Шаблон отчёта «%1» повреждён или имеет чужой формат: %2.")
                           .arg(fileNameForErrors, e.what));
    }
}

TemplateReading readTemplateLeniently(const QString& path) {
    QFile file(path);
    if (!file.exists()) return {};
    const QString shown = QFileInfo(path).absoluteFilePath();
    if (!file.open(QIODevice::ReadOnly)) {
        return {std::nullopt,
                {},
                QStringLiteral("Не удалось прочитать шаблон отчёта «%1»: %2.")
                    .arg(shown, file.errorString())};
    }
    Reader reader(file.readAll(), true);
    try {
        ReportTemplate layout = reader.read();
        return {std::move(layout), reader.dropped(), {}};
    } catch (const FormatError& e) {
        return {std::nullopt,
                {},
                QStringLiteral("Шаблон отчёта «%1» повреждён или имеет чужой формат: %2.")
                    .arg(shown, e.what)};
    }
}

ReportTemplate defaultTemplate() {
    QFile file(QStringLiteral(":/reports/form1.lrf"));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Шаблон отчёта по умолчанию не встроен в программу."));
    return parseTemplate(file.readAll(), QStringLiteral("form1.lrf"));
}

std::optional<ReportTemplate> loadTemplate(const QString& path) {
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    const QString shown = QFileInfo(path).absoluteFilePath();
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Не удалось прочитать шаблон отчёта «%1»: %2.")
                           .arg(shown, fileErrorText(file, FileAccess::Read)));
    return parseTemplate(file.readAll(), shown);
}

QByteArray templateToXml(const ReportTemplate& layout) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute("version", QString::number(kTemplateVersion));
    const PageSetup& page = layout.page;
    xml.writeStartElement("page");
    xml.writeAttribute("width", numberText(page.width));
    xml.writeAttribute("height", numberText(page.height));
    xml.writeAttribute("left", numberText(page.marginLeft));
    xml.writeAttribute("top", numberText(page.marginTop));
    xml.writeAttribute("right", numberText(page.marginRight));
    xml.writeAttribute("bottom", numberText(page.marginBottom));
    xml.writeEndElement();
    if (!layout.groupExpression().isEmpty()) {
        xml.writeStartElement("group");
        xml.writeAttribute("expression", layout.groupExpression());
        xml.writeEndElement();
    }
    for (const Band& band : layout.bands) {
        xml.writeStartElement("band");
        xml.writeAttribute("kind", bandKindKey(band.kind));
        xml.writeAttribute("height", numberText(band.height));
        if (band.repeatOnEveryPage) xml.writeAttribute("repeat", "1");
        for (const ReportItem& item : band.items) writeItem(xml, item);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

void saveTemplate(const ReportTemplate& layout, const QString& path) {
    QSaveFile file(path);
    const QString shown = QFileInfo(path).absoluteFilePath();
    const QByteArray xml = templateToXml(layout);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
        throw AppError(QStringLiteral("Не удалось сохранить шаблон отчёта «%1»: %2.")
                           .arg(shown, fileErrorText(file, FileAccess::Write)));
}

}  // namespace report
