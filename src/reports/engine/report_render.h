#pragma once

#include <QDate>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

#include "reports/engine/data_set.h"
#include "reports/engine/report_template.h"

// Rendering turns a template and its data into finished pages of positioned pieces,
// in millimetres from the paper's top left corner. Nothing is left to the painter
// but drawing.
namespace report {

// One line of text, drawn in its rectangle with its font and horizontal alignment.
struct TextRun {
    QRectF rect;
    QString text;
    FontSpec font;
    HAlign align = HAlign::Left;
};

struct LineRun {
    QPointF from;
    QPointF to;
    double width = 0.2;
};

struct BoxRun {
    QRectF rect;
    double width = 0.2;
};

struct RenderedPage {
    QSizeF size;
    std::vector<TextRun> texts;
    std::vector<LineRun> lines;
    std::vector<BoxRun> boxes;

    // The texts of the page top to bottom, left to right within a line of the page.
    QStringList textLines() const;
};

struct RenderedReport {
    QString title;
    std::vector<RenderedPage> pages;
};

struct RenderOptions {
    QString title;
    QDate date = QDate::currentDate();
};

// The report title comes first on the first page, then the page header on every page.
// Each group of rows is framed by the group header and footer; the data band runs once
// per row; the summary follows the last row; the page footer sits at the bottom of
// every page. A band that does not fit below the last one starts a new page, and a
// group header moves with its first row; one marked "repeat on every page" is printed
// again below the page header when its group goes on on a new page. An empty template
// gives one blank page.
RenderedReport render(const ReportTemplate& layout, const DataSet& data,
                      const VariableSource& variables, const RenderOptions& options = {});

}  // namespace report
