/*
 * Reads and writes a SupplierPreference in the [matching] section of an ini file, and uses it to
 * pick one of several equal fits. The reader treats only prefer=suppliers as the supplier mode and
 * parses suppliers as a JSON array, dropping blank names. The writer stores both keys. rankOf and
 * preferredFit compare names with blanks trimmed from their ends.
 */
#include "assembly/match_preference.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "store/ini_file.h"
#include "store/textnum.h"

namespace {

const QString kSection = QStringLiteral("matching");

}  // namespace

QString SupplierPreference::describe() const {
    return active() ? suppliers.join(QStringLiteral(", ")) : QStringLiteral("самый дешёвый");
}

SupplierPreference readSupplierPreference(const QString& iniPath) {
    const IniFile ini(iniPath);
    SupplierPreference p;
    // A missing key, or any value other than "suppliers", means cheapest.
    p.bySuppliers = ini.read(kSection, QStringLiteral("prefer"), QString()) == u"suppliers";
    const QJsonDocument list =
        QJsonDocument::fromJson(ini.read(kSection, QStringLiteral("suppliers"), {}).toUtf8());
    // Text that is not a JSON array gives an empty array, so no names. A non-string entry converts
    // to an empty string and is dropped.
    for (const QJsonValue& v : list.array())
        if (const QString name = v.toString(); !textnum::trimmed(name).isEmpty())
            p.suppliers << name;
    return p;
}

void writeSupplierPreference(const QString& iniPath, const SupplierPreference& preference) {
    IniFile ini(iniPath);
    ini.write(kSection, QStringLiteral("prefer"),
              preference.bySuppliers ? QStringLiteral("suppliers") : QStringLiteral("cheapest"));
    ini.write(kSection, QStringLiteral("suppliers"),
              QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(preference.suppliers))
                                    .toJson(QJsonDocument::Compact)));
}

int SupplierPreference::rankOf(const QString& supplier) const {
    if (!active()) return -1;
    const QString name = textnum::trimmed(supplier);
    for (qsizetype r = 0; r < suppliers.size(); ++r)
        if (textnum::trimmed(suppliers[r]) == name) return int(r);
    return -1;
}

size_t preferredFit(const SupplierPreference& preference, const std::vector<QString>& suppliers) {
    // Returns the index of the earliest entry with the lowest rank. It returns 0 when no entry is
    // ranked, the preference is not active or the vector is empty. Example: preference [Бета,
    // Альфа] and suppliers [Гамма, Альфа, Бета, Бета] give ranks -1,1,0,0, so 2.
    size_t best = 0;
    int bestRank = -1;
    for (size_t i = 0; i < suppliers.size(); ++i) {
        const int rank = preference.rankOf(suppliers[i]);
        if (rank >= 0 && (bestRank < 0 || rank < bestRank)) {
            best = i;
            bestRank = rank;
        }
    }
    return best;
}
