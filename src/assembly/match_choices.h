#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QTableWidget;

// The best candidates of one kit line, offered after automatic matching: a small tool
// window over the kit window. A click on a candidate chooses it.
class MatchChoices : public QWidget {
    Q_OBJECT
  public:
    struct Offer {
        qint64 id = 0;  // tcomponents._id
        int row = -1;   // in the price list when offered; checked against id when chosen
        int score = 0;  // 0…100
        QString name, article, price, currency;
        QString supplier;
        QString why;  // the line's attributes the item states alike, otherwise, not at all
    };

    explicit MatchChoices(QWidget* parent);

    void show(int line, const QString& lineText, const std::vector<Offer>& offers);
    int line() const { return m_line; }

    QTableWidget* tbl_match_choices;

  Q_SIGNALS:
    void chosen(int line, int offer);

  private:
    QLabel* m_title;
    int m_line = 0;
};
