#include "reports/calc/calc_document_uno.h"

#include "store/app_error.h"

#include <cppuhelper/bootstrap.hxx>

using namespace css;

namespace {

// Finds the running office of this user or starts one (soffice from the folder of
// the UNO libraries we are linked with) and connects to it.
uno::Reference<uno::XComponentContext> connectToOffice() {
    const QString missing = QStringLiteral("LibreOffice не установлен или не запускается: %1");
    try {
        return cppu::bootstrap();
    } catch (const cppu::BootstrapException& e) {
        throw AppError(missing.arg(calc::fromUno(e.getMessage())));
    } catch (const uno::Exception& e) {
        throw AppError(missing.arg(calc::fromUno(e.Message)));
    }
}

}  // namespace

void exportToCalc(const QString& sheetName, const std::vector<SheetOp>& ops,
                  const CalcProgress& progress, const CalcExportOptions& options) {
    const auto context = connectToOffice();
    try {
        const auto document = calc::newSpreadsheet(context, options.hidden);
        if (!document.is())
            throw AppError(QStringLiteral("LibreOffice Calc не открыл новый документ."));
        calc::fillFirstSheet(document, sheetName, ops, progress);
    } catch (const uno::Exception& e) {
        throw AppError(QStringLiteral("LibreOffice Calc не смог выполнить вывод: %1")
                           .arg(calc::fromUno(e.Message)));
    }
}
