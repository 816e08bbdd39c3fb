/*
 * Builds the text of a filter or deletion from a FilterChoice. An identifier callback is called
 * only in a branch that uses it, so All and Nothing never ask for a selection.
 */
#include "store/filter_choice.h"

QString keyedStatement(const QString& prefix, FilterChoice choice, const QString& key1,
                       const std::function<qint64()>& id1, const QString& key2,
                       const std::function<qint64()>& id2) {
    const auto equals = [](const QString& key, qint64 id) {
        return key + '=' + QString::number(id);
    };
    switch (choice) {
        case FilterChoice::FirstKey:
            return prefix + " where " + equals(key1, id1());
        case FilterChoice::BothKeys: {
            // This is built on its own line so id1 is asked before id2. Within one + expression,
            // the order of the two calls would be unspecified.
            const QString first = equals(key1, id1());
            return prefix + " where " + first + " and " + equals(key2, id2());
        }
        case FilterChoice::SecondKey:
            return prefix + " where " + equals(key2, id2());
        case FilterChoice::All:
        case FilterChoice::Nothing:
            break;
    }
    return prefix;
}
