#pragma once

#include <QRectF>
#include <QString>
#include <vector>

// Lining up the items the author selected. Rectangles are in millimetres, each relative to
// its own band, as the template holds them.
namespace report {

enum class AlignOp {
    Left,
    Right,
    Top,
    Bottom,
    HCenters,  // centres on one vertical line
    VCenters,  // centres on one horizontal line
    SameWidth,
    SameHeight,
    DistributeH,  // equal gaps left to right, the outermost two stay
    DistributeV
};

struct AlignAction {
    AlignOp op;
    const char* name;  // object name of the designer's action
    const char* caption;
};

// The operations in the order of the menu "Выравнивание".
const std::vector<AlignAction>& alignActions();

// Edges go to the outermost edge of the selection (left to the leftmost, ...), centres to
// the centre of the selection's bounds, sizes to those of rects[reference] (the item
// clicked last). Distributing needs three rectangles; fewer are left as they are.
void alignRects(std::vector<QRectF>& rects, AlignOp op, size_t reference);

}  // namespace report
