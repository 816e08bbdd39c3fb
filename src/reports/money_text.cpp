/*
 * Trims each stored figure text and formats it for display with the money or the price pattern.
 */
#include "reports/money_text.h"

#include "reports/engine/display_format.h"
#include "store/textnum.h"

QString moneyText(const QString& stored) {
    return report::applyFormat(textnum::trimmed(stored), kMoneyFormat);
}

QString priceText(const QString& stored) {
    return report::applyFormat(textnum::trimmed(stored), kPriceFormat);
}
