#pragma once

#include <QColor>
#include <QDate>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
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
    QColor color = QColor(Qt::black);
};

struct LineRun {
    QPointF from;
    QPointF to;
    double width = 0.2;
    QColor color = QColor(Qt::black);
};

struct BoxRun {
    QRectF rect;
    double width = 0.2;
    QColor color = QColor(Qt::black);
};

// A filled area under the texts, lines and pictures: a background.
struct FillRun {
    QRectF rect;
    QColor color;
};

// A picture drawn into its rectangle (already fitted to keep its proportions). A picture
// that came as a photograph (JPEG) may be stored lossy again; others (a PNG logo) exactly.
struct ImageRun {
    QRectF rect;
    QImage image;
    bool lossless = true;
};

// Painted in this order: fills, images, boxes, lines, texts.
struct RenderedPage {
    QSizeF size;
    std::vector<FillRun> fills;
    std::vector<ImageRun> images;
    std::vector<TextRun> texts;
    std::vector<LineRun> lines;
    std::vector<BoxRun> boxes;

    // The texts of the page top to bottom, left to right within a line of the page.
    QStringList textLines() const;
};

struct RenderedReport {
    QString title;
    std::vector<RenderedPage> pages;
    // The paper the pages are for, as the printer and the PDF are to be set up.
    PageSetup page;
};

struct RenderOptions {
    QString title;
    QDate date = QDate::currentDate();
    // Asked as the rows are laid out (a report is laid out twice or three times: done
    // counts over all of it); false stops the rendering with RenderStopped.
    std::function<bool(int done, int total)> keepGoing;
};

// The rendering was stopped by keepGoing (the user's «Прервать»): nothing to show.
struct RenderStopped {};

// The report title comes first on the first page, then the page header on every page.
// Each group of rows is framed by its level's group header and footer: when a row begins
// new groups, their headers come outer to inner; where groups end, their footers come
// inner to outer. Rows group by a level's expression within one group of the level
// outside it; a level without an expression or without bands does not group. The data
// band runs once per row; the summary follows the last row; the page footer sits at the
// bottom of every page. A band that does not fit below the last one starts a new page,
// and group headers move with their first row; a group header marked "repeat on every
// page" is printed again below the page header (outer levels first) when its group goes
// on on a new page. A band marked "new page" starts one unless nothing but the page
// header (and repeated group headers) is on the page yet; group headers and the data band
// so marked start one before each group or row but the first within their outer group. A band whose
// "print if" condition does not hold for its row is left out (the rows still count in sums). An
// empty template gives one blank page.
RenderedReport render(const ReportTemplate& layout, const DataSet& data,
                      const VariableSource& variables, const RenderOptions& options = {});

}  // namespace report
