/*
 * Installs, through Database::setServerWaitPrompt, a pair of callbacks. The first is called with
 * the milliseconds waited so far; on its first call it creates and shows the application-modal
 * ServerWaitBox, then updates the seconds shown and pumps events for up to 30 ms. It returns
 * whether to keep waiting. The second hides the box and schedules its deletion.
 */
#include "ui/server_wait.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "store/database.h"

namespace {

class ServerWaitBox : public QDialog {
  public:
    ServerWaitBox() : QDialog(QApplication::activeWindow()) {
        setObjectName(QStringLiteral("server_wait"));
        setWindowTitle(QStringLiteral("База данных"));
        setWindowModality(Qt::ApplicationModal);
        label = new QLabel;
        label->setObjectName(QStringLiteral("l_server_wait"));
        label->setMinimumWidth(260);
        auto* stop = new QPushButton(QStringLiteral("Прервать"));
        stop->setObjectName(QStringLiteral("btn_server_wait_stop"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(stop, 0, Qt::AlignRight);
        // The button only records the stop; the wait callback reads the flag on its next call.
        connect(stop, &QPushButton::clicked, this, [this] { stopped = true; });
    }
    // Escape and the close button stop the wait too.
    void reject() override { stopped = true; }

    QLabel* label;
    bool stopped = false;
};

// A QPointer turns null if the box is deleted, so later calls see it as absent.
QPointer<ServerWaitBox> g_box;

}  // namespace

void installServerWaitBox() {
    Database::setServerWaitPrompt(
        {[](qint64 waitedMs) {
             if (!g_box) {
                 g_box = new ServerWaitBox;
                 g_box->show();
             }
             g_box->label->setText(
                 QStringLiteral("Ожидание сервера… %1 с").arg(waitedMs / 1000));
             QApplication::processEvents(QEventLoop::AllEvents, 30);
             // g_box is checked again after processEvents, because a box destroyed during those
             // events makes the pointer null, and that ends the wait as a stop.
             return g_box && !g_box->stopped;
         },
         [] {
             if (!g_box) return;
             g_box->hide();
             g_box->deleteLater();
             g_box.clear();
         }});
}
