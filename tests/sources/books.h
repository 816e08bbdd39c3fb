#pragma once

// Files the table-source tests read, written at test time by independent writers:
// tests/data/sources/make_books.py (python3-openpyxl, python3-xlsxwriter, Python's csv
// and zipfile) and, for .ods, .xls and a LibreOffice .xlsx, a headless LibreOffice.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace books {

inline bool run(const QString& program, const QStringList& arguments, QString* output = nullptr,
                int timeoutMs = 300'000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const bool ok =
        p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output) *output = QString::fromUtf8(p.readAll());
    return ok;
}

// Writes the named kinds of make_books.py into folder; false (and why) on failure.
inline bool make(const QString& folder, const QStringList& kinds, QString* why) {
    return run(
        "/usr/bin/python3",
        QStringList{QStringLiteral(ZELMO_TEST_DATA "/sources/make_books.py"), folder} + kinds, why);
}

// LibreOffice, headless, with a profile of its own: source converted to the format
// (ods, xls, xlsx) as target. Empty on success, else what went wrong.
inline QString convert(const QString& source, const QString& format, const QString& target,
                       const QString& profile) {
    const QString out = QFileInfo(target).absolutePath() + "/convert_" + format;
    QDir().mkpath(out);
    QString log;
    const bool ok = run("soffice",
                        {"-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                         "--convert-to", format, "--outdir", out, source},
                        &log);
    const QString made = out + "/" + QFileInfo(source).completeBaseName() + "." + format;
    if (!ok || !QFile::exists(made)) return "soffice: " + log;
    QFile::remove(target);
    return QFile::rename(made, target) ? QString() : QStringLiteral("rename failed");
}

}  // namespace books
