#pragma once

#include <QSize>

class QWidget;

namespace report {

// Gives a top-level window the wanted size, or less where the screen's available area
// (without panels and task bars) is smaller, leaving room for the window frame, and
// places it on that area.
void fitToScreen(QWidget* window, QSize wanted);

}  // namespace report
