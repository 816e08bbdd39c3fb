#pragma once

#include <QString>
#include <QStringList>

#include "reports/report_data.h"

// The plain-text report of a project: a project line, then for each object its object
// line followed by one line per kit line. Values are the stored texts trimmed at both
// ends; sums and costs are shown as money (two decimals), prices with two to four
// decimals (money_text.h). When the project's stored cost no longer agrees with its
// objects, the notice of project_cost_check.h follows the project line.
QStringList textReportLines(const ReportProject& project);
QString textReport(const ReportProject& project);  // the lines joined by '\n'

// Writes text to path as UTF-8 without a byte-order mark, lines separated by CR LF, the
// last line ending with one too; an empty text gives an empty file. The file is replaced
// only once it is completely written. Throws AppError naming the file when it cannot be.
void saveTextFile(const QString& path, const QString& text);
