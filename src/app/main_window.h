#pragma once

#include <QMainWindow>

#include "store/database.h"

class QAction;
class Tf_myimport;
class Tf_project;
class Tf_work;
class Tf_otchet;
class Tf_options;

// The main window: title, menu of the five working windows, the one database
// connection, and the re-reading of the working windows' lists after a commit.
class TaForm1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit TaForm1(QWidget* parent = nullptr);
    ~TaForm1() override;

    // The windows the menu brings up; set by start-up once they exist.
    void setWindows(Tf_myimport* myimport, Tf_project* project, Tf_work* work, Tf_otchet* otchet,
                    Tf_options* options);

    Database& SQLite3Connection1() { return m_connection; }
    const QString& MyDir() const { return m_myDir; }

    static QString ReadVersion();
    void DataOpen1();

    void MenuItem1Click();  // "Комплекты"
    void MenuItem2Click();  // "Номенклатура"
    void MenuItem3Click();  // "Отчеты"
    void MenuItem4Click();  // "Проекты"
    void MenuItem5Click();  // "Настройки"

    // Where the executable lives; tests point it at a temporary folder.
    static void setExecutableDirForTests(const QString& dir);
    // The folder of the database chosen at start (app/data_places.h); problem, when not
    // empty, says why it cannot be used, and every action then says so.
    static void setDataFolder(const QString& dir, const QString& problem);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void FormCreate();
    void MyINIT();
    // The whole main window on the available screen area, wherever the settings put it.
    void keepOnScreen();
    void place(QWidget* window) const;
    void bringUp(QWidget* window) const;

    Database m_connection;
    QString m_myDir;
    Tf_myimport* f_myimport = nullptr;
    Tf_project* f_project = nullptr;
    Tf_work* f_work = nullptr;
    Tf_otchet* f_otchet = nullptr;
    Tf_options* f_options = nullptr;
};

// An integer setting as the settings store converts it: a whole decimal number
// or the failure ""<text>" is an invalid integer".
int toInteger(const QString& text);
