#include "store/connection_settings.h"

#include <libpq-fe.h>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <map>

#include "store/app_error.h"
#include "store/ini_file.h"

namespace {

// libpq's quoting of a value: in single quotes, with \ and ' escaped.
QString quoted(const QString& value) {
    QString v = value;
    v.replace('\\', QLatin1String("\\\\")).replace('\'', QLatin1String("\\'"));
    return '\'' + v + '\'';
}

QString passwordRefused() {
    return QObject::tr(
        "Пароль к базе PostgreSQL не хранится в настройках программы и не передаётся в "
        "командной строке. Запишите его в файл паролей PostgreSQL (.pgpass) или в файл "
        "служб (pg_service.conf) и уберите его из настроек.");
}

const QRegularExpression& passwordKey() {
    static const QRegularExpression re(QStringLiteral("password\\s*="),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A connection URI's user information with a password: postgresql://user:secret@host.
const QRegularExpression& uriPassword() {
    static const QRegularExpression re(QStringLiteral("(postgres(?:ql)?://[^:/@\\s]*:)[^@/\\s]*@"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Checks the text as libpq reads it; the keys and values given, in order.
QStringList parsedKeys(const QString& conninfo, QString& shown,
                       std::map<QString, QString>* values = nullptr) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        if (holdsPassword(conninfo)) throw AppError(passwordRefused());
        throw AppError(QObject::tr("Не удалось прочитать параметры подключения к PostgreSQL "
                                   "«%1»: %2")
                           .arg(withoutPasswords(conninfo), withoutPasswords(why)));
    }
    QStringList keys;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        const QString key = QString::fromUtf8(o->keyword);
        // A password hidden in another value: libpq reads a dbname that is itself a
        // connection text or URI, and any value holding one keeps a secret in the clear.
        if (key == QLatin1String("password") || holdsPassword(QString::fromUtf8(o->val))) {
            PQconninfoFree(options);
            throw AppError(passwordRefused());
        }
        keys << key;
        if (values) (*values)[key] = QString::fromUtf8(o->val);
        if (key == QLatin1String("service") || key == QLatin1String("dbname") ||
            key == QLatin1String("host") || key == QLatin1String("port"))
            shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + key + '=' +
                     QString::fromUtf8(o->val);
    }
    PQconninfoFree(options);
    return keys;
}

}  // namespace

bool holdsPassword(const QString& text) {
    return text.contains(passwordKey()) || text.contains(uriPassword());
}

QString withoutPasswords(QString text) {
    static const QRegularExpression value(
        QStringLiteral("(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'|[^\\s&]+)"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(value, QStringLiteral("\\1***"));
    text.replace(uriPassword(), QStringLiteral("\\1***@"));
    return text;
}

QString ConnectionSettings::caption() const {
    if (!isPostgres()) return QFileInfo(fileName).fileName();
    QString shown;
    parsedKeys(conninfo, shown);
    return QStringLiteral("PostgreSQL: ") + (shown.isEmpty() ? conninfo : shown);
}

QString ConnectionSettings::title() const {
    if (!isPostgres()) return QFileInfo(fileName).fileName();
    QString shown;
    std::map<QString, QString> values;
    parsedKeys(conninfo, shown, &values);
    const QString base = values["dbname"];
    const QString host = values["host"];
    QString text = QStringLiteral("PostgreSQL: ");
    if (!base.isEmpty())
        text += base;
    else if (!values["service"].isEmpty())
        text += QObject::tr("служба ") + values["service"];
    else
        return caption();
    if (!host.isEmpty() && !host.startsWith('/')) text += QObject::tr(" на ") + host;
    return text;
}

ConnectionSettings connectionFromIni(const IniFile& ini, const QString& sqliteFile) {
    static const QString section = QStringLiteral("database");
    ConnectionSettings s;
    s.fileName = sqliteFile;
    const QString driver = ini.read(section, "driver", "sqlite").trimmed().toLower();
    if (driver.isEmpty() || driver == QLatin1String("sqlite")) return s;
    if (driver != QLatin1String("postgres") && driver != QLatin1String("postgresql"))
        throw AppError(QObject::tr("В файле настроек «%1» в разделе [database] указан "
                                   "неизвестный драйвер «%2». Укажите driver=sqlite (файл "
                                   "базы рядом с программой) или driver=postgres.")
                           .arg(ini.path(), driver));
    if (!ini.read(section, "password", QString()).isEmpty()) throw AppError(passwordRefused());
    s.driver = DatabaseDriver::Postgres;
    QStringList parts;
    for (const char* key : kPostgresKeys) {
        const QString value = ini.read(section, key, QString()).trimmed();
        if (holdsPassword(value)) throw AppError(passwordRefused());
        if (!value.isEmpty()) parts << QLatin1String(key) + '=' + quoted(value);
    }
    if (parts.isEmpty())
        throw AppError(QObject::tr("В файле настроек «%1» выбран PostgreSQL (driver=postgres), "
                                   "но не указано, к какой базе подключаться: добавьте в "
                                   "раздел [database] service=<имя службы> или host, port, "
                                   "dbname и user.")
                           .arg(ini.path()));
    parts << QStringLiteral("application_name='zelmo'");
    const QString wait = ini.read(section, "server_wait", QString()).trimmed();
    if (!wait.isEmpty()) {
        bool ok = false;
        const int seconds = wait.toInt(&ok);
        if (!ok || seconds < 5 || seconds > 3600)
            throw AppError(QObject::tr("В файле настроек «%1» в разделе [database] значение "
                                       "server_wait=%2 не подходит: укажите, сколько секунд "
                                       "ждать ответа сервера, от 5 до 3600.")
                               .arg(ini.path(), wait));
        s.serverWaitSeconds = seconds;
    }
    s.conninfo = parts.join(' ');
    QString shown;
    parsedKeys(s.conninfo, shown);
    return s;
}

ConnectionSettings connectionFromArgument(const QString& argument) {
    static const QString prefix = QStringLiteral("postgres:");
    ConnectionSettings s;
    if (!argument.startsWith(prefix, Qt::CaseInsensitive)) {
        s.fileName = argument;
        return s;
    }
    s.driver = DatabaseDriver::Postgres;
    s.conninfo = argument.mid(prefix.size()).trimmed();
    QString shown;
    parsedKeys(s.conninfo, shown);
    return s;
}
