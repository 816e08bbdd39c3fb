#pragma once

#include "reports/calc/sheet_layout.h"

#include <QString>
#include <functional>
#include <vector>

// Reports how many of the operations are done; called now and then while the export runs.
using CalcProgress = std::function<void(qsizetype done, qsizetype total)>;

struct CalcExportOptions {
    // A hidden document gets no window; an office without a display (the headless
    // package) can open only such documents. For tests.
    bool hidden = false;
};

// Opens a new LibreOffice Calc document in a new window, names its first sheet and
// performs the operations on it in order. The document stays open and unsaved for the
// user, and the office keeps running. Throws AppError when LibreOffice is missing or
// does not start, or when Calc refuses an operation (what was written stays).
void exportToCalc(const QString& sheetName, const std::vector<SheetOp>& ops,
                  const CalcProgress& progress = {}, const CalcExportOptions& options = {});
