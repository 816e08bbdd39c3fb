/*
 * Turns a FontSpec into one measuring font at a fixed resolution and breaks text into lines with
 * it for report layout. layoutFont is the single source of that font for lineHeightMm, wrap and
 * fit, so line heights and line breaks agree. wrap lets a line break anywhere when a word is too
 * wide. fit instead tries the font in shrinking steps until no line overflows, and falls back to
 * wrap or to the text's own lines.
 */
#include "reports/engine/text_metrics.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

namespace report::metrics {

QFont layoutFont(const FontSpec& style) {
    QFont font(style.family);
    // Ten pixels per point, matching kUnitsPerMm (72 × 10 / 25.4 units per mm); e.g. 9 pt gives a
    // 90 px font. The clamp to 1 keeps a zero or tiny size a valid font.
    font.setPixelSize(std::max(1, int(std::lround(style.pointSize * 10))));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    // Hinting and kerning are turned off so glyph advances come from the font outlines alone and
    // do not change from one device to another.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

double lineHeightMm(const FontSpec& style) {
    return QFontMetricsF(layoutFont(style)).lineSpacing() / kUnitsPerMm;
}

namespace {

// Every '-' is swapped for this non-breaking hyphen before layout so QTextLayout never breaks
// after it, and swapped back in each finished line.
constexpr QChar kNoBreakHyphen = QChar(0x2011);

// Lays the text out in the width; sets overflow when a line is wider than the width.
// Lines break at blanks only: a hyphen inside an article ("MVA40-1-016-C") holds.
QStringList layoutLines(const QString& text, const QFont& font, double width,
                        QTextOption::WrapMode mode, bool& overflow) {
    QStringList lines;
    for (QString paragraph : text.split(QLatin1Char('\n'))) {
        // An empty paragraph, e.g. from "\n\n", still yields an empty line, so blank lines keep
        // their height.
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        paragraph.replace(u'-', kNoBreakHyphen);
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(mode);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Each line is measured trimmed, with 0.5 unit (about 0.018 mm) of slack for rounding;
            // one overflowing line marks the whole text.
            const QString piece = paragraph.mid(line.textStart(), line.textLength());
            // Trailing blanks hang past the edge without showing.
            if (QFontMetricsF(font).horizontalAdvance(piece.trimmed()) > width + 0.5)
                overflow = true;
            lines << piece.trimmed().replace(kNoBreakHyphen, u'-');
        }
        layout.endLayout();
    }
    return lines;
}

}  // namespace

QStringList wrap(const QString& text, const FontSpec& style, double widthMm) {
    // The overflow flag is ignored here, because WrapAtWordBoundaryOrAnywhere splits a word that
    // is too wide and the caller only needs the lines.
    bool overflow = false;
    return layoutLines(text, layoutFont(style), std::max(1.0, widthMm * kUnitsPerMm),
                       QTextOption::WrapAtWordBoundaryOrAnywhere, overflow);
}

FittedText fit(const QString& text, const FontSpec& style, double widthMm, bool wrapWords) {
    const double width = std::max(1.0, widthMm * kUnitsPerMm);
    const auto mode = wrapWords ? QTextOption::WordWrap : QTextOption::NoWrap;
    // Returns the first scale at which every line fits; e.g. a 10 pt code that needs 8.5 pt is set
    // at 8 pt.
    for (const double scale : {1.0, 0.9, 0.8, 0.7, 0.6}) {
        FontSpec font = style;
        font.pointSize = style.pointSize * scale;
        bool overflow = false;
        QStringList lines = layoutLines(text, layoutFont(font), width, mode, overflow);
        if (!overflow) return {std::move(lines), font};
    }
    // When even 60 % overflows, the original size is kept: with wrapping, words are split; without
    // it, the text's own lines come back uncut.
    if (wrapWords) return {wrap(text, style, widthMm), style};
    return {text.split(QLatin1Char('\n')), style};
}

}  // namespace report::metrics
