#include "ui/work_progress.h"

#include <QCoreApplication>
#include <QWidget>

namespace {
// Work shorter than this shows no dialog at all.
constexpr int kShowAfterMs = 700;
// The dialog is served this often; more often costs the work its time.
constexpr int kServeEveryMs = 50;
// QProgressDialog counts in int: a count in bytes is scaled to this many steps.
constexpr qint64 kSteps = 1000;
}  // namespace

WorkProgress::WorkProgress(QWidget* parent, const QString& label, const QString& objectName)
    : m_dialog(label, QStringLiteral("Прервать"), 0, int(kSteps), parent) {
    m_dialog.setObjectName(objectName);
    m_dialog.setWindowTitle(parent ? parent->windowTitle() : label);
    m_dialog.setWindowModality(Qt::ApplicationModal);
    m_dialog.setMinimumDuration(kShowAfterMs);
    m_dialog.setAutoReset(false);
    m_dialog.setValue(0);
    m_sinceServed.start();
}

bool WorkProgress::step(qint64 done, qint64 total) {
    if (m_sinceServed.elapsed() < kServeEveryMs) return !m_dialog.wasCanceled();
    m_sinceServed.restart();
    const qint64 value = total > 0 ? std::clamp<qint64>(done * kSteps / total, 0, kSteps - 1) : 0;
    // A modal dialog's setValue lets the events through once it shows; before that the
    // button is not there to press, but the window still repaints.
    m_dialog.setValue(int(value));
    if (!m_dialog.isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !m_dialog.wasCanceled();
}
