#pragma once

#include <QWidget>

namespace report {

// A ruler in millimetres beside the designer's canvas: ticks every millimetre (fewer when
// zoomed out), numbers every ten, the margins shaded and the selected item's extent marked.
// The designer tells it where the paper's edge is on it and how many pixels make a
// millimetre, whenever the canvas scrolls or zooms.
class DesignRuler : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kThickness = 22;

    DesignRuler(Qt::Orientation orientation, QWidget* parent = nullptr);

    // origin: the pixel of the ruler where the paper's edge (0 mm) lies.
    void setScale(double origin, double pixelsPerMm);
    // The paper's length and its two margins along the ruler, in millimetres.
    void setPaper(double length, double marginBefore, double marginAfter);
    // The extent of the selected item, in millimetres from the paper's edge; empty: none.
    void setMark(double from, double to);

    double origin() const { return origin_; }
    double pixelsPerMm() const { return scale_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Qt::Orientation orientation_;
    double origin_ = 0;
    double scale_ = 4;
    double length_ = 0;
    double marginBefore_ = 0;
    double marginAfter_ = 0;
    double markFrom_ = 0;
    double markTo_ = 0;
};

}  // namespace report
