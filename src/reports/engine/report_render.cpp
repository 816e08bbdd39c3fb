#include "reports/engine/report_render.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "reports/engine/expression.h"
#include "reports/engine/text_metrics.h"

namespace report {

namespace {

constexpr double kTextPadding = 0.5;

struct RowRange {
    int first = -1;
    int last = -1;
};

// A band laid out at the top of an empty page piece, ready to be moved into place.
struct PlacedBand {
    double height = 0;
    RenderedPage pieces;
};

void addBorders(const ReportItem& item, const QRectF& r, RenderedPage& out) {
    const auto side = [&](int border, QPointF a, QPointF b) {
        if (item.borders & border) out.lines.push_back({a, b, item.lineWidth});
    };
    side(BorderLeft, r.topLeft(), r.bottomLeft());
    side(BorderTop, r.topLeft(), r.topRight());
    side(BorderRight, r.topRight(), r.bottomRight());
    side(BorderBottom, r.bottomLeft(), r.bottomRight());
}

// Lays the text item out at its band position, at least `height` tall; returns the
// height it takes.
double layoutText(const ReportItem& item, double height, const QString& text, RenderedPage& out) {
    const QRectF& g = item.geometry;
    const double innerWidth = g.width() - 2 * kTextPadding;
    const metrics::FittedText fitted = metrics::fit(text, item.font, innerWidth, item.wordWrap);
    const QStringList& lines = fitted.lines;
    const double lineHeight = metrics::lineHeightMm(fitted.font);
    const double blockHeight = lines.size() * lineHeight;
    if (item.wordWrap) height = std::max(height, blockHeight);
    double top = g.top();
    if (item.vAlign == VAlign::Center) top += (height - blockHeight) / 2;
    if (item.vAlign == VAlign::Bottom) top += height - blockHeight;
    for (const QString& line : lines) {
        if (!line.isEmpty()) {
            out.texts.push_back({QRectF(g.left() + kTextPadding, top, innerWidth, lineHeight), line,
                                 fitted.font, item.hAlign});
        }
        top += lineHeight;
    }
    addBorders(item, QRectF(g.topLeft(), QSizeF(g.width(), height)), out);
    return height;
}

// An item that reaches down to the band's bottom edge follows it when wrapped text
// makes the band taller, so the cells of a table row keep one height; a flat line
// lying on that edge moves down with it.
void followBottom(QRectF& geometry, const Band& band, double height) {
    if (std::abs(geometry.bottom() - band.height) >= 0.01) return;
    if (geometry.height() < 0.01)
        geometry.moveBottom(height);
    else
        geometry.setBottom(height);
}

PlacedBand layoutBand(const Band& band, const EvalContext& context) {
    std::vector<QString> texts;
    double height = band.height;
    for (const ReportItem& item : band.items) {
        texts.push_back(item.kind == ItemKind::Text ? expandText(item.text, context, item.format)
                                                    : QString());
        if (item.kind != ItemKind::Text || !item.wordWrap) continue;
        RenderedPage scratch;
        height = std::max(height, item.geometry.top() + layoutText(item, item.geometry.height(),
                                                                   texts.back(), scratch));
    }
    PlacedBand placed{height, {}};
    for (size_t i = 0; i < band.items.size(); ++i) {
        ReportItem item = band.items[i];
        followBottom(item.geometry, band, height);
        switch (item.kind) {
            case ItemKind::Text:
                layoutText(item, item.geometry.height(), texts[i], placed.pieces);
                break;
            case ItemKind::Line:
                placed.pieces.lines.push_back(
                    {item.geometry.topLeft(), item.geometry.bottomRight(), item.lineWidth});
                break;
            case ItemKind::Rect:
                placed.pieces.boxes.push_back({item.geometry, item.lineWidth});
                break;
            case ItemKind::Image:
                break;
        }
    }
    return placed;
}

void appendMoved(const RenderedPage& piece, QPointF offset, RenderedPage& page) {
    for (TextRun run : piece.texts) {
        run.rect.translate(offset);
        page.texts.push_back(run);
    }
    for (LineRun run : piece.lines) {
        run.from += offset;
        run.to += offset;
        page.lines.push_back(run);
    }
    for (BoxRun run : piece.boxes) {
        run.rect.translate(offset);
        page.boxes.push_back(run);
    }
}

class Renderer {
  public:
    Renderer(const ReportTemplate& layout, const DataSet& data, const VariableSource& variables,
             const RenderOptions& options, int pageCount)
        : layout_(layout),
          data_(data),
          variables_(variables),
          options_(options),
          pageCount_(pageCount) {}

    std::vector<RenderedPage> run() {
        const int rows = data_.rowCount();
        const RowRange all{rows > 0 ? 0 : -1, rows - 1};
        startPage(all.first, false);
        place(BandKind::ReportTitle, all.first, {});
        placePageHeader(all.first);
        for (const RowRange& group : groups()) runGroup(group);
        place(BandKind::Summary, all.last, {});
        finishPage();
        return std::move(pages_);
    }

  private:
    bool grouped() const {
        return !layout_.groupExpression().isEmpty() &&
               (layout_.band(BandKind::GroupHeader) || layout_.band(BandKind::GroupFooter));
    }

    std::vector<RowRange> groups() const {
        const int rows = data_.rowCount();
        if (rows == 0) return {};
        if (!grouped()) return {{0, rows - 1}};
        std::vector<RowRange> out;
        QString key;
        for (int row = 0; row < rows; ++row) {
            const QString rowKey = expandText(layout_.groupExpression(), context(row, {}));
            if (out.empty() || rowKey != key) out.push_back({row, row});
            out.back().last = row;
            key = rowKey;
        }
        return out;
    }

    void runGroup(const RowRange& group) {
        if (grouped()) placeGroupHeader(group);
        openGroup_ = group;
        for (int row = group.first; row <= group.last; ++row) place(BandKind::Data, row, {});
        if (grouped()) place(BandKind::GroupFooter, group.last, group);
        openGroup_.reset();
    }

    // A group header never ends a page: if its first row does not fit after it,
    // both go to the next page.
    void placeGroupHeader(const RowRange& group) {
        const Band* header = layout_.band(BandKind::GroupHeader);
        if (!header) return;
        double needed = layoutBand(*header, context(group.first, group)).height;
        if (const Band* data = layout_.band(BandKind::Data))
            needed += layoutBand(*data, context(group.first, group)).height;
        if (!fits(needed)) breakPage(group.first);
        place(BandKind::GroupHeader, group.first, group);
    }

    void place(BandKind kind, int row, RowRange range) {
        const Band* band = layout_.band(kind);
        if (!band) return;
        PlacedBand placed = layoutBand(*band, context(row, range));
        if (!fits(placed.height)) {
            breakPage(row);
            placed = layoutBand(*band, context(row, range));
        }
        put(placed);
        if (row >= 0) lastRow_ = row;
    }

    bool fits(double height) const { return y_ + height <= bottom() || y_ <= pageBodyTop_; }

    double bottom() const {
        const Band* footer = layout_.band(BandKind::PageFooter);
        return layout_.page.height - layout_.page.marginBottom - (footer ? footer->height : 0);
    }

    void put(const PlacedBand& placed) {
        appendMoved(placed.pieces, {layout_.page.marginLeft, y_}, pages_.back());
        y_ += placed.height;
    }

    void startPage(int row, bool withHeader) {
        RenderedPage page;
        page.size = {layout_.page.width, layout_.page.height};
        pages_.push_back(std::move(page));
        y_ = layout_.page.marginTop;
        pageBodyTop_ = y_;
        lastRow_ = row;
        if (withHeader) placePageHeader(row);
    }

    void placePageHeader(int row) {
        if (const Band* header = layout_.band(BandKind::PageHeader))
            put(layoutBand(*header, context(row, {})));
        pageBodyTop_ = y_;
    }

    void breakPage(int nextRow) {
        finishPage();
        startPage(nextRow, true);
        repeatGroupHeader();
    }

    // The group goes on on this page: a header marked so says again whose rows these are.
    void repeatGroupHeader() {
        const Band* header = layout_.band(BandKind::GroupHeader);
        if (!openGroup_ || !grouped() || !header || !header->repeatOnEveryPage) return;
        EvalContext c = context(openGroup_->first, *openGroup_);
        c.repeated = true;
        put(layoutBand(*header, c));
        pageBodyTop_ = y_;
    }

    void finishPage() {
        const Band* footer = layout_.band(BandKind::PageFooter);
        if (!footer) return;
        y_ = layout_.page.height - layout_.page.marginBottom - footer->height;
        put(layoutBand(*footer, context(lastRow_, {})));
    }

    EvalContext context(int row, RowRange range) const {
        EvalContext c;
        c.data = &data_;
        c.variables = &variables_;
        c.row = row;
        c.groupFirst = range.first;
        c.groupLast = range.last;
        c.pageNumber = int(pages_.size());
        c.pageCount = pageCount_;
        c.date = options_.date;
        c.title = options_.title;
        return c;
    }

    const ReportTemplate& layout_;
    const DataSet& data_;
    const VariableSource& variables_;
    const RenderOptions& options_;
    const int pageCount_;
    std::vector<RenderedPage> pages_;
    double y_ = 0;
    double pageBodyTop_ = 0;
    int lastRow_ = -1;
    std::optional<RowRange> openGroup_;
};

}  // namespace

QStringList RenderedPage::textLines() const {
    std::vector<const TextRun*> order;
    for (const TextRun& run : texts) order.push_back(&run);
    // Tenths of a millimetre: runs of one band line share their top exactly.
    const auto key = [](const TextRun* run) {
        return std::pair(std::lround(run->rect.top() * 10), run->rect.left());
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](const TextRun* a, const TextRun* b) { return key(a) < key(b); });
    QStringList out;
    for (const TextRun* run : order) out << run->text;
    return out;
}

RenderedReport render(const ReportTemplate& layout, const DataSet& data,
                      const VariableSource& variables, const RenderOptions& options) {
    // The page count is known only after a first run; the second run prints it.
    const int pageCount = int(Renderer(layout, data, variables, options, 0).run().size());
    return {options.title, Renderer(layout, data, variables, options, pageCount).run()};
}

}  // namespace report
