/*
 * Geometry behind the alignment menu: alignActions returns the fixed list of operations with their
 * action names and captions, and alignRects moves or resizes a vector of rectangles in place. The
 * rectangles keep their positions in the vector, so the caller can write each one back to the item
 * it came from. Only SameWidth and SameHeight use the reference rectangle; the two distribute
 * operations skip the per-rectangle switch and are done afterwards by distribute.
 */
#include "reports/print/item_align.h"

#include <algorithm>
#include <numeric>

namespace report {

const std::vector<AlignAction>& alignActions() {
    // Built on the first call and handed out by reference after that.
    static const std::vector<AlignAction> actions{
        {AlignOp::Left, "act_align_left", "По левому краю"},
        {AlignOp::Right, "act_align_right", "По правому краю"},
        {AlignOp::Top, "act_align_top", "По верхнему краю"},
        {AlignOp::Bottom, "act_align_bottom", "По нижнему краю"},
        {AlignOp::HCenters, "act_align_hcenter", "Центры на одной вертикали"},
        {AlignOp::VCenters, "act_align_vcenter", "Центры на одной горизонтали"},
        {AlignOp::SameWidth, "act_same_width", "Одинаковая ширина"},
        {AlignOp::SameHeight, "act_same_height", "Одинаковая высота"},
        {AlignOp::DistributeH, "act_distribute_h", "Распределить по горизонтали"},
        {AlignOp::DistributeV, "act_distribute_v", "Распределить по вертикали"},
    };
    return actions;
}

namespace {

// Equal gaps between the rectangles along one axis, in the order of their positions.
void distribute(std::vector<QRectF>& rects, bool horizontal) {
    // With two rectangles there is nothing to spread, as the outermost two keep their places.
    if (rects.size() < 3) return;
    const auto start = [horizontal](const QRectF& r) { return horizontal ? r.left() : r.top(); };
    const auto length = [horizontal](const QRectF& r) {
        return horizontal ? r.width() : r.height();
    };
    // Indices are sorted instead of the rectangles, so the caller's order is kept; stable_sort
    // leaves rectangles with equal starts in selection order.
    std::vector<size_t> order(rects.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return start(rects[a]) < start(rects[b]); });
    const QRectF& first = rects[order.front()];
    const QRectF& last = rects[order.back()];
    double occupied = 0;
    for (const QRectF& r : rects) occupied += length(r);
    const double span = start(last) + length(last) - start(first);
    // Widths 10, 20 and 10 starting at 0, 20 and 50 give occupied 40 and span 60, so the gap is
    // 10: the starts become 0, 20 and 50. When the rectangles overlap more than they spread, the
    // gap is negative.
    const double gap = (span - occupied) / double(rects.size() - 1);
    double at = start(first);
    for (size_t i : order) {
        QRectF& r = rects[i];
        if (horizontal)
            r.moveLeft(at);
        else
            r.moveTop(at);
        at += length(r) + gap;
    }
}

}  // namespace

void alignRects(std::vector<QRectF>& rects, AlignOp op, size_t reference) {
    // A reference outside the vector leaves every rectangle untouched, whatever the operation.
    if (rects.size() < 2 || reference >= rects.size()) return;
    // Bounds and ref are taken before the loop, so the rectangles that move do not shift the
    // target of those that follow.
    QRectF bounds = rects.front();
    for (const QRectF& r : rects) bounds = bounds.united(r);
    const QRectF ref = rects[reference];
    for (QRectF& r : rects) {
        switch (op) {
            case AlignOp::Left:
                r.moveLeft(bounds.left());
                break;
            case AlignOp::Right:
                r.moveRight(bounds.right());
                break;
            case AlignOp::Top:
                r.moveTop(bounds.top());
                break;
            case AlignOp::Bottom:
                r.moveBottom(bounds.bottom());
                break;
            case AlignOp::HCenters:
                // Bounds 0..100 and a width of 20 give a left edge of 40.
                r.moveLeft(bounds.center().x() - r.width() / 2);
                break;
            case AlignOp::VCenters:
                r.moveTop(bounds.center().y() - r.height() / 2);
                break;
            case AlignOp::SameWidth:
                // setWidth keeps the left edge and moves the right one.
                r.setWidth(ref.width());
                break;
            case AlignOp::SameHeight:
                r.setHeight(ref.height());
                break;
            case AlignOp::DistributeH:
            case AlignOp::DistributeV:
                break;
        }
    }
    if (op == AlignOp::DistributeH || op == AlignOp::DistributeV)
        distribute(rects, op == AlignOp::DistributeH);
}

}  // namespace report
