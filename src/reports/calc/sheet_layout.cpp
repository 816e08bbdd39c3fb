/*
 * Turns a project into the ordered list of SheetOp records that a back end plays into a Calc
 * sheet, and refuses the whole export when exportProblems() finds numbers that cannot be read.
 * layoutProject() drives it. It writes a header row, then one block per object (a heading, the kit
 * lines, a bold total row). Five rows below the last block come the project title, a summary table
 * with one line per object, and the project total. SheetWriter only appends ops in call order, so
 * each helper must emit a cell's formats before its content; row numbers are passed from block to
 * block by hand.
 */
#include "reports/calc/sheet_layout.h"

#include "reports/project_cost_check.h"
#include "reports/report_query.h"
#include "store/app_error.h"
#include "store/textnum.h"

#include <array>
#include <optional>

namespace {

// Points for the header row, the project title and the grand total.
constexpr double kTitlePoints = 12;
constexpr double kSummaryHeaderPoints = 10;
// In 1/100 mm, the unit SheetOp uses for Width, so column A is 100 mm wide; also the default of
// SheetWriter::width.
constexpr double kNameColumnWidth = 10000;
// Columns that show money, as wide as a grouped bold total of billions with its
// kopecks; narrower, Calc shows ### in place of the figure.
constexpr double kMoneyColumnWidth = 5000;

// Collects SheetOp records in exactly the order its methods are called. The A1 name is one column
// letter plus the row number, so only single-letter columns can be addressed.
class SheetWriter {
  public:
    void bold(QChar column, int row) { add(SheetOp::Bold, column, row, {}, 0); }
    void size(QChar column, int row, double points) { add(SheetOp::Size, column, row, {}, points); }
    void width(QChar column, int row, double width = kNameColumnWidth) {
        add(SheetOp::Width, column, row, {}, width);
    }
    void money(QChar column, int row) { add(SheetOp::Money, column, row, {}, 0); }
    void plain(QChar column, int row) { add(SheetOp::Number, column, row, {}, 0); }
    // Fit applies to the whole column, so the op carries row 1 only to have a cell name.
    void fit(QChar column) { add(SheetOp::Fit, column, 1, {}, 0); }
    void text(QChar column, int row, const QString& text) {
        add(SheetOp::Text, column, row, text, 0);
    }
    void formula(QChar column, int row, const QString& formula) {
        add(SheetOp::Formula, column, row, formula, 0);
    }
    // An empty optional leaves the cell empty: the number could not be computed.
    void value(QChar column, int row, std::optional<double> number) {
        if (number) add(SheetOp::Value, column, row, {}, *number);
    }

    // Moves the ops out, so it is called once, after everything is written.
    std::vector<SheetOp> take() { return std::move(ops_); }

  private:
    void add(SheetOp::Kind kind, QChar column, int row, const QString& text, double number) {
        ops_.push_back({kind, column + QString::number(row), text, number});
    }

    std::vector<SheetOp> ops_;
};

// The same A1 name SheetWriter builds, for use inside formula text.
QString cell(QChar column, int row) { return column + QString::number(row); }

// Empty when either number is missing or the divisor is zero, so a line with quantity 0 gets no
// unit price instead of a division by zero. For example, sum 100 and quantity 3 give 33.333…, kept
// unrounded.
std::optional<double> quotient(std::optional<double> dividend, std::optional<double> divisor) {
    if (!dividend || !divisor || *divisor == 0) return std::nullopt;
    return *dividend / *divisor;
}

// Row 1 holds eight bold titles in A to H. A gets the name width and B, D, F and H the money
// width; C, E and G are left to the final Fit.
void writeHeaderRow(SheetWriter& out) {
    static const std::array<QString, 8> titles = {
        QStringLiteral("Наименование"), QStringLiteral("Ед. изм."), QStringLiteral("Колич."),
        QStringLiteral("Цена."),        QStringLiteral("Коэф.1"),   QStringLiteral("Сумма"),
        QStringLiteral("Коэф.2"),       QStringLiteral("Стоимость")};
    for (int i = 0; i < int(titles.size()); ++i) {
        // i runs from 0 to 7, giving the letters A to H.
        const QChar column(u'A' + i);
        out.bold(column, 1);
        out.size(column, 1, kTitlePoints);
        if (column == u'A') out.width(column, 1);
        // B, D, F and H hold money in the blocks or in the summary.
        if (QStringView(u"BDFH").contains(column)) out.width(column, 1, kMoneyColumnWidth);
        out.text(column, 1, titles[i]);
    }
}

// A documentation line the kit gave no item (a section title, a line left unmatched): its
// name as the design states it, and no price, sum or formula, so that the block's sum
// takes nothing from it, as the object's cost does not.
void writeItemlessLine(SheetWriter& out, const ReportKitLine& line, int row) {
    out.text(u'A', row, QStringLiteral("Без позиции: ") + textnum::trimmed(line.fdescr_pro));
    out.text(u'B', row, textnum::trimmed(line.fizm));
    // As everywhere, the format op precedes the value; an unreadable quantity leaves C formatted
    // but empty.
    out.plain(u'C', row);
    out.value(u'C', row, textnum::read(line.fquantity));
}

// The line's numbers were checked by exportProblems(); a line whose quantity and sum
// are both zero has no unit price.
void writeKitLine(SheetWriter& out, const ReportKitLine& line, int row) {
    // Such a line gets no D, E or F, so the block's sum formula finds nothing in it.
    if (isItemless(line.fdescr_f, line.fsumm)) return writeItemlessLine(out, line, row);
    const auto quantity = textnum::read(line.fquantity);
    out.text(u'A', row, textnum::trimmed(line.fdescr_f));
    out.text(u'B', row, textnum::trimmed(line.fizm));
    out.plain(u'C', row);
    out.value(u'C', row, quantity);
    out.money(u'D', row);
    // Unrounded, so the F formula C×D×E gives back the stored sum times the coefficient. For
    // example, sum 100, quantity 3 and coefficient 1.1 give F ≈ 110.
    out.value(u'D', row, quotient(textnum::read(line.fsumm), quantity));
    out.plain(u'E', row);
    out.value(u'E', row, textnum::read(line.fskidka));
    out.money(u'F', row);
    // F is a formula rather than a value, so a change to C, D or E in Calc flows into the line and
    // the block total.
    out.formula(u'F', row,
                QStringLiteral("=product(%1;%2;%3)")
                    .arg(cell(u'C', row), cell(u'D', row), cell(u'E', row)));
}

// Writes one object's block from its heading row; returns the row of its total.
int writeObjectBlock(SheetWriter& out, const ReportObject& object, int heading) {
    out.bold(u'A', heading);
    out.text(u'A', heading, textnum::trimmed(object.fdescr));
    // row is advanced before each line is written, so the lines fill heading+1 onward.
    int row = heading;
    for (const ReportKitLine& line : object.lines) writeKitLine(out, line, ++row);

    // Without kit lines the sum covers the one empty row under the heading.
    const int total = object.lines.empty() ? heading + 2 : row + 1;
    out.bold(u'F', total);
    out.bold(u'G', total);
    out.bold(u'H', total);
    out.money(u'F', total);
    out.money(u'H', total);
    out.formula(u'F', total,
                QStringLiteral("=sum(%1:%2)").arg(cell(u'F', heading + 1), cell(u'F', total - 1)));
    out.plain(u'G', total);
    // G is written as the value 1, so H = F × G shows the block sum until G is changed in the
    // sheet.
    out.value(u'G', total, 1);
    out.formula(u'H', total,
                QStringLiteral("=product(%1;%2)").arg(cell(u'F', total), cell(u'G', total)));
    // The caller puts the next heading on the row after this one.
    return total;
}

// No money widths are set here, because B and D already received them in row 1.
void writeSummaryHeader(SheetWriter& out, int row) {
    static const std::array<QString, 4> titles = {
        QStringLiteral("Наименование"), QStringLiteral("Стоимость (с НДС) руб."),
        QStringLiteral("Колич. шт."), QStringLiteral("Сумма (с НДС) руб.")};
    for (int i = 0; i < int(titles.size()); ++i) {
        const QChar column(u'A' + i);
        out.bold(column, row);
        out.size(column, row, kSummaryHeaderPoints);
        if (column == u'A') out.width(column, row);
        out.text(column, row, titles[i]);
    }
}

// D is cost × count rounded to cents by textnum::roundCents, while B shows the cost as read.
// exportProblems() has already stopped any object whose cost readFixed cannot read.
void writeSummaryLine(SheetWriter& out, const ReportObject& object, int row) {
    const auto cost = textnum::read(object.fsumm);
    out.text(u'A', row, object.fdescr);
    out.money(u'B', row);
    out.value(u'B', row, cost);
    out.plain(u'C', row);
    out.value(u'C', row, double(object.fquantity));
    out.money(u'D', row);
    out.value(u'D', row, textnum::roundCents(*cost * double(object.fquantity)));
}

// Trimmed text in «», the way names and bad values appear in problem messages.
QString quoted(const QString& text) { return QStringLiteral("«%1»").arg(textnum::trimmed(text)); }

// The faults of one kit line, each naming the text that cannot be read.
QStringList kitLineProblems(const ReportKitLine& line) {
    QStringList found;
    // what: the number's name; blank: what is said of it when it is empty.
    const auto check = [&](const QString& text, const QString& what, const QString& blank) {
        if (textnum::readFixed(text)) return;
        if (textnum::trimmed(text).isEmpty())
            found << blank;
        else
            found << QStringLiteral("%1 %2 не число").arg(what, quoted(text));
    };
    check(line.fquantity, QStringLiteral("количество"), QStringLiteral("количество не указано"));
    check(line.fsumm, QStringLiteral("сумма"), QStringLiteral("сумма не рассчитана"));
    check(line.fskidka, QStringLiteral("коэффициент"), QStringLiteral("коэффициент не указан"));
    const auto quantity = textnum::readFixed(line.fquantity);
    const auto sum = textnum::readFixed(line.fsumm);
    // Quantity 0 with sum 0 passes, and the line simply has no unit price. With any other sum, D
    // would stay empty and F would drop a sum that the object's cost counts.
    if (quantity && sum && *quantity == 0 && *sum != 0)
        found << QStringLiteral("количество 0 при сумме %1").arg(quoted(line.fsumm));
    return found;
}

}  // namespace

// Line faults come first, object by object, then every object whose cost cannot be read, then the
// project's cost. Itemless lines are skipped because writeItemlessLine writes no sum for them. The
// line number counts all of the object's lines from 1, itemless ones included.
QStringList exportProblems(const ReportProject& project) {
    QStringList problems;
    for (const ReportObject& object : project.objects) {
        for (size_t i = 0; i < object.lines.size(); ++i) {
            const ReportKitLine& line = object.lines[i];
            if (isItemless(line.fdescr_f, line.fsumm)) continue;
            const QStringList faults = kitLineProblems(line);
            if (faults.isEmpty()) continue;
            problems << QStringLiteral("объект %1, строка %2 комплекта %3: %4")
                            .arg(quoted(object.fdescr), QString::number(i + 1),
                                 quoted(line.fdescr_f), faults.join(QStringLiteral(", ")));
        }
    }
    for (const ReportObject& object : project.objects) {
        if (textnum::readFixed(object.fsumm)) continue;
        problems << (textnum::trimmed(object.fsumm).isEmpty()
                         ? QStringLiteral("объект %1: стоимость объекта не рассчитана")
                               .arg(quoted(object.fdescr))
                         : QStringLiteral("объект %1: стоимость объекта %2 не число")
                               .arg(quoted(object.fdescr), quoted(object.fsumm)));
    }
    if (!textnum::readFixed(project.fsumm)) {
        problems << (textnum::trimmed(project.fsumm).isEmpty()
                         ? QStringLiteral("проект %1: стоимость проекта не рассчитана")
                               .arg(quoted(project.fdescr))
                         : QStringLiteral("проект %1: стоимость проекта %2 не число")
                               .arg(quoted(project.fdescr), quoted(project.fsumm)));
    }
    return problems;
}

namespace {

// Long lists are cut: the user mends the first ones and exports again.
constexpr qsizetype kProblemsShown = 15;

[[noreturn]] void throwProblems(const ReportProject& project, const QStringList& problems) {
    // For example, 20 problems show the first 15 plus a line counting the other 5.
    QStringList shown = problems.mid(0, kProblemsShown);
    if (problems.size() > kProblemsShown)
        shown << QStringLiteral("… и ещё %1").arg(problems.size() - kProblemsShown);
    // The message names the project, lists the shown problems as bullets, and asks the user to
    // mend, save and recalculate before exporting again.
    throw AppError(
        QStringLiteral("Вывод в Calc остановлен: в проекте %1 есть числа, которые нельзя "
                       "прочитать, и итоги таблицы были бы неверны. Документ Calc не создан.\n\n"
                       "%2\n\nИсправьте строки в окне «Комплектация», запишите комплект в базу "
                       "данных, рассчитайте объект и проект и повторите вывод.")
            .arg(quoted(project.fdescr),
                 QStringLiteral("• ") + shown.join(QStringLiteral("\n• "))));
}

}  // namespace

// The first character is the column and the rest is the row: "H10" gives {7, 9}, "A1" gives {0,
// 0}.
CellIndex cellIndex(QStringView a1) { return {a1.front().unicode() - u'A', a1.mid(1).toInt() - 1}; }

QString sheetName(const ReportProject& project) {
    QString name = QStringLiteral("Проект ") + textnum::trimmed(project.fdescr);
    for (QChar& c : name) {
        if (QStringView(u":\\/?*[]").contains(c)) c = u'_';
    }
    if (name.endsWith(u'\'')) name.back() = u'_';
    return name;
}

std::vector<SheetOp> layoutProject(const ReportProject& project) {
    // Checked before any op is made: an unreadable number throws AppError and nothing reaches
    // Calc.
    if (const QStringList problems = exportProblems(project); !problems.isEmpty())
        throwProblems(project, problems);
    SheetWriter out;
    writeHeaderRow(out);

    // Row 1 is the header, so the first heading lands on row 2.
    int lastTotal = 1;
    for (const ReportObject& object : project.objects)
        lastTotal = writeObjectBlock(out, object, lastTotal + 1);

    // Four empty rows separate the last block, or the header when there are no objects, from the
    // project title.
    const int title = lastTotal + 5;
    out.size(u'A', title, kTitlePoints);
    out.bold(u'A', title);
    out.text(u'A', title, QStringLiteral("Проект ") + textnum::trimmed(project.fdescr));

    writeSummaryHeader(out, title + 1);
    int row = title + 1;
    for (const ReportObject& object : project.objects) writeSummaryLine(out, object, ++row);

    // One empty row between the objects and the total, two when there are none.
    const int total = project.objects.empty() ? lastTotal + 9 : row + 2;
    out.size(u'C', total, kTitlePoints);
    out.bold(u'C', total);
    out.text(u'C', total, QStringLiteral("ИТОГО (с НДС) руб. "));
    out.size(u'D', total, kTitlePoints);
    out.bold(u'D', total);
    out.money(u'D', total);
    // The stored project cost rather than a formula over column D, so the sheet shows what is
    // stored even when it disagrees.
    out.value(u'D', total, textnum::read(project.fsumm));
    // Only a disagreement found by checkProjectCost adds the bold notice.
    if (const ProjectCostCheck check = checkProjectCost(project); !check.agrees()) {
        out.bold(u'A', total + 2);
        out.text(u'A', total + 2, check.notice);
    }
    // Fit comes after all content, so the widening sees the final figures; A keeps its fixed
    // width.
    for (QChar column = u'B'; column <= u'H'; column = QChar(column.unicode() + 1)) out.fit(column);
    return out.take();
}
