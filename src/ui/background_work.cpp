#include "ui/background_work.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <thread>

#include "ui/work_progress.h"

namespace {
// Work shorter than this shows no dialog at all.
constexpr int kShowAfterMs = 700;
constexpr int kTickMs = 50;
}  // namespace

bool runInBackground(QWidget* parent, const QString& label, const QString& objectName,
                     const std::function<void(const WorkProgressCallback& progress)>& work) {
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::exception_ptr failure;
    const WorkProgressCallback progress = [&](qint64 d, qint64 t) {
        done = d;
        total = t;
        return !stop.load();
    };

    QEventLoop loop;
    WorkProgress dialog(parent, label, objectName);
    // The dialog is shown by us, when the first phase ends, not by its own timer.
    dialog.dialog().setMinimumDuration(std::numeric_limits<int>::max());
    QObject::connect(&dialog.dialog(), &QProgressDialog::canceled, &loop, [&] { stop = true; });

    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (finished) return loop.quit();
        if (dialog.dialog().isVisible()) {
            const qint64 t = total;
            dialog.dialog().setValue(t > 0 ? int(std::clamp<qint64>(done * 1000 / t, 0, 999)) : 0);
        }
    });
    tick.start();
    // First the window only repaints: a click now would act on a window whose file is
    // being replaced. Work that lasts gets the dialog, modal, whose button then works.
    QTimer::singleShot(kShowAfterMs, &loop, &QEventLoop::quit);
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        dialog.dialog().show();
        while (!finished) loop.exec();
    }
    worker.join();
    tick.stop();
    dialog.dialog().hide();
    if (stop) return false;
    if (failure) std::rethrow_exception(failure);
    return true;
}
