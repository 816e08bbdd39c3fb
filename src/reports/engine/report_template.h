#pragma once

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

// A printed report's layout as plain data. Lengths are millimetres; an item's
// position is relative to the top left corner of its band.
namespace report {

struct FontSpec {
    QString family = QStringLiteral("DejaVu Sans");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontSpec&) const = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// Sides of an item's frame, combinable.
enum Border : int {
    NoBorder = 0,
    BorderLeft = 1,
    BorderTop = 2,
    BorderRight = 4,
    BorderBottom = 8
};
constexpr int AllBorders = BorderLeft | BorderTop | BorderRight | BorderBottom;

enum class ItemKind { Text, Line, Rect };

struct ReportItem {
    ItemKind kind = ItemKind::Text;
    // A line runs from the top left to the bottom right corner of this rectangle.
    QRectF geometry;
    // Literal text with [expressions] in square brackets; text items only.
    QString text;
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    int borders = NoBorder;
    double lineWidth = 0.2;
    // A wrapped text grows its band downwards when it needs more lines than fit. Lines
    // break between words; a word too wide for the item (an article, a code) is set in a
    // smaller font rather than split.
    bool wordWrap = false;
    // How the values of the [expressions] are shown (display_format.h); empty: as they are.
    QString format;

    bool operator==(const ReportItem&) const = default;
};

// In the order the bands appear on a page; a template holds at most one of each kind.
enum class BandKind {
    ReportTitle,
    PageHeader,
    GroupHeader,
    Data,
    GroupFooter,
    Summary,
    PageFooter
};
constexpr int BandKindCount = 7;

struct Band {
    BandKind kind = BandKind::Data;
    double height = 10;
    // A group header so marked is printed again at the top of each page its group
    // continues on, below the page header.
    bool repeatOnEveryPage = false;
    std::vector<ReportItem> items;

    bool operator==(const Band&) const = default;
};

struct PageSetup {
    double width = 210;
    double height = 297;
    double marginLeft = 15;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;

    double contentWidth() const { return width - marginLeft - marginRight; }
    bool operator==(const PageSetup&) const = default;
};

struct ReportTemplate {
    PageSetup page;
    // Text with [expressions], such as "[fobject]": consecutive rows that give the same
    // text form one group, framed by the group header and footer bands.
    QString groupExpression;
    // Kept sorted by kind, one band per kind.
    std::vector<Band> bands;

    const Band* band(BandKind kind) const;
    Band* band(BandKind kind);
    // Adds a band of the kind in its place; returns its index, or nullopt when the
    // template has one already.
    std::optional<int> addBand(BandKind kind, double height = 10);
    bool operator==(const ReportTemplate&) const = default;
};

// The name a band kind has in the template file and the designer's Russian caption.
QString bandKindKey(BandKind kind);
std::optional<BandKind> bandKindFromKey(QStringView key);
QString bandKindCaption(BandKind kind);

}  // namespace report
