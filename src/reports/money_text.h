#pragma once

#include <QString>

// Figures as the reports show them to a person; the stored texts stay as they are. A text
// that is not a number is shown as it is, so nothing unreadable becomes a plausible figure.

// Money in roubles: two decimals, thousands grouped as Russian money is written (268 248,20).
QString moneyText(const QString& stored);
// A price in its currency: at least two decimals, up to the four a price is kept to.
QString priceText(const QString& stored);

inline const QString kMoneyFormat = QStringLiteral("# ##0,00");
inline const QString kPriceFormat = QStringLiteral("# ##0,00##");
