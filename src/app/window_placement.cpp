/*
 * Places and sizes window frames in global screen coordinates and turns frames into settings text
 * and back. fitInside is the last step of both placers: workingWindowFrame tries the four sides
 * around the main window in turn, and restoredFrame shrinks a stored frame to the area.
 * geometryText and parseGeometry round-trip any rectangle with a positive size.
 */
#include "app/window_placement.h"

#include <QStringList>
#include <algorithm>

namespace {

constexpr int kGap = 20;

// One axis of fitInside. A length that fills or exceeds the area starts at the area's start, which
// also keeps clamp's lower bound from passing its upper one. Otherwise the start is clamped so
// both ends stay inside; for example, start 950 with length 200 in area 0..1000 gives 800.
int fitAxis(int start, int length, int areaStart, int areaLength) {
    if (length >= areaLength) return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

bool holds(const QSize& room, const QSize& size) {
    return size.width() <= room.width() && size.height() <= room.height();
}

}  // namespace

QRect fitInside(QRect window, const QRect& area) {
    window.moveTo(fitAxis(window.x(), window.width(), area.x(), area.width()),
                  fitAxis(window.y(), window.height(), area.y(), area.height()));
    return window;
}

QRect workingWindowFrame(const QRect& mainFrame, const QSize& wanted, const QSize& least,
                         const QRect& area) {
    // The room on each side of the main window, and where a window of a size goes in it.
    struct Side {
        QRect room;
        QPoint (*corner)(const QRect& main, const QRect& room, const QSize& size);
    };
    // Below, above, right, left, in the header's order. Each room spans the whole area across and
    // stops kGap pixels short of the main frame. A main window near the area's edge leaves that
    // room with its far edge before its near one, and isValid then rejects it.
    const Side sides[] = {
        {QRect(QPoint(area.left(), mainFrame.bottom() + 1 + kGap), area.bottomRight()),
         [](const QRect& main, const QRect& room, const QSize&) {
             return QPoint(main.left(), room.top());
         }},
        {QRect(area.topLeft(), QPoint(area.right(), mainFrame.top() - 1 - kGap)),
         [](const QRect& main, const QRect& room, const QSize& size) {
             // Above: the bottom edge lands on the room's bottom, so the gap stays kGap; a room
             // bottom of 479 and a height of 300 put the top at 180.
             return QPoint(main.left(), room.bottom() + 1 - size.height());
         }},
        {QRect(QPoint(mainFrame.right() + 1 + kGap, area.top()), area.bottomRight()),
         [](const QRect& main, const QRect& room, const QSize&) {
             return QPoint(room.left(), main.top());
         }},
        {QRect(area.topLeft(), QPoint(mainFrame.left() - 1 - kGap, area.bottom())),
         [](const QRect& main, const QRect& room, const QSize& size) {
             return QPoint(room.right() + 1 - size.width(), main.top());
         }},
    };
    const auto frameIn = [&](const Side& side) {
        // The size is cut to the room, then raised to least; least wins where the two clash, and
        // fitInside then pins an overhanging frame to the room's top or left.
        const QSize size = wanted.boundedTo(side.room.size()).expandedTo(least);
        return fitInside(QRect(side.corner(mainFrame, side.room, size), size), side.room);
    };
    // The first pass needs the full wanted size; the second only least, so a side skipped in the
    // first can still win the second.
    for (const Side& side : sides)
        if (side.room.isValid() && holds(side.room.size(), wanted)) return frameIn(side);
    for (const Side& side : sides)
        if (side.room.isValid() && holds(side.room.size(), least)) return frameIn(side);
    // No side holds least: the size is bounded by the whole area and started below the main
    // window, and fitInside may move it over the main window.
    const QSize size = wanted.boundedTo(area.size()).expandedTo(least);
    return fitInside(QRect(QPoint(mainFrame.left(), mainFrame.bottom() + 1 + kGap), size), area);
}

QRect restoredFrame(const QRect& stored, const QSize& least, const QRect& area) {
    const QSize size = stored.size().boundedTo(area.size()).expandedTo(least);
    return fitInside(QRect(stored.topLeft(), size), area);
}

QString geometryText(const QRect& geometry) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(geometry.width())
        .arg(geometry.height());
}

std::optional<QRect> parseGeometry(const QString& text) {
    const QStringList parts = text.split(u',');
    // Any count of comma-separated parts other than four gives nullopt; spaces around the numbers
    // are allowed, so " 10, 20,300,200" parses.
    if (parts.size() != 4) return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    // A zero or negative width or height is refused like a non-number.
    if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}
