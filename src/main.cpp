/*
 * Starts the desktop program. It answers --version and --help before any Qt object exists. Then it
 * creates the application, gives it a desktop name and an icon, and chooses where the database and
 * settings live. The settings file and data folder are pointed there before Program is created and
 * its main form shown.
 */
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "app/data_places.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "store/shared_state.h"

namespace {

const char kUsage[] =
    "Использование: zelmo [--portable]\n"
    "Зельмо — рабочее место сметчика: прайсы поставщиков, проектная документация,\n"
    "комплекты и отчёты.\n"
    "\n"
    "  --portable  хранить базу zelmo.db и шаблон form1.lrf рядом с программой,\n"
    "              настройки zelmo.ini — в текущей папке\n"
    "  --version   показать версию\n"
    "  --help      показать эту справку\n"
    "\n"
    "Без --portable база данных лежит в $XDG_DATA_HOME/zelmo (обычно ~/.local/share/zelmo),\n"
    "настройки — в $XDG_CONFIG_HOME/zelmo/zelmo.ini (обычно ~/.config/zelmo), если рядом с\n"
    "программой нет своей zelmo.db.\n";

// The icon the package installs, found through the icon theme; a bare window manager has
// no theme, so the installed files are read directly then.
QIcon programIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("zelmo"));
    if (!icon.isNull()) return icon;
    const QString icons = QCoreApplication::applicationDirPath() + "/../share/icons/hicolor/";
    // Each size whose file exists is added at that size, and missing sizes are skipped. If none
    // exist, the icon stays null and the window simply has none.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = icons + QStringLiteral("%1x%1/apps/zelmo.png").arg(size);
        if (QFileInfo::exists(file)) icon.addFile(file, QSize(size, size));
    }
    return icon;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered without a display: scripts and the package's checks ask these.
    for (int i = 1; i < argc; ++i) {
        // Every argument is checked, and the first --version or --help met decides. Any other
        // argument is left for the steps below.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zelmo %s\n", ZELMO_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("zelmo"));
    QApplication::setWindowIcon(programIcon());
    // The data places are set first, so Program is created with its settings and data folder
    // already in place.
    const DataPlaces places = chooseDataPlaces(PlacesInput::ofThisProcess());
    setSettingsFile(places.settingsFile);
    // prepareDataPlaces gets the shipped template from the program's own folder. Its result goes
    // to the form together with the chosen data folder.
    TaForm1::setDataFolder(
        places.dataDir,
        prepareDataPlaces(places, shippedTemplate(QCoreApplication::applicationDirPath())));
    Program program;
    program.create();
    program.aForm1->show();
    return app.exec();
}
