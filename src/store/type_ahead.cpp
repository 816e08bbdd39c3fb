/*
 * Feeds typed keys into a shared search text and moves a list to the first row whose fdescr starts
 * with it.
 */
#include "store/type_ahead.h"

#include "store/sql_list.h"

TypeAheadStep typeAheadStep(QString& search, const QString& typed) {
    if (typed == QLatin1String("\x1b") || typed == QLatin1String("\b")) {
        search.clear();
        return TypeAheadStep::Clear;
    }
    if (typed.isEmpty() || typed == QLatin1String("\r") || typed == QLatin1String("\n"))
        return TypeAheadStep::Ignore;
    // The length is checked before appending, so one multi-byte character can take the text past
    // 10 bytes.
    if (search.toUtf8().size() < 10) search += typed;
    return TypeAheadStep::Search;
}

int typeAhead(QString& search, const QString& typed, SqlList& list) {
    if (typeAheadStep(search, typed) != TypeAheadStep::Search) return -1;
    const int row = list.findPrefix(u"fdescr", search);
    if (row >= 0) list.setCurrentRow(row);
    return row;
}
