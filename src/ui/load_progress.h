#pragma once

#include <QProgressDialog>
#include <QString>

#include "store/database.h"

class QWidget;

// The progress dialog of a long load into the database: a bar and «Прервать». While
// another program holds the database file, the dialog says so and stays alive, and
// the same button stops the wait; the load then ends with the lock's message.
class LoadProgress {
  public:
    LoadProgress(QWidget* parent, Database& db, const QString& label, const QString& objectName);
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // The load's progress callback: false once the user pressed «Прервать».
    bool step(int done, int total);

    QProgressDialog& dialog() { return m_dialog; }

  private:
    bool lockWait(qint64 waitedMs);

    QProgressDialog m_dialog;
    QString m_label;
    bool m_waiting = false;
    Database::LockWatch m_watch;
};
