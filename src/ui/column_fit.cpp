#include "ui/column_fit.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <numeric>

namespace column_fit {

int textWidth(const QAbstractItemView* view, QStringView text) {
    // The item delegate keeps a focus-frame margin and one pixel on each side of the text.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->fontMetrics().horizontalAdvance(text.left(kMeasuredChars).toString()) +
           2 * margin + 2;
}

void fitToContents(QTableView* view, int maxWidth, int sampledRows) {
    const QAbstractItemModel* model = view->model();
    if (!model) return;
    const int rows = model->rowCount();
    // The first rows, and those the user is looking at.
    const int top = std::max(0, view->rowAt(0));
    const int bottom = view->rowAt(view->viewport()->height() - 1);
    const int onScreenEnd = bottom < 0 ? std::min(rows, top + 50) : bottom + 1;
    for (int column = 0; column < model->columnCount(); ++column) {
        int width = view->horizontalHeader()->sectionSizeHint(column);
        auto measure = [&](int row) {
            if (width >= maxWidth) return;
            const QString text = model->index(row, column).data(Qt::DisplayRole).toString();
            width = std::max(width, textWidth(view, text));
        };
        for (int row = 0; row < std::min(rows, sampledRows); ++row) measure(row);
        for (int row = std::max(top, sampledRows); row < onScreenEnd; ++row) measure(row);
        view->setColumnWidth(column, std::min(width, maxWidth));
    }
}

QVector<int> share(const QVector<int>& natural, const QVector<bool>& fixed, int available,
                   int floor) {
    QVector<int> widths = natural;
    if (widths.isEmpty()) return widths;
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    if (total < available) {
        if (!fixed.value(widths.size() - 1)) widths.last() += available - total;
        return widths;
    }
    // The widest columns are cut to one common limit, found by lowering it step by step
    // through the widths themselves.
    int fixedSum = 0;
    QVector<int> flexible;
    for (int c = 0; c < widths.size(); ++c) {
        if (fixed.value(c))
            fixedSum += widths[c];
        else
            flexible << widths[c];
    }
    std::sort(flexible.begin(), flexible.end());
    int room = available - fixedSum;
    int limit = floor;
    for (int i = 0; i < flexible.size(); ++i) {
        const int left = int(flexible.size()) - i;  // columns from i on share what is left
        if (flexible[i] * left >= room) {
            limit = std::max(floor, room / left);
            break;
        }
        room -= flexible[i];
        limit = std::max(floor, flexible[i]);
    }
    for (int c = 0; c < widths.size(); ++c)
        if (!fixed.value(c)) widths[c] = std::min(widths[c], limit);
    // What the rounding of the limit left over goes to the last column.
    const int shared = std::accumulate(widths.begin(), widths.end(), 0);
    if (shared < available && !fixed.value(widths.size() - 1)) widths.last() += available - shared;
    return widths;
}

}  // namespace column_fit
