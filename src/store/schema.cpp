#include "store/schema.h"

#include <QRegularExpression>

#include "store/connection_settings.h"

QStringList schemaStatements() {
    return {
        "create table if not exists tfirms (_id integer primary key autoincrement, fdescr "
        "varchar(180), "
        "fnumcols varchar(20))",
        "create table if not exists tgroups (_id integer primary key autoincrement, fdescr "
        "varchar(180))",
        "create table if not exists tcomponents (_id integer primary key autoincrement, Fdescr "
        "varchar(180), "
        "farticul varchar(17), ffirm integer, fcena varchar(50), fgroup integer, "
        "fvaluta varchar(3))",
        // A long price list's grid counts the rows before a row through this narrow index
        // (appended to in key order, so a load hardly feels it).
        "create index if not exists tcomponents_id on tcomponents (_id)",
        "create table if not exists tprojects (_id integer primary key autoincrement, fdescr "
        "varchar(180), "
        "fsumm varchar(50))",
        "create table if not exists tobjects (_id integer primary key autoincrement, fdescr "
        "varchar(180), "
        "fsumm varchar(50), fproject integer, fquantity integer)",
        "create table if not exists tpro_complects (_id integer primary key autoincrement, "
        "fdescr varchar(180), fmodel varchar(120), fizm varchar(10), ffirm varchar(180), "
        "fquantity varchar(50), fproject integer, fobject integer)",
        "create table if not exists tmy_complects (_id integer primary key autoincrement, "
        "fdescr_pro varchar(180), fizm varchar(10), fquantity varchar(50), fcena varchar(50), "
        "fskidka varchar(50), fsumm varchar(50), ffirm varchar(120), fgroup varchar(120), "
        "fdescr_f varchar(180), fproject varchar(120), fobject varchar(120), "
        "farticul varchar(17), fmodel varchar(120), fvaluta varchar(3))",
        // How a supplier's files are read, beside its column profile in tfirms.fnumcols.
        "create table if not exists tfirm_sources (ffirm integer primary key, "
        "fencoding varchar(20), fsheet varchar(180), fseparator varchar(10))",
        // The price history (see pricelists/price_history.h); added to files made before it.
        "create table if not exists tprice_history (_id integer primary key autoincrement, "
        "fcomponent integer, fdate varchar(19), fcena_old varchar(50), fvaluta_old varchar(3), "
        "fcena varchar(50), fvaluta varchar(3))",
        "create index if not exists tprice_history_fcomponent on tprice_history (fcomponent)",
        // The documentation import's column mapping per project (see
        // projects/composition_profile.h); added to files made before it.
        "create table if not exists tpro_profiles (_id integer primary key autoincrement, "
        "fproject integer, flayout varchar(4000), fnumcols varchar(100))",
        // Remembered pairs: a kit line's text and the item it was saved with (see
        // assembly/match_memory.h); added to files made before them.
        "create table if not exists tmatch_memory (_id integer primary key autoincrement, "
        "fkey varchar(400), fdescr_pro varchar(180), fmodel varchar(120), ffirm varchar(120), "
        "farticul varchar(17), fdescr_f varchar(180), fproject varchar(120), "
        "fobject varchar(120), fdate varchar(19))",
        "create index if not exists tmatch_memory_fkey on tmatch_memory (fkey)",
        "create index if not exists tmatch_memory_fdescr_pro on tmatch_memory (fdescr_pro)",
        // The offers of a saved kit's lines, kept with the kit by its project's and object's
        // names (see assembly/match_offers.h); added to files made before them.
        "create table if not exists tmy_offers (_id integer primary key autoincrement, "
        "fproject varchar(120), fobject varchar(120), fline integer, fdescr_pro varchar(180), "
        "fmodel varchar(120), fmark varchar(20), fhint varchar(400), frank integer, "
        "fcomponent integer, fscore integer, fremembered integer, fdescr_f varchar(180), "
        "ffirm varchar(120), farticul varchar(17), fcena varchar(50), fvaluta varchar(3), "
        "fwhy varchar(1000))",
        "create index if not exists tmy_offers_kit on tmy_offers (fproject, fobject)",
    };
}

QStringList schemaStatements(DatabaseDriver driver) {
    QStringList statements = schemaStatements();
    if (driver == DatabaseDriver::Sqlite) return statements;
    static const QRegularExpression varchar(QStringLiteral("varchar\\(\\d+\\)"));
    // The primary key's own index counts as narrowly there. The type-ahead search finds a
    // name far down a long price list through the name's index, in byte order as the search
    // compares (the database's own order follows the language). SQLite goes without it:
    // a load into a file would pay for it many times over (the search walks the table).
    statements.removeAll(QStringLiteral("create index if not exists tcomponents_id on tcomponents (_id)"));
    statements << QStringLiteral(
        "create index if not exists tcomponents_fdescr on tcomponents ((Fdescr collate \"C\"))");
    for (QString& sql : statements) {
        sql.replace(QLatin1String("integer primary key autoincrement"),
                    QLatin1String("bigint generated by default as identity primary key"));
        sql.replace(varchar, QStringLiteral("text"));
    }
    return statements;
}
