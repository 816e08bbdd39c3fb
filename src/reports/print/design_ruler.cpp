/*
 * Draws a millimetre ruler along one edge of the canvas: the window colour over the whole widget,
 * then the paper span in white, both margins shaded, the selected extent highlighted, and finally
 * ticks, numbers and a border line. A point d millimetres from the paper's edge lies at pixel
 * origin_ + d * scale_ along the ruler. Each setter only stores its values and calls update(), so
 * they can come in any order and paintEvent draws whatever was set last.
 */
#include "reports/print/design_ruler.h"

#include <QPainter>
#include <cmath>

namespace report {

DesignRuler::DesignRuler(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("ruler_top")
                                                : QStringLiteral("ruler_left"));
    // Only the thickness is fixed; the length follows the layout, and paintEvent reads it back as
    // extent.
    if (orientation == Qt::Horizontal)
        setFixedHeight(kThickness);
    else
        setFixedWidth(kThickness);
    setToolTip(QStringLiteral("Линейка, миллиметры от края листа"));
}

void DesignRuler::setScale(double origin, double pixelsPerMm) {
    origin_ = origin;
    scale_ = pixelsPerMm;
    update();
}

void DesignRuler::setPaper(double length, double marginBefore, double marginAfter) {
    length_ = length;
    marginBefore_ = marginBefore;
    marginAfter_ = marginAfter;
    update();
}

void DesignRuler::setMark(double from, double to) {
    markFrom_ = from;
    markTo_ = to;
    update();
}

void DesignRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool horizontal = orientation_ == Qt::Horizontal;
    const double extent = horizontal ? width() : height();
    const double thickness = horizontal ? height() : width();
    // A span of the ruler, in millimetres from the paper's edge, as a rectangle.
    const auto span = [&](double from, double to) {
        const double a = origin_ + from * scale_;
        const double b = origin_ + to * scale_;
        return horizontal ? QRectF(a, 0, b - a, thickness) : QRectF(0, a, thickness, b - a);
    };
    painter.fillRect(rect(), palette().window());
    painter.fillRect(span(0, length_), Qt::white);
    const QColor margin(215, 215, 225);
    painter.fillRect(span(0, marginBefore_), margin);
    painter.fillRect(span(length_ - marginAfter_, length_), margin);
    // The mark is drawn only when it has length, so the default 0..0, or any empty span, shows
    // nothing.
    if (markTo_ > markFrom_) painter.fillRect(span(markFrom_, markTo_), QColor(190, 210, 250));

    // Ticks no closer than about four pixels: every 1, 2, 5 or 10 millimetres.
    double tick = 10;
    // The smallest step of at least 4 pixels wins: at 4 px/mm the step is 1 mm; at 1 px/mm, 1 and
    // 2 fail and 5 mm (5 px) is taken; below 0.4 px/mm it stays 10.
    for (double candidate : {1.0, 2.0, 5.0})
        if (candidate * scale_ >= 4) {
            tick = candidate;
            break;
        }
    // Numbers must be at least 28 pixels apart: 4 px/mm numbers every 10 mm, 2 px/mm every 20, 1
    // px/mm every 50.
    const double labelEvery = scale_ * 10 >= 28 ? 10 : scale_ * 20 >= 28 ? 20 : 50;
    QFont small = font();
    small.setPointSizeF(6.5);
    painter.setFont(small);
    painter.setPen(QColor(90, 90, 110));
    // The first tick is at or just before pixel 0, so ticks also run before the paper's edge:
    // origin 30, 4 px/mm and 1 mm steps give floor(-7.5) = -8 mm, at pixel -2.
    const double first = std::floor(-origin_ / scale_ / tick) * tick;
    for (double mm = first; origin_ + mm * scale_ <= extent; mm += tick) {
        // Rounding and adding half a pixel puts each one-pixel line on a pixel's centre, so it is
        // drawn sharp.
        const double at = std::round(origin_ + mm * scale_) + 0.5;
        // mm grows by repeated addition and drifts, so the modulo tests use its rounded value.
        const long whole = std::lround(mm);
        const bool labelled = whole % long(labelEvery) == 0;
        const double len = labelled         ? thickness * 0.5
                           : whole % 5 == 0 ? thickness * 0.35
                                            : thickness * 0.2;
        if (horizontal)
            painter.drawLine(QPointF(at, thickness - len), QPointF(at, thickness));
        else
            painter.drawLine(QPointF(thickness - len, at), QPointF(thickness, at));
        if (!labelled) continue;
        const QString label = QString::number(whole);
        if (horizontal) {
            painter.drawText(QPointF(at + 2, thickness * 0.5), label);
        } else {
            painter.save();
            // Vertical numbers are turned to read bottom to top and end just above their tick.
            painter.translate(thickness * 0.5, at - 2);
            painter.rotate(-90);
            painter.drawText(QPointF(0, 0), label);
            painter.restore();
        }
    }
    // The border runs along the edge that faces the canvas.
    painter.setPen(QColor(150, 150, 160));
    if (horizontal)
        painter.drawLine(QPointF(0, thickness - 0.5), QPointF(extent, thickness - 0.5));
    else
        painter.drawLine(QPointF(thickness - 0.5, 0), QPointF(thickness - 0.5, extent));
}

}  // namespace report
