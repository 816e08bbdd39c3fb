#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class TaForm1;
class Tf_work;

// "Настройки": the rates switch and the main window's stored position.
class Tf_options : public QWidget {
    Q_OBJECT
  public:
    Tf_options(TaForm1& mainWindow, Tf_work& work, QWidget* parent = nullptr);

    QCheckBox* chbx_kurs;
    QCheckBox* CheckBox1;
    QPushButton* BitBtn1;

    void FormCreate();
    void BitBtn1Click();

  private:
    TaForm1& m_main;
    Tf_work& m_work;
};
