#include "reports/print/design_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "reports/engine/text_metrics.h"

namespace report {

namespace {

constexpr double kHandle = 7;  // pixels: the grip of an item's corner and a band's edge

double snap(double mm) { return std::round(mm / DesignCanvas::kGridMm) * DesignCanvas::kGridMm; }

QRectF normalizedItemRect(const QRectF& r) {
    // A horizontal or vertical line has no area; give it a grip the mouse can find.
    QRectF out = r;
    if (out.height() < 1) out.adjust(0, -3, 0, 3);
    if (out.width() < 1) out.adjust(-3, 0, 3, 0);
    return out;
}

}  // namespace

DesignCanvas::DesignCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("canvas"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void DesignCanvas::setTemplate(const ReportTemplate* layout) {
    layout_ = layout;
    updateSize();
}

void DesignCanvas::setSelection(Selection selection) {
    selection_ = selection;
    update();
}

double DesignCanvas::bandTopMm(int band) const {
    double top = layout_->page.marginTop;
    for (int i = 0; i < band; ++i) top += layout_->bands[size_t(i)].height;
    return top;
}

QRectF DesignCanvas::toPixels(const QRectF& mm) const {
    return {mm.x() * kPixelsPerMm, mm.y() * kPixelsPerMm, mm.width() * kPixelsPerMm,
            mm.height() * kPixelsPerMm};
}

QRectF DesignCanvas::bandRect(int band) const {
    const double height = layout_->bands[size_t(band)].height;
    return toPixels(
        QRectF(layout_->page.marginLeft, bandTopMm(band), layout_->page.contentWidth(), height));
}

QRectF DesignCanvas::itemRect(int band, int item) const {
    const QRectF g = layout_->bands[size_t(band)].items[size_t(item)].geometry;
    return toPixels(g.translated(layout_->page.marginLeft, bandTopMm(band)));
}

void DesignCanvas::updateSize() {
    if (!layout_) return;
    const double height =
        std::max(layout_->page.height, bandTopMm(int(layout_->bands.size())) + 20);
    setFixedSize(int(layout_->page.width * kPixelsPerMm) + 1 + kCaptionGutter,
                 int(height * kPixelsPerMm) + 1);
    update();
}

void DesignCanvas::paintItem(QPainter& painter, const ReportItem& item, const QRectF& r) const {
    painter.setPen(QPen(Qt::black, std::max(1.0, item.lineWidth * kPixelsPerMm)));
    if (item.kind == ItemKind::Line) {
        painter.drawLine(r.topLeft(), r.bottomRight());
        return;
    }
    if (item.kind == ItemKind::Rect) {
        painter.drawRect(r);
        return;
    }
    if (item.borders & BorderLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
    if (item.borders & BorderTop) painter.drawLine(r.topLeft(), r.topRight());
    if (item.borders & BorderRight) painter.drawLine(r.topRight(), r.bottomRight());
    if (item.borders & BorderBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.setPen(QPen(QColor(180, 180, 180), 1, Qt::DotLine));
    if (item.borders != AllBorders) painter.drawRect(r);
    painter.setPen(Qt::black);
    QFont font = metrics::layoutFont(item.font);
    font.setPixelSize(std::max(1, int(item.font.pointSize * 25.4 / 72 * kPixelsPerMm)));
    painter.setFont(font);
    const int h = item.hAlign == HAlign::Left     ? Qt::AlignLeft
                  : item.hAlign == HAlign::Center ? Qt::AlignHCenter
                                                  : Qt::AlignRight;
    const int v = item.vAlign == VAlign::Top      ? Qt::AlignTop
                  : item.vAlign == VAlign::Center ? Qt::AlignVCenter
                                                  : Qt::AlignBottom;
    painter.drawText(r.adjusted(2, 0, -2, 0), h | v | (item.wordWrap ? Qt::TextWordWrap : 0),
                     item.text);
}

void DesignCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!layout_) return;
    painter.fillRect(QRectF(0, 0, layout_->page.width * kPixelsPerMm, height()), Qt::white);
    painter.setPen(QPen(QColor(200, 200, 220), 1, Qt::DashLine));
    painter.drawRect(toPixels(
        QRectF(layout_->page.marginLeft, layout_->page.marginTop, layout_->page.contentWidth(),
               layout_->page.height - layout_->page.marginTop - layout_->page.marginBottom)));
    for (int b = 0; b < int(layout_->bands.size()); ++b) {
        const Band& band = layout_->bands[size_t(b)];
        const QRectF r = bandRect(b);
        const bool selectedBand = selection_.band == b && selection_.item < 0;
        painter.fillRect(r, selectedBand ? QColor(220, 232, 255) : QColor(248, 248, 240));
        painter.setPen(QPen(QColor(120, 120, 160), 1));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.setPen(QColor(120, 120, 160));
        QFont caption = font();
        caption.setPointSizeF(7);
        painter.setFont(caption);
        const QRectF captionRect(layout_->page.width * kPixelsPerMm + 4, r.top(),
                                 kCaptionGutter - 6, std::max(r.height(), 12.0));
        QString name = bandKindCaption(band.kind);
        if (band.repeatOnEveryPage) name += QStringLiteral(" (на каждой странице)");
        painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
        for (int i = 0; i < int(band.items.size()); ++i)
            paintItem(painter, band.items[size_t(i)], itemRect(b, i));
    }
    if (selection_.band < 0 || selection_.item < 0) return;
    const QRectF r = itemRect(selection_.band, selection_.item);
    painter.setPen(QPen(QColor(30, 90, 220), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(normalizedItemRect(r));
    painter.fillRect(
        QRectF(r.bottomRight() - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle)),
        QColor(30, 90, 220));
}

Selection DesignCanvas::hit(QPointF pos, Drag& drag) const {
    drag = Drag::None;
    if (selection_.band >= 0 && selection_.item >= 0) {
        const QPointF corner = itemRect(selection_.band, selection_.item).bottomRight();
        if (std::abs(pos.x() - corner.x()) <= kHandle &&
            std::abs(pos.y() - corner.y()) <= kHandle) {
            drag = Drag::ResizeItem;
            return selection_;
        }
    }
    for (int b = int(layout_->bands.size()) - 1; b >= 0; --b) {
        const auto& items = layout_->bands[size_t(b)].items;
        for (int i = int(items.size()) - 1; i >= 0; --i) {
            if (normalizedItemRect(itemRect(b, i)).contains(pos)) {
                drag = Drag::MoveItem;
                return {b, i};
            }
        }
    }
    for (int b = 0; b < int(layout_->bands.size()); ++b) {
        const QRectF r = bandRect(b);
        if (std::abs(pos.y() - r.bottom()) <= kHandle / 2 && pos.x() >= r.left() &&
            pos.x() <= r.right()) {
            drag = Drag::ResizeBand;
            return {b, -1};
        }
        if (r.contains(pos)) return {b, -1};
    }
    return {};
}

void DesignCanvas::mousePressEvent(QMouseEvent* event) {
    if (!layout_ || event->button() != Qt::LeftButton) return;
    setFocus();
    const Selection picked = hit(event->position(), drag_);
    pressPos_ = event->position();
    before_ = *layout_;
    if (picked != selection_) {
        selection_ = picked;
        update();
        Q_EMIT selectionChanged(selection_);
    }
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!layout_) return;
    if (drag_ == Drag::None) {
        Drag over = Drag::None;
        hit(event->position(), over);
        setCursor(over == Drag::ResizeBand   ? Qt::SizeVerCursor
                  : over == Drag::ResizeItem ? Qt::SizeFDiagCursor
                                             : Qt::ArrowCursor);
        return;
    }
    const QPointF delta = (event->position() - pressPos_) / kPixelsPerMm;
    ReportTemplate edited = before_;
    Band& band = edited.bands[size_t(selection_.band)];
    if (drag_ == Drag::ResizeBand) {
        band.height = std::max(kGridMm, snap(band.height + delta.y()));
    } else {
        QRectF& g = band.items[size_t(selection_.item)].geometry;
        if (drag_ == Drag::MoveItem) {
            g.moveTo(std::max(0.0, snap(g.x() + delta.x())),
                     std::max(0.0, snap(g.y() + delta.y())));
        } else {
            g.setWidth(std::max(0.0, snap(g.width() + delta.x())));
            g.setHeight(std::max(0.0, snap(g.height() + delta.y())));
        }
    }
    Q_EMIT dragged(edited);
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_ == Drag::None || event->button() != Qt::LeftButton) return;
    const Drag finished = drag_;
    drag_ = Drag::None;
    if (*layout_ == before_) return;
    Q_EMIT dragFinished(before_, finished == Drag::MoveItem ? QStringLiteral("Перемещение")
                                 : finished == Drag::ResizeItem ? QStringLiteral("Размер")
                                                                : QStringLiteral("Высота полосы"));
}

}  // namespace report
