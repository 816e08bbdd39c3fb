#pragma once

#include <QString>
#include <functional>

class QWidget;

// Long reading (a source file opened, its code page guessed, its cells gathered) runs on
// a worker thread, so that no file can freeze the window. The window waits without taking
// input; after a moment the progress dialog (a bar and «Прервать») shows.
//
// work gets a progress callback to call now and then from the worker: (done, total) in
// any unit, false once the user pressed «Прервать», after which work should stop (by
// throwing). Returns true when work finished; false when it was stopped (whatever it threw
// then is dropped). Any other exception of work is thrown again here, on the window's
// thread. work must touch no widget and no database connection of the window.
using WorkProgressCallback = std::function<bool(qint64 done, qint64 total)>;
bool runInBackground(QWidget* parent, const QString& label, const QString& objectName,
                     const std::function<void(const WorkProgressCallback& progress)>& work);
