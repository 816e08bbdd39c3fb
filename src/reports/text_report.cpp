/*
 * Builds the plain-text project report and writes text files. textReportLines puts the project
 * line first, then the cost notice when checkProjectCost finds that the stored cost does not
 * agree, then each object followed by its kit lines. textReport joins those lines. saveTextFile
 * does not depend on the report: it normalises line endings and writes the file through QSaveFile.
 */
#include "reports/text_report.h"

#include <QSaveFile>

#include "reports/money_text.h"
#include "reports/project_cost_check.h"
#include "store/app_error.h"
#include "store/file_error.h"
#include "store/textnum.h"

namespace {

using textnum::trimmed;

QString projectLine(const ReportProject& p) {
    return "ПРОЕКТ " + trimmed(p.fdescr) + ". Сумма " + moneyText(p.fsumm);
}

QString objectLine(const ReportObject& o) {
    return "ОБЪЕКТ " + trimmed(o.fdescr) + ". Сумма " + moneyText(o.fsumm);
}

QString itemLine(const ReportKitLine& k) {
    return trimmed(k.fdescr_pro) + " (" + trimmed(k.fdescr_f) + "," + trimmed(k.ffirm) + ") " +
           trimmed(k.fizm) + ", " + trimmed(k.fquantity) + ", " + priceText(k.fcena) + " " +
           trimmed(k.fvaluta) + ", коэф." + trimmed(k.fskidka) + ", " + moneyText(k.fsumm) + " RUB";
}

}  // namespace

QStringList textReportLines(const ReportProject& project) {
    QStringList lines{projectLine(project)};
    if (const ProjectCostCheck check = checkProjectCost(project); !check.agrees())
        lines << check.notice;
    for (const ReportObject& object : project.objects) {
        lines << objectLine(object);
        for (const ReportKitLine& line : object.lines) lines << itemLine(line);
    }
    return lines;
}

QString textReport(const ReportProject& project) { return textReportLines(project).join('\n'); }

void saveTextFile(const QString& path, const QString& text) {
    // Every line ending is made '\n' before any becomes CR LF, so existing pairs are not doubled:
    // "a\r\nb\rc" turns into "a\nb\nc\n" and then into "a\r\nb\r\nc\r\n".
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    crlf.replace('\r', '\n');
    if (!crlf.isEmpty() && !crlf.endsWith('\n')) crlf += '\n';
    crlf.replace('\n', QStringLiteral("\r\n"));

    // Any failing step throws through fail with the file's error text, and the target is replaced
    // only by a successful commit.
    QSaveFile file(path);
    const auto fail = [&] {
        throw AppError(QStringLiteral("Не удалось записать файл «%1»: %2")
                           .arg(path, fileErrorText(file, FileAccess::Write)));
    };
    if (!file.open(QIODevice::WriteOnly)) fail();
    if (file.write(crlf.toUtf8()) < 0) fail();
    if (!file.commit()) fail();
}
