#include "app/startup.h"

#include "app/main_window.h"
#include "app/options_window.h"
#include "assembly/work_window.h"
#include "pricelists/price_list_window.h"
#include "projects/project_window.h"
#include "reports/reports_window.h"

Program::Program() = default;

// The working windows are children of the main window (tool windows over it),
// so they go with it.
Program::~Program() = default;

void Program::create() {
    m_main = std::make_unique<TaForm1>();
    aForm1 = m_main.get();
    Database& db = aForm1->SQLite3Connection1();
    f_myimport = new Tf_myimport(db, aForm1);
    f_project = new Tf_project(db, aForm1);
    f_work = new Tf_work(db, aForm1);
    f_otchet = new Tf_otchet(db, aForm1);
    f_options = new Tf_options(*aForm1, *f_work, aForm1);
    aForm1->setWindows(f_myimport, f_project, f_work, f_otchet, f_options);
}
