#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace report {

// The rows a report runs over: each row holds text values of named fields.
class DataSet {
  public:
    virtual ~DataSet() = default;
    virtual int rowCount() const = 0;
    virtual QStringList fieldNames() const = 0;
    // nullopt when the data set has no such field.
    virtual std::optional<QString> value(int row, const QString& field) const = 0;
};

// A data set held in memory, row by row in the order of fieldNames.
class TableDataSet final : public DataSet {
  public:
    TableDataSet() = default;
    TableDataSet(QStringList fieldNames, std::vector<QStringList> rows);

    int rowCount() const override { return int(rows_.size()); }
    QStringList fieldNames() const override { return fields_; }
    std::optional<QString> value(int row, const QString& field) const override;
    void addRow(QStringList values) { rows_.push_back(std::move(values)); }

  private:
    QStringList fields_;
    std::vector<QStringList> rows_;
};

// The fields of a kit line, as the printed report of a project offers them: the columns of
// tmy_complects, then the line's sum with its coefficient (fsumm × fskidka in roubles,
// rounded to cents), which the program computes: the lines of an object add up to its cost.
QStringList kitLineFields();
inline const QString kSumWithCoefficientField = QStringLiteral("fsumm_koef");

// The program's answer for a name the engine does not know itself, for the row at
// which the report stands (-1 when the data set is empty); nullopt when it has none.
using VariableSource = std::function<std::optional<QString>(const QString& name, int row)>;

}  // namespace report
