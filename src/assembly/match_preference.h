#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Which of the items that fit a line equally fills it: the cheapest in roubles (the
// default), or the item of the first of the suppliers the estimator ticked, in the order
// ticked (the cheapest of that supplier's, the cheapest of all when none of them has one).
// Kept in the settings file, section [matching]: prefer=cheapest|suppliers and
// suppliers=["…","…"] (the ticked suppliers' names, first preferred, as a JSON array: a
// name may hold any sign). The ticked list is kept while «самый дешёвый» is in force, so
// switching back finds it as it was.
struct SupplierPreference {
    bool bySuppliers = false;
    QStringList suppliers;  // tfirms.fdescr, first preferred

    bool active() const { return bySuppliers && !suppliers.isEmpty(); }
    // The supplier's place among the ticked ones (0 first), -1 when not ticked or not in
    // force; names compared with blanks at their ends aside.
    int rankOf(const QString& supplier) const;
    // For a person: «самый дешёвый» or «Бета, Альфа».
    QString describe() const;
};

SupplierPreference readSupplierPreference(const QString& iniPath);
// Throws AppError when the settings file cannot be written.
void writeSupplierPreference(const QString& iniPath, const SupplierPreference& preference);

// Of equal fits given cheapest first by their suppliers' names, the position of the one to
// fill with.
size_t preferredFit(const SupplierPreference& preference, const std::vector<QString>& suppliers);
