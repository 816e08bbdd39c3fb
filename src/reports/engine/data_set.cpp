/*
 * Keeps report rows in memory as text and lists the fields a kit line offers to the report engine.
 */
#include "reports/engine/data_set.h"

namespace report {

TableDataSet::TableDataSet(QStringList fieldNames, std::vector<QStringList> rows)
    : fields_(std::move(fieldNames)), rows_(std::move(rows)) {}

// An unknown field gives nullopt. A known field on a row outside 0..rowCount()-1 gives an empty
// string, and so does a row shorter than the field list, through QStringList::value.
std::optional<QString> TableDataSet::value(int row, const QString& field) const {
    const int column = int(fields_.indexOf(field));
    if (column < 0) return std::nullopt;
    if (row < 0 || row >= rowCount()) return QString();
    return rows_[size_t(row)].value(column);
}

// The stored columns come first and the computed kSumWithCoefficientField comes last.
QStringList kitLineFields() {
    return {QStringLiteral("_id"),       QStringLiteral("fdescr_pro"), QStringLiteral("fizm"),
            QStringLiteral("fquantity"), QStringLiteral("fcena"),      QStringLiteral("fskidka"),
            QStringLiteral("fsumm"),     QStringLiteral("ffirm"),      QStringLiteral("fgroup"),
            QStringLiteral("fdescr_f"),  QStringLiteral("fproject"),   QStringLiteral("fobject"),
            QStringLiteral("farticul"),  QStringLiteral("fmodel"),     QStringLiteral("fvaluta"),
            kSumWithCoefficientField};
}

}  // namespace report
