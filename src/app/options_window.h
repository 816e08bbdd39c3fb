#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class TaForm1;
class Tf_work;

// "Настройки": the rates switch and the main window's stored position; where the
// database is, and its restore from one of the copies the program keeps (store/backups.h).
class Tf_options : public QWidget {
    Q_OBJECT
  public:
    Tf_options(TaForm1& mainWindow, Tf_work& work, QWidget* parent = nullptr);

    QCheckBox* chbx_kurs;
    QCheckBox* CheckBox1;
    QPushButton* BitBtn1;
    QLabel* label_database;
    QPushButton* btn_restore;

    void FormCreate();
    void BitBtn1Click();
    void btn_restoreClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The database the main window works on, in label_database.
    void showDatabase();

    TaForm1& m_main;
    Tf_work& m_work;
};
