#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "assembly/match_offers.h"

class QLabel;
class QTableWidget;

// The best candidates of one kit line, offered after automatic matching: a small tool
// window over the kit window. A click on a candidate chooses it.
class MatchChoices : public QWidget {
    Q_OBJECT
  public:
    using Offer = MatchOffer;

    explicit MatchChoices(QWidget* parent);

    // current: the offer the line holds now (shown selected), -1 for none.
    void show(int line, const QString& lineText, const std::vector<Offer>& offers,
              int current = -1);
    int line() const { return m_line; }

    QTableWidget* tbl_match_choices;

  Q_SIGNALS:
    void chosen(int line, int offer);

  private:
    QLabel* m_title;
    int m_line = 0;
};
