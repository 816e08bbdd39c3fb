#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTableWidget>
#include <algorithm>

#include "app/options_window.h"
#include "app/window_placement.h"
#include "assembly/work_window.h"
#include "pricelists/price_list_window.h"
#include "projects/project_window.h"
#include "reports/reports_window.h"
#include "store/app_error.h"
#include "store/connection_settings.h"
#include "store/ini_file.h"
#include "store/shared_state.h"
#include "ui/action.h"
#include "ui/check_group.h"
#include "ui/db_grid.h"

namespace {

QString g_executableDir;
QString g_dataDir;
QString g_dataProblem;

// Column 0 of a mapping grid: as many rows as the data grid has columns, the
// titles of the given columns in the given order; column 1 keeps what was typed.
void writeMappingTitles(QTableWidget* grid, const DbGrid* source, const QList<int>& order) {
    const auto& columns = source->listModel()->columns();
    // Rows past the list's columns are the window's own; they keep their titles.
    grid->setRowCount(std::max(grid->rowCount(), int(columns.size())));
    for (int row = 0; row < int(columns.size()); ++row) {
        const QString title = row < order.size() ? columns[order[row]].title : QString();
        auto* item = new QTableWidgetItem(title);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grid->setItem(row, 0, item);
    }
}

}  // namespace

int toInteger(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) throw AppError(QStringLiteral("\"%1\" is an invalid integer").arg(text));
    return value;
}

void TaForm1::setExecutableDirForTests(const QString& dir) { g_executableDir = dir; }

void TaForm1::setDataFolder(const QString& dir, const QString& problem) {
    g_dataDir = dir;
    g_dataProblem = problem;
}

TaForm1::TaForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName("aForm1");
    auto* menu = menuBar();
    menu->setObjectName("MainMenu1");
    const struct {
        const char* name;
        const char* caption;
        void (TaForm1::*handler)();
    } entries[] = {
        {"MenuItem1", "Комплекты", &TaForm1::MenuItem1Click},
        {"MenuItem2", "Номенклатура", &TaForm1::MenuItem2Click},
        {"MenuItem4", "Проекты", &TaForm1::MenuItem4Click},
        {"MenuItem3", "Отчеты", &TaForm1::MenuItem3Click},
        {"MenuItem5", "Настройки", &TaForm1::MenuItem5Click},
    };
    for (const auto& e : entries) {
        QAction* action = menu->addAction(QString::fromUtf8(e.caption));
        action->setObjectName(e.name);
        connect(action, &QAction::triggered, this, e.handler);
    }
    setFixedWidth(458);
    FormCreate();
}

TaForm1::~TaForm1() = default;

void TaForm1::setWindows(Tf_myimport* myimport, Tf_project* project, Tf_work* work,
                         Tf_otchet* otchet, Tf_options* options) {
    f_myimport = myimport;
    f_project = project;
    f_work = work;
    f_otchet = otchet;
    f_options = options;
}

QString TaForm1::ReadVersion() { return QStringLiteral(ZELMO_VERSION); }

void TaForm1::FormCreate() {
    runAction(this, [this] { MyINIT(); });
    keepOnScreen();
}

void TaForm1::MyINIT() {
    const QString dataDir = !g_dataDir.isEmpty()         ? g_dataDir
                            : !g_executableDir.isEmpty() ? g_executableDir
                                                         : QCoreApplication::applicationDirPath();
    m_myDir = QDir(dataDir).absolutePath() + '/';
    const IniFile ini(settingsFile());
    // The database: zelmo.db beside the program, or the server [database] names. Settings
    // that name no usable database leave the windows up; each action then says why.
    ConnectionSettings settings;
    settings.fileName = m_myDir + "zelmo.db";
    QString refused = g_dataProblem;
    try {
        settings = connectionFromIni(ini, settings.fileName);
    } catch (const AppError& e) {
        if (refused.isEmpty()) refused = e.message();
    }
    m_connection.setConnection(settings);
    m_connection.setDailyBackups(true);
    if (!refused.isEmpty()) m_connection.refuse(refused);
    setWindowTitle(
        "Зельмо " + ReadVersion() + " — " +
        (refused.isEmpty() ? settings.title() : QStringLiteral("база данных не выбрана")));
    m_connection.setDataOpen([this] { DataOpen1(); });

    const int top = toInteger(ini.read(kSettingsSection, "form1_top", "10"));
    move(x(), top);
    const int left = toInteger(ini.read(kSettingsSection, "form1_left", "10"));
    move(left, y());
    setFixedHeight(40);
    MyKurs = true;
    if (!ini.read(kSettingsSection, "kurs", "10").isEmpty() &&
        ini.read(kSettingsSection, "kurs", "0") == "0")
        MyKurs = false;
    if (!refused.isEmpty()) throw AppError(refused);
}

void TaForm1::DataOpen1() {
    f_project->DBGrid2->openAndFit();
    f_project->DBGrid4->openAndFit();
    f_project->DBGrid1->openAndFit();
    f_myimport->DBGrid2->openAndFit();
    f_myimport->DBGrid4->openAndFit();
    f_myimport->DBGrid1->openAndFit();
    f_work->SQL_compo.open();
    f_work->DBGrid2->openAndFit();
    f_work->DBGrid4->openAndFit();
    f_work->DBGrid3->openAndFit();
    f_work->DBGrid5->openAndFit();
    f_work->DBGrid1->openAndFit();
    f_work->SQL_my_complects.open();
}

namespace {

// The available area of the screen the rectangle is mostly on; a rectangle off
// every screen (a position stored on another monitor or resolution) belongs to
// the primary screen.
QRect availableAreaFor(const QRect& rect) {
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : rect;
}

// The frame around a window's client area. A window not shown yet has none;
// the main window's, when known, stands in for it.
QMargins frameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

}  // namespace

void TaForm1::keepOnScreen() {
    const QRect frame = frameGeometry();
    const QRect fitted = fitInside(frame, availableAreaFor(frame));
    if (fitted != frame) move(fitted.topLeft());
}

void TaForm1::place(QWidget* window) const {
    QMargins margins = frameMargins(window);
    if (margins.isNull()) margins = frameMargins(this);
    const QSize frameSize = window->size().grownBy(margins);
    window->move(workingWindowPosition(pos(), height(), geometry(), frameSize,
                                       availableAreaFor(frameGeometry())));
}

void TaForm1::bringUp(QWidget* window) const {
    window->show();
    window->raise();
    window->activateWindow();
}

void TaForm1::MenuItem1Click() {
    runAction(this, [this] {
        place(f_work);
        f_work->SQL_projects.open();
        f_work->SQL_objects.open();
        f_work->SQL_firms.open();
        f_work->SQL_groups.open();
        f_work->CheckGroup1->setChecked(0, true);
        f_work->CheckGroup2->setChecked(0, true);
        f_work->SQL_compo.open();
        bringUp(f_work);
    });
}

void TaForm1::MenuItem2Click() {
    runAction(this, [this] {
        f_myimport->CheckGroup1->setChecked(0, true);
        place(f_myimport);
        f_myimport->SQL_firms.open();
        f_myimport->SQL_groups.open();
        f_myimport->SQL_compo.open();
        writeMappingTitles(f_myimport->StringGrid1, f_myimport->DBGrid1, {0, 1, 4, 2, 3});
        bringUp(f_myimport);
    });
}

void TaForm1::MenuItem4Click() {
    runAction(this, [this] {
        place(f_project);
        f_project->CheckGroup1->setChecked(0, true);
        f_project->SQL_projects.open();
        f_project->SQL_objects.open();
        f_project->SQL_pro_complects.open();
        writeMappingTitles(f_project->StringGrid2, f_project->DBGrid1, {0, 1, 4, 2, 3, 5, 6});
        bringUp(f_project);
    });
}

void TaForm1::MenuItem3Click() {
    runAction(this, [this] {
        place(f_otchet);
        f_otchet->SQL_projects.open();
        bringUp(f_otchet);
    });
}

void TaForm1::MenuItem5Click() {
    place(f_options);
    bringUp(f_options);
}

// Shown, the window has its frame (title bar, borders): keep that on the screen too.
void TaForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    keepOnScreen();
}

void TaForm1::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    QApplication::quit();
}
