#pragma once

#include <QString>

#include "reports/engine/report_render.h"

class QPainter;

namespace report {

// Paints the page with its top left corner at the painter's origin, at the given
// number of device pixels per millimetre.
void paintPage(QPainter& painter, const RenderedPage& page, double pixelsPerMm);

// Writes every page to a PDF file; throws AppError naming the file when it cannot.
void writePdf(const RenderedReport& report, const QString& path);

}  // namespace report
