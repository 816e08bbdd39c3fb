#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where windows go on the screen. Plain rectangle arithmetic in global
// coordinates; rectangles are frames (title bar and borders included). Windows
// are moved, never resized.

// window moved by the least amount that puts it whole inside area; a window
// larger than area gets area's top or left edge on that side.
QRect fitInside(QRect window, const QRect& area);

// Top-left of a working window's frame of frameSize: 20 pixels below the main
// window, left-aligned with it (mainPos is its frame's top-left, mainHeight its
// height without the frame). A window that does not fit there is moved onto
// area; if it would then cover the main window's menu (mainClient), it goes
// above the main window, else beside it (right, then left), wherever it fits
// without covering it; failing that, it stays moved onto area.
QPoint workingWindowPosition(QPoint mainPos, int mainHeight, const QRect& mainClient,
                             const QSize& frameSize, const QRect& area);
