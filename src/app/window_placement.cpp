#include "app/window_placement.h"

#include <algorithm>

namespace {

constexpr int kGap = 20;

int fitAxis(int start, int length, int areaStart, int areaLength) {
    if (length >= areaLength) return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

}  // namespace

QRect fitInside(QRect window, const QRect& area) {
    window.moveTo(fitAxis(window.x(), window.width(), area.x(), area.width()),
                  fitAxis(window.y(), window.height(), area.y(), area.height()));
    return window;
}

QPoint workingWindowPosition(QPoint mainPos, int mainHeight, const QRect& mainClient,
                             const QSize& frameSize, const QRect& area) {
    const QRect below(QPoint(mainPos.x(), mainPos.y() + mainHeight + kGap), frameSize);
    const QRect candidates[] = {
        below,
        QRect(QPoint(mainPos.x(), mainPos.y() - kGap - frameSize.height()), frameSize),
        QRect(QPoint(mainClient.right() + 1 + kGap, mainPos.y()), frameSize),
        QRect(QPoint(mainPos.x() - kGap - frameSize.width(), mainPos.y()), frameSize),
    };
    for (const QRect& candidate : candidates) {
        const QRect fitted = fitInside(candidate, area);
        if (!fitted.intersects(mainClient)) return fitted.topLeft();
    }
    return fitInside(below, area).topLeft();
}
