#pragma once

#include "reports/report_data.h"

// A kit line with the texts the sheet shows; the rest empty.
inline ReportKitLine kitLine(const QString& name, const QString& unit, const QString& quantity,
                             const QString& sum, const QString& coefficient) {
    ReportKitLine line;
    line.fdescr_f = name;
    line.fizm = unit;
    line.fquantity = quantity;
    line.fsumm = sum;
    line.fskidka = coefficient;
    return line;
}
