#include "assembly/costing.h"

#include "store/app_error.h"
#include "store/textnum.h"

namespace costing {

namespace {

// Uppercases the Latin letters only, so that "usd" is "USD" whatever the locale.
QString currencyCode(QStringView currency) {
    QString code = textnum::trimmed(currency);
    for (QChar& c : code)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
    return code;
}

double rateFromLabel(QStringView label, const QString& currencyName) {
    const std::optional<double> rate = textnum::read(label);
    if (!rate)
        throw AppError(QStringLiteral("Курс %1 «%2» не является числом. Получите курсы валют.")
                           .arg(currencyName, label.toString()));
    return *rate;
}

double rateOf(QStringView currency, QStringView euroLabel, QStringView dollarLabel) {
    const QString code = currencyCode(currency);
    if (code == u"RUB") return 1.0;
    if (code == u"USD") return rateFromLabel(dollarLabel, QStringLiteral("доллара"));
    if (code == u"EUR") return rateFromLabel(euroLabel, QStringLiteral("евро"));
    throw AppError(QStringLiteral("Неизвестная валюта «%1»: сумма считается только для RUB, "
                                  "USD и EUR")
                       .arg(currency.toString()));
}

double readOr(const QString& text, double whenEmpty, const QString& what, std::size_t line) {
    if (textnum::trimmedView(text).isEmpty()) return whenEmpty;
    const std::optional<double> value = textnum::read(text);
    if (!value)
        throw AppError(
            QStringLiteral("Строка %1: %2 «%3» не является числом").arg(line).arg(what, text));
    return *value;
}

AppError projectTooLarge() {
    return AppError(
        QStringLiteral("Стоимость проекта больше 922337203685477,5807 руб. "
                       "и не может быть рассчитана"));
}

qint64 storedCost(const ObjectCostAndQuantity& object) {
    if (textnum::trimmedView(object.cost).isEmpty())
        throw AppError(QStringLiteral("Стоимость объекта «%1» не рассчитана. "
                                      "Рассчитайте объект и повторите.")
                           .arg(object.name));
    const std::optional<qint64> cost = textnum::readFixed(object.cost);
    if (!cost)
        throw AppError(QStringLiteral("Стоимость объекта «%1» («%2») не является числом")
                           .arg(object.name, object.cost));
    return *cost;
}

}  // namespace

QString lineSum(QStringView price, QStringView currency, QStringView quantity,
                QStringView euroLabel, QStringView dollarLabel) {
    if (textnum::trimmedView(price).isEmpty() || textnum::trimmedView(quantity).isEmpty())
        return QStringLiteral("0");
    const double rate = rateOf(currency, euroLabel, dollarLabel);
    const double unitPrice = textnum::read(price).value_or(0.0);
    const double roublePrice = textnum::roundCents(unitPrice * rate);
    const std::optional<double> count = textnum::read(quantity);
    if (!count)
        throw AppError(
            QStringLiteral("Количество «%1» не является числом").arg(quantity.toString()));
    return textnum::write(textnum::roundCents(*count * roublePrice));
}

QString objectCost(const std::vector<SumAndCoefficient>& lines) {
    double total = 0.0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double sum = readOr(lines[i].sum, 0.0, QStringLiteral("сумма"), i + 1);
        const double coefficient =
            readOr(lines[i].coefficient, 1.0, QStringLiteral("коэффициент"), i + 1);
        total += sum * coefficient;
    }
    return textnum::write(total);
}

QString projectCost(const std::vector<ObjectCostAndQuantity>& objects) {
    qint64 total = 0;
    for (const ObjectCostAndQuantity& object : objects) {
        const qint64 cost = storedCost(object);
        qint64 term = 0;
        if (__builtin_mul_overflow(object.quantity.value_or(0), cost, &term) ||
            __builtin_add_overflow(total, term, &total))
            throw projectTooLarge();
    }
    return textnum::writeFixed(total);
}

}  // namespace costing
