#pragma once

#include <QImage>
#include <QList>
#include <QWidget>
#include <unordered_map>

#include "reports/engine/report_template.h"

namespace report {

// A band, or an item of a band (item < 0 for the band); bands are numbered as
// design_bands.h stacks them.
struct Selection {
    int band = -1;
    int item = -1;
    bool operator==(const Selection&) const = default;
};

// The template drawn as bands stacked down the page, with the items in them, at a zoom,
// over a grid that positions and sizes snap to while it is shown.
//
// The mouse selects (a click; Shift+click adds or removes an item; a rubber band drawn
// from an empty place takes the items it touches), moves and resizes the selected items
// together (let go over another band, they move into it) and drags a band's bottom edge to
// change its height; arrow keys move the selection. The canvas only reads the template: it reports
// each step of a drag and its end, and the designer keeps the template and its undo steps.
class DesignCanvas : public QWidget {
    Q_OBJECT

  public:
    // Pixels to the millimetre at 100 %.
    static constexpr double kPixelsPerMm = 4.0;
    // Room right of the paper for the bands' captions.
    static constexpr int kCaptionGutter = 150;
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 4.0;
    // What Shift+arrow moves by, and what positions round to with the grid off.
    static constexpr double kFineStepMm = 0.1;

    explicit DesignCanvas(QWidget* parent = nullptr);

    void setTemplate(const ReportTemplate* layout);
    // One band or one item.
    void setSelection(Selection selection);
    // Several items; current is the one the panel shows and sizes are matched to.
    void setSelection(const QList<Selection>& items, Selection current);
    // The band or item last clicked.
    Selection selection() const { return current_; }
    // Every selected item, in the order they were selected; empty when a band is.
    const QList<Selection>& selectedItems() const { return items_; }

    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    double pixelsPerMm() const { return kPixelsPerMm * zoom_; }
    double gridStep() const { return gridStep_; }
    void setGridStep(double mm);
    bool gridShown() const { return gridShown_; }
    // The grid snaps only while it is shown.
    void setGridShown(bool shown);
    // Rounds a length to the grid, or to a tenth of a millimetre with the grid off.
    double snap(double mm) const;

    // Where the band and the item lie on the canvas, in pixels.
    QRectF bandRect(int band) const;
    QRectF itemRect(int band, int item) const;
    double bandTopMm(int band) const;
    // The band under a point of the canvas, or -1.
    int bandUnder(QPointF pos) const;

  Q_SIGNALS:
    void selectionChanged();
    // A drag is under way: the template as it would be if the mouse were let go now.
    void dragged(const report::ReportTemplate& layout);
    // The drag is over; before is the template as it was when it began.
    void dragFinished(const report::ReportTemplate& before, const QString& what);
    // An arrow key asks to move the selected items by delta millimetres.
    void nudged(QPointF delta, bool autoRepeat);
    // Ctrl+wheel at a point of the canvas: steps up (positive) or down the zoom levels.
    void zoomStepped(int steps, QPointF at);
    // Text (a field's name from the list) dropped at a point of a band, in millimetres
    // from the band's top left corner.
    void textDropped(int band, QPointF at, const QString& text);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    enum class Drag { None, MoveItems, ResizeItems, ResizeBand, Rubber };

    QRectF toPixels(const QRectF& mm) const;
    Selection hit(QPointF pos, Drag& drag) const;
    void updateSize();
    void paintGrid(QPainter& painter, const QRectF& band) const;
    void paintItem(QPainter& painter, const ReportItem& item, const QRectF& rect) const;
    QImage picture(const QByteArray& data) const;
    void dragItems(QPointF deltaMm);
    void selectByRubber(const QRectF& rubber);
    void moveIntoBandUnderLead();
    void keepInBands();

    const ReportTemplate* layout_ = nullptr;
    Selection current_;
    QList<Selection> items_;
    QList<Selection> rubberBase_;
    double zoom_ = 1.0;
    double gridStep_ = 1.0;
    bool gridShown_ = true;
    Drag drag_ = Drag::None;
    QPointF pressPos_;
    QRectF rubber_;
    ReportTemplate before_;
    mutable std::unordered_map<size_t, QImage> pictures_;
};

}  // namespace report
