/*
 * Runs the whole Calc export: it checks that the office can show a window, connects to the office,
 * creates a document, fills it, and brings it to the front. Every LibreOffice failure along the
 * way is rethrown as an AppError carrying a Russian message, so callers handle only AppError.
 */
#include "reports/calc/calc_document_uno.h"
#include "reports/calc/office_display.h"

#include "store/app_error.h"

#include <cppuhelper/bootstrap.hxx>

using namespace css;

namespace {

// Finds the running office of this user or starts one (soffice from the folder of
// the UNO libraries we are linked with) and connects to it.
uno::Reference<uno::XComponentContext> connectToOffice() {
    const QString missing = QStringLiteral("LibreOffice не установлен или не запускается: %1");
    try {
        // cppu::BootstrapException does not derive from uno::Exception and carries its text in
        // getMessage(), so it needs its own catch.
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
    // Hidden exports skip the window check. Visible exports are checked before connecting, so a
    // display-less session or a windowless install fails with specific advice instead of a later
    // office error.
    if (!options.hidden) {
        const QString problem = officeWindowProblem(QStringLiteral(ZELMO_LO_PROGRAM),
                                                    QProcessEnvironment::systemEnvironment());
        if (!problem.isEmpty()) throw AppError(problem);
    }
    const auto context = connectToOffice();
    uno::Reference<lang::XComponent> document;
    try {
        document = calc::newSpreadsheet(context, options.hidden);
    } catch (const uno::RuntimeException& e) {
        // A headless office ends the connection, or dies, when asked for a window.
        if (!options.hidden) throw AppError(officeWindowLostMessage(calc::fromUno(e.Message)));
        throw AppError(QStringLiteral("LibreOffice Calc не открыл новый документ: %1")
                           .arg(calc::fromUno(e.Message)));
    } catch (const uno::Exception& e) {
        throw AppError(QStringLiteral("LibreOffice Calc не открыл новый документ: %1")
                           .arg(calc::fromUno(e.Message)));
    }
    if (!document.is()) {
        throw AppError(options.hidden
                           ? QStringLiteral("LibreOffice Calc не открыл новый документ.")
                           : officeWindowLostMessage(QStringLiteral("новый документ не создан")));
    }
    // A failure here leaves the document open with the operations already performed.
    try {
        calc::fillFirstSheet(document, sheetName, ops, progress);
        if (!options.hidden) calc::bringToFront(document);
    } catch (const uno::Exception& e) {
        throw AppError(QStringLiteral("LibreOffice Calc не смог выполнить вывод: %1")
                           .arg(calc::fromUno(e.Message)));
    }
}
