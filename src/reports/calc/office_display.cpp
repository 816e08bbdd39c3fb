/*
 * Works out why LibreOffice cannot show a Calc window and builds the Russian messages about it.
 * officeWindowProblem looks for window-system plugin libraries in the office's program folder and
 * then for a display in the environment. officeWindowLostMessage wraps the office's own message
 * after a window failed to open.
 */
#include "reports/calc/office_display.h"

#include <QDir>

namespace {

// The office's window-system plugins: X11, GTK 3, KDE 5, Qt 5 and Qt 6. The headless
// plugin (svp) is left out: it draws no window.
const QStringList kWindowPlugins = {
    QStringLiteral("libvclplug_gen*.so"), QStringLiteral("libvclplug_gtk3*.so"),
    QStringLiteral("libvclplug_kf5*.so"), QStringLiteral("libvclplug_qt5*.so"),
    QStringLiteral("libvclplug_qt6*.so")};

const QString kInstallAdvice = QStringLiteral(
    "Установите LibreOffice Calc для рабочего стола (пакет libreoffice-calc: "
    "sudo apt-get install libreoffice-calc) и повторите вывод.");

}  // namespace

QString officeWindowProblem(const QString& programDir, const QProcessEnvironment& environment) {
    // The wildcard patterns match files directly in programDir only. If none matches, only the
    // headless plugin can be present.
    if (QDir(programDir).entryList(kWindowPlugins, QDir::Files).isEmpty()) {
        return QStringLiteral(
                   "Установленный LibreOffice работает только без окон (пакет "
                   "libreoffice-calc-nogui) и не может показать таблицу. ") +
               kInstallAdvice;
    }
    // Either display variable is enough. value() returns an empty string for an unset variable, so
    // unset and empty are treated alike.
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty() &&
        environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
        return QStringLiteral(
            "LibreOffice Calc не может открыть окно: программа запущена без графического "
            "экрана (не задана переменная DISPLAY). Запустите программу на рабочем столе и "
            "повторите вывод.");
    }
    // An empty string means no problem was found; exportToCalc tests it with isEmpty().
    return {};
}

QString officeWindowLostMessage(const QString& officeMessage) {
    return QStringLiteral(
               "LibreOffice Calc не смог открыть окно с новой таблицей: офис завершился или "
               "работает без графического интерфейса (запущен с ключом --headless или "
               "установлен пакет libreoffice-calc-nogui). Закройте все окна LibreOffice и "
               "повторите вывод; если ошибка повторится, ") +
           kInstallAdvice.front().toLower() + kInstallAdvice.mid(1) +
           QStringLiteral("\n\nСообщение LibreOffice: %1").arg(officeMessage);
}
