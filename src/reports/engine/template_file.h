#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "reports/engine/report_template.h"

// The template file is our own XML:
//   <zelmo-report version="2">
//     <page width="210" height="297" left="15" top="10" right="10" bottom="10" paper="A4"
//           orientation="portrait"/>       (paper A4, A3, A5, Letter or Custom; a named
//                                           paper sets width and height)
//     <group expression="[fobject]">         (outermost group first)
//       <band kind="group-header" height="8" repeat="1">...</band>
//       <band kind="group-footer" height="8">...</band>
//     </group>
//     <band kind="data" height="6" new-page="1" print-if="[fsumm] &gt; 0">
//       <text x="0" y="0" w="60" h="6" align="left" valign="top" borders="ltrb"
//             line-width="0.2" border-widths="0.5 - - 0.5" color="#204080"
//             background="#f0f0f0" wrap="1" format="# ##0,00" font="DejaVu Sans" size="9"
//             bold="1">[fdescr_f]</text>
//       <line x="0" y="0" w="185" h="0" line-width="0.3" color="#000000"/>
//       <rect x="0" y="0" w="185" h="6" line-width="0.2" background="#ffffff"/>
//       <image x="0" y="0" w="40" h="15" keep-aspect="1">base64 of the PNG or JPEG</image>
//     </band>
//   </zelmo-report>
// Lengths are millimetres. Attributes left out take their defaults (border-widths: "-" for
// a side drawn with line-width); unknown elements and attributes are skipped, so a newer
// minor addition does not stop an older program.
// The first version had no paper, colours, images, per-side widths or band conditions, and
// one group: an empty <group expression="..."/> with its group-header and group-footer
// among the other bands. It is still read, and prints the same pages.
namespace report {

constexpr int kTemplateVersion = 2;

// nullopt when the file does not exist; throws AppError naming the file when it cannot be
// read or is not a template this program understands.
std::optional<ReportTemplate> loadTemplate(const QString& path);
ReportTemplate parseTemplate(const QByteArray& xml, const QString& fileNameForErrors);

// Reading for the designer, which should open what it can of a damaged file. A page,
// band or item that cannot be read is left out and named in dropped (with its line);
// where the markup itself breaks off, what came before it is kept. No layout when the file
// does not exist (failure empty) or holds nothing of a template (failure says why).
struct TemplateReading {
    std::optional<ReportTemplate> layout;
    QStringList dropped;
    QString failure;
};
TemplateReading readTemplateLeniently(const QString& path);

// The template that ships with the program (a copy is put beside it at build time).
ReportTemplate defaultTemplate();

QByteArray templateToXml(const ReportTemplate& layout);

// A picture file made ready to embed in a template as an image item's data: PNG and JPEG
// are kept as they are unless larger than kMaxImageSide pixels on a side, which are scaled
// down; other formats the program reads become PNG. Throws AppError (Russian, naming the
// file) when the file cannot be read or is no picture.
constexpr int kMaxImageSide = 2000;
QByteArray readImageFile(const QString& path);
// Replaces the file only once the whole template is written; throws AppError on failure.
void saveTemplate(const ReportTemplate& layout, const QString& path);

}  // namespace report
