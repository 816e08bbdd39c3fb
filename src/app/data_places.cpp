#include "app/data_places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace {

// A base folder of the XDG rules: the variable's value when it is an absolute path
// (a relative one is to be ignored), else the default under the home folder.
QString xdgBase(const QString& value, const QString& home, const QString& fallback) {
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::cleanPath(home + '/' + fallback);
}

}  // namespace

PlacesInput PlacesInput::ofThisProcess() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    PlacesInput in;
    in.executableDir = QCoreApplication::applicationDirPath();
    in.arguments = QCoreApplication::arguments().mid(1);
    in.currentDir = QDir::currentPath();
    in.home = QDir::homePath();
    in.xdgDataHome = env.value(QStringLiteral("XDG_DATA_HOME"));
    in.xdgConfigHome = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    return in;
}

DataPlaces chooseDataPlaces(const PlacesInput& in) {
    const QDir exe(in.executableDir);
    // A build folder: CMake's cache stands above its bin folder.
    const bool buildFolder = QFileInfo::exists(exe.filePath(QStringLiteral("../CMakeCache.txt")));
    if (in.arguments.contains(kPortableOption) || buildFolder ||
        QFileInfo::exists(exe.filePath(QStringLiteral("zelmo.db"))))
        return {QDir::cleanPath(exe.absolutePath()),
                QDir(in.currentDir).filePath(QStringLiteral("zelmo.ini")), true};
    const QString data = xdgBase(in.xdgDataHome, in.home, QStringLiteral(".local/share"));
    const QString config = xdgBase(in.xdgConfigHome, in.home, QStringLiteral(".config"));
    return {data + QStringLiteral("/zelmo"), config + QStringLiteral("/zelmo/zelmo.ini"), false};
}

QString prepareDataPlaces(const DataPlaces& places, const QString& shipped) {
    if (places.portable) return {};
    const auto cannotMake = [](const QString& dir) {
        return QStringLiteral(
                   "Не удалось создать папку «%1» для данных программы. Проверьте, "
                   "что она доступна для записи (или запустите программу с ключом "
                   "--portable, чтобы хранить данные рядом с ней).")
            .arg(QDir::toNativeSeparators(dir));
    };
    if (!QDir().mkpath(places.dataDir)) return cannotMake(places.dataDir);
    const QString configDir = QFileInfo(places.settingsFile).absolutePath();
    if (!QDir().mkpath(configDir)) return cannotMake(configDir);
    // A folder that exists but takes no file is said now, not at the first save.
    const QFileInfo dataInfo(places.dataDir);
    if (!dataInfo.isWritable())
        return QStringLiteral(
                   "В папку данных программы «%1» нельзя записать. Проверьте права "
                   "на эту папку.")
            .arg(QDir::toNativeSeparators(places.dataDir));
    const QString target = QDir(places.dataDir).filePath(QStringLiteral("form1.lrf"));
    if (!QFileInfo::exists(target) && QFileInfo::exists(shipped)) {
        // The shipped file is read-only; the user's copy is theirs to edit.
        if (!QFile::copy(shipped, target))
            return QStringLiteral("Не удалось скопировать шаблон отчёта в «%1».")
                .arg(QDir::toNativeSeparators(target));
        QFile::setPermissions(
            target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return {};
}

QString shippedTemplate(const QString& executableDir) {
    return QDir::cleanPath(executableDir + QStringLiteral("/../share/zelmo/form1.lrf"));
}
