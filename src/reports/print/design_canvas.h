#pragma once

#include <QWidget>

#include "reports/engine/report_template.h"

namespace report {

// What the designer has selected: a band, or an item of a band (item < 0 for the band).
struct Selection {
    int band = -1;
    int item = -1;
    bool operator==(const Selection&) const = default;
};

// The template drawn as bands stacked down the page, with the items in them. The mouse
// selects, moves and resizes items and drags a band's bottom edge to change its height;
// the canvas reports each step of a drag and its end, and the designer keeps the template.
class DesignCanvas : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kPixelsPerMm = 4.0;
    static constexpr double kGridMm = 0.5;
    // Room right of the paper for the bands' captions.
    static constexpr int kCaptionGutter = 150;

    explicit DesignCanvas(QWidget* parent = nullptr);

    void setTemplate(const ReportTemplate* layout);
    void setSelection(Selection selection);
    Selection selection() const { return selection_; }
    // Where the band and the item lie on the canvas, in pixels.
    QRectF bandRect(int band) const;
    QRectF itemRect(int band, int item) const;

  Q_SIGNALS:
    void selectionChanged(report::Selection selection);
    // A drag is under way: the template as it would be if the mouse were let go now.
    void dragged(const report::ReportTemplate& layout);
    // The drag is over; before is the template as it was when it began.
    void dragFinished(const report::ReportTemplate& before, const QString& what);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    enum class Drag { None, MoveItem, ResizeItem, ResizeBand };

    double bandTopMm(int band) const;
    QRectF toPixels(const QRectF& mm) const;
    Selection hit(QPointF pos, Drag& drag) const;
    void updateSize();
    void paintItem(QPainter& painter, const ReportItem& item, const QRectF& rect) const;

    const ReportTemplate* layout_ = nullptr;
    Selection selection_;
    Drag drag_ = Drag::None;
    QPointF pressPos_;
    ReportTemplate before_;
};

}  // namespace report
