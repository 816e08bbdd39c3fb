#include "reports/engine/report_render.h"

#include <QHash>
#include <numeric>

#include <algorithm>
#include <cmath>
#include <map>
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
    const auto side = [&](int border, BorderSide index, QPointF a, QPointF b) {
        if (item.borders & border) out.lines.push_back({a, b, item.borderWidth(index)});
    };
    side(BorderLeft, SideLeft, r.topLeft(), r.bottomLeft());
    side(BorderTop, SideTop, r.topLeft(), r.topRight());
    side(BorderRight, SideRight, r.topRight(), r.bottomRight());
    side(BorderBottom, SideBottom, r.bottomLeft(), r.bottomRight());
}

// A text grows its band when it is wrapped or holds line breaks of its own.
bool grows(const ReportItem& item) {
    return item.kind == ItemKind::Text && (item.wordWrap || item.text.contains(u'\n'));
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
    if (grows(item)) height = std::max(height, blockHeight);
    const QRectF area(g.topLeft(), QSizeF(g.width(), height));
    if (item.background.isValid()) out.fills.push_back({area, item.background});
    double top = g.top();
    if (item.vAlign == VAlign::Center) top += (height - blockHeight) / 2;
    if (item.vAlign == VAlign::Bottom) top += height - blockHeight;
    for (const QString& line : lines) {
        if (!line.isEmpty()) {
            out.texts.push_back({QRectF(g.left() + kTextPadding, top, innerWidth, lineHeight), line,
                                 fitted.font, item.hAlign, item.color});
        }
        top += lineHeight;
    }
    addBorders(item, area, out);
    return height;
}

// Pictures are decoded once per report, whatever the number of rows that show them.
class ImageCache {
  public:
    const QImage& of(const ReportItem& item) {
        auto it = images_.find(&item);
        if (it == images_.end())
            it = images_.emplace(&item, QImage::fromData(item.imageData)).first;
        return it->second;
    }

  private:
    std::map<const ReportItem*, QImage> images_;
};

void layoutImage(const ReportItem& item, const QImage& image, RenderedPage& out) {
    const QRectF& g = item.geometry;
    if (item.background.isValid()) out.fills.push_back({g, item.background});
    if (image.isNull() || g.isEmpty()) return;
    QRectF target = g;
    if (item.keepAspect) {
        const double scale = std::min(g.width() / image.width(), g.height() / image.height());
        target.setSize(QSizeF(image.width() * scale, image.height() * scale));
        target.moveCenter(g.center());
    }
    out.images.push_back({target, image, !item.imageData.startsWith("\xFF\xD8")});
}

// An item that reaches down to the band's bottom edge follows it when wrapped text
// makes the band taller, so the cells of a table row keep one height; a flat line
// lying on that edge moves down with it. A picture keeps its size.
void followBottom(ReportItem& item, const Band& band, double height) {
    QRectF& geometry = item.geometry;
    if (item.kind == ItemKind::Image) return;
    if (std::abs(geometry.bottom() - band.height) >= 0.01) return;
    if (geometry.height() < 0.01)
        geometry.moveBottom(height);
    else
        geometry.setBottom(height);
}

PlacedBand layoutBand(const Band& band, const EvalContext& context, ImageCache& images) {
    std::vector<QString> texts;
    double height = band.height;
    for (const ReportItem& item : band.items) {
        texts.push_back(item.kind == ItemKind::Text ? expandText(item.text, context, item.format)
                                                    : QString());
        if (!grows(item)) continue;
        RenderedPage scratch;
        height = std::max(height, item.geometry.top() + layoutText(item, item.geometry.height(),
                                                                   texts.back(), scratch));
    }
    PlacedBand placed{height, {}};
    for (size_t i = 0; i < band.items.size(); ++i) {
        ReportItem item = band.items[i];
        followBottom(item, band, height);
        switch (item.kind) {
            case ItemKind::Text:
                layoutText(item, item.geometry.height(), texts[i], placed.pieces);
                break;
            case ItemKind::Line:
                placed.pieces.lines.push_back({item.geometry.topLeft(), item.geometry.bottomRight(),
                                               item.lineWidth, item.color});
                break;
            case ItemKind::Rect:
                if (item.background.isValid())
                    placed.pieces.fills.push_back({item.geometry, item.background});
                placed.pieces.boxes.push_back({item.geometry, item.lineWidth, item.color});
                break;
            case ItemKind::Image:
                layoutImage(item, images.of(band.items[i]), placed.pieces);
                break;
        }
    }
    return placed;
}

void appendMoved(const RenderedPage& piece, QPointF offset, RenderedPage& page) {
    for (FillRun run : piece.fills) {
        run.rect.translate(offset);
        page.fills.push_back(run);
    }
    for (ImageRun run : piece.images) {
        run.rect.translate(offset);
        page.images.push_back(run);
    }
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
             const RenderOptions& options, int pageCount, int pass = 0, int passes = 1)
        : layout_(layout),
          data_(data),
          variables_(variables),
          options_(options),
          pageCount_(pageCount),
          pass_(pass),
          passes_(passes) {
        for (int level = 0; level < int(layout_.groups.size()); ++level) {
            if (!layout_.groups[size_t(level)].expression.isEmpty() &&
                (layout_.band(BandKind::GroupHeader, level) ||
                 layout_.band(BandKind::GroupFooter, level)))
                levels_.push_back(level);
        }
    }

    // The rows in the order they are printed: the rows of each group gathered together,
    // the groups in the order their first rows come in, the rows of a group in their own
    // order. A kit's lines of one supplier are rarely next to each other; grouping by
    // supplier means all of them under one header, with one total. Rows already together
    // keep their order, so a list grouped as it is read prints as it did.
    std::vector<int> gatheredRows() const {
        std::vector<int> rows(size_t(std::max(0, data_.rowCount())));
        std::iota(rows.begin(), rows.end(), 0);
        gather(0, rows);
        return rows;
    }

    std::vector<RenderedPage> run() {
        const int rows = data_.rowCount();
        const RowRange all{rows > 0 ? 0 : -1, rows - 1};
        startPage(all.first, false);
        place(BandKind::ReportTitle, all.first, {});
        placePageHeader(all.first);
        if (rows > 0) runLevel(0, all);
        place(BandKind::Summary, all.last, {});
        finishPage();
        return std::move(pages_);
    }

  private:
    struct OpenGroup {
        int level;
        RowRange rows;
    };

    // The groups of a level within the rows of one group outside it.
    std::vector<RowRange> split(int level, RowRange range) const {
        const QString& expression = layout_.groups[size_t(level)].expression;
        std::vector<RowRange> out;
        QString key;
        for (int row = range.first; row <= range.last; ++row) {
            const QString rowKey = expandText(expression, context(row, {}));
            if (out.empty() || rowKey != key) out.push_back({row, row});
            out.back().last = row;
            key = rowKey;
        }
        return out;
    }

    void gather(size_t depth, std::vector<int>& rows) const {
        if (depth == levels_.size() || rows.size() < 2) return;
        const QString& expression = layout_.groups[size_t(levels_[depth])].expression;
        std::vector<QString> keys;
        std::vector<std::vector<int>> groups;
        QHash<QString, size_t> index;
        for (int row : rows) {
            const QString key = expandText(expression, context(row, {}));
            auto at = index.constFind(key);
            if (at == index.cend()) {
                at = index.insert(key, groups.size());
                groups.emplace_back();
            }
            groups[at.value()].push_back(row);
        }
        rows.clear();
        for (std::vector<int>& group : groups) {
            gather(depth + 1, group);
            rows.insert(rows.end(), group.begin(), group.end());
        }
    }

    void runLevel(size_t depth, RowRange range) {
        // "New page" breaks between the rows, or groups, of one range: the first follows
        // what stands before it (the title, the headers of its outer groups).
        if (depth == levels_.size()) {
            for (int row = range.first; row <= range.last; ++row) {
                checkKeepGoing(row);
                place(BandKind::Data, row, {}, 0, row > range.first);
            }
            return;
        }
        const int level = levels_[depth];
        for (const RowRange& group : split(level, range)) {
            placeGroupHeader(depth, group, group.first > range.first);
            open_.push_back({level, group});
            runLevel(depth + 1, group);
            place(BandKind::GroupFooter, group.last, group, level);
            open_.pop_back();
        }
    }

    // A group header never ends a page: if the headers of the groups its first row begins
    // and that row do not all fit after it, they go to the next page together.
    void placeGroupHeader(size_t depth, const RowRange& group, bool newPageAllowed) {
        const int level = levels_[depth];
        const Band* header = layout_.band(BandKind::GroupHeader, level);
        if (!header || !holds(*header, group.first, group)) return;
        if (header->startNewPage && newPageAllowed && !atPageTop()) breakPage(group.first);
        double needed = 0;
        for (size_t inner = depth; inner < levels_.size(); ++inner) {
            const Band* band = layout_.band(BandKind::GroupHeader, levels_[inner]);
            if (band && holds(*band, group.first, group))
                needed += layoutBand(*band, context(group.first, group), images_).height;
        }
        if (const Band* data = layout_.band(BandKind::Data); data && holds(*data, group.first, {}))
            needed += layoutBand(*data, context(group.first, {}), images_).height;
        if (!fits(needed)) breakPage(group.first);
        put(layoutBand(*header, context(group.first, group), images_));
        lastRow_ = group.first;
    }

    bool holds(const Band& band, int row, RowRange range) const {
        return conditionHolds(band.printIf, context(row, range));
    }

    void place(BandKind kind, int row, RowRange range, int level = 0, bool newPageAllowed = true) {
        const Band* band = layout_.band(kind, level);
        if (!band || !holds(*band, row, range)) return;
        if (band->startNewPage && newPageAllowed && !atPageTop()) breakPage(row);
        PlacedBand placed = layoutBand(*band, context(row, range), images_);
        if (!fits(placed.height)) {
            breakPage(row);
            placed = layoutBand(*band, context(row, range), images_);
        }
        put(placed);
        if (row >= 0) lastRow_ = row;
    }

    bool atPageTop() const { return y_ <= pageBodyTop_ + 1e-9; }

    bool fits(double height) const { return y_ + height <= bottom() || atPageTop(); }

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
        const Band* header = layout_.band(BandKind::PageHeader);
        if (header && holds(*header, row, {})) put(layoutBand(*header, context(row, {}), images_));
        pageBodyTop_ = y_;
    }

    void breakPage(int nextRow) {
        finishPage();
        startPage(nextRow, true);
        repeatGroupHeaders();
    }

    // The groups go on on this page: headers marked so say again whose rows these are,
    // outer groups first.
    void repeatGroupHeaders() {
        for (const OpenGroup& group : open_) {
            const Band* header = layout_.band(BandKind::GroupHeader, group.level);
            if (!header || !header->repeatOnEveryPage) continue;
            EvalContext c = context(group.rows.first, group.rows);
            c.repeated = true;
            if (!conditionHolds(header->printIf, c)) continue;
            put(layoutBand(*header, c, images_));
        }
        pageBodyTop_ = y_;
    }

    void finishPage() {
        const Band* footer = layout_.band(BandKind::PageFooter);
        if (!footer || !holds(*footer, lastRow_, {})) return;
        y_ = layout_.page.height - layout_.page.marginBottom - footer->height;
        put(layoutBand(*footer, context(lastRow_, {}), images_));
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

    void checkKeepGoing(int row) const {
        if (!options_.keepGoing) return;
        const int rows = data_.rowCount();
        if (!options_.keepGoing(pass_ * rows + row, passes_ * rows)) throw RenderStopped{};
    }

    const ReportTemplate& layout_;
    const DataSet& data_;
    const VariableSource& variables_;
    const RenderOptions& options_;
    const int pageCount_;
    const int pass_;
    const int passes_;
    // The group levels that group rows, outermost first.
    std::vector<int> levels_;
    std::vector<OpenGroup> open_;
    ImageCache images_;
    std::vector<RenderedPage> pages_;
    double y_ = 0;
    double pageBodyTop_ = 0;
    int lastRow_ = -1;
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

namespace {

// The rows of a data set in another order; the program's variables are asked for the
// row they were in.
class ReorderedDataSet final : public DataSet {
  public:
    ReorderedDataSet(const DataSet& data, std::vector<int> order)
        : data_(data), order_(std::move(order)) {}
    int rowCount() const override { return int(order_.size()); }
    QStringList fieldNames() const override { return data_.fieldNames(); }
    std::optional<QString> value(int row, const QString& field) const override {
        return data_.value(order_[size_t(row)], field);
    }
    int originalRow(int row) const {
        return row >= 0 && row < int(order_.size()) ? order_[size_t(row)] : row;
    }

  private:
    const DataSet& data_;
    std::vector<int> order_;
};

}  // namespace

RenderedReport render(const ReportTemplate& layout, const DataSet& data,
                      const VariableSource& variables, const RenderOptions& options) {
    std::vector<int> order = Renderer(layout, data, variables, options, 0).gatheredRows();
    if (!std::is_sorted(order.begin(), order.end())) {
        const ReorderedDataSet gathered(data, std::move(order));
        const VariableSource askOriginal = [&](const QString& name, int row) {
            return variables ? variables(name, gathered.originalRow(row)) : std::nullopt;
        };
        const int pageCount =
            int(Renderer(layout, gathered, askOriginal, options, 0, 0, 2).run().size());
        return {options.title,
                Renderer(layout, gathered, askOriginal, options, pageCount, 1, 2).run(),
                layout.page};
    }
    // The page count is known only after a first run; the second run prints it.
    const int pageCount = int(Renderer(layout, data, variables, options, 0, 0, 2).run().size());
    return {options.title, Renderer(layout, data, variables, options, pageCount, 1, 2).run(),
            layout.page};
}

}  // namespace report
