#pragma once

#include <functional>

#include <QPageLayout>
#include <QString>

#include "reports/engine/report_render.h"

class QPainter;

namespace report {

// Paints the page with its top left corner at the painter's origin, at the given
// number of device pixels per millimetre.
void paintPage(QPainter& painter, const RenderedPage& page, double pixelsPerMm);

// The paper of a template as printers and PDF writers take it: the named size (or a
// custom one), the orientation and the margins, in full-page mode, so that a painter's
// origin is the paper's top left corner as the pages' positions are.
QPageLayout pageLayoutOf(const PageSetup& page);

// Writes every page to a PDF file; throws AppError naming the file when it cannot.
// keepGoing is asked before each page (done pages of total); false stops the writing,
// removes the unfinished file and returns false.
bool writePdf(const RenderedReport& report, const QString& path,
              const std::function<bool(int done, int total)>& keepGoing = {});

}  // namespace report
