#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>

class QWidget;

// The progress dialog of long work that is not a load into the database (building a
// report, writing a PDF, reading a source file): a bar and «Прервать». It shows only when
// the work lasts, and the bar and the button are served a few times a second, not at
// every step.
class WorkProgress {
  public:
    WorkProgress(QWidget* parent, const QString& label, const QString& objectName);
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // The work's progress callback: false once the user pressed «Прервать».
    bool step(qint64 done, qint64 total);
    bool wasCanceled() const { return m_dialog.wasCanceled(); }

    QProgressDialog& dialog() { return m_dialog; }

  private:
    QProgressDialog m_dialog;
    QElapsedTimer m_sinceServed;
};
