#include "store/schema.h"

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
    };
}
