#include "reports/engine/page_paint.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "reports/engine/text_metrics.h"
#include "store/app_error.h"

namespace report {

namespace {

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

QPen penOf(double widthMm) {
    QPen pen(Qt::black, widthMm * metrics::kUnitsPerMm);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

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
    painter.setBrush(Qt::NoBrush);
    for (const BoxRun& box : page.boxes) {
        painter.setPen(penOf(box.width));
        painter.drawRect(units(box.rect));
    }
    for (const LineRun& line : page.lines) {
        painter.setPen(penOf(line.width));
        painter.drawLine(line.from * metrics::kUnitsPerMm, line.to * metrics::kUnitsPerMm);
    }
    painter.setPen(Qt::black);
    for (const TextRun& run : page.texts) {
        painter.setFont(metrics::layoutFont(run.font));
        painter.drawText(units(run.rect), int(alignmentOf(run.align)) | Qt::TextDontClip, run.text);
    }
    painter.restore();
}

void writePdf(const RenderedReport& report, const QString& path) {
    QPdfWriter writer(path);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("Zelmo"));
    const QSizeF firstSize = report.pages.empty() ? QSizeF(210, 297) : report.pages.front().size;
    const auto layoutFor = [](QSizeF size) {
        return QPageLayout(QPageSize(size, QPageSize::Millimeter), QPageLayout::Portrait,
                           QMarginsF(), QPageLayout::Millimeter);
    };
    writer.setPageLayout(layoutFor(firstSize));
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw AppError(QStringLiteral("Не удалось записать файл PDF «%1».")
                           .arg(QFileInfo(path).absoluteFilePath()));
    }
    const double pixelsPerMm = writer.resolution() / 25.4;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutFor(report.pages[i].size));
            writer.newPage();
        }
        paintPage(painter, report.pages[i], pixelsPerMm);
    }
    painter.end();
}

}  // namespace report
