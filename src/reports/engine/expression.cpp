/*
 * Evaluates the bracketed expressions and print conditions of a report. evaluate() resolves a name
 * in a fixed order: built-in names, then SUM/TOTAL aggregates, then a field of the current row,
 * then the program's VariableSource. expandText() replaces each [expression] in a text with its
 * formatted value. Conditions are tokenized and then parsed by recursive descent in Condition,
 * which evaluates while it parses. conditionHolds() runs a condition against a context;
 * conditionError() only checks its form.
 */
#include "reports/engine/expression.h"

#include <QRegularExpression>
#include <vector>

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
        // On overflow the sum is an empty string rather than a wrapped number.
        if (__builtin_add_overflow(total, *amount, &total)) return {};
    }
    // An unknown field or an empty range gives the total 0 in writeFixed's text.
    return textnum::writeFixed(total);
}

std::optional<QString> aggregate(const QString& expression, const EvalContext& context) {
    // Case-sensitive and for one field only, e.g. SUM(fsumm); anything else falls through to the
    // fields.
    static const QRegularExpression call(QStringLiteral(R"(^(SUM|TOTAL)\(\s*(\w+)\s*\)$)"));
    const auto match = call.match(expression);
    if (!match.hasMatch() || !context.data) return std::nullopt;
    const int rows = context.data->rowCount();
    // SUM covers the current group when there is one; TOTAL always covers every row.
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
    // Built-ins come first, so a field named PAGE or DATE can never be read by its name.
    if (auto value = builtin(name, context)) return *value;
    if (auto value = aggregate(name, context)) return *value;
    if (context.data) {
        if (auto value = context.data->value(context.row, name)) return *value;
    }
    if (context.variables && *context.variables) {
        if (auto value = (*context.variables)(name, context.row)) return *value;
    }
    // A name nothing knows prints as empty.
    return {};
}

QString expandText(const QString& text, const EvalContext& context, const QString& format) {
    QString out;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), at);
        // A '[' with no ']' after it ends the scan, and the rest is copied as typed.
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            out += QStringView(text).mid(at);
            break;
        }
        out += QStringView(text).mid(at, open - at);
        // The text between the first '[' and the next ']' is the expression, so "[a[b]" evaluates
        // "a[b". For example, "Page [PAGE] of [PAGES]" gives "Page 2 of 5". Every value passes
        // through the same format.
        out += applyFormat(evaluate(text.mid(open + 1, close - open - 1), context), format);
        at = close + 1;
    }
    return out;
}

namespace {

struct Token {
    enum Kind { Value, Expression, Op, Open, Close, And, Or, Not, End } kind = End;
    QString text;
};

struct ConditionError {
    QString what;
};

// Conditions are read by recursion: parentheses and "not" deeper than this would only
// come from a damaged or hostile template, and would end the program on the stack.
constexpr int kMaxConditionDepth = 200;
// A condition is a line typed in the designer; one this long is not (and it is read
// again for every row of the report).
constexpr qsizetype kMaxConditionLength = 10'000;

std::vector<Token> tokenize(const QString& text) {
    std::vector<Token> out;
    qsizetype at = 0;
    const auto isOpChar = [](QChar c) { return c == u'=' || c == u'<' || c == u'>' || c == u'!'; };
    while (at < text.size()) {
        const QChar c = text[at];
        if (c.isSpace()) {
            ++at;
        } else if (c == u'[') {
            const qsizetype close = text.indexOf(u']', at + 1);
            if (close < 0) throw ConditionError{QStringLiteral("не закрыта скобка «[»")};
            out.push_back({Token::Expression, text.mid(at + 1, close - at - 1)});
            at = close + 1;
        } else if (c == u'"') {
            QString value;
            ++at;
            for (;;) {
                if (at >= text.size()) throw ConditionError{QStringLiteral("не закрыта кавычка")};
                if (text[at] == u'"') {
                    // Two quotes in a row stand for one quote inside the string.
                    if (at + 1 < text.size() && text[at + 1] == u'"') {
                        value += u'"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                value += text[at++];
            }
            out.push_back({Token::Value, value});
        } else if (c == u'(' || c == u')') {
            out.push_back({c == u'(' ? Token::Open : Token::Close, QString(c)});
            ++at;
        } else if (isOpChar(c)) {
            qsizetype end = at;
            while (end < text.size() && isOpChar(text[end])) ++end;
            const QString op = text.mid(at, end - at);
            static const QStringList known = {"=", "==", "<>", "!=", "<", "<=", ">", ">="};
            if (!known.contains(op))
                throw ConditionError{QStringLiteral("неизвестное сравнение «%1»").arg(op)};
            out.push_back({Token::Op, op});
            at = end;
        } else {
            qsizetype end = at;
            while (end < text.size() && !text[end].isSpace() && !isOpChar(text[end]) &&
                   text[end] != u'(' && text[end] != u')' && text[end] != u'[' && text[end] != u'"')
                ++end;
            const QString word = text.mid(at, end - at);
            const QString lower = word.toLower();
            // The keywords match in any case, in English or Russian; any other word is a literal
            // value.
            if (lower == QLatin1String("and") || lower == QStringLiteral("и"))
                out.push_back({Token::And, word});
            else if (lower == QLatin1String("or") || lower == QStringLiteral("или"))
                out.push_back({Token::Or, word});
            else if (lower == QLatin1String("not") || lower == QStringLiteral("не"))
                out.push_back({Token::Not, word});
            else
                out.push_back({Token::Value, word});
            at = end;
        }
    }
    // The End token lets peek() and take() always find a token.
    out.push_back({Token::End, {}});
    return out;
}

std::optional<qint64> numberOf(const QString& text) {
    if (auto value = textnum::readFixed(text)) return value;
    // Also accepts a decimal point when there is exactly one and no comma: "1.5" reads as 1,5.
    if (text.count(u'.') == 1 && !text.contains(u','))
        return textnum::readFixed(QString(text).replace(u'.', u','));
    return std::nullopt;
}

bool truthy(const QString& value) {
    const QString v = textnum::trimmed(value);
    if (v.isEmpty() || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    const auto number = numberOf(v);
    // False for blank, "false" or a number equal to 0 ("0,00", "0.0"); any other text counts as
    // true.
    return !number || *number != 0;
}

bool compare(const QString& left, const QString& op, const QString& right) {
    const QString a = textnum::trimmed(left);
    const QString b = textnum::trimmed(right);
    const auto x = numberOf(a);
    const auto y = numberOf(b);
    // Numbers compare by value (10 > 9), anything else as case-sensitive text ("10" < "9").
    const int order = x && y ? (*x < *y   ? -1
                                : *x > *y ? 1
                                          : 0)
                             : QString::compare(a, b, Qt::CaseSensitive);
    if (op == u'=' || op == QLatin1String("==")) return order == 0;
    if (op == QLatin1String("<>") || op == QLatin1String("!=")) return order != 0;
    if (op == u'<') return order < 0;
    if (op == QLatin1String("<=")) return order <= 0;
    if (op == u'>') return order > 0;
    // Only ">=" reaches this point, since the tokenizer lets through only the known operators.
    return order >= 0;
}

// Recursive descent over the tokens; without a context it only checks the form.
class Condition {
  public:
    // tokens_ is the first member, so the length check runs before tokenizing.
    Condition(const QString& text, const EvalContext* context)
        : tokens_(tokenize(checkedLength(text))), context_(context) {}

    bool run() {
        const bool value = anyOf();
        if (peek().kind != Token::End)
            throw ConditionError{QStringLiteral("лишнее «%1»").arg(peek().text)};
        return value;
    }

  private:
    static const QString& checkedLength(const QString& text) {
        if (text.size() > kMaxConditionLength) {
            throw ConditionError{
                QStringLiteral("условие длиннее %1 знаков").arg(kMaxConditionLength)};
        }
        return text;
    }

    // One level deeper for the life of the guard.
    struct Deeper {
        explicit Deeper(int& depth) : depth_(depth) {
            // Each "not" and each "(" holds one level; leaving the rule gives it back through the
            // destructor.
            if (++depth_ > kMaxConditionDepth) {
                throw ConditionError{QStringLiteral("скобки и «not» вложены глубже %1 уровней")
                                         .arg(kMaxConditionDepth)};
            }
        }
        ~Deeper() { --depth_; }
        int& depth_;
    };

    const Token& peek() const { return tokens_[at_]; }
    // Once at End it stays there, so repeated take() keeps returning End.
    const Token& take() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }

    // Precedence: "not" binds tighter than "and", which binds tighter than "or".
    bool anyOf() {
        bool value = allOf();
        while (peek().kind == Token::Or) {
            take();
            // The right side is parsed before the || so it always runs, consuming its tokens and
            // reporting its errors even when the result is already true.
            value = allOf() || value;
        }
        return value;
    }

    bool allOf() {
        bool value = negation();
        while (peek().kind == Token::And) {
            take();
            // Same order as in anyOf: the right operand is always parsed.
            value = negation() && value;
        }
        return value;
    }

    bool negation() {
        if (peek().kind != Token::Not) return comparison();
        const Deeper guard(depth_);
        take();
        return !negation();
    }

    bool comparison() {
        if (peek().kind == Token::Open) {
            const Deeper guard(depth_);
            take();
            const bool value = anyOf();
            if (take().kind != Token::Close)
                throw ConditionError{QStringLiteral("не закрыта скобка «(»")};
            return value;
        }
        const QString left = value();
        // A lone value with no operator is tested by truthy().
        if (peek().kind != Token::Op) return truthy(left);
        const QString op = take().text;
        return compare(left, op, value());
    }

    QString value() {
        const Token& token = take();
        if (token.kind == Token::Value) return token.text;
        if (token.kind == Token::Expression)
            return context_ ? evaluate(token.text, *context_) : QString();
        if (token.kind == Token::End) throw ConditionError{QStringLiteral("условие обрывается")};
        throw ConditionError{QStringLiteral("неуместное «%1»").arg(token.text)};
    }

    std::vector<Token> tokens_;
    size_t at_ = 0;
    int depth_ = 0;
    const EvalContext* context_;
};

}  // namespace

bool conditionHolds(const QString& condition, const EvalContext& context) {
    if (condition.trimmed().isEmpty()) return true;
    try {
        return Condition(condition, &context).run();
    } catch (const ConditionError&) {
        // An unreadable condition lets the item print, the same as an empty one.
        return true;
    }
}

QString conditionError(const QString& condition) {
    if (condition.trimmed().isEmpty()) return {};
    try {
        // A null context checks the form only; no expression is evaluated.
        Condition(condition, nullptr).run();
        return {};
    } catch (const ConditionError& e) {
        // A message box cannot show megabytes: a long condition is named by its start.
        constexpr qsizetype kShown = 200;
        const QString shown =
            condition.size() > kShown ? condition.left(kShown) + QStringLiteral("…") : condition;
        return QStringLiteral("Условие печати «%1» не читается: %2.").arg(shown, e.what);
    }
}

// The built-in names handled by builtin(), plus the two aggregate forms applied to fsumm.
QStringList builtinNames() {
    return {QStringLiteral("PAGE"),        QStringLiteral("PAGES"),
            QStringLiteral("DATE"),        QStringLiteral("TITLE"),
            QStringLiteral("CONTINUED"),   QStringLiteral("SUM(fsumm)"),
            QStringLiteral("TOTAL(fsumm)")};
}

}  // namespace report
