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
class Program {
  public:
    Program();
    ~Program();

    void create();

    TaForm1* aForm1 = nullptr;
    Tf_myimport* f_myimport = nullptr;
    Tf_project* f_project = nullptr;
    Tf_work* f_work = nullptr;
    Tf_otchet* f_otchet = nullptr;
    Tf_options* f_options = nullptr;

  private:
    std::unique_ptr<TaForm1> m_main;
};
