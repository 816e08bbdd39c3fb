/*
 * Keeps the template's bands in page order, adds and removes group levels together with their
 * bands, and maps band kinds and paper sizes to and from their file keys and captions. addBand
 * finds its insertion point with bandBefore, so bands stays sorted as long as bands are added
 * through it. removeGroup renumbers the remaining group bands so that each groupLevel still
 * indexes groups. PageSetup converts between named paper sizes and the millimetre width and height
 * the layout uses.
 */
#include "reports/engine/report_template.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace report {

namespace {

// One row of the band kind table: the enum value, its key in the template file and its caption.
struct KindNames {
    BandKind kind;
    const char* key;
    const char* caption;
};

// bandKindKey and bandKindCaption index this table by the enum's integer value, so the rows must
// stay in BandKind order.
constexpr std::array<KindNames, BandKindCount> kKinds{{
    {BandKind::ReportTitle, "report-title", "Заголовок отчёта"},
    {BandKind::PageHeader, "page-header", "Заголовок страницы"},
    {BandKind::GroupHeader, "group-header", "Заголовок группы"},
    {BandKind::Data, "data", "Данные"},
    {BandKind::GroupFooter, "group-footer", "Итог группы"},
    {BandKind::Summary, "summary", "Итог отчёта"},
    {BandKind::PageFooter, "page-footer", "Подвал страницы"},
}};

}  // namespace

// Kinds compare by enum order, which is page order; within a kind only group bands differ in
// level. Example: headers of levels 0 and 1 sort as 0 then 1, while footers of levels 0 and 1 sort
// as 1 then 0.
bool bandBefore(const Band& a, const Band& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    // Footers close the inner group first.
    if (a.kind == BandKind::GroupFooter) return a.groupLevel > b.groupLevel;
    return a.groupLevel < b.groupLevel;
}

// Linear search. Non-group bands are stored at level 0, so callers must pass 0 for them.
const Band* ReportTemplate::band(BandKind kind, int groupLevel) const {
    const auto it = std::find_if(bands.begin(), bands.end(), [&](const Band& b) {
        return b.kind == kind && b.groupLevel == groupLevel;
    });
    return it == bands.end() ? nullptr : &*it;
}

// Reuses the const lookup; the found band belongs to this non-const template, so its constness is
// cast away.
Band* ReportTemplate::band(BandKind kind, int groupLevel) {
    return const_cast<Band*>(std::as_const(*this).band(kind, groupLevel));
}

std::optional<int> ReportTemplate::addBand(BandKind kind, double height, int groupLevel) {
    const bool grouping = kind == BandKind::GroupHeader || kind == BandKind::GroupFooter;
    // Forcing non-group kinds to level 0 means a second Data band asked for at level 3 finds the
    // existing Data band and is refused.
    if (!grouping) groupLevel = 0;
    // Negative levels and duplicates are refused before anything changes.
    if (groupLevel < 0 || band(kind, groupLevel)) return std::nullopt;
    // Gives the new band's level an entry in groups; any levels added here get empty expressions.
    if (grouping && size_t(groupLevel) >= groups.size()) groups.resize(size_t(groupLevel) + 1);
    Band added;
    added.kind = kind;
    added.groupLevel = groupLevel;
    added.height = height;
    // Inserts before the first band the new one precedes. Example: adding footer 0 to [Data,
    // footer 1, Summary] stops at Summary and returns 2, giving [Data, footer 1, footer 0,
    // Summary].
    const auto at = std::find_if(bands.begin(), bands.end(),
                                 [&](const Band& b) { return bandBefore(added, b); });
    const auto inserted = bands.insert(at, added);
    return int(inserted - bands.begin());
}

QString ReportTemplate::groupExpression(int level) const {
    // An out-of-range level gives an empty expression rather than failing.
    return level >= 0 && size_t(level) < groups.size() ? groups[size_t(level)].expression
                                                       : QString();
}

void ReportTemplate::setGroupExpression(int level, const QString& expression) {
    // Negative levels are ignored; gaps below the level are filled with empty expressions.
    if (level < 0) return;
    if (size_t(level) >= groups.size()) groups.resize(size_t(level) + 1);
    groups[size_t(level)].expression = expression;
}

// Appends the innermost level only; no header or footer band is created for it.
int ReportTemplate::addGroup(const QString& expression) {
    groups.push_back({expression});
    return int(groups.size()) - 1;
}

void ReportTemplate::removeGroup(int level) {
    // Out-of-range levels are ignored.
    if (level < 0 || size_t(level) >= groups.size()) return;
    groups.erase(groups.begin() + level);
    const auto grouping = [](const Band& b) {
        return b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter;
    };
    // Drops the removed level's header and footer first, then shifts inner levels out by one.
    // Example: removing level 1 of three leaves the old level 2 bands at level 1, matching groups
    // after the erase.
    std::erase_if(bands, [&](const Band& b) { return grouping(b) && b.groupLevel == level; });
    for (Band& b : bands)
        if (grouping(b) && b.groupLevel > level) --b.groupLevel;
}

QSizeF paperSizeMm(PaperSize paper) {
    switch (paper) {
        case PaperSize::A4:
            return {210, 297};
        case PaperSize::A3:
            return {297, 420};
        case PaperSize::A5:
            return {148, 210};
        case PaperSize::Letter:
            return {215.9, 279.4};
        case PaperSize::Custom:
            break;
    }
    // Custom gives an empty size; setPaper and recognisePaper test for it with isEmpty.
    return {};
}

namespace {

// Shared by paperKey, paperFromKey and recognisePaper; recognisePaper tries the sizes in this
// order and takes the first match.
constexpr std::array<std::pair<PaperSize, const char*>, 5> kPapers{{
    {PaperSize::A4, "A4"},
    {PaperSize::A3, "A3"},
    {PaperSize::A5, "A5"},
    {PaperSize::Letter, "Letter"},
    {PaperSize::Custom, "Custom"},
}};

}  // namespace

QString paperKey(PaperSize paper) {
    for (const auto& [p, key] : kPapers)
        if (p == paper) return QString::fromLatin1(key);
    // Reached only for a value missing from kPapers.
    return QStringLiteral("Custom");
}

std::optional<PaperSize> paperFromKey(QStringView key) {
    for (const auto& [p, name] : kPapers)
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return p;
    return std::nullopt;
}

void PageSetup::setPaper(PaperSize newPaper, Orientation newOrientation) {
    paper = newPaper;
    orientation = newOrientation;
    QSizeF size = paperSizeMm(newPaper);
    if (size.isEmpty()) {
        // A custom sheet keeps its size; the orientation only says which side is longer.
        size = QSizeF(std::min(width, height), std::max(width, height));
    }
    // Named sizes are portrait, so landscape swaps them: A4 becomes 297 x 210. Example for Custom:
    // 300 x 200 is first ordered to 200 x 300, then portrait keeps it and landscape turns it back
    // to 300 x 200.
    if (newOrientation == Orientation::Landscape) size.transpose();
    width = size.width();
    height = size.height();
}

void PageSetup::recognisePaper() {
    // Allows half a millimetre on each side, either way round, so 210.3 x 296.8 is still A4.
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.5; };
    // Orientation comes only from which side is longer; a square page counts as portrait.
    orientation = width > height ? Orientation::Landscape : Orientation::Portrait;
    for (const auto& [p, key] : kPapers) {
        const QSizeF size = paperSizeMm(p);
        // Skips Custom, whose size is empty.
        if (size.isEmpty()) continue;
        if ((near(width, size.width()) && near(height, size.height())) ||
            (near(width, size.height()) && near(height, size.width()))) {
            paper = p;
            return;
        }
    }
    paper = PaperSize::Custom;
}

// Indexes the table directly by the enum value.
QString bandKindKey(BandKind kind) { return QString::fromLatin1(kKinds[size_t(kind)].key); }

std::optional<BandKind> bandKindFromKey(QStringView key) {
    for (const auto& k : kKinds)
        if (key == QLatin1String(k.key)) return k.kind;
    return std::nullopt;
}

// The captions are stored as UTF-8 in the source, hence fromUtf8.
QString bandKindCaption(BandKind kind) { return QString::fromUtf8(kKinds[size_t(kind)].caption); }

}  // namespace report
