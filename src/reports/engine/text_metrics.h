#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include "reports/engine/report_template.h"

// Text is measured once, at a fixed resolution, independent of any screen or printer:
// the font's pixel is a tenth of a point. Layout breaks the lines and painting draws
// them one by one under a matching scale, so preview, printing and PDF show the same
// lines on the same pages.
namespace report::metrics {

constexpr double kUnitsPerMm = 72.0 * 10.0 / 25.4;

QFont layoutFont(const FontSpec& style);
double lineHeightMm(const FontSpec& style);
// The text's lines within the width, broken at word boundaries (within a word only
// when a word alone is too wide); explicit line breaks are kept.
QStringList wrap(const QString& text, const FontSpec& style, double widthMm);

// The text set in the width: its lines and the font they are set in. Lines break only
// between words (when wrapping) or only at the text's own line breaks (when not). When a
// word or an unbroken line is wider than the width, as articles and codes in narrow
// columns are, the font is made smaller, down to 60 % of its size, rather than the word
// split or drawn over its neighbour; only a word too wide even then is split (wrapping)
// or left wider (not wrapping).
struct FittedText {
    QStringList lines;
    FontSpec font;
};
FittedText fit(const QString& text, const FontSpec& style, double widthMm, bool wrapWords);

}  // namespace report::metrics
