#pragma once

#include <QTableView>
#include <QVector>

#include "ui/list_model.h"

class SqlList;

// A grid that shows a list under fixed column titles. It only shows and selects:
// the selected row is the list's current row, both ways. Typed characters are
// reported (utf8KeyPress) for the window's type-ahead search, which is the grid's
// only search: Qt's own keyboard search would move the row again. A click on a
// cell is reported as cellClick.
//
// Columns fit what the list holds: each as wide as its widest text among the rows
// read (rows read later from the event loop widen it too), capped so that one long
// name cannot push the other columns away; when the columns do not fit the grid
// the widest give way and a cut cell shows its whole text as a tooltip; when they
// leave room the last column takes it. A column the user has resized keeps its
// width until the list is read again. A failure while the rest of the rows are
// read is shown in the error box.
//
// The grid lets its list read rows ahead of those read in order (SqlList::setReadAhead):
// a search, Ctrl+End or a kept row far down shows at once, the rows between are read as
// they are painted.
class DbGrid : public QTableView {
    Q_OBJECT
  public:
    DbGrid(const QString& name, SqlList& list, const QVector<GridColumn>& columns,
           QWidget* parent = nullptr);

    SqlList& list() const { return m_model->list(); }
    ListModel* listModel() const { return m_model; }
    // Column widths fitted to the rows read so far (done by itself whenever the list changes).
    void fitColumns();
    // Opens the list (no change when open) and fits the columns, as a re-reading does.
    void openAndFit();

    // The whole text of a cell too narrow for it (its tooltip); empty when it shows whole.
    QString cutText(const QModelIndex& index) const;

    static constexpr int kMaxColumnWidth = 400;  // of a fitted column
    static constexpr int kMinSharedWidth = 160;  // a column giving way keeps at least this

  Q_SIGNALS:
    void utf8KeyPress(const QString& typed);
    void cellClick();

  public:
    void keyboardSearch(const QString& search) override;
    void setModel(QAbstractItemModel* model) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    void showCurrent(int row);
    void measureRows(int first, int last);
    void layoutColumns();
    bool showToolTip(QEvent* event);

    ListModel* m_model;
    bool m_syncing = false;
    bool m_layingOut = false;
    QVector<int> m_natural;     // fitted width of each column, capped
    QVector<int> m_longest;     // characters of the longest text measured per column
    QVector<bool> m_userSized;  // resized by hand since the list was last read
};
