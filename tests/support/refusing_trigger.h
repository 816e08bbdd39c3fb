#pragma once

#include <QString>
#include <QStringList>

#include "support/test_backend.h"

// A trigger named refuse that turns away the inserted rows of table meeting condition
// (written with new.<column>), the database saying message: the failure part-way through
// a unit that the rollback tests need. One statement on SQLite, two on PostgreSQL.
inline QStringList refusingTrigger(const QString& table, const QString& condition,
                                   const QString& message) {
    if (!testOnPostgres())
        return {"create trigger refuse before insert on " + table + " when " + condition +
                " begin select raise(abort, '" + message + "'); end"};
    return {
        "create or replace function refuse() returns trigger language plpgsql as $$ begin "
        "raise exception '" +
            message + "'; end $$",
        "create trigger refuse before insert on " + table + " for each row when (" + condition +
            ") execute function refuse()"};
}

inline QString dropRefusingTrigger(const QString& table) {
    return testOnPostgres() ? "drop trigger refuse on " + table
                            : QStringLiteral("drop trigger refuse");
}
