#pragma once

#include <memory>

class TaForm1;
class Tf_myimport;
class Tf_project;
class Tf_work;
class Tf_otchet;
class Tf_options;

// The six windows of the program, created in the order start-up creates them;
// they live as long as this object. Showing the main window is the caller's.
//
// The working windows are top-level windows of their own, not children of the
// main window: a child tool window stays above its parent and can hide the
// main window's menu. This object owns them and destroys them before the main
// window, whose database connection their lists detach from.
class Program {
  public:
    Program();
    ~Program();

    // Loads Qt's Russian texts, then creates the windows.
    void create();

    TaForm1* aForm1 = nullptr;
    Tf_myimport* f_myimport = nullptr;
    Tf_project* f_project = nullptr;
    Tf_work* f_work = nullptr;
    Tf_otchet* f_otchet = nullptr;
    Tf_options* f_options = nullptr;

  private:
    // Destroyed in the reverse order: the main window last.
    std::unique_ptr<TaForm1> m_main;
    std::unique_ptr<Tf_myimport> m_myimport;
    std::unique_ptr<Tf_project> m_project;
    std::unique_ptr<Tf_work> m_work;
    std::unique_ptr<Tf_otchet> m_otchet;
    std::unique_ptr<Tf_options> m_options;
};

// Qt's own texts (Yes/No buttons, file and print dialogs, its error texts) in
// Russian, whatever the system's language; once per application, before the
// first window. False when Qt's Russian translation is not installed.
bool installQtRussian();
