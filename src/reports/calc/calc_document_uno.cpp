/*
 * Turns a list of SheetOp records into UNO calls on a LibreOffice Calc document. newSpreadsheet
 * creates an empty Calc document through the office desktop. fillFirstSheet locks the document's
 * controllers, renames the first sheet and looks up the Russian number-format keys once, then
 * passes each operation to perform, which finds the cell and acts according to the operation's
 * kind. bringToFront runs after filling to show the window. Failed interface queries throw uno
 * exceptions, which pass through to the caller. toUno and fromUno move strings between Qt and UNO
 * by copying UTF-16 code units unchanged.
 */
#include "reports/calc/calc_document_uno.h"

#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/i18n/NumberFormatIndex.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

using namespace css;
using uno::Reference;
using uno::UNO_QUERY_THROW;

namespace calc {

namespace {

// How many operations pass between two progress reports.
constexpr qsizetype kProgressStep = 50;

// Each UNO_QUERY_THROW raises a uno exception instead of returning a null reference, so a document
// that is not a spreadsheet, or that has no sheet at index 0, fails here before any cell is
// touched.
Reference<sheet::XSpreadsheet> firstSheet(const Reference<lang::XComponent>& document) {
    const Reference<sheet::XSpreadsheetDocument> spreadsheet(document, UNO_QUERY_THROW);
    const Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY_THROW);
    return Reference<sheet::XSpreadsheet>(sheets->getByIndex(0), UNO_QUERY_THROW);
}

// Character formats go on the cell's text cursor before the content is written, so that
// the text written afterwards carries them.
void formatCellText(const Reference<table::XCell>& cell, const rtl::OUString& property,
                    const uno::Any& value) {
    const Reference<text::XText> text(cell, UNO_QUERY_THROW);
    const Reference<beans::XPropertySet> cursor(text->createTextCursor(), UNO_QUERY_THROW);
    cursor->setPropertyValue(property, value);
}

void setColumnWidth(const Reference<table::XCell>& cell, sal_Int32 width) {
    // The column range of a single cell holds exactly one column, which is why index 0 is taken.
    // The width applies to the whole column, so a later Width operation on any cell of the same
    // column replaces an earlier one.
    const Reference<table::XColumnRowRange> range(cell, UNO_QUERY_THROW);
    const Reference<beans::XPropertySet> column(range->getColumns()->getByIndex(0),
                                                UNO_QUERY_THROW);
    column->setPropertyValue(rtl::OUString("Width"), uno::Any(width));
}

// The document's number formats of the Russian locale, whatever the office's own locale
// is: money with two decimals and the thousands grouped («# ##0,00»: 268 248,20), and plain
// numbers with a decimal comma (2,5).
struct RussianFormats {
    sal_Int32 money = 0;
    sal_Int32 plain = 0;
};

RussianFormats russianFormats(const Reference<lang::XComponent>& document) {
    // The keys come from this document's own format supplier, so they are valid only in this
    // document. fillFirstSheet therefore looks them up once per document.
    const Reference<util::XNumberFormatsSupplier> supplier(document, UNO_QUERY_THROW);
    const Reference<util::XNumberFormatTypes> types(supplier->getNumberFormats(), UNO_QUERY_THROW);
    const lang::Locale russian(rtl::OUString("ru"), rtl::OUString("RU"), rtl::OUString());
    return {types->getFormatIndex(i18n::NumberFormatIndex::NUMBER_1000DEC2, russian),
            types->getFormatIndex(i18n::NumberFormatIndex::NUMBER_STANDARD, russian)};
}

// The column of the cell made wide enough for what it holds, never narrower than it is.
void widenToContent(const Reference<table::XCell>& cell) {
    const Reference<table::XColumnRowRange> range(cell, UNO_QUERY_THROW);
    const Reference<beans::XPropertySet> column(range->getColumns()->getByIndex(0),
                                                UNO_QUERY_THROW);
    // Reads the current width, lets Calc fit the column through OptimalWidth, then reads the
    // result. Example: a column 3000 wide whose content fits in 1800 is set back to 3000, while
    // content needing 4500 keeps 4500.
    sal_Int32 before = 0;
    column->getPropertyValue(rtl::OUString("Width")) >>= before;
    column->setPropertyValue(rtl::OUString("OptimalWidth"), uno::Any(true));
    sal_Int32 fitted = 0;
    column->getPropertyValue(rtl::OUString("Width")) >>= fitted;
    if (fitted < before) column->setPropertyValue(rtl::OUString("Width"), uno::Any(before));
}

void setNumberFormat(const Reference<table::XCell>& cell, sal_Int32 key) {
    // Only the display format changes. Money and Number operations give no value; that comes from
    // a separate Value operation on the same cell.
    Reference<beans::XPropertySet>(cell, UNO_QUERY_THROW)
        ->setPropertyValue(rtl::OUString("NumberFormat"), uno::Any(key));
}

void perform(const Reference<sheet::XSpreadsheet>& sheet, const SheetOp& op,
             const RussianFormats& formats) {
    // Every case returns right after its single call, so each operation touches exactly the one
    // cell it names.
    const CellIndex at = cellIndex(op.cell);
    const Reference<table::XCell> cell = sheet->getCellByPosition(at.column, at.row);
    switch (op.kind) {
        case SheetOp::Bold:
            formatCellText(cell, rtl::OUString("CharWeight"), uno::Any(awt::FontWeight::BOLD));
            return;
        case SheetOp::Size:
            // CharHeight is a float property, so the double in op.number is narrowed before
            // wrapping it in Any.
            formatCellText(cell, rtl::OUString("CharHeight"), uno::Any(float(op.number)));
            return;
        case SheetOp::Width:
            // The cast drops any fraction of op.number.
            setColumnWidth(cell, sal_Int32(op.number));
            return;
        case SheetOp::Text:
            // setString stores the text literally, so a string starting with "=" stays text; only
            // the Formula case below makes Calc evaluate it.
            Reference<text::XText>(cell, UNO_QUERY_THROW)->setString(toUno(op.text));
            return;
        case SheetOp::Value:
            cell->setValue(op.number);
            return;
        case SheetOp::Formula:
            cell->setFormula(toUno(op.text));
            return;
        case SheetOp::Money:
            setNumberFormat(cell, formats.money);
            return;
        case SheetOp::Number:
            setNumberFormat(cell, formats.plain);
            return;
        case SheetOp::Fit:
            widenToContent(cell);
            return;
    }
}

}  // namespace

rtl::OUString toUno(const QString& text) {
    // QString and OUString both store UTF-16 code units, so the buffer is passed unchanged
    // together with its length; no terminator is needed.
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()),
                         sal_Int32(text.size()));
}

QString fromUno(const rtl::OUString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getStr()), text.getLength());
}

Reference<lang::XComponent> newSpreadsheet(const Reference<uno::XComponentContext>& context,
                                           bool hidden) {
    // "private:factory/scalc" with the "_blank" target opens an empty Calc document in a new
    // frame. Without hidden, the argument list stays empty and the document gets a window.
    const Reference<frame::XDesktop2> desktop = frame::Desktop::create(context);
    uno::Sequence<beans::PropertyValue> arguments;
    if (hidden) {
        beans::PropertyValue hide;
        hide.Name = rtl::OUString("Hidden");
        hide.Value <<= true;
        arguments = uno::Sequence<beans::PropertyValue>(&hide, 1);
    }
    // The result can be a null reference without an exception being thrown, so the caller must
    // test is().
    return desktop->loadComponentFromURL(rtl::OUString("private:factory/scalc"),
                                         rtl::OUString("_blank"), 0, arguments);
}

void bringToFront(const Reference<lang::XComponent>& document) {
    const Reference<frame::XModel> model(document, UNO_QUERY_THROW);
    const Reference<frame::XController> controller = model->getCurrentController();
    // A hidden document has no controller, frame or window to show, so the function returns
    // quietly at the first one missing.
    if (!controller.is() || !controller->getFrame().is()) return;
    const Reference<awt::XWindow> window = controller->getFrame()->getContainerWindow();
    if (!window.is()) return;
    window->setVisible(true);
    // XTopWindow is queried without THROW because a window need not offer it; the window is then
    // only shown and focused.
    if (const Reference<awt::XTopWindow> top(window, uno::UNO_QUERY); top.is()) top->toFront();
    window->setFocus();
}

void fillFirstSheet(const Reference<lang::XComponent>& document, const QString& sheetName,
                    const std::vector<SheetOp>& ops, const CalcProgress& progress) {
    // Every cell would repaint the window; locked, the sheet is drawn once at the end.
    const Reference<frame::XModel> model(document, UNO_QUERY_THROW);
    model->lockControllers();
    // Scope guard: the destructor runs both on normal exit and when an operation throws, so the
    // controllers are unlocked either way. It holds a reference to model, which is declared before
    // it and therefore outlives it.
    struct Unlock {
        const Reference<frame::XModel>& model;
        ~Unlock() {
            try {
                model->unlockControllers();
            } catch (const uno::Exception&) {
                // The office is gone; the failure that got us here is the one to report.
            }
        }
    } unlock{model};
    const Reference<sheet::XSpreadsheet> sheet = firstSheet(document);
    Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->setName(toUno(sheetName));
    const RussianFormats formats = russianFormats(document);
    const auto total = qsizetype(ops.size());
    for (qsizetype i = 0; i < total; ++i) {
        perform(sheet, ops[size_t(i)], formats);
        // Progress is reported after every 50th operation and once more after the loop. With 120
        // operations the calls are (50,120), (100,120) and (120,120); with 100 operations
        // (100,100) comes twice; with none, only (0,0) is reported.
        if (progress && (i + 1) % kProgressStep == 0) progress(i + 1, total);
    }
    if (progress) progress(total, total);
}

}  // namespace calc
