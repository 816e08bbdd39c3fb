// Renders every window of the program over a small demonstration database into
// PNG files for the README: zelmo-screenshots OUTPUT_DIR (run offscreen).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/main_window.h"
#include "app/options_window.h"
#include "app/startup.h"
#include "assembly/work_window.h"
#include "pricelists/price_list_window.h"
#include "projects/project_window.h"
#include "reports/reports_window.h"
#include "store/database.h"

namespace {

// Runs each statement and then commits once. Components and objects refer to firms, groups and
// projects by their row numbers 1 and 2, while tmy_complects names its project and object by their
// text.
void fillDemo(Database& db) {
    const char* statements[] = {
        "insert into tfirms (fdescr, fnumcols) values ('ЭТМ', '2,5,1'), ('Элком', '1,3,2')",
        "insert into tgroups (fdescr) values ('Кабель'), ('Щитовое оборудование'), ('Автоматы')",
        "insert into tcomponents (Fdescr, farticul, ffirm, fcena, fgroup, fvaluta) values "
        "('Кабель ВВГнг-LS 3x2,5', 'K325', 1, '74,5', 1, 'RUB'),"
        "('Кабель ВВГнг-LS 5x6', 'K56', 1, '312,9', 1, 'RUB'),"
        "('Автоматический выключатель C16 1P', 'A16', 2, '4,8', 3, 'EUR'),"
        "('Автоматический выключатель C25 3P', 'A25', 2, '21,3', 3, 'EUR'),"
        "('Щит распределительный ЩРН-24', 'SH24', 2, '38,9', 2, 'USD')",
        "insert into tprojects (fdescr, fsumm) values ('Школа на 550 мест', '1289400,5'), "
        "('Жилой дом, корпус 2', '')",
        "insert into tobjects (fdescr, fsumm, fproject, fquantity) values "
        "('Щит ЩР-1', '42980,02', 1, 30), ('Освещение коридоров', '', 1, 0)",
        "insert into tpro_complects (fdescr, fmodel, fizm, ffirm, fquantity, fproject, fobject) "
        "values ('Кабель силовой', 'ВВГнг-LS 3x2,5', 'м', 'Севкабель', '120', 1, 1),"
        "('Выключатель автоматический', 'C16 1P', 'шт', 'IEK', '12', 1, 1),"
        "('Щит распределительный', 'ЩРН-24', 'шт', 'IEK', '1', 1, 1)",
        "insert into tmy_complects (fdescr_pro, fizm, fquantity, fcena, fskidka, fsumm, ffirm, "
        "fgroup, fdescr_f, fproject, fobject, farticul, fmodel, fvaluta) values "
        "('Кабель силовой', 'м', '120', '74,5', '1', '8940', 'ЭТМ', 'Кабель', "
        "'Кабель ВВГнг-LS 3x2,5', 'Школа на 550 мест', 'Щит ЩР-1', 'K325', 'ВВГнг-LS 3x2,5', "
        "'RUB'),"
        "('Выключатель автоматический', 'шт', '12', '4,8', '1', '5299,2', 'Элком', 'Автоматы', "
        "'Автоматический выключатель C16 1P', 'Школа на 550 мест', 'Щит ЩР-1', 'A16', 'C16 1P', "
        "'EUR')",
    };
    for (const char* sql : statements) db.exec(QString::fromUtf8(sql));
    db.commit();
}

// Shows the window and processes pending events so that layout and painting are done before
// grab(). The file is NAME.png in the output folder.
void save(QWidget* window, const QString& dir, const QString& name) {
    window->show();
    QApplication::processEvents();
    window->grab().save(QDir(dir).filePath(name + ".png"));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Read before the working directory changes below, so the default is the folder the tool was
    // started from.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The working and executable directories both point to this temporary folder, so the database
    // the program creates lives there. The folder is removed when main returns.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    TaForm1::setExecutableDirForTests(dir.path());
    Program program;
    program.create();
    // The demonstration rows go in after create() and before the first screenshot, so every window
    // shows them.
    fillDemo(program.aForm1->SQLite3Connection1());

    save(program.aForm1, out, "main");
    // Each menu item opens its window before it is saved, and each window is captured in turn.
    program.aForm1->MenuItem2Click();
    save(program.f_myimport, out, "pricelists");
    program.aForm1->MenuItem4Click();
    save(program.f_project, out, "projects");
    program.aForm1->MenuItem1Click();
    program.f_work->btn_add_compo1Click();  // the saved kit of the first object
    save(program.f_work, out, "assembly");
    program.aForm1->MenuItem3Click();
    program.f_otchet->btn_add_compo4Click();  // the text report of the first project
    save(program.f_otchet, out, "reports");
    program.aForm1->MenuItem5Click();
    save(program.f_options, out, "settings");
    // No event loop is run. The processEvents call in save() is enough for each capture.
    return 0;
}
