#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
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

enum class ItemKind { Text, Line, Rect, Image };

// Index of a side in ReportItem::borderWidths.
enum BorderSide : int { SideLeft = 0, SideTop = 1, SideRight = 2, SideBottom = 3 };

struct ReportItem {
    ItemKind kind = ItemKind::Text;
    // A line runs from the top left to the bottom right corner of this rectangle.
    QRectF geometry;
    // Literal text with [expressions] in square brackets; text items only. A text may hold
    // line breaks ('\n'): each starts a new line.
    QString text;
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    int borders = NoBorder;
    // The width of a line or rectangle, and of each side of a text's frame that has no
    // width of its own in borderWidths (left, top, right, bottom).
    double lineWidth = 0.2;
    std::array<std::optional<double>, 4> borderWidths{};
    // Text colour of a text; the pen of a line or rectangle. Frames of texts are black.
    QColor color = QColor(Qt::black);
    // Fills a text's or rectangle's area; invalid: transparent.
    QColor background;
    // A wrapped text grows its band downwards when it needs more lines than fit. Lines
    // break between words; a word too wide for the item (an article, a code) is set in a
    // smaller font rather than split.
    bool wordWrap = false;
    // How the values of the [expressions] are shown (display_format.h); empty: as they are.
    QString format;
    // An image item's picture as the file held it (PNG or JPEG), embedded in the template.
    QByteArray imageData;
    // The picture is scaled to fit the item keeping its proportions, centred; otherwise
    // stretched to the item.
    bool keepAspect = true;

    double borderWidth(BorderSide side) const { return borderWidths[side].value_or(lineWidth); }
    bool operator==(const ReportItem&) const = default;
};

// In the order the bands appear on a page. A template holds at most one band of each kind,
// except group headers and footers: one of each per group level.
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
    // Group headers and footers: the index of their group in ReportTemplate::groups
    // (0 the outermost). Other bands: 0.
    int groupLevel = 0;
    double height = 10;
    // A group header so marked is printed again at the top of each page its group
    // continues on, below the page header and the repeated headers of outer groups.
    // (The page header is on every page anyway; other bands ignore the flag.)
    bool repeatOnEveryPage = false;
    // The band begins a new page, unless nothing but the page header is on the page yet.
    // A group header or data band does so between its groups or rows: the first group
    // (row) of the report, and of each group outside it, follows what stands before it.
    bool startNewPage = false;
    // A condition (expression.h): the band is printed only where it holds. Empty: always.
    QString printIf;
    std::vector<ReportItem> items;

    bool operator==(const Band&) const = default;
};

enum class PaperSize { A4, A3, A5, Letter, Custom };
enum class Orientation { Portrait, Landscape };

// The sheet of a named paper size in millimetres, portrait (width below height); an empty
// size for Custom.
QSizeF paperSizeMm(PaperSize paper);
// The name of a paper size in the template file ("A4", "Custom").
QString paperKey(PaperSize paper);
std::optional<PaperSize> paperFromKey(QStringView key);

struct PageSetup {
    double width = 210;
    double height = 297;
    double marginLeft = 15;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;
    // Width and height are what the layout uses; paper and orientation name them.
    // A custom paper keeps its width and height as given.
    PaperSize paper = PaperSize::A4;
    Orientation orientation = Orientation::Portrait;

    double contentWidth() const { return width - marginLeft - marginRight; }
    // Sets paper and orientation, and width and height from them (not for Custom: those
    // stay as they are).
    void setPaper(PaperSize newPaper, Orientation newOrientation);
    // Names the paper and orientation that width and height have (Custom if none).
    void recognisePaper();
    bool operator==(const PageSetup&) const = default;
};

// One level of grouping of the data rows.
struct Group {
    // Text with [expressions], such as "[fobject]": consecutive rows that give the same
    // text (within one group of the outer level) form one group, framed by this level's
    // group header and footer bands.
    QString expression;

    bool operator==(const Group&) const = default;
};

struct ReportTemplate {
    PageSetup page;
    // Outermost first: by object, then by supplier within an object.
    std::vector<Group> groups;
    // Kept in page order: by kind; group headers outer to inner, group footers inner to
    // outer. One band per kind, and per group level for group headers and footers.
    std::vector<Band> bands;

    const Band* band(BandKind kind, int groupLevel = 0) const;
    Band* band(BandKind kind, int groupLevel = 0);
    // Adds a band of the kind (and group level) in its place; returns its index, or
    // nullopt when the template has one already. A group band of a level beyond the
    // groups adds the missing levels with empty expressions.
    std::optional<int> addBand(BandKind kind, double height = 10, int groupLevel = 0);
    // The expression of a level; empty when there is no such level.
    QString groupExpression(int level = 0) const;
    // Sets it, adding the level (and those before it) when missing.
    void setGroupExpression(int level, const QString& expression);
    // Adds an innermost group level with the expression; returns its level.
    int addGroup(const QString& expression);
    // Removes a level with its header and footer; inner levels move out by one.
    void removeGroup(int level);
    bool operator==(const ReportTemplate&) const = default;
};

// True when band a stands before band b on a page.
bool bandBefore(const Band& a, const Band& b);

// The name a band kind has in the template file and the designer's Russian caption.
QString bandKindKey(BandKind kind);
std::optional<BandKind> bandKindFromKey(QStringView key);
QString bandKindCaption(BandKind kind);

}  // namespace report
