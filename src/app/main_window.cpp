#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTableWidget>
#include <algorithm>
#include <utility>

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

int toInteger(const QString& text, const QString& key) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw AppError(
            QStringLiteral("Значение «%1» ключа %2 в разделе [%3] файла настроек «%4» — не целое "
                           "число. Исправьте или удалите эту строку файла.")
                .arg(text, key, kSettingsSection, QFileInfo(settingsFile()).absoluteFilePath()));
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
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(1000);
    connect(&m_saveTimer, &QTimer::timeout, this, &TaForm1::saveUserGeometry);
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
    for (QWidget* window :
         std::initializer_list<QWidget*>{myimport, project, work, otchet, options}) {
        m_wanted[window] = window->size();
        window->installEventFilter(this);
    }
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

    const int top = toInteger(ini.read(kSettingsSection, "form1_top", "10"), "form1_top");
    move(x(), top);
    const int left = toInteger(ini.read(kSettingsSection, "form1_left", "10"), "form1_left");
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
    // Until the window manager has framed the window its title bar is not counted: the
    // window is checked again once the frame is known.
    m_frameChecked = !frameMargins(this).isNull();
}

namespace {

// The least frame a window can be given: what its layout needs, and its border.
QSize leastFrame(const QWidget* window, const QMargins& margins) {
    return window->minimumSizeHint().expandedTo(window->minimumSize()).grownBy(margins);
}

}  // namespace

// A window the user has placed comes back where the user left it, whole on the screen;
// one never placed stands below the main window, as large as it wants where the screen
// has room, smaller where it has not. A window on the screen already stays where it is.
void TaForm1::place(QWidget* window) {
    if (window->isVisible()) return;
    QMargins margins = frameMargins(window);
    if (margins.isNull()) margins = frameMargins(this);
    const QSize least = leastFrame(window, margins);
    QRect frame;
    if (const std::optional<QRect> stored = userGeometry(window)) {
        const QRect storedFrame(stored->topLeft(), stored->size().grownBy(margins));
        // The screen it was left on, when that screen is still there; else the main window's.
        const QRect area = QGuiApplication::screenAt(storedFrame.center())
                               ? availableAreaFor(storedFrame)
                               : availableAreaFor(frameGeometry());
        frame = restoredFrame(storedFrame, least, area);
    } else {
        frame = workingWindowFrame(frameGeometry(), m_wanted.value(window).grownBy(margins), least,
                                   availableAreaFor(frameGeometry()));
    }
    window->resize(frame.size().shrunkBy(margins));
    window->move(frame.topLeft());
    m_placed[window] = QRect(window->pos(), window->size());
}

// The geometry the user last gave the window in this run, else the one kept in the
// settings file; nullopt when the window has never been placed by the user.
std::optional<QRect> TaForm1::userGeometry(QWidget* window) const {
    if (m_userGeometry.contains(window)) return m_userGeometry.value(window);
    return parseGeometry(
        IniFile(settingsFile()).read(kSettingsSection, window->objectName(), QString()));
}

// A window the user moves or sizes keeps that place for the next time it is shown, in
// this run and, through the settings file, in the next. The file is written a moment after
// the window comes to rest, not at every step of a drag.
void TaForm1::noteUserGeometry(QWidget* window) {
    if (!m_placed.contains(window) || !window->isVisible() || window->isMinimized() ||
        window->isMaximized() || window->isFullScreen())
        return;
    const QRect now(window->pos(), window->size());
    if (now == m_placed.value(window)) return;
    m_placed[window] = now;
    m_userGeometry[window] = now;
    m_wanted[window] = now.size();
    m_unsaved.insert(window);
    m_saveTimer.start();
}

void TaForm1::saveUserGeometry() {
    m_saveTimer.stop();
    const QSet<QWidget*> windows = std::exchange(m_unsaved, {});
    if (windows.isEmpty()) return;
    try {
        IniFile ini(settingsFile());
        for (QWidget* window : windows)
            ini.write(kSettingsSection, window->objectName(),
                      geometryText(m_userGeometry.value(window)));
    } catch (const AppError&) {
        // Only where the windows stand is lost; they stay as the user left them.
    }
}

bool TaForm1::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        watched->isWidgetType())
        noteUserGeometry(static_cast<QWidget*>(watched));
    return QMainWindow::eventFilter(watched, event);
}

// Shown again: a minimised window comes back to its size, and in front.
void TaForm1::bringUp(QWidget* window) const {
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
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

// The window manager frames a window after it is shown; the frame is known at the move
// that follows.
bool TaForm1::event(QEvent* event) {
    const bool done = QMainWindow::event(event);
    if (!m_frameChecked && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        !frameMargins(this).isNull())
        keepOnScreen();
    return done;
}

void TaForm1::closeEvent(QCloseEvent* event) {
    saveUserGeometry();
    QMainWindow::closeEvent(event);
    QApplication::quit();
}
