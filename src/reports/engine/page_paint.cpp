/*
 * Turns rendered pages into painter calls and PDF files. paintPage maps millimetre positions to
 * layout units and then to device pixels, drawing fills, images, boxes, lines and texts in that
 * order. pageLayoutOf turns a template's PageSetup into the QPageLayout that printers and the PDF
 * writer take. writePdf sets up a QPdfWriter with that layout, then paints each page in turn with
 * paintPage, asking keepGoing before each one.
 */
#include "reports/engine/page_paint.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

#include "reports/engine/text_metrics.h"
#include "store/app_error.h"

namespace report {

namespace {

// Vertical alignment is always centred in the rectangle; Left and any value not listed end up
// left-aligned.
Qt::Alignment alignmentOf(HAlign align) {
    switch (align) {
        case HAlign::Center:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case HAlign::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case HAlign::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Flat caps end a line exactly at its end points instead of extending it by half its width.
QPen penOf(double widthMm, const QColor& color) {
    QPen pen(color, widthMm * metrics::kUnitsPerMm);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Scales every coordinate from millimetres to layout units, with no rounding.
QRectF units(const QRectF& mm) {
    const double k = metrics::kUnitsPerMm;
    return {mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k};
}

}  // namespace

void paintPage(QPainter& painter, const RenderedPage& page, double pixelsPerMm) {
    painter.save();
    // Drawing happens in layout units, so the fonts are the very ones text was measured with.
    const double scale = pixelsPerMm / metrics::kUnitsPerMm;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Fills go first so that every other piece lies on top of its background.
    for (const FillRun& fill : page.fills) painter.fillRect(units(fill.rect), fill.color);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const ImageRun& image : page.images) {
        // Set per image, since ImageRun decides whether the picture may be stored lossy.
        painter.setRenderHint(QPainter::LosslessImageRendering, image.lossless);
        painter.drawImage(units(image.rect), image.image);
    }
    painter.setBrush(Qt::NoBrush);
    for (const BoxRun& box : page.boxes) {
        painter.setPen(penOf(box.width, box.color));
        painter.drawRect(units(box.rect));
    }
    for (const LineRun& line : page.lines) {
        painter.setPen(penOf(line.width, line.color));
        painter.drawLine(line.from * metrics::kUnitsPerMm, line.to * metrics::kUnitsPerMm);
    }
    for (const TextRun& run : page.texts) {
        painter.setPen(run.color);
        painter.setFont(metrics::layoutFont(run.font));
        // TextDontClip lets a run that is slightly wider than its measured rectangle still show in
        // full.
        painter.drawText(units(run.rect), int(alignmentOf(run.align)) | Qt::TextDontClip, run.text);
    }
    // Restores the caller's transform and hints, so pages can be painted one after another on one
    // painter.
    painter.restore();
}

QPageLayout pageLayoutOf(const PageSetup& page) {
    // A square page counts as portrait.
    const auto orientation =
        page.width > page.height ? QPageLayout::Landscape : QPageLayout::Portrait;
    QPageSize size;
    switch (page.paper) {
        case PaperSize::A4:
            size = QPageSize(QPageSize::A4);
            break;
        case PaperSize::A3:
            size = QPageSize(QPageSize::A3);
            break;
        case PaperSize::A5:
            size = QPageSize(QPageSize::A5);
            break;
        case PaperSize::Letter:
            size = QPageSize(QPageSize::Letter);
            break;
        case PaperSize::Custom:
            break;
    }
    // A named paper only where it is the size the pages were laid out on.
    const QSizeF portrait(std::min(page.width, page.height), std::max(page.width, page.height));
    const QSizeF named = size.size(QPageSize::Millimeter);
    if (!size.isValid() || std::abs(named.width() - portrait.width()) > 0.5 ||
        std::abs(named.height() - portrait.height()) > 0.5)
        size = QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    QPageLayout layout(
        size, orientation,
        QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
        QPageLayout::Millimeter);
    // In full-page mode the margins are only recorded, and the painter's origin stays at the paper
    // corner.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

bool writePdf(const RenderedReport& report, const QString& path,
              const std::function<bool(int done, int total)>& keepGoing) {
    QPdfWriter writer(path);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("Zelmo"));
    writer.setPageLayout(pageLayoutOf(report.page));
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw AppError(QStringLiteral("Не удалось записать файл PDF «%1».")
                           .arg(QFileInfo(path).absoluteFilePath()));
    }
    // Resolution is in dots per inch, so 300 dpi gives about 11.81 pixels per millimetre.
    const double pixelsPerMm = writer.resolution() / 25.4;
    const int pages = int(report.pages.size());
    for (int i = 0; i < pages; ++i) {
        if (keepGoing && !keepGoing(i, pages)) {
            painter.end();
            // The painter is ended before the partial file is removed.
            QFile::remove(path);
            return false;
        }
        // The writer already holds a first page, so a new page is started only between pages.
        if (i > 0) writer.newPage();
        paintPage(painter, report.pages[size_t(i)], pixelsPerMm);
    }
    painter.end();
    return true;
}

}  // namespace report
