#include "app/startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "app/main_window.h"
#include "app/options_window.h"
#include "assembly/work_window.h"
#include "pricelists/price_list_window.h"
#include "projects/project_window.h"
#include "reports/reports_window.h"
#include "ui/list_refresh.h"
#include "ui/server_wait.h"

Program::Program() = default;

// Windows are hidden while whole: hiding one reports geometry changes to its own
// handlers, which must not run in a window already half destroyed.
Program::~Program() {
    for (QWidget* window : std::initializer_list<QWidget*>{f_options, f_otchet, f_work, f_project,
                                                           f_myimport, aForm1})
        if (window) window->hide();
}

void Program::create() {
    installQtRussian();
    m_main = std::make_unique<TaForm1>();
    aForm1 = m_main.get();
    Database& db = aForm1->SQLite3Connection1();
    m_myimport = std::make_unique<Tf_myimport>(db);
    f_myimport = m_myimport.get();
    m_project = std::make_unique<Tf_project>(db);
    f_project = m_project.get();
    m_work = std::make_unique<Tf_work>(db);
    f_work = m_work.get();
    m_otchet = std::make_unique<Tf_otchet>(db);
    f_otchet = m_otchet.get();
    m_options = std::make_unique<Tf_options>(*aForm1, *f_work);
    f_options = m_options.get();
    aForm1->setWindows(f_myimport, f_project, f_work, f_otchet, f_options);
    installServerWaitBox();
    // «Обновить» (F5) and the others' changes read when idle; it goes with the main window.
    auto* refresh = new ListRefresh(db, aForm1);
    for (QWidget* window : std::initializer_list<QWidget*>{aForm1, f_myimport, f_project, f_work,
                                                           f_otchet})
        refresh->addWindow(window);
}

bool installQtRussian() {
    // Owned by the application object, so it goes with it; tests create several
    // programs in one application and must not stack translators.
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
