#include "reports/calc/calc_export.h"

#include "store/app_error.h"

// Built in place of the LibreOffice bridge when the build found no LibreOffice SDK.
void exportToCalc(const QString&, const std::vector<SheetOp>&, const CalcProgress&,
                  const CalcExportOptions&) {
    throw AppError(
        QStringLiteral("LibreOffice не установлен или не запускается: программа собрана "
                       "без поддержки LibreOffice Calc."));
}
