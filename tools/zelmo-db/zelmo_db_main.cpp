// zelmo-db: the database administrator's tool. Today one command, copy, which moves an
// estimator's zelmo.db to the firm's PostgreSQL server and back.
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

#include "store/app_error.h"
#include "tools/zelmo-db/db_copy.h"

namespace {

// Printed on stdout for --help. The exit codes it lists are the numbers of dbcopy::Outcome, which
// main returns as int.
const char* const kHelp =
    "Использование:\n"
    "  zelmo-db copy [--replace] ОТКУДА КУДА\n"
    "\n"
    "Копирует все таблицы программы из одной базы в другую с сохранением ключей записей.\n"
    "ОТКУДА и КУДА - путь к файлу SQLite (например, zelmo.db) или база PostgreSQL:\n"
    "  postgres:service=ИМЯ                служба из pg_service.conf\n"
    "  postgres:host=СЕРВЕР dbname=БАЗА user=ПОЛЬЗОВАТЕЛЬ   параметры подключения libpq\n"
    "Пароль в командной строке не принимается: его берут из файла .pgpass или файла служб.\n"
    "\n"
    "Копирование идёт одной транзакцией: при любой ошибке база-приёмник остаётся как была.\n"
    "Недостающие таблицы создаются; после копирования новые записи получают ключи после\n"
    "самого большого из выданных в исходной базе. Ход работы выводится в stderr.\n"
    "\n"
    "  --replace   если в базе-приёмнике уже есть записи, удалить их (в той же транзакции);\n"
    "              без этого ключа такая база не перезаписывается. Файл SQLite перед этим\n"
    "              копируется в папку backups рядом с ним (хранятся 14 последних копий)\n"
    "  --help      эта справка\n"
    "\n"
    "Коды завершения:\n"
    "  0  скопировано\n"
    "  1  ошибка чтения или записи, в базе-приёмнике ничего не изменено\n"
    "  2  неверная командная строка (или пароль в ней)\n"
    "  3  в базе-приёмнике уже есть записи, а --replace не указан\n"
    "  4  не удалось открыть исходную базу или подключиться к базе\n";

// Writes one line to stderr and flushes at once, so progress shows while a long copy runs; main
// passes this function as the copy's progress callback.
void err(const QString& text) {
    fputs(text.toUtf8().constData(), stderr);
    fputc('\n', stderr);
    fflush(stderr);
}

// Every command-line problem goes through here and exits with Outcome::Usage, which is 2.
int usage(const QString& why) {
    err(why);
    err(QStringLiteral("Справка: zelmo-db --help"));
    return int(dbcopy::Outcome::Usage);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage(QStringLiteral("Не указана команда."));
    // Help wins wherever --help or -h appears, even after other arguments.
    if (args.contains("--help") || args.contains("-h") || args.first() == "help") {
        fputs(kHelp, stdout);
        return 0;
    }
    // takeFirst removes the command word, so args then holds only options and places; the message
    // quotes the original first argument.
    if (args.takeFirst() != QLatin1String("copy"))
        return usage(QStringLiteral("Неизвестная команда «%1». Есть только команда copy.")
                         .arg(app.arguments().at(1)));
    dbcopy::Options options;
    QStringList places;
    // Options and places may come in any order; any other word starting with -- is rejected.
    for (const QString& a : args) {
        if (a == QLatin1String("--replace"))
            options.replace = true;
        else if (a.startsWith(QLatin1String("--")))
            return usage(QStringLiteral("Неизвестный ключ «%1».").arg(a));
        else
            places << a;
    }
    if (places.size() != 2)
        return usage(QStringLiteral("Укажите две базы: откуда и куда копировать."));

    ConnectionSettings source, target;
    try {
        // connectionFromArgument reports a bad argument as AppError, which becomes a usage error
        // with exit code 2.
        source = connectionFromArgument(places[0]);
        target = connectionFromArgument(places[1]);
    } catch (const AppError& e) {
        return usage(e.message());
    }
    // Two arguments name the same database when both are PostgreSQL with identical conninfo text,
    // or both are SQLite with identical file names.
    if (source.isPostgres() == target.isPostgres() &&
        (source.isPostgres() ? source.conninfo == target.conninfo
                             : source.fileName == target.fileName))
        return usage(QStringLiteral("Исходная база и база-приёмник совпадают."));

    try {
        dbcopy::copy(source, target, options, err);
    } catch (const dbcopy::CopyError& e) {
        err(e.message);
        return int(e.outcome);
    } catch (const std::exception& e) {
        // Other standard exceptions also end with Outcome::Failed, exit code 1.
        err(QStringLiteral("Копирование не выполнено, в базе-приёмнике ничего не изменено: ") +
            QString::fromUtf8(e.what()));
        return int(dbcopy::Outcome::Failed);
    }
    // Reached only when copy returned, which happens after the target's commit.
    err(QStringLiteral("Готово: база скопирована в %1.")
            .arg(target.isPostgres() ? target.caption() : target.fileName));
    return 0;
}
