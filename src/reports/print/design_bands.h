#pragma once

#include <QString>

#include "reports/engine/report_template.h"

// The bands of a template as the designer stacks them down the page, numbered from the
// top: the designer's selections and undo steps name a band by this number.
namespace report {

int bandCount(const ReportTemplate& layout);
const Band& bandAt(const ReportTemplate& layout, int index);
Band& bandAt(ReportTemplate& layout, int index);
// The first band of the kind, or -1.
int bandIndexOf(const ReportTemplate& layout, BandKind kind);
void removeBand(ReportTemplate& layout, int index);
// The caption beside the band on the canvas.
QString bandCaption(const ReportTemplate& layout, int index);

}  // namespace report
