#pragma once

#include <QString>
#include <optional>

#include "reports/engine/report_template.h"

// The template file is our own XML:
//   <zelmo-report version="1">
//     <page width="210" height="297" left="15" top="10" right="10" bottom="10"/>
//     <group expression="[fobject]"/>
//     <band kind="data" height="6">          (repeat="1": printed again on each page)
//       <text x="0" y="0" w="60" h="6" align="left" valign="top" borders="ltrb"
//             line-width="0.2" wrap="1" format="# ##0,00" font="DejaVu Sans" size="9"
//             bold="1">[fdescr_f]</text>
//       <line x="0" y="0" w="185" h="0" line-width="0.3"/>
//       <rect x="0" y="0" w="185" h="6" line-width="0.2"/>
//     </band>
//   </zelmo-report>
// Lengths are millimetres. Attributes left out take their defaults; unknown elements and
// attributes are skipped, so a newer minor addition does not stop an older program.
namespace report {

constexpr int kTemplateVersion = 1;

// nullopt when the file does not exist; throws AppError naming the file when it cannot be
// read or is not a template this program understands.
std::optional<ReportTemplate> loadTemplate(const QString& path);
ReportTemplate parseTemplate(const QByteArray& xml, const QString& fileNameForErrors);

QByteArray templateToXml(const ReportTemplate& layout);
// Replaces the file only once the whole template is written; throws AppError on failure.
void saveTemplate(const ReportTemplate& layout, const QString& path);

}  // namespace report
