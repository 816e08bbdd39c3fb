/*
 * Gives the designer index-based access to a template's bands and builds the caption shown beside
 * each band. An index is a position in layout.bands, so removeBand shifts every later index down
 * by one.
 */
#include "reports/print/design_bands.h"

namespace report {

int bandCount(const ReportTemplate& layout) { return int(layout.bands.size()); }

// Neither accessor checks the index: it must lie in [0, bandCount).
const Band& bandAt(const ReportTemplate& layout, int index) { return layout.bands[size_t(index)]; }

Band& bandAt(ReportTemplate& layout, int index) { return layout.bands[size_t(index)]; }

int bandIndexOf(const ReportTemplate& layout, BandKind kind) {
    for (int i = 0; i < bandCount(layout); ++i)
        if (bandAt(layout, i).kind == kind) return i;
    return -1;
}

void removeBand(ReportTemplate& layout, int index) {
    layout.bands.erase(layout.bands.begin() + index);
}

QString bandCaption(const ReportTemplate& layout, int index) {
    const Band& band = bandAt(layout, index);
    QString name = bandKindCaption(band.kind);
    // Group bands are numbered from 1 by level and show their group's expression when it is not
    // empty, e.g. a caption ending "2: [fobject]".
    if (band.kind == BandKind::GroupHeader || band.kind == BandKind::GroupFooter) {
        const QString expression = layout.groupExpression(band.groupLevel);
        name += QStringLiteral(" %1").arg(band.groupLevel + 1);
        if (!expression.isEmpty()) name += QStringLiteral(": ") + expression;
    }
    // The repeat mark is shown only on group headers, even when another band carries the flag.
    if (band.repeatOnEveryPage && band.kind == BandKind::GroupHeader)
        name += QStringLiteral("\n• на каждой странице");
    if (band.startNewPage) name += QStringLiteral("\n• с новой страницы");
    if (!band.printIf.isEmpty()) name += QStringLiteral("\n• если ") + band.printIf;
    return name;
}

}  // namespace report
