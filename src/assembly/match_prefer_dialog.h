#pragma once

#include <QDialog>
#include <QStringList>

#include "assembly/match_preference.h"

class QListWidget;
class QPushButton;
class QRadioButton;

// «Какую позицию брать из равных»: the cheapest, or the items of the suppliers ticked, in
// the order of the list (moved with «Выше» / «Ниже» or by dragging). Edits a
// SupplierPreference; the kit window keeps it in the settings file when accepted.
class MatchPreferDialog : public QDialog {
    Q_OBJECT
  public:
    explicit MatchPreferDialog(QWidget* parent);

    // Shows current, the ticked suppliers first in their order, then the others of all.
    void edit(const SupplierPreference& current, const QStringList& all);
    SupplierPreference preference() const;

    QRadioButton* rb_prefer_cheapest;
    QRadioButton* rb_prefer_suppliers;
    QListWidget* lst_prefer_suppliers;
    QPushButton* btn_prefer_up;
    QPushButton* btn_prefer_down;
    QPushButton* btn_prefer_ok;

  private:
    void move(int by);
    void updateControls();
};
