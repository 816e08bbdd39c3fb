/*
 * Sizes a top-level window to the wanted size, capped at its screen's available area less an
 * assumed frame and raised to its minimum size, then centres the framed window on that area; with
 * no screen at all it only resizes.
 */
#include "reports/print/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace report {

namespace {

// The frame the window manager adds: borders and a title bar.
constexpr QSize kFrame(16, 48);

}  // namespace

void fitToScreen(QWidget* window, QSize wanted) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect area = screen->availableGeometry();
    // Example: on a 1366×768 area a wanted 1024×783 becomes 1024×720, as 768 − 48 caps the height;
    // the minimum size still wins over the cap.
    const QSize size = wanted.boundedTo(area.size() - kFrame).expandedTo(window->minimumSize());
    window->resize(size);
    const QSize outer = size + kFrame;
    // A window larger than the area is pinned to the area's top-left corner instead of being
    // pushed off it.
    window->move(area.left() + std::max(0, (area.width() - outer.width()) / 2),
                 area.top() + std::max(0, (area.height() - outer.height()) / 2));
}

}  // namespace report
