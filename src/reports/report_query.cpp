/*
 * Reads the data the three reports need through the reports window's lists and shapes it:
 * gatherProject builds the project, object and kit-line tree for the text and spreadsheet reports,
 * and gatherPrinted builds the flat kit-line table, the object costs and the left-out count for
 * the printed one. sumsWithCoefficients spreads each object's rounded Σ sum × coefficient over its
 * lines in whole kopecks with exact 128-bit arithmetic. isItemless decides which lines the printed
 * report may drop.
 */
#include "reports/report_query.h"

#include <QHash>
#include <algorithm>

#include "store/app_error.h"
#include "store/sql_list.h"
#include "store/textnum.h"

namespace {

// Every caller reads rows by index up to rowCount(), which is why fetchAll() must follow open().
void readAll(SqlList& list, const QString& sql, const QStringList& parameters = {}) {
    list.setQueryText(sql, parameters);
    list.open();
    list.fetchAll();
}

// Copies every column by name as its stored text; the row's _id goes into id.
ReportKitLine kitLineAt(const SqlList& list, int row) {
    const auto text = [&](QStringView field) { return list.value(row, field); };
    return {.id = text(u"_id"),
            .fdescr_pro = text(u"fdescr_pro"),
            .fizm = text(u"fizm"),
            .fquantity = text(u"fquantity"),
            .fcena = text(u"fcena"),
            .fskidka = text(u"fskidka"),
            .fsumm = text(u"fsumm"),
            .ffirm = text(u"ffirm"),
            .fgroup = text(u"fgroup"),
            .fdescr_f = text(u"fdescr_f"),
            .fproject = text(u"fproject"),
            .fobject = text(u"fobject"),
            .farticul = text(u"farticul"),
            .fmodel = text(u"fmodel"),
            .fvaluta = text(u"fvaluta")};
}

QString objectsOfProject(qint64 projectId) {
    // The id is a number, so it is written into the statement rather than passed as a parameter.
    return "select * from tobjects where fproject=" + QString::number(projectId);
}

}  // namespace

ReportSubject currentSubject(const SqlList& projects) {
    const qint64 id = requireId(projects, QStringLiteral("Не выбран проект"));
    return {id, projects.field(u"fdescr"), projects.field(u"fsumm")};
}

ReportProject gatherProject(const ReportSubject& subject, SqlList& objects, SqlList& kitLines) {
    ReportProject project{subject.id, subject.fdescr, subject.fsumm, {}};
    readAll(objects, objectsOfProject(subject.id));
    const QString projectName = textnum::trimmed(subject.fdescr);
    // The object rows are copied out before any kit-line query, so the loop below works only on
    // the copies.
    for (int row = 0; row < objects.rowCount(); ++row) {
        ReportObject object;
        object.id = objects.value(row, u"_id").toLongLong();
        object.fdescr = objects.value(row, u"fdescr");
        object.fsumm = objects.value(row, u"fsumm");
        // A count that is not a number reads as 0, which is what QString::toLongLong returns on
        // failure.
        object.fquantity = objects.value(row, u"fquantity").toLongLong();
        project.objects.push_back(std::move(object));
    }
    for (ReportObject& object : project.objects) {
        // One statement per object, with the project name trimmed at both ends and the object name
        // at its start only; two objects of the same name therefore get the same lines.
        readAll(kitLines, "select * from tmy_complects where fproject=? and fobject=?",
                {projectName, textnum::trimmedStart(object.fdescr)});
        for (int row = 0; row < kitLines.rowCount(); ++row)
            object.lines.push_back(kitLineAt(kitLines, row));
    }
    return project;
}

bool isItemless(const QString& fdescr_f, const QString& fsumm) {
    const QStringView item = textnum::trimmedView(fdescr_f);
    // A line naming a real item, anything but empty or «нэт» after trimming, is kept whatever its
    // sum.
    if (!item.isEmpty() && item != u"нэт") return false;
    if (textnum::trimmedView(fsumm).isEmpty()) return true;
    // A sum that is not a number reads as nullopt, which does not equal 0, so such a line is kept;
    // a sum written as zero is dropped.
    return textnum::readFixed(fsumm) == 0;
}

namespace {

using Wide = __int128;
// Products of two four-decimal amounts are in hundred-millionths; a kopeck is a million.
constexpr Wide kKopeck = 1000000;

// C++ division truncates toward zero; this steps one down when the remainder is non-zero and the
// signs differ, so −7 / 2 gives −4 instead of −3.
Wide floorDiv(Wide a, Wide b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Nearest, ties to the even neighbour.
Wide roundDiv(Wide a, Wide b) {
    const Wide low = floorDiv(a, b);
    const Wide twice = 2 * (a - low * b);
    // twice compares the remainder with half of b without halving it: 2.5 gives 2, 3.5 gives 4,
    // 2.6 gives 3.
    if (twice > b || (twice == b && low % 2 != 0)) return low + 1;
    return low;
}

// Gives the default for empty text and readFixed's result otherwise, which is nullopt for text
// that is not a number.
std::optional<qint64> fixedOr(const QString& text, qint64 whenEmpty) {
    if (textnum::trimmedView(text).isEmpty()) return whenEmpty;
    return textnum::readFixed(text);
}

}  // namespace

QStringList sumsWithCoefficients(const std::vector<KitLineSum>& lines) {
    // One empty text per line to start with; lines skipped below keep it.
    QStringList shown(qsizetype(lines.size()));
    std::vector<std::optional<Wide>> exact(lines.size());
    QHash<QString, std::vector<size_t>> byObject;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto sum = fixedOr(lines[i].fsumm, 0);
        // 10000 is a coefficient of 1 in four decimals, which is what an empty coefficient counts
        // as.
        const auto coefficient = fixedOr(lines[i].fskidka, 10000);
        if (!sum || !coefficient) continue;
        // The exact product of two 64-bit values always fits in 128 bits.
        exact[i] = Wide(*sum) * Wide(*coefficient);
        // Lines are grouped by trimmed object name; QHash order does not matter, as each group
        // writes only its own positions.
        byObject[textnum::trimmed(lines[i].fobject)].push_back(i);
    }
    for (const std::vector<size_t>& group : std::as_const(byObject)) {
        Wide total = 0;
        Wide roundedDown = 0;
        std::vector<Wide> kopecks;
        for (size_t i : group) {
            total += *exact[i];
            // Each line starts at its product rounded down to the kopeck; what is left over is the
            // fraction the sort below ranks.
            kopecks.push_back(floorDiv(*exact[i], kKopeck));
            roundedDown += kopecks.back();
        }
        // The lines to round up: the largest fractions of a kopeck first, in line order on ties.
        std::vector<size_t> order(group.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return *exact[group[a]] - kopecks[a] * kKopeck >
                   *exact[group[b]] - kopecks[b] * kKopeck;
        });
        // How many lines go up one kopeck: the total rounded to the kopeck minus the rounded-down
        // sum, which lies between 0 and the group's size. Example: three lines of 0.3333 × 1 floor
        // to 33 kopecks each, 99 in all, while the total 99.99 kopecks rounds to 100, so the first
        // line shows 0.34 and the others 0.33.
        const Wide up = roundDiv(total, kKopeck) - roundedDown;
        for (Wide k = 0; k < up && k < Wide(order.size()); ++k) ++kopecks[order[size_t(k)]];
        for (size_t k = 0; k < group.size(); ++k)
            shown[qsizetype(group[k])] = textnum::writeFixed(qint64(kopecks[k] * 100));
    }
    return shown;
}

PrintedData gatherPrinted(const ReportSubject& subject, SqlList& objects, SqlList& kitLines,
                          const PrintOptions& options) {
    readAll(objects, " select * from tobjects where fproject=" + QString::number(subject.id));
    std::vector<ObjectCost> costs;
    costs.reserve(size_t(objects.rowCount()));
    for (int row = 0; row < objects.rowCount(); ++row)
        costs.push_back({objects.value(row, u"fdescr"), objects.value(row, u"fsumm"),
                         objects.value(row, u"fquantity").toLongLong()});

    // Here the project name goes in exactly as stored, unlike gatherProject, and the lines of all
    // objects come in one list.
    readAll(kitLines, "select * from tmy_complects where fproject=?", {subject.fdescr});
    const QStringList fields = report::kitLineFields();
    std::vector<KitLineSum> sums;
    // sums[row] lines up with kitLines row by row, which the loop below relies on for isItemless
    // and the coefficient column.
    for (int row = 0; row < kitLines.rowCount(); ++row) {
        sums.push_back({kitLines.value(row, u"fobject"), kitLines.value(row, u"fsumm"),
                        kitLines.value(row, u"fskidka")});
    }
    const QStringList withCoefficients = sumsWithCoefficients(sums);
    auto lines = std::make_shared<report::TableDataSet>(fields, std::vector<QStringList>{});
    int leftOut = 0;
    for (int row = 0; row < kitLines.rowCount(); ++row) {
        if (options.withoutItemless &&
            isItemless(kitLines.value(row, u"fdescr_f"), sums[size_t(row)].fsumm)) {
            // A line left out is only counted, for the report's left-out notice.
            ++leftOut;
            continue;
        }
        QStringList values;
        for (const QString& field : fields) {
            // The coefficient column takes the computed text; every other field is the stored
            // text.
            values << (field == report::kSumWithCoefficientField ? withCoefficients[row]
                                                                 : kitLines.value(row, field));
        }
        lines->addRow(std::move(values));
    }
    return {std::move(lines), std::move(costs), subject.fsumm, leftOut};
}
