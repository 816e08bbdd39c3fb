#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// Where windows go on the screen, and how large. Plain rectangle arithmetic in global
// coordinates; rectangles and sizes here are frames (title bar and borders included).

// window moved by the least amount that puts it whole inside area; a window
// larger than area gets area's top or left edge on that side.
QRect fitInside(QRect window, const QRect& area);

// The frame of a working window that wants the size wanted and can be made no smaller
// than least: 20 pixels below the main window (mainFrame), left-aligned with it. Where
// the window does not fit there whole it goes above the main window, else beside it
// (right, then left), wherever it fits whole without covering it. Where it fits whole
// nowhere it is made smaller to the room of the first of those places that has room for
// least; failing that, it is fitted into area as well as it can, over the main window.
QRect workingWindowFrame(const QRect& mainFrame, const QSize& wanted, const QSize& least,
                         const QRect& area);

// A frame the user gave a window, brought back whole onto area: made smaller where
// area is (never below least), then moved by the least amount.
QRect restoredFrame(const QRect& stored, const QSize& least, const QRect& area);

// A window's place in the settings file: "left,top,width,height", the frame's top left
// and the size of the window inside its frame. nullopt for a text that is not four whole
// numbers with a positive size.
QString geometryText(const QRect& geometry);
std::optional<QRect> parseGeometry(const QString& text);
