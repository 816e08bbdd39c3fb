#include "reports/engine/expression.h"

#include <QRegularExpression>

#include "reports/engine/display_format.h"
#include "store/textnum.h"

namespace report {

namespace {

// Sums read the amounts as four-decimal fixed point; an empty or unreadable text
// adds nothing (a kit line not yet priced has an empty sum).
QString sumOf(const QString& field, int first, int last, const DataSet& data) {
    qint64 total = 0;
    for (int row = first; row <= last; ++row) {
        const auto amount = textnum::readFixed(data.value(row, field).value_or(QString()));
        if (!amount) continue;
        if (__builtin_add_overflow(total, *amount, &total)) return {};
    }
    return textnum::writeFixed(total);
}

std::optional<QString> aggregate(const QString& expression, const EvalContext& context) {
    static const QRegularExpression call(QStringLiteral(R"(^(SUM|TOTAL)\(\s*(\w+)\s*\)$)"));
    const auto match = call.match(expression);
    if (!match.hasMatch() || !context.data) return std::nullopt;
    const int rows = context.data->rowCount();
    const bool inGroup = match.captured(1) == QLatin1String("SUM") && context.groupFirst >= 0;
    const int first = inGroup ? context.groupFirst : 0;
    const int last = inGroup ? context.groupLast : rows - 1;
    return sumOf(match.captured(2), first, last, *context.data);
}

std::optional<QString> builtin(const QString& name, const EvalContext& context) {
    if (name == QLatin1String("PAGE")) return QString::number(context.pageNumber);
    if (name == QLatin1String("PAGES")) return QString::number(context.pageCount);
    if (name == QLatin1String("DATE")) return context.date.toString(QStringLiteral("dd.MM.yyyy"));
    if (name == QLatin1String("TITLE")) return context.title;
    if (name == QLatin1String("CONTINUED"))
        return context.repeated ? QStringLiteral("(продолжение)") : QString();
    return std::nullopt;
}

}  // namespace

QString evaluate(const QString& expression, const EvalContext& context) {
    const QString name = expression.trimmed();
    if (auto value = builtin(name, context)) return *value;
    if (auto value = aggregate(name, context)) return *value;
    if (context.data) {
        if (auto value = context.data->value(context.row, name)) return *value;
    }
    if (context.variables && *context.variables) {
        if (auto value = (*context.variables)(name, context.row)) return *value;
    }
    return {};
}

QString expandText(const QString& text, const EvalContext& context, const QString& format) {
    QString out;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            out += QStringView(text).mid(at);
            break;
        }
        out += QStringView(text).mid(at, open - at);
        out += applyFormat(evaluate(text.mid(open + 1, close - open - 1), context), format);
        at = close + 1;
    }
    return out;
}

QStringList builtinNames() {
    return {QStringLiteral("PAGE"),        QStringLiteral("PAGES"),
            QStringLiteral("DATE"),        QStringLiteral("TITLE"),
            QStringLiteral("CONTINUED"),   QStringLiteral("SUM(fsumm)"),
            QStringLiteral("TOTAL(fsumm)")};
}

}  // namespace report
