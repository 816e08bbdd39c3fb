#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <string>
#include <string_view>
#include <vector>

// What a line or a price-list item states about its product, read the way the trade writes
// it: the kind of product, a cable's mark, sizes and cores × section, current, poles,
// curve, sensitivity, IP, colour, maker-independent codes… Plain code over texts already
// brought to the matcher's one form (matching::folded): lower case, look-alike Latin and
// Cyrillic letters as one, «х»/«×»/«*» as «x».
//
// Two descriptions are compared attribute by attribute: one both state alike is matched,
// one they state differently clashes (16 А against 25 А, curve C against B, LS against
// FRLS), one only the line states is open (the item may well have it; its text does not
// say). An attribute only the item states is free: the line leaves it open.
//
// The kinds of product, cable marks, colours, mountings and the other words are tables
// (match_attributes.cpp, kKinds and the tables beside it): a firm adds a kind or a
// writing of its suppliers there, not in the engine.
namespace matching {

enum class Attr : quint8 {
    Kind,
    Mark,  // a cable's or wire's mark: ВВГнг-LS, КПСнг-FRLS, ПуГВ
    Size,  // 3x2.5, 4x50+1x25, 100x100x50
    Current,
    Poles,
    Curve,
    Breaking,
    Sensitivity,
    RcdType,
    Voltage,
    Power,
    ColourTemp,
    Ip,
    Length,
    Diameter,
    Thickness,
    Colour,
    Mount,
    Keys,
    Places,
    Indicator,
    Category,
    Shield,
    Jacket,
    Modules,
    Megapixels,
    Channels,
    Ports,
    RackUnits,
    Focal,
    LampBase,
    LampShape,
    Perforation,
    TubeWeight,
    Probe,
    Earth,
    Pack,
    Finish,
    Form,
    Signal,
    Poe,
    Disks,
    IrRange,
    Variant,  // a device's version: «исп. 1», «вариант 2»
    Shutters,  // a socket's protective shutters
    Maker,  // a maker's or a series' name, as it sounds: «Текорон» is «TEKORON»
    Count_
};

struct AttrValue {
    Attr key;
    std::u16string value;  // canonical: "16" for 16 А, "1+n" for 1P+N, "bbгhгls" for a mark
    quint16 from = 0, to = 0;  // where it was read, in the folded text
    QString shown;             // for a person, where the value alone would not do (a mark)
};

struct Attributes {
    std::vector<AttrValue> values;
    bool has(Attr key) const;
};

// Reads a folded text. kindHint is the kind read from another part of the same line (the
// name's kind when the model is read), -1 when none: some writings depend on it («C16» is a
// curve and a current for a breaker, «с/з» a probe for a conduit and an earth for a socket).
Attributes readAttributes(std::u16string_view folded, int kindHint = -1);
// The kind a description names (an index in the table of kinds), -1 when none.
int kindOf(const Attributes& a);
// The line's two parts as one description: the name's values first, the model's added.
void mergeAttributes(Attributes& into, const Attributes& more);
// The folded text with the spans read as attributes blanked, so that words left over are
// weighed by likeness alone. Kind words stay.
std::u16string leftover(std::u16string_view folded, const Attributes& a);

// Makers and series. A price list names them in quotes or after «ТМ» («ТМ "Pulser"», «(КЗ
// «Камтэк»)»), in Latin or Cyrillic letters or both mixed; a line names them anywhere. The
// names given in a price list are kept as hashes of how they sound (sorted), and any word
// of a text, or two words running, that sounds like one of them is that maker.
void namesGiven(QByteArrayView utf8Name, std::vector<quint64>& out);
void knownNames(QStringView text, const std::vector<quint64>& known, Attributes& into);
// A series the text names after «серия» («серия Глосса», «серии Uno»), as a name, whether
// or not the price list knows it: an item that does not state it leaves it open.
void seriesNamed(QStringView text, Attributes& into);
// How a word sounds, in Latin consonants: «Текорон», «TEKORON» → "tkrn".
std::string soundOf(QStringView word);

// Whether a fill needs the item to state the attribute when the line does (the kind of
// product, its sizes and ratings, colour, maker…), or an item may leave it unsaid (breaking
// capacity, voltage, IP, mounting…: items of the same product often do).
bool essential(Attr key);

struct AttrFit {
    int matched = 0, clashes = 0, open = 0;
    int missing = 0;  // of the open ones, the essential
    std::vector<Attr> matchedKeys, clashingKeys, openKeys;
};
AttrFit compareAttributes(const Attributes& line, const Attributes& item);

// For a person: «ток 16 А», «цвет белый», «вид: выключатель автоматический».
QString describe(const AttrValue& v);
// All values of one key, as describe() writes them, joined by ", ".
QString describe(const Attributes& a, Attr key);
QString attrName(Attr key);

}  // namespace matching
