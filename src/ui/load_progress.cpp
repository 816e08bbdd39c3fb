#include "ui/load_progress.h"

#include <QCoreApplication>
#include <QWidget>

namespace {
// A load shorter than this shows no dialog at all.
constexpr int kShowAfterMs = 700;
}  // namespace

LoadProgress::LoadProgress(QWidget* parent, Database& db, const QString& label,
                           const QString& objectName)
    : m_dialog(label, QStringLiteral("Прервать"), 0, 1, parent),
      m_label(label),
      m_watch(db, [this](qint64 waitedMs) { return lockWait(waitedMs); }) {
    m_dialog.setObjectName(objectName);
    m_dialog.setWindowTitle(parent ? parent->windowTitle() : label);
    m_dialog.setWindowModality(Qt::ApplicationModal);
    m_dialog.setMinimumDuration(kShowAfterMs);
}

bool LoadProgress::step(int done, int total) {
    if (m_waiting) {
        m_waiting = false;
        m_dialog.setLabelText(m_label);
    }
    m_dialog.setMaximum(total);
    m_dialog.setValue(done);
    return !m_dialog.wasCanceled();
}

bool LoadProgress::lockWait(qint64 waitedMs) {
    if (m_dialog.wasCanceled()) return false;
    if (waitedMs < kShowAfterMs) {
        // A short wait passes unseen; nothing the user does may start another action
        // in the middle of this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    m_waiting = true;
    m_dialog.setLabelText(
        QStringLiteral("Файл базы данных занят другой программой, ожидание %1 с.\n"
                       "Закройте ту программу или нажмите «Прервать».")
            .arg(waitedMs / 1000));
    if (!m_dialog.isVisible()) m_dialog.show();  // modal: the rest of the program waits
    QCoreApplication::processEvents();
    return !m_dialog.wasCanceled();
}
