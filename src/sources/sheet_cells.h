#pragma once

// The cells of one sheet or delimited text file in memory, as the readers collect them:
// one UTF-8 buffer for all texts and one small entry per non-empty cell, sorted by row
// and column, with a row index on top. Empty cells cost nothing and empty rows four
// bytes, so a sparse sheet with a cell far down stays small; the limits below bound what
// a hostile file can make us hold (about 1.3 GB at the very worst).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

#include "sources/table_source.h"

namespace sources {

// The largest sheet Excel and LibreOffice make; a cell beyond it is refused.
constexpr int kMaxRows = 1'048'576;
constexpr int kMaxColumns = 16'384;
constexpr qsizetype kMaxCells = 10'000'000;
constexpr qsizetype kMaxTextBytes = qsizetype(1) << 30;

// A limit of the store was reached; the reader turns it into a refusal naming the file.
class LimitError : public std::runtime_error {
  public:
    explicit LimitError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromUtf8(what()); }
};

class SheetCells {
  public:
    // Text that cells will refer to by offset (a CSV file, a workbook's shared strings).
    qsizetype appendText(QByteArrayView utf8);
    // The same for the first text, taken over without a copy (a CSV file's whole text).
    void adoptText(QByteArray utf8);
    const QByteArray& textBuffer() const { return text_; }

    // Cells may come in any order; an empty text is no cell. Throws LimitError.
    void add(int row, int column, QByteArrayView utf8);
    void addRef(int row, int column, qsizetype offset, qsizetype length);
    // A cell whose value the reader could not make out (a formula that kept no result, a
    // kind of value it does not know, a date out of any calendar): reading it throws
    // Error with `reason`, so no view or load takes a plausible value in its place.
    void addUnreadable(int row, int column, QByteArrayView reason);

    // Rows top..bottom, columns left..right (from 0, inclusive) are one merged range: it
    // shows its top-left value only, whatever the covered cells hold.
    void addMerge(int top, int left, int bottom, int right);

    // Sorts the cells, applies the merges and builds the row index; call once, after
    // the last add.
    void finish();

    int rowCount() const { return int(rowStart_.empty() ? 0 : rowStart_.size() - 1); }
    int columnCount() const { return columns_; }
    // The text of a cell; for a cell added as unreadable, its reason, with *unreadable set.
    QByteArrayView cell(int row, int column, bool* unreadable = nullptr) const;

  private:
    // The top bit of a cell's length marks an unreadable cell: texts stay under 1 GB.
    static constexpr quint32 kUnreadable = 0x80000000u;

    struct Cell {
        quint32 row;
        quint32 column;
        quint32 offset;
        quint32 length;
    };
    struct Range {
        int top, left, bottom, right;
    };
    void checkPlace(int row, int column) const;
    void buildIndex();

    QByteArray text_;
    std::vector<Cell> cells_;
    std::vector<Range> merges_;
    std::vector<quint32> rowStart_;
    int columns_ = 0;
    bool sorted_ = true;
};

// A workbook sheet or text file whose cells are all in memory.
class SheetTable : public TableSource {
  public:
    SheetTable(QString path, SheetCells cells) : path_(std::move(path)), cells_(std::move(cells)) {}

    QString path() const override { return path_; }
    int columnCount() const override { return cells_.columnCount(); }
    QString columnName(int column) const override { return columnLetters(column); }
    int recordCount() const override { return cells_.rowCount(); }
    QString text(int record, int column) const override;
    QByteArray textUtf8(int record, int column) const override;
    QString encoding() const override { return encoding_; }
    bool encodingDetected() const override { return encodingDetected_; }
    QStringList sheetNames() const override { return sheets_; }
    int sheetIndex() const override { return sheet_; }
    QChar separator() const override { return separator_; }
    QString warning() const override { return warning_; }

    void setWarning(const QString& warning) { warning_ = warning; }
    void setEncoding(const QString& name, bool detected) {
        encoding_ = name;
        encodingDetected_ = detected;
    }
    void setSheets(QStringList names, int shown) {
        sheets_ = std::move(names);
        sheet_ = shown;
    }
    void setSeparator(QChar separator) { separator_ = separator; }

  private:
    QByteArrayView checkedCell(int record, int column) const;

    QString path_;
    SheetCells cells_;
    QString encoding_;
    bool encodingDetected_ = false;
    QStringList sheets_;
    int sheet_ = 0;
    QChar separator_;
    QString warning_;
};

}  // namespace sources
