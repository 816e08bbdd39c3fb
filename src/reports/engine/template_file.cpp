/*
 * Reads report templates from XML and writes them back. A Reader walks the document with a pull
 * parser: read checks the root and its version, then passes each page, group and band element to
 * readPage, readGroup and readBand. Those build the ReportTemplate through addBand and
 * setGroupExpression, so band order and group levels stay consistent. Faults are thrown as
 * FormatError: strict readers (parseTemplate, loadTemplate, defaultTemplate) turn them into one
 * AppError, while the lenient reader (readTemplateLeniently) drops the faulty element through
 * tolerate and lists it in dropped. templateToXml writes the same structure, with each group's
 * bands nested in its group element; saveTemplate stores it, and readImageFile prepares pictures
 * for embedding.
 */
#include "reports/engine/template_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

#include "store/app_error.h"
#include "store/file_error.h"

namespace report {

namespace {

// The root element's name, checked by read and written by templateToXml.
const QString kRoot = QStringLiteral("zelmo-report");

// Thrown inside the reader and turned into one message that names the file and line.
struct FormatError {
    // Holds only the message; parseTemplate and readTemplateLeniently add the file name around it.
    QString what;
};

// Pairs an enum value with its attribute spelling. The first row of each table is the value for an
// absent attribute in choice, and the name written for an unlisted value in nameOf.
struct Named {
    int value;
    const char* name;
};
constexpr Named kHAligns[] = {
    {int(HAlign::Left), "left"}, {int(HAlign::Center), "center"}, {int(HAlign::Right), "right"}};
constexpr Named kVAligns[] = {
    {int(VAlign::Top), "top"}, {int(VAlign::Center), "center"}, {int(VAlign::Bottom), "bottom"}};
constexpr Named kOrientations[] = {{int(Orientation::Portrait), "portrait"},
                                   {int(Orientation::Landscape), "landscape"}};
// Border letters: the writer emits them in this order, while the reader accepts any order and
// repeats.
constexpr Named kBorders[] = {
    {BorderLeft, "l"}, {BorderTop, "t"}, {BorderRight, "r"}, {BorderBottom, "b"}};

// Reads strictly (the first fault stops it) or leniently: a page, band or item that is
// wrong is left out and noted, and a file whose markup breaks off keeps what came before.
class Reader {
  public:
    // Parsing starts only when read is called; a Reader is meant for one read.
    Reader(const QByteArray& xml, bool lenient) : xml_(xml), lenient_(lenient) {}

    ReportTemplate read() {
        // The first start element must be the root; an empty document also fails here.
        if (!nextElement() || xml_.name() != kRoot)
            throw FormatError{QStringLiteral("это не шаблон отчёта")};
        // A missing version reads as 0 and is refused, as are versions newer than
        // kTemplateVersion.
        const int version = number(QStringLiteral("version"), 0);
        if (version < 1 || version > kTemplateVersion)
            throw FormatError{QStringLiteral("версия формата %1 не поддерживается").arg(version)};
        ReportTemplate layout;
        // Faults not absorbed by tolerate end the loop: broken markup, truncation, or faults in a
        // group's own tags. Read leniently, whatever was built so far is returned with a note
        // giving the line.
        try {
            while (nextChildOf(kRoot)) {
                const auto name = xml_.name();
                if (name == QLatin1String("page"))
                    tolerate(QStringLiteral("размеры страницы"), [&] { layout.page = readPage(); });
                else if (name == QLatin1String("group"))
                    readGroup(layout, version);
                else if (name == QLatin1String("band"))
                    tolerate(QStringLiteral("полоса"), [&] { readBand(layout, 0); });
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
        // Skips every token but start elements: the prolog, comments and text between elements.
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            // The file is ours: a document type declaration can only smuggle in entities.
            if (token == QXmlStreamReader::DTD)
                throw FormatError{QStringLiteral("объявление DTD не допускается")};
            if (token == QXmlStreamReader::StartElement) return true;
        }
        // At the end of input a parser error becomes a FormatError; a clean end returns false.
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
            // Callers consume each child fully before asking for the next one, so an end tag with
            // the parent's name met here closes the parent.
            if (token == QXmlStreamReader::EndElement && xml_.name() == parent) return false;
        }
        checkError();
        // Running out of input inside an element is a fault even when the parser reports none.
        throw FormatError{QStringLiteral("файл обрывается")};
    }

    void checkError() {
        if (!xml_.hasError()) return;
        // Qt's reason ends with a full stop of its own, and so does the message around it.
        QString reason = xml_.errorString().trimmed();
        while (reason.endsWith(u'.')) reason.chop(1);
        throw FormatError{QStringLiteral("нарушена разметка XML в строке %1 (%2)")
                              .arg(xml_.lineNumber())
                              .arg(reason)};
    }

    // An absent or empty attribute gives the fallback. A value must parse, be finite and lie
    // within ±10000, so "nan" or "1e9" is refused.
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

    // Same as number, but negative values are refused.
    double length(const QString& name, double fallback) {
        const double value = number(name, fallback);
        if (value < 0)
            throw FormatError{QStringLiteral("отрицательный размер в атрибуте %1").arg(name)};
        return value;
    }

    // Only "1" is true; any other value, or an absent attribute, is false.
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
        // Starts from PageSetup's defaults, so a missing attribute keeps the default length.
        PageSetup page;
        page.width = length(QStringLiteral("width"), page.width);
        page.height = length(QStringLiteral("height"), page.height);
        page.marginLeft = length(QStringLiteral("left"), page.marginLeft);
        page.marginTop = length(QStringLiteral("top"), page.marginTop);
        page.marginRight = length(QStringLiteral("right"), page.marginRight);
        page.marginBottom = length(QStringLiteral("bottom"), page.marginBottom);
        readPaper(page);
        // Checked after readPaper: each side must be at least 20 mm and leave room inside the
        // margins. Example: a height of 297 with top and bottom margins of 150 each is refused.
        if (page.width < 20 || page.height < 20 ||
            page.marginTop + page.marginBottom >= page.height ||
            page.marginLeft + page.marginRight >= page.width)
            throw FormatError{QStringLiteral("размеры страницы не годятся для печати")};
        // The page element has no content; skipping to its end tag lets the caller's loop go on
        // after it.
        xml_.skipCurrentElement();
        return page;
    }

    // Width and height are what the pages were laid out on; the paper names them. A paper
    // without a size gives it; a name that does not fit the size is put right.
    void readPaper(PageSetup& page) {
        const auto name = xml_.attributes().value("paper");
        if (name.isEmpty()) {
            // Without a paper name, the name comes from width and height.
            page.recognisePaper();
            return;
        }
        const auto paper = paperFromKey(name);
        if (!paper)
            throw FormatError{
                QStringLiteral("неизвестный формат бумаги «%1»").arg(name.toString())};
        // Orientation is read only when a paper is named, since recognisePaper derives it
        // otherwise.
        const auto orientation = Orientation(choice(QStringLiteral("orientation"), kOrientations));
        const bool sized =
            xml_.attributes().hasAttribute("width") || xml_.attributes().hasAttribute("height");
        // Without width or height, the named paper's standard size is taken, transposed for
        // landscape.
        if (!sized) {
            page.setPaper(*paper, orientation);
            return;
        }
        // The comparison uses a copy so the stored sizes stay as given. If the named paper
        // reproduces them within 0.01 mm the name is kept; otherwise the name is derived from the
        // sizes. Example: A4 landscape stated with width 210 and height 297 is renamed A4
        // portrait.
        PageSetup named = page;
        named.setPaper(*paper, orientation);
        if (std::abs(named.width - page.width) < 0.01 &&
            std::abs(named.height - page.height) < 0.01) {
            page.paper = *paper;
            page.orientation = orientation;
            return;
        }
        page.recognisePaper();
    }

    // Runs the reading of one element; read leniently, a fault of its content leaves the
    // element out and is noted, while broken markup still ends the reading.
    template <typename Read>
    void tolerate(const QString& what, Read&& read) {
        // The line is taken before reading, because the parser moves on while the element is read.
        const qint64 line = xml_.lineNumber();
        try {
            read();
        } catch (const FormatError& e) {
            // A markup error is rethrown even when reading leniently, since the stream cannot go
            // on past it.
            if (!lenient_ || xml_.hasError()) throw;
            dropped_ << QStringLiteral("%1 в строке %2: %3").arg(what).arg(line).arg(e.what);
            // A fault raised while checking attributes leaves the reader on the start tag, so the
            // rest of the element is skipped. A fault raised after readElementText leaves it on
            // the end tag, where no skip is needed.
            if (xml_.tokenType() == QXmlStreamReader::StartElement) xml_.skipCurrentElement();
            // The skip can itself run into broken markup, which then ends the reading.
            checkError();
        }
    }

    // The first format had one group: its expression in an empty <group/> and its bands
    // among the others. Since the second, each <group> holds its own header and footer,
    // outermost group first.
    void readGroup(ReportTemplate& layout, int version) {
        // Version 1 maps its single group to level 0; later versions count group elements in file
        // order, so the third group element becomes level 2.
        const int level = version == 1 ? 0 : groupsRead_++;
        // Setting the expression also creates the level; an absent attribute gives an empty
        // expression.
        layout.setGroupExpression(level, xml_.attributes().value("expression").toString());
        while (nextChildOf(QStringLiteral("group"))) {
            if (xml_.name() == QLatin1String("band"))
                tolerate(QStringLiteral("полоса группы"), [&] { readBand(layout, level + 1); });
            else
                xml_.skipCurrentElement();
        }
    }

    // groupNumber: 0 for a band outside any group, else its group's level + 1.
    void readBand(ReportTemplate& layout, int groupNumber) {
        const QString key = xml_.attributes().value("kind").toString();
        const auto kind = bandKindFromKey(key);
        if (!kind) throw FormatError{QStringLiteral("неизвестная полоса «%1»").arg(key)};
        const bool grouping = *kind == BandKind::GroupHeader || *kind == BandKind::GroupFooter;
        // Only headers and footers may sit inside a group element.
        if (groupNumber > 0 && !grouping)
            throw FormatError{QStringLiteral("полоса «%1» не может стоять в группе").arg(key)};
        // Top-level group bands, as version 1 writes them, go to level 0.
        const int level = std::max(0, groupNumber - 1);
        // addBand puts the band in page order and refuses a second band of the same kind and
        // level, which is reported as a repeat.
        const auto index = layout.addBand(*kind, length(QStringLiteral("height"), 10), level);
        if (!index) throw FormatError{QStringLiteral("полоса «%1» повторяется").arg(key)};
        // The reference stays valid while the items are read, because no band is added to bands
        // meanwhile.
        Band& band = layout.bands[size_t(*index)];
        band.repeatOnEveryPage = flag(QStringLiteral("repeat"));
        band.startNewPage = flag(QStringLiteral("new-page"));
        band.printIf = xml_.attributes().value("print-if").toString();
        const QString where = QStringLiteral("элемент полосы «%1»").arg(bandKindCaption(*kind));
        // Unknown child elements are skipped whole.
        while (nextChildOf(QStringLiteral("band"))) {
            const auto name = xml_.name();
            if (name == QLatin1String("text"))
                tolerate(where, [&] { band.items.push_back(readItem(ItemKind::Text)); });
            else if (name == QLatin1String("line"))
                tolerate(where, [&] { band.items.push_back(readItem(ItemKind::Line)); });
            else if (name == QLatin1String("rect"))
                tolerate(where, [&] { band.items.push_back(readItem(ItemKind::Rect)); });
            else if (name == QLatin1String("image"))
                tolerate(where, [&] { band.items.push_back(readItem(ItemKind::Image)); });
            else
                xml_.skipCurrentElement();
        }
    }

    QColor colour(const QString& name, const QColor& fallback) {
        const auto text = xml_.attributes().value(name);
        if (text.isEmpty()) return fallback;
        // Only the #rrggbb form with six hex digits is accepted, so colour names or #rgb are
        // refused before QColor parses the text.
        static const QRegularExpression rgb(QStringLiteral("^#[0-9a-fA-F]{6}$"));
        if (!rgb.match(text).hasMatch())
            throw FormatError{
                QStringLiteral("неверный цвет «%1» в атрибуте %2").arg(text.toString(), name)};
        return QColor::fromString(text);
    }

    // Needs exactly four space-separated entries (left, top, right, bottom); "-" leaves that side
    // to lineWidth. Each width must lie within 0 to 10. Example: "0.5 - - 1" sets left 0.5 and
    // bottom 1.
    std::array<std::optional<double>, 4> borderWidths() {
        std::array<std::optional<double>, 4> widths{};
        const auto text = xml_.attributes().value("border-widths");
        if (text.isEmpty()) return widths;
        const auto parts = text.split(u' ', Qt::SkipEmptyParts);
        const auto wrong = [&] {
            return FormatError{QStringLiteral("неверные толщины рамки «%1»").arg(text.toString())};
        };
        if (parts.size() != 4) throw wrong();
        for (size_t i = 0; i < 4; ++i) {
            if (parts[qsizetype(i)] == u'-') continue;
            bool ok = false;
            const double w = parts[qsizetype(i)].toDouble(&ok);
            if (!ok || !std::isfinite(w) || w < 0 || w > 10) throw wrong();
            widths[i] = w;
        }
        return widths;
    }

    QByteArray imageData() {
        // Reads the base64 text up to the end tag; a child element inside is a parser error.
        const QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        checkError();
        const auto decoded = QByteArray::fromBase64Encoding(
            text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors | QByteArray::Base64Encoding);
        // Characters outside ASCII are refused outright rather than relying on how toLatin1
        // converts them.
        const bool latin =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
        if (!latin || !decoded) throw FormatError{QStringLiteral("картинка повреждена")};
        // An empty picture is accepted; non-empty bytes must load as an image.
        if (!decoded.decoded.isEmpty() && QImage::fromData(decoded.decoded).isNull())
            throw FormatError{QStringLiteral("картинка в неизвестном формате")};
        return decoded.decoded;
    }

    ReportItem readItem(ItemKind kind) {
        ReportItem item;
        item.kind = kind;
        // x and y may be negative; width and height may not.
        item.geometry = {number(QStringLiteral("x"), 0), number(QStringLiteral("y"), 0),
                         length(QStringLiteral("w"), 0), length(QStringLiteral("h"), 0)};
        item.lineWidth = length(QStringLiteral("line-width"), item.lineWidth);
        item.color = colour(QStringLiteral("color"), item.color);
        item.background = colour(QStringLiteral("background"), item.background);
        if (kind == ItemKind::Image) {
            const auto keep = xml_.attributes().value("keep-aspect");
            item.keepAspect = keep.isEmpty() || keep == QLatin1String("1");
            // imageData consumes the element's end tag, so no skip follows.
            item.imageData = imageData();
            return item;
        }
        if (kind != ItemKind::Text) {
            // Lines and rectangles have no content, so the reader moves past their end tag.
            xml_.skipCurrentElement();
            return item;
        }
        // The remaining attributes are read only for texts.
        item.borderWidths = borderWidths();
        item.hAlign = HAlign(choice(QStringLiteral("align"), kHAligns));
        item.vAlign = VAlign(choice(QStringLiteral("valign"), kVAligns));
        item.borders = readBorders();
        item.wordWrap = flag(QStringLiteral("wrap"));
        item.format = xml_.attributes().value("format").toString();
        const auto family = xml_.attributes().value("font");
        if (!family.isEmpty()) item.font.family = family.toString();
        item.font.pointSize = length(QStringLiteral("size"), item.font.pointSize);
        // Checked after length, which has already refused negative sizes.
        if (item.font.pointSize < 1) throw FormatError{QStringLiteral("слишком мелкий шрифт")};
        item.font.bold = flag(QStringLiteral("bold"));
        item.font.italic = flag(QStringLiteral("italic"));
        item.font.underline = flag(QStringLiteral("underline"));
        // Read last, because it moves the reader past the element and its attributes are no longer
        // available.
        item.text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        checkError();
        return item;
    }

    int readBorders() {
        const auto text = xml_.attributes().value("borders");
        int borders = NoBorder;
        // Absent or empty gives NoBorder; each character must be a listed letter, and a repeated
        // letter adds nothing.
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
    int groupsRead_ = 0;
    QStringList dropped_;
};

// Up to ten significant digits, so 0.2 is written as "0.2" and whole values without decimals.
QString numberText(double value) { return QString::number(value, 'g', 10); }

template <size_t N>
QString nameOf(int value, const Named (&names)[N]) {
    for (const Named& n : names)
        if (n.value == value) return QLatin1String(n.name);
    return QLatin1String(names[0].name);
}

void writeItem(QXmlStreamWriter& xml, const ReportItem& item) {
    // Indexed by ItemKind's order.
    static const char* const kTags[] = {"text", "line", "rect", "image"};
    xml.writeStartElement(QLatin1String(kTags[int(item.kind)]));
    xml.writeAttribute("x", numberText(item.geometry.x()));
    xml.writeAttribute("y", numberText(item.geometry.y()));
    xml.writeAttribute("w", numberText(item.geometry.width()));
    xml.writeAttribute("h", numberText(item.geometry.height()));
    // Images carry no line-width; the reader then keeps the default.
    if (item.kind != ItemKind::Image) xml.writeAttribute("line-width", numberText(item.lineWidth));
    // Black text colour and an invalid background are left out, matching the reader's defaults.
    if (item.color != QColor(Qt::black)) xml.writeAttribute("color", item.color.name());
    if (item.background.isValid()) xml.writeAttribute("background", item.background.name());
    if (item.kind == ItemKind::Image) {
        xml.writeAttribute("keep-aspect", item.keepAspect ? "1" : "0");
        xml.writeCharacters(QString::fromLatin1(item.imageData.toBase64()));
    }
    // Every attribute of a text comes before writeCharacters, because the writer closes the start
    // tag once content is written.
    if (item.kind == ItemKind::Text) {
        xml.writeAttribute("align", nameOf(int(item.hAlign), kHAligns));
        xml.writeAttribute("valign", nameOf(int(item.vAlign), kVAligns));
        QString borders;
        for (const Named& n : kBorders)
            if (item.borders & n.value) borders += QLatin1String(n.name);
        if (!borders.isEmpty()) xml.writeAttribute("borders", borders);
        // border-widths is written only when at least one side has its own width, with "-" for the
        // others.
        if (std::any_of(item.borderWidths.begin(), item.borderWidths.end(),
                        [](const auto& w) { return w.has_value(); })) {
            QStringList widths;
            for (const auto& w : item.borderWidths)
                widths << (w ? numberText(*w) : QStringLiteral("-"));
            xml.writeAttribute("border-widths", widths.join(u' '));
        }
        if (item.wordWrap) xml.writeAttribute("wrap", "1");
        if (!item.format.isEmpty()) xml.writeAttribute("format", item.format);
        // Font family and size are written even at their defaults.
        xml.writeAttribute("font", item.font.family);
        xml.writeAttribute("size", numberText(item.font.pointSize));
        if (item.font.bold) xml.writeAttribute("bold", "1");
        if (item.font.italic) xml.writeAttribute("italic", "1");
        if (item.font.underline) xml.writeAttribute("underline", "1");
        xml.writeCharacters(item.text);
    }
    xml.writeEndElement();
}

void writeBand(QXmlStreamWriter& xml, const Band& band) {
    xml.writeStartElement("band");
    xml.writeAttribute("kind", bandKindKey(band.kind));
    xml.writeAttribute("height", numberText(band.height));
    if (band.repeatOnEveryPage) xml.writeAttribute("repeat", "1");
    if (band.startNewPage) xml.writeAttribute("new-page", "1");
    if (!band.printIf.isEmpty()) xml.writeAttribute("print-if", band.printIf);
    // Items are written in their stored order, which the reader restores by appending.
    for (const ReportItem& item : band.items) writeItem(xml, item);
    xml.writeEndElement();
}

}  // namespace

ReportTemplate parseTemplate(const QByteArray& xml, const QString& fileNameForErrors) {
    // Strict reading: the first fault aborts it and becomes an AppError naming the file.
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
    // A missing file gives an empty reading rather than an error.
    if (!file.exists()) return {};
    const QString shown = QFileInfo(path).absoluteFilePath();
    // An open failure, or a fault that ends reading, gives no template but a message; this path
    // uses file.errorString rather than fileErrorText.
    if (!file.open(QIODevice::ReadOnly)) {
        return {std::nullopt,
                {},
                QStringLiteral("Не удалось прочитать шаблон отчёта «%1»: %2.")
                    .arg(shown, file.errorString())};
    }
    Reader reader(file.readAll(), true);
    try {
        ReportTemplate layout = reader.read();
        // The template comes with the list of what was left out.
        return {std::move(layout), reader.dropped(), {}};
    } catch (const FormatError& e) {
        return {std::nullopt,
                {},
                QStringLiteral("Шаблон отчёта «%1» повреждён или имеет чужой формат: %2.")
                    .arg(shown, e.what)};
    }
}

ReportTemplate defaultTemplate() {
    // The built-in template is read strictly, so a fault in it throws like a damaged user file.
    QFile file(QStringLiteral(":/reports/form1.lrf"));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Шаблон отчёта по умолчанию не встроен в программу."));
    return parseTemplate(file.readAll(), QStringLiteral("form1.lrf"));
}

std::optional<ReportTemplate> loadTemplate(const QString& path) {
    QFile file(path);
    // nullopt only when the file does not exist; an unreadable or faulty file throws.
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
    // Indents the output by two spaces.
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
    xml.writeAttribute("paper", paperKey(page.paper));
    xml.writeAttribute("orientation", nameOf(int(page.orientation), kOrientations));
    xml.writeEndElement();
    const auto grouping = [](const Band& b) {
        return b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter;
    };
    // Groups are written in level order, each holding its own header and footer. The reader's
    // group counter therefore rebuilds the same levels, and bands within a group keep their page
    // order.
    for (size_t level = 0; level < layout.groups.size(); ++level) {
        xml.writeStartElement("group");
        xml.writeAttribute("expression", layout.groups[level].expression);
        for (const Band& band : layout.bands)
            if (grouping(band) && band.groupLevel == int(level)) writeBand(xml, band);
        xml.writeEndElement();
    }
    // Non-group bands follow the groups at the top level.
    for (const Band& band : layout.bands)
        if (!grouping(band)) writeBand(xml, band);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray readImageFile(const QString& path) {
    const QString shown = QFileInfo(path).absoluteFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Не удалось прочитать картинку «%1»: %2.")
                           .arg(shown, fileErrorText(file, FileAccess::Read)));
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The format is detected from the content before reading, so the file's extension plays no
    // part.
    const QByteArray format = reader.format().toLower();
    QImage image = reader.read();
    if (image.isNull())
        throw AppError(
            QStringLiteral("Файл «%1» — не картинка или картинка повреждена.").arg(shown));
    const bool kept = format == "png" || format == "jpeg" || format == "jpg";
    // A PNG or JPEG within kMaxImageSide on both sides is stored byte for byte.
    if (kept && std::max(image.width(), image.height()) <= kMaxImageSide) return bytes;
    // A larger picture shrinks to fit a kMaxImageSide square, keeping its proportions: with a
    // limit of L, a picture of 2L by L becomes L by L/2.
    if (std::max(image.width(), image.height()) > kMaxImageSide)
        image = image.scaled(kMaxImageSide, kMaxImageSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    const bool photo = format == "jpeg" || format == "jpg";
    // JPEG stays JPEG at quality 90; any other format is re-encoded as PNG.
    image.save(&target, photo ? "JPEG" : "PNG", photo ? 90 : -1);
    return out;
}

void saveTemplate(const ReportTemplate& layout, const QString& path) {
    QSaveFile file(path);
    const QString shown = QFileInfo(path).absoluteFilePath();
    const QByteArray xml = templateToXml(layout);
    // QSaveFile replaces the target only on commit, so a failed open, short write or failed commit
    // leaves the previous file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
        throw AppError(QStringLiteral("Не удалось сохранить шаблон отчёта «%1»: %2.")
                           .arg(shown, fileErrorText(file, FileAccess::Write)));
}

}  // namespace report
