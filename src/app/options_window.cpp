#include "app/options_window.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "assembly/work_window.h"
#include "store/ini_file.h"
#include "store/shared_state.h"
#include "ui/action.h"

Tf_options::Tf_options(TaForm1& mainWindow, Tf_work& work, QWidget* parent)
    : QWidget(parent, Qt::Window), m_main(mainWindow), m_work(work) {
    setObjectName("f_options");
    setWindowTitle("Настройки");
    resize(276, 156);

    chbx_kurs = new QCheckBox("Получать курсы");
    chbx_kurs->setObjectName("chbx_kurs");
    chbx_kurs->setChecked(true);
    CheckBox1 = new QCheckBox("сохранить координаты гл. формы");
    CheckBox1->setObjectName("CheckBox1");
    BitBtn1 = new QPushButton("Сохранить настройки");
    BitBtn1->setObjectName("BitBtn1");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chbx_kurs);
    layout->addWidget(CheckBox1);
    layout->addStretch();
    layout->addWidget(BitBtn1);

    connect(BitBtn1, &QPushButton::clicked, this, &Tf_options::BitBtn1Click);
    FormCreate();
}

void Tf_options::FormCreate() {
    if (!MyKurs) chbx_kurs->setChecked(false);
}

void Tf_options::BitBtn1Click() {
    runAction(this, [this] {
        IniFile ini(kSettingsFile);
        if (CheckBox1->isChecked()) {
            ini.write(kSettingsSection, "form1_top", QString::number(m_main.y()));
            ini.write(kSettingsSection, "form1_left", QString::number(m_main.x()));
        }
        ini.write(kSettingsSection, "kurs", chbx_kurs->isChecked() ? "1" : "0");
        MyKurs = chbx_kurs->isChecked();
        m_work.btn_curr->setText(MyKurs ? "Получить" : "Отключено в настройках");
    });
}
