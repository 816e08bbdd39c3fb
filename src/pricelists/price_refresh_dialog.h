#pragma once

#include <QDialog>

#include "pricelists/price_list_refresh.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

// "Обновление прайса": what a refresh would do, before anything is written. Counts,
// then one sortable table per kind (changed with old and new price and the change in
// percent; new; missing; ambiguous), the box that asks for the missing items to be
// deleted, and the buttons. The dialog writes nothing itself: «Применить» asks the
// window to apply the plan (applyRequested) and the window closes it when that
// succeeds; «Отмена» and closing it leave everything as it was. The window shows it
// application-modal without blocking, so the plan cannot go stale behind it.
class Tf_refresh_summary : public QDialog {
    Q_OBJECT
  public:
    explicit Tf_refresh_summary(pricelist::RefreshPlan plan, QWidget* parent = nullptr);

    const pricelist::RefreshPlan& plan() const { return m_plan; }
    bool removeMissing() const;

    QLabel* l_counts;
    QTabWidget* PageControl1;
    QTableView* grid_changed;
    QTableView* grid_added;
    QTableView* grid_missing;
    QTableView* grid_ambiguous;
    QCheckBox* cb_remove_missing;
    QPushButton* btn_save_csv;
    QPushButton* btn_apply;
    QPushButton* btn_cancel;

    void btn_save_csvClick();
    void btn_applyClick();
    void btn_cancelClick();

  Q_SIGNALS:
    void applyRequested();

  private:
    QTableView* addTable(const QString& name, const QString& title, class SummaryModel* model);

    const pricelist::RefreshPlan m_plan;
};
