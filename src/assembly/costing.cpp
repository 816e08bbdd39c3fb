/*
 * Turns the kit grid's text cells into money texts. lineSum converts one price through the rate
 * labels. objectCost and kitTotal share lineAmount: the first throws at the first bad line, the
 * second only counts such lines. projectCost sums stored object costs at fixed point with overflow
 * checks, and money formats doubles or texts through moneyOfFixed.
 */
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
    // A rate of 0 or below is refused like a non-number, since multiplying by it would give a 0 or
    // negative sum that passes for real.
    if (!rate || *rate <= 0.0)
        throw AppError(QStringLiteral("Курс %1 не получен («%2»). Получите курсы валют.")
                           .arg(currencyName, label.toString()));
    return *rate;
}

double rateOf(QStringView currency, QStringView euroLabel, QStringView dollarLabel) {
    const QString code = currencyCode(currency);
    // Roubles need no label, so a rouble line is counted even when rates were never fetched.
    if (code == u"RUB") return 1.0;
    if (code == u"USD") return rateFromLabel(dollarLabel, QStringLiteral("доллара"));
    if (code == u"EUR") return rateFromLabel(euroLabel, QStringLiteral("евро"));
    throw AppError(QStringLiteral("Неизвестная валюта «%1»: сумма считается только для RUB, "
                                  "USD и EUR")
                       .arg(currency.toString()));
}

QString lineTitle(const SumAndCoefficient& line, std::size_t number) {
    const QString name = textnum::trimmed(line.name);
    // A blank name leaves only the number, as in "Строка 3".
    return name.isEmpty() ? QStringLiteral("Строка %1").arg(number)
                          : QStringLiteral("Строка %1 «%2»").arg(number).arg(name);
}

// The line's sum × coefficient; nullopt with why set when it cannot be counted.
std::optional<double> lineAmount(const SumAndCoefficient& line, std::size_t number, QString* why) {
    double sum = 0.0;
    if (!textnum::trimmedView(line.sum).isEmpty()) {
        const std::optional<double> read = textnum::read(line.sum);
        if (!read) {
            *why = QStringLiteral("%1: сумма «%2» не является числом")
                       .arg(lineTitle(line, number), line.sum);
            return std::nullopt;
        }
        sum = *read;
    } else if (line.hasItem) {
        *why = QStringLiteral(
                   "%1: сумма не рассчитана. Исправьте количество, цену или курс и "
                   "перетащите позицию на строку снова.")
                   .arg(lineTitle(line, number));
        return std::nullopt;
    }
    // An empty coefficient counts as 1, so an untouched line keeps its sum.
    double coefficient = 1.0;
    if (!textnum::trimmedView(line.coefficient).isEmpty()) {
        const std::optional<double> read = textnum::read(line.coefficient);
        if (!read) {
            *why = QStringLiteral("%1: коэффициент «%2» не является числом")
                       .arg(lineTitle(line, number), line.coefficient);
            return std::nullopt;
        }
        coefficient = *read;
    }
    return sum * coefficient;
}

QString groupedDigits(QString digits) {
    // Inserts U+202F every three digits from the right: "1234567" gives "1 234 567", and "123" is
    // left as it is because the loop stops before position 0. Expects bare digits; the caller adds
    // the sign.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QChar(0x202F));
    return digits;
}

// Ten-thousandths rounded to kopecks, ties to even, on the exact amount.
QString moneyOfFixed(qint64 fixed) {
    // Division truncates toward zero, so a negative amount has a negative rest, and the second
    // test rounds it away from zero just as the first does for positives. For example, 12350 gives
    // 123 kopecks and a tie, which rounds to the even 124, while 12250 stays at 122.
    qint64 kopecks = fixed / 100;
    const qint64 rest = fixed % 100;
    if (rest > 50 || (rest == 50 && kopecks % 2 != 0)) ++kopecks;
    if (rest < -50 || (rest == -50 && kopecks % 2 != 0)) --kopecks;
    const bool negative = kopecks < 0;
    // Taken as unsigned so the negation cannot overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(kopecks) : quint64(kopecks);
    return (negative ? QStringLiteral("-") : QString()) +
           groupedDigits(QString::number(magnitude / 100)) + u',' +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QChar(u'0'));
}

AppError projectTooLarge() {
    // The figure in the message is the largest qint64 read with four decimals.
    return AppError(
        QStringLiteral("Стоимость проекта больше 922337203685477,5807 руб. "
                       "и не может быть рассчитана"));
}

qint64 storedCost(const ObjectCostAndQuantity& object) {
    if (textnum::trimmedView(object.cost).isEmpty())
        throw AppError(QStringLiteral("Стоимость объекта «%1» не рассчитана. "
                                      "Рассчитайте объект и повторите.")
                           .arg(object.name));
    // Read straight into fixed point, not through a double, so the project total adds no rounding.
    const std::optional<qint64> cost = textnum::readFixed(object.cost);
    if (!cost)
        throw AppError(QStringLiteral("Стоимость объекта «%1» («%2») не является числом")
                           .arg(object.name, object.cost));
    return *cost;
}

}  // namespace

QString lineSum(QStringView price, QStringView currency, QStringView quantity,
                QStringView euroLabel, QStringView dollarLabel) {
    // Quantity and price are checked before the rate, so a title or category row reports itself
    // instead of a missing rate.
    if (textnum::trimmedView(quantity).isEmpty())
        throw AppError(QStringLiteral("В строке не указано количество"));
    if (textnum::trimmedView(price).isEmpty())
        throw AppError(QStringLiteral("У позиции прайс-листа не указана цена"));
    const double rate = rateOf(currency, euroLabel, dollarLabel);
    const std::optional<double> unitPrice = textnum::read(price);
    if (!unitPrice)
        throw AppError(QStringLiteral("Цена «%1» не является числом").arg(price.toString()));
    // The rouble price is rounded before the quantity multiplies it: a 0.3333 RUB price becomes
    // 0.33, so 3 of them sum to 0.99, not 1.00.
    const double roublePrice = textnum::roundCents(*unitPrice * rate);
    const std::optional<double> count = textnum::read(quantity);
    if (!count)
        throw AppError(
            QStringLiteral("Количество «%1» не является числом").arg(quantity.toString()));
    return textnum::write(textnum::roundCents(*count * roublePrice));
}

QString objectCost(const std::vector<SumAndCoefficient>& lines) {
    double total = 0.0;
    QString why;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // why is set only when lineAmount returns nullopt; the first bad line stops the whole sum.
        const std::optional<double> amount = lineAmount(lines[i], i + 1, &why);
        if (!amount) throw AppError(why);
        total += *amount;
    }
    // The total is written unrounded.
    return textnum::write(total);
}

KitTotal kitTotal(const std::vector<SumAndCoefficient>& lines) {
    KitTotal out;
    QString why;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<double> amount = lineAmount(lines[i], i + 1, &why);
        // Every line that lineAmount rejects adds one to unpriced and nothing to total.
        if (amount)
            out.total += *amount;
        else
            ++out.unpriced;
    }
    return out;
}

QString money(double value) {
    try {
        return moneyOfFixed(textnum::toFixed(value));
    } catch (const AppError&) {
        // An AppError from toFixed falls back to plain text with two decimals after a dot and no
        // grouping.
        return QString::number(value, 'f', 2);  // far beyond any cost: shown, not hidden
    }
}

QString money(QStringView text) {
    if (textnum::trimmedView(text).isEmpty()) return {};
    const std::optional<qint64> fixed = textnum::readFixed(text);
    // A text readFixed cannot read, such as "договорная", is returned unchanged.
    return fixed ? moneyOfFixed(*fixed) : text.toString();
}

QString projectCost(const std::vector<ObjectCostAndQuantity>& objects) {
    qint64 total = 0;
    for (const ObjectCostAndQuantity& object : objects) {
        const qint64 cost = storedCost(object);
        qint64 term = 0;
        // value_or(0) makes an object without a quantity add 0. The builtins check both the
        // product and the running sum, and either overflowing throws projectTooLarge instead of
        // wrapping.
        if (__builtin_mul_overflow(object.quantity.value_or(0), cost, &term) ||
            __builtin_add_overflow(total, term, &total))
            throw projectTooLarge();
    }
    return textnum::writeFixed(total);
}

}  // namespace costing
