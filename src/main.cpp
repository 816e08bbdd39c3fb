#include "app/main_window.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Program program;
    program.create();
    program.aForm1->show();
    return app.exec();
}
