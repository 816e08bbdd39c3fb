#pragma once

#include <QString>

class IniFile;

// Which database the program works on: the SQLite file beside the program (the default,
// nothing to set up), or a PostgreSQL database a firm's estimators share.
//
// zelmo.ini:
//   [database]
//   driver=postgres          (sqlite when absent)
//   service=firm             (a name from pg_service.conf), or host, port, dbname, user,
//                            sslmode and the other keys of kPostgresKeys
// A password is never taken from zelmo.ini or the command line: libpq reads it from the
// user's .pgpass or the service file, where it is not shown to whoever reads the settings.
enum class DatabaseDriver { Sqlite, Postgres };

struct ConnectionSettings {
    DatabaseDriver driver = DatabaseDriver::Sqlite;
    QString fileName;  // SQLite: the database file
    QString conninfo;  // PostgreSQL: libpq's "key='value' ..." text, never holding a password
    // PostgreSQL: how long an action waits for the server before it is stopped
    // ([database] server_wait, in seconds).
    int serverWaitSeconds = 60;

    bool isPostgres() const { return driver == DatabaseDriver::Postgres; }
    // What the main window's caption says is open: the file's name, or
    // "PostgreSQL: service=firm" / "PostgreSQL: dbname=zelmo host=srv".
    QString caption() const;
    // The same in a few words, for a narrow window's title: "zelmo.db", "PostgreSQL: smeta",
    // "PostgreSQL: smeta на srv.local", "PostgreSQL: служба firm" (a socket folder as the
    // host is left out).
    QString title() const;
};

// The libpq keys [database] may hold for PostgreSQL.
inline constexpr const char* kPostgresKeys[] = {
    "service",     "host",    "hostaddr", "port",   "dbname",          "user",    "sslmode",
    "sslrootcert", "sslcert", "sslkey",   "sslcrl", "connect_timeout", "passfile"};

// The [database] section of the settings file; sqliteFile is the file used by default.
// Throws AppError (Russian) on an unknown driver, a password, or PostgreSQL without any
// connection key.
ConnectionSettings connectionFromIni(const IniFile& ini, const QString& sqliteFile);

// A database named on a command line: "postgres:service=NAME" (or "postgres:" followed by
// libpq's key=value text) for PostgreSQL, anything else is an SQLite file's path. Throws
// AppError when the PostgreSQL text cannot be read or holds a password.
ConnectionSettings connectionFromArgument(const QString& argument);

// Whether a setting's text holds a password: "password=", or a connection URI's
// "postgresql://user:secret@host".
bool holdsPassword(const QString& text);
// The text with every password it holds replaced by ***, for a message.
QString withoutPasswords(QString text);
