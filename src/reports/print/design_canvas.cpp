/*
 * A widget that draws a template's page, with its bands stacked down from the top margin and their
 * items inside them, and turns mouse, key, wheel and drop input into selection changes and
 * signals. It never writes to the template, which it holds by a const pointer. Each drag starts
 * from a copy taken at the press (before_), builds an edited template from that copy and emits
 * dragged. Release compares *layout_ with the press copy, and the band transfer reads the template
 * again after emitting, so the code relies on the receiver of dragged updating the template
 * layout_ points to before the signal returns. Selections are band and item indexes, so after
 * items are added or removed the owner must pass in fresh ones.
 */
#include "reports/print/design_canvas.h"

#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "reports/engine/text_metrics.h"
#include "reports/print/design_bands.h"

namespace report {

namespace {

constexpr double kHandle = 7;       // pixels: the grip of an item's corner and a band's edge
constexpr double kRubberStart = 3;  // pixels the mouse goes before a click becomes a rubber band

// Item rectangles are normalized because a line item may be stored with a negative width or
// height.
QRectF normalizedItemRect(const QRectF& r) {
    // A horizontal or vertical line has no area; give it a grip the mouse can find.
    QRectF out = r.normalized();
    // A rectangle under 1 px thick is widened by 3 px on each side, giving a grip at least 6 px
    // across.
    if (out.height() < 1) out.adjust(0, -3, 0, 3);
    if (out.width() < 1) out.adjust(-3, 0, 3, 0);
    return out;
}

}  // namespace

DesignCanvas::DesignCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("canvas"));
    // Mouse tracking lets mouseMoveEvent change the cursor over grips while no button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

// The pointer is not owned and may be null; while it is null, painting shows only the background
// and mouse input is ignored.
void DesignCanvas::setTemplate(const ReportTemplate* layout) {
    layout_ = layout;
    updateSize();
}

// A band-only selection (item < 0) leaves items_ empty, so there is nothing to move.
void DesignCanvas::setSelection(Selection selection) {
    current_ = selection;
    items_.clear();
    if (selection.item >= 0) items_ << selection;
    update();
}

void DesignCanvas::setSelection(const QList<Selection>& items, Selection current) {
    items_ = items;
    current_ = current;
    // The current item is always kept inside items_ whenever it names an item.
    if (current_.item >= 0 && !items_.contains(current_)) items_ << current_;
    update();
}

void DesignCanvas::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    updateSize();
}

void DesignCanvas::setGridStep(double mm) {
    // A step of zero or less is ignored: snap would divide by it, and paintGrid's doubling loop
    // would never end.
    if (mm <= 0) return;
    gridStep_ = mm;
    update();
}

void DesignCanvas::setGridShown(bool shown) {
    gridShown_ = shown;
    update();
}

double DesignCanvas::snap(double mm) const {
    // e.g. with a 2.5 mm grid, 7.3 mm becomes round(2.92) × 2.5 = 7.5 mm.
    const double step = gridShown_ ? gridStep_ : kFineStepMm;
    // The second rounding keeps 0.30000000000000004 out of the template file.
    return std::round(std::round(mm / step) * step * 1000) / 1000;
}

// A band's top is the top margin plus the heights of all bands above it; e.g. a 10 mm margin with
// bands of 8 and 6 mm puts band 2 at 24 mm.
double DesignCanvas::bandTopMm(int band) const {
    double top = layout_->page.marginTop;
    for (int i = 0; i < band; ++i) top += bandAt(*layout_, i).height;
    return top;
}

QRectF DesignCanvas::toPixels(const QRectF& mm) const {
    const double s = pixelsPerMm();
    return {mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s};
}

QRectF DesignCanvas::bandRect(int band) const {
    return toPixels(QRectF(layout_->page.marginLeft, bandTopMm(band), layout_->page.contentWidth(),
                           bandAt(*layout_, band).height));
}

// Item geometry is relative to its band's top-left corner inside the left margin.
QRectF DesignCanvas::itemRect(int band, int item) const {
    const QRectF g = bandAt(*layout_, band).items[size_t(item)].geometry;
    return toPixels(g.translated(layout_->page.marginLeft, bandTopMm(band)));
}

int DesignCanvas::bandUnder(QPointF pos) const {
    if (!layout_) return -1;
    for (int b = 0; b < bandCount(*layout_); ++b)
        if (bandRect(b).contains(pos)) return b;
    return -1;
}

void DesignCanvas::updateSize() {
    if (!layout_) return;
    // The canvas is as tall as the page, or 20 mm past the last band when the bands run longer.
    // Its width adds the caption gutter to the right of the paper.
    const double height = std::max(layout_->page.height, bandTopMm(bandCount(*layout_)) + 20);
    setFixedSize(int(layout_->page.width * pixelsPerMm()) + 1 + kCaptionGutter,
                 int(height * pixelsPerMm()) + 1);
    update();
}

void DesignCanvas::paintGrid(QPainter& painter, const QRectF& band) const {
    // Lines closer than a few pixels would grey the band out: draw every n-th then.
    double step = gridStep_ * pixelsPerMm();
    while (step < 6) step *= 2;
    painter.setPen(QPen(QColor(225, 225, 235), 1));
    for (double x = band.left() + step; x < band.right(); x += step)
        painter.drawLine(QPointF(x, band.top()), QPointF(x, band.bottom()));
    for (double y = band.top() + step; y < band.bottom(); y += step)
        painter.drawLine(QPointF(band.left(), y), QPointF(band.right(), y));
}

QImage DesignCanvas::picture(const QByteArray& data) const {
    // Decoded images are cached under the hash of their bytes; the cache is emptied wholesale once
    // it holds more than 32.
    const size_t key = qHash(data);
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        // Decoding a logo on every repaint would make dragging stutter.
        if (pictures_.size() > 32) pictures_.clear();
        it = pictures_.emplace(key, QImage::fromData(data)).first;
    }
    return it->second;
}

void DesignCanvas::paintItem(QPainter& painter, const ReportItem& item, const QRectF& r) const {
    const double s = pixelsPerMm();
    // Pen widths are in millimetres scaled to pixels, at least 1 px so hairlines stay visible at
    // any zoom.
    const auto pen = [s](const QColor& colour, double widthMm) {
        return QPen(colour, std::max(1.0, widthMm * s));
    };
    if (item.kind == ItemKind::Line) {
        painter.setPen(pen(item.color, item.lineWidth));
        // A line runs from the top-left to the bottom-right corner of its rectangle, so a height
        // of 0 gives a horizontal line.
        painter.drawLine(r.topLeft(), r.bottomRight());
        return;
    }
    if (item.background.isValid() && item.kind != ItemKind::Image)
        painter.fillRect(r, item.background);
    if (item.kind == ItemKind::Rect) {
        painter.setPen(pen(item.color, item.lineWidth));
        painter.drawRect(r);
        return;
    }
    if (item.kind == ItemKind::Image) {
        const QImage image = picture(item.imageData);
        if (image.isNull()) {
            painter.setPen(QPen(QColor(180, 180, 180), 1, Qt::DotLine));
            painter.drawRect(r);
            painter.drawText(r, Qt::AlignCenter, QStringLiteral("рисунок"));
            return;
        }
        QRectF target = r;
        // Keeping the aspect scales the image to fit inside and centres it; e.g. a 400 × 200 image
        // in a 40 × 15 box is drawn 30 × 15.
        if (item.keepAspect) {
            const QSizeF fitted = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            target = QRectF(QPointF(), fitted);
            target.moveCenter(r.center());
        }
        painter.drawImage(target, image);
        painter.setPen(QPen(QColor(180, 180, 180), 1, Qt::DotLine));
        painter.drawRect(r);
        return;
    }
    // The sides are ordered left, top, right, bottom, so bit i of borders and BorderSide(i) both
    // name sides[i].
    const QLineF sides[] = {{r.topLeft(), r.bottomLeft()},
                            {r.topLeft(), r.topRight()},
                            {r.topRight(), r.bottomRight()},
                            {r.bottomLeft(), r.bottomRight()}};
    for (int i = 0; i < 4; ++i) {
        if (!(item.borders & (1 << i))) continue;
        painter.setPen(pen(Qt::black, item.borderWidth(BorderSide(i))));
        painter.drawLine(sides[i]);
    }
    painter.setPen(QPen(QColor(180, 180, 180), 1, Qt::DotLine));
    // A dotted outline marks a text item that lacks some borders, so that a borderless cell can
    // still be seen and clicked.
    if (item.borders != AllBorders) painter.drawRect(r);
    painter.setPen(item.color);
    QFont font = metrics::layoutFont(item.font);
    // layoutFont's size is replaced with the point size in millimetres (× 25.4 / 72) times pixels
    // per millimetre, so text scales with zoom; e.g. 9 pt is 3.175 mm, or 12 px at 4 px/mm.
    font.setPixelSize(std::max(1, int(item.font.pointSize * 25.4 / 72 * s)));
    painter.setFont(font);
    const int h = item.hAlign == HAlign::Left     ? Qt::AlignLeft
                  : item.hAlign == HAlign::Center ? Qt::AlignHCenter
                                                  : Qt::AlignRight;
    const int v = item.vAlign == VAlign::Top      ? Qt::AlignTop
                  : item.vAlign == VAlign::Center ? Qt::AlignVCenter
                                                  : Qt::AlignBottom;
    // The text is inset 2 px on each side so it does not touch the borders.
    painter.drawText(r.adjusted(2, 0, -2, 0), h | v | (item.wordWrap ? Qt::TextWordWrap : 0),
                     item.text);
}

void DesignCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!layout_) return;
    const double s = pixelsPerMm();
    const PageSetup& page = layout_->page;
    // The white paper is only as wide as the page but runs the full widget height.
    painter.fillRect(QRectF(0, 0, page.width * s, height()), Qt::white);
    painter.setPen(QPen(QColor(200, 200, 220), 1, Qt::DashLine));
    // The dashed rectangle shows the printable area inside the margins.
    painter.drawRect(toPixels(QRectF(page.marginLeft, page.marginTop, page.contentWidth(),
                                     page.height - page.marginTop - page.marginBottom)));
    QFont caption = font();
    caption.setPointSizeF(7);
    for (int b = 0; b < bandCount(*layout_); ++b) {
        const Band& band = bandAt(*layout_, b);
        const QRectF r = bandRect(b);
        // A band is highlighted only when it is selected with no item.
        const bool selectedBand = current_.band == b && current_.item < 0;
        painter.fillRect(r, selectedBand ? QColor(220, 232, 255) : QColor(248, 248, 240));
        if (gridShown_) paintGrid(painter, r);
        painter.setPen(QPen(QColor(120, 120, 160), 1));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.setFont(caption);
        // A low band shows what fits of its caption; the rest is in the tooltip.
        const QRectF captionRect(page.width * s + 4, r.top(), kCaptionGutter - 6,
                                 std::max(r.height(), 12.0));
        painter.save();
        painter.setClipRect(captionRect);
        painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         bandCaption(*layout_, b));
        painter.restore();
        for (int i = 0; i < int(band.items.size()); ++i)
            paintItem(painter, band.items[size_t(i)], itemRect(b, i));
    }
    painter.setBrush(Qt::NoBrush);
    // Selection marks are drawn after all bands so no item covers them.
    for (const Selection& selected : items_) {
        const bool current = selected == current_;
        const QRectF r = itemRect(selected.band, selected.item);
        painter.setPen(QPen(current ? QColor(30, 90, 220) : QColor(90, 140, 230), 1,
                            current ? Qt::DashLine : Qt::DotLine));
        painter.drawRect(normalizedItemRect(r));
        // Only the current item gets the filled resize grip at its bottom-right corner.
        if (current)
            painter.fillRect(QRectF(r.bottomRight() - QPointF(kHandle / 2, kHandle / 2),
                                    QSizeF(kHandle, kHandle)),
                             QColor(30, 90, 220));
    }
    if (drag_ == Drag::Rubber && !rubber_.isEmpty()) {
        painter.setPen(QPen(QColor(30, 90, 220), 1, Qt::DashLine));
        painter.fillRect(rubber_, QColor(30, 90, 220, 30));
        painter.drawRect(rubber_);
    }
}

// Hits are tried in this order: the current item's resize grip, then items from the last band and
// last item backwards (the ones painted on top), then band bottom edges, then a band's body or
// caption. An empty Selection with Drag::None means nothing was hit.
Selection DesignCanvas::hit(QPointF pos, Drag& drag) const {
    drag = Drag::None;
    if (current_.band >= 0 && current_.item >= 0) {
        const QPointF corner = itemRect(current_.band, current_.item).bottomRight();
        if (std::abs(pos.x() - corner.x()) <= kHandle &&
            std::abs(pos.y() - corner.y()) <= kHandle) {
            drag = Drag::ResizeItems;
            return current_;
        }
    }
    for (int b = bandCount(*layout_) - 1; b >= 0; --b) {
        const auto& items = bandAt(*layout_, b).items;
        for (int i = int(items.size()) - 1; i >= 0; --i) {
            if (normalizedItemRect(itemRect(b, i)).contains(pos)) {
                drag = Drag::MoveItems;
                return {b, i};
            }
        }
    }
    for (int b = 0; b < bandCount(*layout_); ++b) {
        const QRectF r = bandRect(b);
        // The band-edge grip reaches half of kHandle above and below the band's bottom line.
        if (std::abs(pos.y() - r.bottom()) <= kHandle / 2 && pos.x() >= r.left() &&
            pos.x() <= r.right()) {
            drag = Drag::ResizeBand;
            return {b, -1};
        }
        // A band full of items is chosen by its caption beside the paper.
        const bool onCaption = pos.x() >= layout_->page.width * pixelsPerMm() &&
                               pos.y() >= r.top() && pos.y() < r.bottom();
        if (r.contains(pos) || onCaption) return {b, -1};
    }
    return {};
}

void DesignCanvas::mousePressEvent(QMouseEvent* event) {
    if (!layout_ || event->button() != Qt::LeftButton) return;
    setFocus();
    pressPos_ = event->position();
    // The press copy is the base for every move of this drag and becomes the undo state on
    // release.
    before_ = *layout_;
    const bool adding = event->modifiers() & Qt::ShiftModifier;
    Drag drag = Drag::None;
    const Selection picked = hit(pressPos_, drag);
    // Grabbing the resize grip keeps the whole selection, so every selected item is resized.
    if (drag == Drag::ResizeItems) {
        drag_ = drag;
        return;
    }
    if (picked.item >= 0 && adding) {
        // Shift+click takes an item in or out of the selection and moves nothing.
        drag_ = Drag::None;
        if (items_.removeOne(picked)) {
            // Removing the current item makes the last remaining one current.
            if (current_ == picked) current_ = items_.isEmpty() ? Selection{} : items_.last();
        } else {
            // When no item is current, the old list is dropped rather than added to.
            if (current_.item < 0) items_.clear();
            items_ << picked;
            current_ = picked;
        }
        update();
        Q_EMIT selectionChanged();
        return;
    }
    if (picked.item >= 0) {
        drag_ = Drag::MoveItems;
        // Pressing on an item already in the selection keeps the group, so all of them move
        // together.
        if (!items_.contains(picked)) items_ = {picked};
        current_ = picked;
    } else if (drag == Drag::ResizeBand) {
        drag_ = drag;
        items_.clear();
        current_ = picked;
    } else {
        // An empty place: a click selects the band under it, a drag draws a rubber band.
        drag_ = Drag::Rubber;
        rubber_ = {};
        // Shift+drag adds the rubber band's hits to the earlier selection; a plain drag starts
        // fresh.
        rubberBase_ = adding ? items_ : QList<Selection>{};
        if (!adding) {
            items_.clear();
            current_ = picked;
        }
    }
    update();
    Q_EMIT selectionChanged();
}

void DesignCanvas::dragItems(QPointF deltaMm) {
    ReportTemplate edited = before_;
    // The current item leads the drag: its snapped position or size sets the change for all
    // selected items.
    const QRectF lead = bandAt(before_, current_.band).items[size_t(current_.item)].geometry;
    if (drag_ == Drag::MoveItems) {
        // The item under the mouse lands on the grid; the others keep their distance to it.
        QPointF shift(snap(lead.x() + deltaMm.x()) - lead.x(),
                      snap(lead.y() + deltaMm.y()) - lead.y());
        // Above its band is allowed while dragging: let go there, it goes to the band above.
        for (const Selection& s : items_) {
            const QRectF& g = bandAt(before_, s.band).items[size_t(s.item)].geometry;
            // The horizontal shift is limited so no selected item goes left of 0; e.g. an item at
            // x 3 dragged by −5 mm moves only −3. The vertical shift is not limited here.
            shift.setX(std::max(shift.x(), -std::min(g.left(), g.right())));
        }
        for (const Selection& s : items_)
            bandAt(edited, s.band).items[size_t(s.item)].geometry.translate(shift);
    } else {
        // A resize applies the lead item's snapped change in width and height to every selected
        // item, never below 0; e.g. width 20 dragged 3.3 mm on a 1 mm grid gives +3.
        const double dw = std::max(0.0, snap(lead.width() + deltaMm.x())) - lead.width();
        const double dh = std::max(0.0, snap(lead.height() + deltaMm.y())) - lead.height();
        for (const Selection& s : items_) {
            QRectF& g = bandAt(edited, s.band).items[size_t(s.item)].geometry;
            g.setWidth(std::max(0.0, g.width() + dw));
            g.setHeight(std::max(0.0, g.height() + dh));
        }
    }
    // Each move emits a fresh edit of the press copy, so moves do not add up.
    Q_EMIT dragged(edited);
}

void DesignCanvas::selectByRubber(const QRectF& rubber) {
    // The selection is rebuilt from the base on every move, so items the rubber band no longer
    // touches drop out again.
    items_ = rubberBase_;
    for (int b = 0; b < bandCount(*layout_); ++b) {
        const auto& items = bandAt(*layout_, b).items;
        for (int i = 0; i < int(items.size()); ++i)
            if (rubber.intersects(normalizedItemRect(itemRect(b, i))) && !items_.contains({b, i}))
                items_ << Selection{b, i};
    }
    // The current item moves to the last hit when there was none or it left the selection.
    if (!items_.isEmpty() && (current_.item < 0 || !items_.contains(current_)))
        current_ = items_.last();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!layout_) return;
    const QPointF pos = event->position();
    if (drag_ == Drag::None) {
        Drag over = Drag::None;
        // Hovering only sets the cursor; over items the arrow stays.
        hit(pos, over);
        setCursor(over == Drag::ResizeBand    ? Qt::SizeVerCursor
                  : over == Drag::ResizeItems ? Qt::SizeFDiagCursor
                                              : Qt::ArrowCursor);
        return;
    }
    if (drag_ == Drag::Rubber) {
        // Under 3 px of travel the press stays a click, and the band chosen at the press stays
        // selected.
        if (rubber_.isEmpty() && (pos - pressPos_).manhattanLength() < kRubberStart) return;
        rubber_ = QRectF(pressPos_, pos).normalized();
        selectByRubber(rubber_);
        update();
        return;
    }
    // The delta in millimetres is measured from the press point, not from the last move, because
    // each edit starts again from before_.
    const QPointF delta = (pos - pressPos_) / pixelsPerMm();
    if (drag_ == Drag::ResizeBand) {
        ReportTemplate edited = before_;
        Band& band = bandAt(edited, current_.band);
        // A band's height is snapped and never less than one step.
        band.height = std::max(gridShown_ ? gridStep_ : kFineStepMm, snap(band.height + delta.y()));
        Q_EMIT dragged(edited);
        return;
    }
    dragItems(delta);
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_ == Drag::None || event->button() != Qt::LeftButton) return;
    const Drag finished = drag_;
    drag_ = Drag::None;
    if (finished == Drag::Rubber) {
        const bool drawn = !rubber_.isEmpty();
        rubber_ = {};
        update();
        if (drawn) Q_EMIT selectionChanged();
        return;
    }
    // A move may hand the items to another band before the result is compared with the press copy.
    if (finished == Drag::MoveItems) moveIntoBandUnderLead();
    // A press without any change leaves no undo step.
    if (*layout_ == before_) return;
    Q_EMIT dragFinished(before_, finished == Drag::MoveItems ? QStringLiteral("Перемещение")
                                 : finished == Drag::ResizeItems ? QStringLiteral("Размер")
                                                                 : QStringLiteral("Высота полосы"));
}

bool DesignCanvas::event(QEvent* event) {
    // Only the caption gutter has tooltips; every other event goes to QWidget.
    if (event->type() != QEvent::ToolTip || !layout_) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const double paperRight = layout_->page.width * pixelsPerMm();
    for (int b = 0; b < bandCount(*layout_); ++b) {
        const QRectF r = bandRect(b);
        // The hover area is at least 12 px tall, matching the caption area.
        if (help->pos().x() > paperRight && help->pos().y() >= r.top() &&
            help->pos().y() < std::max(r.bottom(), r.top() + 12)) {
            QToolTip::showText(help->globalPos(), bandCaption(*layout_, b), this);
            return true;
        }
    }
    QToolTip::hideText();
    // Off every caption, a stale tooltip is hidden; returning true stops QWidget from handling the
    // event further.
    event->ignore();
    return true;
}

void DesignCanvas::moveIntoBandUnderLead() {
    // The band the dragged item's centre was let go over takes it, with the other selected
    // items of its band, where they were seen on the page.
    const int from = current_.band;
    const QRectF lead = bandAt(*layout_, from).items[size_t(current_.item)].geometry;
    // The lead item's centre, in page millimetres, decides which band takes the items.
    const double centre = bandTopMm(from) + lead.center().y();
    int to = -1;
    for (int b = 0; b < bandCount(*layout_); ++b) {
        const double top = bandTopMm(b);
        // Bands do not overlap, so at most one band contains the centre.
        if (centre >= top && centre < top + bandAt(*layout_, b).height) to = b;
    }
    // Let go within its own band or below all bands, the selection is only pushed back below its
    // band's top.
    if (to < 0 || to == from) {
        keepInBands();
        return;
    }
    // The shift converts from-band coordinates into to-band coordinates; e.g. a from-band at 30 mm
    // and a to-band at 18 mm give +12.
    const double shift = bandTopMm(from) - bandTopMm(to);
    QList<int> moving;
    for (const Selection& s : items_)
        if (s.band == from) moving << s.item;
    // Sorting keeps the appended items in index order, and erasing from the highest index keeps
    // the lower indexes valid.
    std::sort(moving.begin(), moving.end());
    ReportTemplate edited = *layout_;
    auto& source = bandAt(edited, from).items;
    Band& target = bandAt(edited, to);
    QList<Selection> moved;
    for (int index : moving) {
        ReportItem item = source[size_t(index)];
        item.geometry.translate(0, shift);
        // In the new band an item's top is snapped and never negative, and the band grows to hold
        // the item's bottom.
        item.geometry.moveTop(std::max(0.0, snap(item.geometry.top())));
        target.height = std::max(target.height, item.geometry.bottom());
        target.items.push_back(item);
        moved << Selection{to, int(target.items.size()) - 1};
    }
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) source.erase(source.begin() + *it);
    // What stays selected in other bands keeps its place; indexes in the source band shift.
    QList<Selection> selected;
    for (const Selection& s : items_) {
        if (s.band == from) continue;
        selected << s;
    }
    selected += moved;
    // keepInBands below reads *layout_, so it sees the transfer only if the receiver has applied
    // this edit.
    Q_EMIT dragged(edited);
    items_ = selected;
    // The current item's place in the sorted moving list picks its new Selection among those
    // moved.
    current_ = moved[moving.indexOf(current_.item)];
    keepInBands();
    update();
    Q_EMIT selectionChanged();
}

void DesignCanvas::keepInBands() {
    // The selection moves down as one until no item stands above its band's top.
    double down = 0;
    for (const Selection& s : items_) {
        const QRectF& g = bandAt(*layout_, s.band).items[size_t(s.item)].geometry;
        down = std::max(down, -std::min(g.top(), g.bottom()));
    }
    if (down <= 0) return;
    ReportTemplate edited = *layout_;
    for (const Selection& s : items_)
        bandAt(edited, s.band).items[size_t(s.item)].geometry.translate(0, down);
    Q_EMIT dragged(edited);
}

void DesignCanvas::keyPressEvent(QKeyEvent* event) {
    // Shift moves by the fine step instead of the grid step.
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    const double step = fine ? kFineStepMm : gridStep_;
    QPointF delta;
    switch (event->key()) {
        case Qt::Key_Left:
            delta = {-step, 0};
            break;
        case Qt::Key_Right:
            delta = {step, 0};
            break;
        case Qt::Key_Up:
            delta = {0, -step};
            break;
        case Qt::Key_Down:
            delta = {0, step};
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // With nothing selected, or during a drag, the arrow keys go to QWidget, so the scroll area
    // can scroll.
    if (items_.isEmpty() || drag_ != Drag::None) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The owner applies the step and is told whether the key is auto-repeating.
    Q_EMIT nudged(delta, event->isAutoRepeat());
}

void DesignCanvas::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();  // the scroll area scrolls
        return;
    }
    // One wheel notch is 120; smaller deltas, as from touchpads, give 0 steps and are dropped.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) Q_EMIT zoomStepped(steps, event->position());
    event->accept();
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying text are accepted.
    if (event->mimeData()->hasText()) event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* event) {
    if (bandUnder(event->position()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignCanvas::dropEvent(QDropEvent* event) {
    const int band = bandUnder(event->position());
    if (band < 0 || !event->mimeData()->hasText()) return;
    // The drop point is taken relative to the band's top-left corner in millimetres and snapped to
    // the grid.
    const QPointF at = (event->position() - bandRect(band).topLeft()) / pixelsPerMm();
    event->acceptProposedAction();
    Q_EMIT textDropped(band, QPointF(snap(at.x()), snap(at.y())), event->mimeData()->text());
}

}  // namespace report
