// Reading on a worker thread: the window keeps painting, the progress dialog comes when
// the work lasts, «Прервать» stops it, and what the work threw reaches the window.
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "ui/background_work.h"

namespace {

QProgressDialog* shownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

}  // namespace

class TstBackgroundWork : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shortWorkShowsNoDialog() {
        QWidget window;
        bool sawDialog = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] { sawDialog = sawDialog || shownDialog(); });
        probe.start(10);
        int result = 0;
        QVERIFY(runInBackground(&window, "Чтение", "progress_open",
                                [&](const WorkProgressCallback& progress) {
                                    QVERIFY(progress(1, 2));
                                    result = 42;
                                }));
        QCOMPARE(result, 42);
        QVERIFY(!sawDialog);
    }

    // Work that runs until told to stop: the dialog shows after a moment, its button
    // stops the work, and the window is told the work did not finish.
    void longWorkIsStoppedByItsButton() {
        QWidget window;
        std::thread::id workThread;
        QString caption;
        QTimer presser;
        connect(&presser, &QTimer::timeout, [&] {
            QProgressDialog* dialog = shownDialog();
            if (!dialog) return;
            caption = dialog->findChild<QPushButton*>()->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        });
        presser.start(50);
        const bool finished = runInBackground(
            &window, "Чтение", "progress_open", [&](const WorkProgressCallback& progress) {
                workThread = std::this_thread::get_id();
                for (qint64 i = 0;; ++i) {
                    if (!progress(i % 100, 100)) throw std::runtime_error("stopped");
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
        QVERIFY(!finished);
        QCOMPARE(caption, QStringLiteral("Прервать"));
        QVERIFY(workThread != std::this_thread::get_id());
        QVERIFY(!shownDialog());
    }

    void failureReachesTheWindow() {
        QWidget window;
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            runInBackground(&window, "Чтение", "progress_open", [](const WorkProgressCallback&) {
                throw std::runtime_error("файл повреждён");
            }));
    }
};

QTEST_MAIN(TstBackgroundWork)
#include "tst_background_work.moc"
