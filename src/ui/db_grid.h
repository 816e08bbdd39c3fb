#pragma once

#include <QTableView>

#include "ui/list_model.h"

class SqlList;

// A grid that shows a list under fixed column titles. It only shows and selects:
// the selected row is the list's current row, both ways. Typed characters are
// reported (utf8KeyPress) for the window's type-ahead search and then handled
// as usual; a click on a cell is reported as cellClick.
class DbGrid : public QTableView {
    Q_OBJECT
  public:
    DbGrid(const QString& name, SqlList& list, const QVector<GridColumn>& columns,
           QWidget* parent = nullptr);

    SqlList& list() const { return m_model->list(); }
    ListModel* listModel() const { return m_model; }
    // Column widths fitted to the content of the rows on screen.
    void fitColumns();
    // Opens the list (no change when open) and fits the columns, as a re-reading does.
    void openAndFit();

  Q_SIGNALS:
    void utf8KeyPress(const QString& typed);
    void cellClick();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void showCurrent(int row);

    ListModel* m_model;
    bool m_syncing = false;
};
