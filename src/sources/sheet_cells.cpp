/*
 * Stores a sheet's non-empty cells compactly. All cell text goes into one UTF-8 buffer, and each
 * cell is a row, column, offset and length into it, kept in a flat list. Readers add cells in any
 * order and then call finish, which sorts them by place, drops repeated places, clears cells
 * hidden under merged ranges and builds a per-row index. cell() looks up through that index, so
 * every cell must be added before finish. SheetTable serves records numbered from 1 over those
 * cells and turns bad places and unreadable cells into errors.
 */
#include "sources/sheet_cells.h"

#include <QDir>
#include <algorithm>

namespace sources {

// Returns where the text starts in the buffer. If the sheet's text would pass kMaxTextBytes, it
// throws before appending and leaves the buffer as it was.
qsizetype SheetCells::appendText(QByteArrayView utf8) {
    if (text_.size() + utf8.size() > kMaxTextBytes) {
        throw LimitError(
            QStringLiteral("текст ячеек занял бы больше %1 МБ").arg(kMaxTextBytes >> 20));
    }
    const qsizetype offset = text_.size();
    text_.append(utf8);
    return offset;
}

// When nothing is stored yet, the whole buffer is taken without a copy, and cells can then refer
// to it by offset through addRef. Otherwise the bytes are appended like any other text.
void SheetCells::adoptText(QByteArray utf8) {
    if (!text_.isEmpty()) {
        appendText(utf8);
        return;
    }
    if (utf8.size() > kMaxTextBytes) {
        throw LimitError(
            QStringLiteral("текст ячеек занял бы больше %1 МБ").arg(kMaxTextBytes >> 20));
    }
    text_ = std::move(utf8);
}

void SheetCells::checkPlace(int row, int column) const {
    // A cell outside the sheet or beyond kMaxCells throws before anything is stored, so the store
    // keeps only what fits the limits.
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) {
        throw LimitError(QStringLiteral("ячейка в строке %1, колонке %2 лежит за пределами "
                                        "листа (не больше %3 строк и %4 колонок)")
                             .arg(qint64(row) + 1)
                             .arg(qint64(column) + 1)
                             .arg(kMaxRows)
                             .arg(kMaxColumns));
    }
    if (qsizetype(cells_.size()) >= kMaxCells) {
        throw LimitError(QStringLiteral("в листе больше %1 заполненных ячеек").arg(kMaxCells));
    }
}

void SheetCells::add(int row, int column, QByteArrayView utf8) {
    // An empty value is not stored, since a missing cell already reads as empty.
    if (utf8.isEmpty()) return;
    checkPlace(row, column);
    addRef(row, column, appendText(utf8), utf8.size());
}

void SheetCells::addRef(int row, int column, qsizetype offset, qsizetype length) {
    if (length <= 0) return;
    // sorted_ turns false as soon as a cell comes at or before the previous one in row-then-column
    // order, repeats included. finish then sorts only when it has to.
    checkPlace(row, column);
    const Cell cell{quint32(row), quint32(column), quint32(offset), quint32(length)};
    if (!cells_.empty()) {
        const Cell& last = cells_.back();
        if (cell.row < last.row || (cell.row == last.row && cell.column <= last.column))
            sorted_ = false;
    }
    cells_.push_back(cell);
}

void SheetCells::addUnreadable(int row, int column, QByteArrayView reason) {
    if (reason.isEmpty()) reason = "значение не распознано";
    checkPlace(row, column);
    addRef(row, column, appendText(reason), reason.size());
    // The kUnreadable bit marks the cell: its text is the reason, which checkedCell throws instead
    // of returning.
    cells_.back().length |= kUnreadable;
}

void SheetCells::addMerge(int top, int left, int bottom, int right) {
    // Reversed or negative ranges are ignored, and so is a range of a single cell.
    if (top < 0 || left < 0 || bottom < top || right < left) return;
    if (bottom == top && right == left) return;
    merges_.push_back({top, left, bottom, right});
}

void SheetCells::finish() {
    const auto byPlace = [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    if (!sorted_) {
        // stable_sort keeps the cells of one place in the order they were added, which is why
        // unique keeps the first one written.
        std::stable_sort(cells_.begin(), cells_.end(), byPlace);
        // A cell written twice keeps its first value.
        const auto samePlace = [](const Cell& a, const Cell& b) {
            return a.row == b.row && a.column == b.column;
        };
        cells_.erase(std::unique(cells_.begin(), cells_.end(), samePlace), cells_.end());
        sorted_ = true;
    }
    // The index is built before merges are applied, since clearing walks rows through rowStart_.
    buildIndex();
    if (merges_.empty()) return;
    // A hostile file could ask for a great many rows of merges; the work is bounded.
    constexpr qint64 kMaxMergeWork = 50'000'000;
    qint64 work = 0;
    for (const Range& m : merges_) {
        // Rows past the last stored row are not visited. For example, merge top 2, left 1, bottom
        // 3, right 2 clears (2,2), (3,1) and (3,2) and keeps (2,1).
        const int bottom = std::min(m.bottom, rowCount() - 1);
        for (int row = m.top; row <= bottom; ++row) {
            if (++work > kMaxMergeWork)
                throw LimitError(QStringLiteral("слишком много объединённых ячеек"));
            for (quint32 i = rowStart_[size_t(row)]; i < rowStart_[size_t(row) + 1]; ++i) {
                Cell& c = cells_[i];
                const int column = int(c.column);
                if (column >= m.left && column <= m.right && !(row == m.top && column == m.left))
                    c.length = 0;
            }
        }
    }
    merges_.clear();
    std::erase_if(cells_, [](const Cell& c) { return c.length == 0; });
    // The index is rebuilt because removed cells shifted its positions.
    buildIndex();
}

void SheetCells::buildIndex() {
    // The list is sorted, so the last cell gives the row count. Row r's cells lie in
    // [rowStart_[r], rowStart_[r+1]); for example, cells in rows 0, 0 and 2 give {0, 2, 2, 3}.
    const int rows = cells_.empty() ? 0 : int(cells_.back().row) + 1;
    rowStart_.assign(size_t(rows) + 1, 0);
    // rowStart_[r] = index of the first cell of row r or later.
    size_t i = 0;
    for (int r = 0; r <= rows; ++r) {
        while (i < cells_.size() && int(cells_[i].row) < r) ++i;
        rowStart_[size_t(r)] = quint32(i);
    }
    columns_ = 0;
    // columns_ is one past the rightmost stored column, or 0 when nothing is stored.
    for (const Cell& c : cells_) columns_ = std::max(columns_, int(c.column) + 1);
    cells_.shrink_to_fit();
}

QByteArrayView SheetCells::cell(int row, int column, bool* unreadable) const {
    if (unreadable) *unreadable = false;
    if (row < 0 || row >= rowCount()) return {};
    const auto first = cells_.begin() + rowStart_[size_t(row)];
    const auto last = cells_.begin() + rowStart_[size_t(row) + 1];
    // Binary search by column within the row's slice.
    const auto found = std::lower_bound(first, last, quint32(column),
                                        [](const Cell& c, quint32 col) { return c.column < col; });
    if (found == last || found->column != quint32(column)) return {};
    if (unreadable) *unreadable = (found->length & kUnreadable) != 0;
    // The flag bit is masked off so the view covers only the text, which points into the shared
    // buffer.
    return QByteArrayView(text_.constData() + found->offset, found->length & ~kUnreadable);
}

QByteArrayView SheetTable::checkedCell(int record, int column) const {
    // Records count from 1 and map to row record - 1; messages show column numbers from 1.
    if (record < 1 || record > recordCount()) {
        throw Error(QStringLiteral("В файле «%1» нет записи %2: записей в нём %3.")
                        .arg(QDir::toNativeSeparators(path_))
                        .arg(record)
                        .arg(recordCount()));
    }
    if (column < 0 || column >= columnCount()) {
        throw Error(QStringLiteral("В файле «%1» нет колонки %2: колонок в нём %3.")
                        .arg(QDir::toNativeSeparators(path_))
                        .arg(column + 1)
                        .arg(columnCount()));
    }
    bool unreadable = false;
    const QByteArrayView text = cells_.cell(record - 1, column, &unreadable);
    // A cell stored by addUnreadable throws, quoting the reason kept as its text.
    if (unreadable) {
        throw Error(
            QStringLiteral("Ячейка %1%2 (строка %2, колонка %3) файла «%4» не прочитана: %5.")
                .arg(columnLetters(column))
                .arg(record)
                .arg(column + 1)
                .arg(QDir::toNativeSeparators(path_), QString::fromUtf8(text)));
    }
    return text;
}

QString SheetTable::text(int record, int column) const {
    return QString::fromUtf8(checkedCell(record, column));
}

QByteArray SheetTable::textUtf8(int record, int column) const {
    return checkedCell(record, column).toByteArray();
}

}  // namespace sources
