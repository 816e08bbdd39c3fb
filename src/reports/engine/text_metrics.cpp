#include "reports/engine/text_metrics.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

namespace report::metrics {

QFont layoutFont(const FontSpec& style) {
    QFont font(style.family);
    font.setPixelSize(std::max(1, int(std::lround(style.pointSize * 10))));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

double lineHeightMm(const FontSpec& style) {
    return QFontMetricsF(layoutFont(style)).lineSpacing() / kUnitsPerMm;
}

QStringList wrap(const QString& text, const FontSpec& style, double widthMm) {
    const QFont font = layoutFont(style);
    const double width = std::max(1.0, widthMm * kUnitsPerMm);
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

}  // namespace report::metrics
