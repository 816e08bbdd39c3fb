#pragma once

#include <QStringView>
#include <QVector>

class QAbstractItemView;
class QTableView;

// Column widths that let a grid be read: a column is as wide as its widest text, but
// never wider than a cap (a cell cut short shows its whole text as a tooltip).
namespace column_fit {

// Only this many characters of a text are measured: past the cap nothing more shows,
// and a multi-megabyte memo must not be laid out just to learn that.
constexpr int kMeasuredChars = 300;

// The width a cell of view needs to show text whole (its first kMeasuredChars).
int textWidth(const QAbstractItemView* view, QStringView text);

// Fits every column of view to its title and the texts of its first rows (and the rows
// on screen), measured by prefix, each capped at maxWidth.
void fitToContents(QTableView* view, int maxWidth, int sampledRows = 200);

// Shares width among columns: each column wants natural[c]; when they do not fit in
// available, the widest give way first, down to floor (a column that wants less keeps
// what it wants); when they leave room, the last column takes the rest. A column
// marked fixed keeps its natural width and gives nothing.
QVector<int> share(const QVector<int>& natural, const QVector<bool>& fixed, int available,
                   int floor);

}  // namespace column_fit
