#pragma once

#include <QHash>
#include <QMainWindow>
#include <QRect>
#include <QSet>
#include <QTimer>
#include <optional>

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
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void MyINIT();
    // The whole main window on the available screen area, wherever the settings put it.
    void keepOnScreen();
    void place(QWidget* window);
    void bringUp(QWidget* window) const;
    std::optional<QRect> userGeometry(QWidget* window) const;
    void noteUserGeometry(QWidget* window);
    void saveUserGeometry();

    Database m_connection;
    QString m_myDir;
    Tf_myimport* f_myimport = nullptr;
    Tf_project* f_project = nullptr;
    Tf_work* f_work = nullptr;
    Tf_otchet* f_otchet = nullptr;
    Tf_options* f_options = nullptr;
    bool m_frameChecked = false;
    // Per working window, each a geometry as pos() and size() give it: the size it asks
    // for when placed below the main window, the geometry the program last gave it, and
    // the one the user gave it in this run.
    QHash<QWidget*, QSize> m_wanted;
    QHash<QWidget*, QRect> m_placed;
    QHash<QWidget*, QRect> m_userGeometry;
    QSet<QWidget*> m_unsaved;  // given by the user, not yet in the settings file
    QTimer m_saveTimer;
};

// An integer setting of the settings file: a whole decimal number, or an AppError that
// names the text, the key and the file.
int toInteger(const QString& text, const QString& key);
