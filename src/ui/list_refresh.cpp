#include "ui/list_refresh.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

#include "store/database.h"
#include "ui/action.h"

ListRefresh::ListRefresh(Database& db, QObject* parent) : QObject(parent), m_db(db) {
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &ListRefresh::poll);
    m_timer.start();
}

void ListRefresh::addWindow(QWidget* window) {
    auto* action = new QAction(QStringLiteral("Обновить"), window);
    action->setObjectName(QStringLiteral("actRefresh"));
    action->setShortcut(QKeySequence(Qt::Key_F5));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(QStringLiteral("Прочитать списки из базы данных заново (F5)"));
    connect(action, &QAction::triggered, this, [this, window] { refreshNow(window); });
    window->addAction(action);
}

void ListRefresh::refreshNow(QWidget* window) {
    runAction(window, [this] {
        m_db.rereadLists();
        // Lists an earlier commit closed (another window's action) are opened again too:
        // F5 never leaves a window's grids empty.
        m_db.dataOpen1();
        // What was noticed meanwhile is on screen now.
        m_db.takeOthersChanged();
    });
}

bool ListRefresh::idle() const {
    return !m_db.inUnit() && !m_db.inLockWait() && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget() && !QApplication::overrideCursor() &&
           QApplication::mouseButtons() == Qt::NoButton;
}

void ListRefresh::poll() {
    if (!idle()) return;
    m_db.pollOthersChanged();
    if (!m_db.othersChanged()) return;
    const QStringList tables = m_db.takeOthersChanged();
    try {
        m_db.rereadLists(tables);
    } catch (const AppError&) {
        // The rows read stay; F5 or the next action says what is wrong.
    }
}
