/*
 * Wraps a dbf::Table as a TableSource. openDbf opens the table with the encoding from the options,
 * and DbfSource passes each query on to that table. Any dbf::Error raised while opening or while
 * reading a cell is thrown again as the sources' own Error with the same message, so callers catch
 * one error type for every format.
 */
#include "sources/dbf_source.h"

#include "dbf/dbf_table.h"

namespace sources {
namespace {

class DbfSource : public TableSource {
  public:
    explicit DbfSource(dbf::Table table) : table_(std::move(table)) {}

    QString path() const override { return table_.path(); }
    int columnCount() const override { return int(table_.fields().size()); }
    QString columnName(int column) const override {
        // A column outside the table's fields gives an empty name rather than an error.
        return column >= 0 && column < columnCount() ? table_.fields()[column].name : QString();
    }
    int recordCount() const override { return table_.recordCount(); }
    QString text(int record, int column) const override {
        try {
            return table_.text(record, column);
        } catch (const dbf::Error& e) {
            throw Error(e.message());
        }
    }
    QByteArray textUtf8(int record, int column) const override {
        try {
            return table_.textUtf8(record, column);
        } catch (const dbf::Error& e) {
            throw Error(e.message());
        }
    }
    QString encoding() const override { return table_.encoding(); }
    bool encodingDetected() const override { return table_.encodingDetected(); }
    QString encodingNote() const override { return table_.encodingNote(); }

  private:
    dbf::Table table_;
};

}  // namespace

std::unique_ptr<TableSource> openDbf(const QString& path, const OpenOptions& options) {
    try {
        return std::make_unique<DbfSource>(dbf::Table::open(path, options.encoding));
    } catch (const dbf::Error& e) {
        throw Error(e.message());
    }
}

}  // namespace sources
