#include "reports/engine/report_template.h"

#include <algorithm>
#include <array>

namespace report {

namespace {

struct KindNames {
    BandKind kind;
    const char* key;
    const char* caption;
};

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

const Band* ReportTemplate::band(BandKind kind) const {
    const auto it =
        std::find_if(bands.begin(), bands.end(), [kind](const Band& b) { return b.kind == kind; });
    return it == bands.end() ? nullptr : &*it;
}

Band* ReportTemplate::band(BandKind kind) {
    return const_cast<Band*>(std::as_const(*this).band(kind));
}

std::optional<int> ReportTemplate::addBand(BandKind kind, double height) {
    if (band(kind)) return std::nullopt;
    const auto at =
        std::find_if(bands.begin(), bands.end(), [kind](const Band& b) { return b.kind > kind; });
    Band added;
    added.kind = kind;
    added.height = height;
    const auto inserted = bands.insert(at, added);
    return int(inserted - bands.begin());
}

QString bandKindKey(BandKind kind) { return QString::fromLatin1(kKinds[size_t(kind)].key); }

std::optional<BandKind> bandKindFromKey(QStringView key) {
    for (const auto& k : kKinds)
        if (key == QLatin1String(k.key)) return k.kind;
    return std::nullopt;
}

QString bandKindCaption(BandKind kind) { return QString::fromUtf8(kKinds[size_t(kind)].caption); }

}  // namespace report
