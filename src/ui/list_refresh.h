#pragma once

#include <QObject>
#include <QTimer>

class Database;
class QWidget;

// Lists that show the others' work. Every working window gets «Обновить» (F5), which
// reads its open lists again from the database (every open list of the program, since the
// windows show one another's tables). Other estimators' changes are noticed by the
// database (see Database::pollOthersChanged): once a second, when the program is idle (no
// action running, no dialog open, no mouse button held), the open lists that show a
// changed table are read again, each keeping its current row. A failure of such a reading
// shows no box (the user did nothing); the rows read stay.
class ListRefresh : public QObject {
    Q_OBJECT
  public:
    ListRefresh(Database& db, QObject* parent);

    // Adds «Обновить» (F5) to the window.
    void addWindow(QWidget* window);
    // What F5 does in the window: the open lists read again; a failure in a box.
    void refreshNow(QWidget* window);
    // One round of the idle check (the timer's).
    void poll();

    static constexpr int kPollMs = 1000;

  private:
    bool idle() const;

    Database& m_db;
    QTimer m_timer;
};
