#pragma once

#include <QProcessEnvironment>
#include <QString>

// Whether the LibreOffice in programDir can show a document in a window for a program
// started with the given environment. Debian's headless package (libreoffice-calc-nogui)
// has no window-system plugin and its office ends the connection when asked for a visible
// document; without a display, no office can open a window. Empty when a window can be
// shown, otherwise the reason for the user, in words that say what to do.
QString officeWindowProblem(const QString& programDir, const QProcessEnvironment& environment);

// What the user reads when the office went away while opening the document's window.
QString officeWindowLostMessage(const QString& officeMessage);
