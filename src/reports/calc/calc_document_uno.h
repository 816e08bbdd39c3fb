#pragma once

// The Calc side of the spreadsheet export, in LibreOffice's own types. Only the
// bridge and its tests include this; the rest of the program sees calc_export.h.

#include "reports/calc/calc_export.h"

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <QString>
#include <rtl/ustring.hxx>

namespace calc {

rtl::OUString toUno(const QString& text);
QString fromUno(const rtl::OUString& text);

// A new, empty spreadsheet document of the office behind the context; hidden documents
// get no window (tests).
css::uno::Reference<css::lang::XComponent> newSpreadsheet(
    const css::uno::Reference<css::uno::XComponentContext>& context, bool hidden);

// Brings the document's window in front of the other windows and gives it the focus;
// nothing for a hidden document.
void bringToFront(const css::uno::Reference<css::lang::XComponent>& document);

// Names the document's first sheet and performs the operations on it, in order. The
// document's window is not redrawn meanwhile.
void fillFirstSheet(const css::uno::Reference<css::lang::XComponent>& document,
                    const QString& sheetName, const std::vector<SheetOp>& ops,
                    const CalcProgress& progress);

}  // namespace calc
