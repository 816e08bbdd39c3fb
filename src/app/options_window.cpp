/*
 * A settings window with two check boxes, a save button, a label showing where the database is,
 * and a button for restoring it from a backup. The save button writes the check boxes to the
 * settings file and also sets the shared MyKurs flag, so the work window's button reflects the
 * choice in this run. The label and the tooltips are rebuilt on every show from the main window's
 * Database, so they follow whatever connection is current. The restore button lists the backups of
 * a file database, asks which one to use and confirms before replacing the database.
 */
#include "app/options_window.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "assembly/work_window.h"
#include "store/backups.h"
#include "store/ini_file.h"
#include "store/shared_state.h"
#include "ui/action.h"
#include "ui/prompts.h"

Tf_options::Tf_options(TaForm1& mainWindow, Tf_work& work, QWidget* parent)
    : QWidget(parent, Qt::Window), m_main(mainWindow), m_work(work) {
    // The main window stores this window's geometry in the settings file under its object name, so
    // renaming it loses placements already saved.
    setObjectName("f_options");
    setWindowTitle("Настройки");
    resize(276, 236);
    // The word-wrapped path of the database does not tell the layout its height: below this
    // the buttons would be squeezed. Small enough for any screen.
    setMinimumSize(276, 236);

    chbx_kurs = new QCheckBox("Получать курсы");
    chbx_kurs->setObjectName("chbx_kurs");
    chbx_kurs->setChecked(true);
    CheckBox1 = new QCheckBox("сохранить координаты гл. формы");
    CheckBox1->setObjectName("CheckBox1");
    BitBtn1 = new QPushButton("Сохранить настройки");
    BitBtn1->setObjectName("BitBtn1");
    label_database = new QLabel;
    label_database->setObjectName("label_database");
    label_database->setWordWrap(true);
    label_database->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btn_restore = new QPushButton("Восстановить из резервной копии…");
    btn_restore->setObjectName("btn_restore");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chbx_kurs);
    layout->addWidget(CheckBox1);
    layout->addStretch();
    layout->addWidget(BitBtn1);
    layout->addSpacing(8);
    layout->addWidget(label_database);
    layout->addWidget(btn_restore);

    connect(BitBtn1, &QPushButton::clicked, this, &Tf_options::BitBtn1Click);
    connect(btn_restore, &QPushButton::clicked, this, &Tf_options::btn_restoreClick);
    FormCreate();
}

void Tf_options::FormCreate() {
    // The box starts checked, and it is cleared only when MyKurs is already false at the moment
    // the window is made.
    if (!MyKurs) chbx_kurs->setChecked(false);
}

void Tf_options::BitBtn1Click() {
    runAction(this, [this] {
        IniFile ini(settingsFile());
        // With the box unchecked, any form1_top and form1_left already in the file are left as
        // they were. The main window reads them at the next start.
        if (CheckBox1->isChecked()) {
            ini.write(kSettingsSection, "form1_top", QString::number(m_main.y()));
            ini.write(kSettingsSection, "form1_left", QString::number(m_main.x()));
        }
        ini.write(kSettingsSection, "kurs", chbx_kurs->isChecked() ? "1" : "0");
        // MyKurs is updated at once, so this run follows the choice without waiting for a restart.
        MyKurs = chbx_kurs->isChecked();
        m_work.btn_curr->setText(MyKurs ? "Получить" : "Отключено в настройках");
    });
}

void Tf_options::showEvent(QShowEvent* event) {
    // The label is filled before the base class handles the show, so the window never appears with
    // stale text.
    showDatabase();
    QWidget::showEvent(event);
}

void Tf_options::showDatabase() {
    const Database& db = m_main.SQLite3Connection1();
    if (db.isPostgres()) {
        label_database->setText("База данных: " + db.connection().title());
        label_database->setToolTip({});
        btn_restore->setToolTip(
            "Базу на сервере PostgreSQL сохраняет и восстанавливает администратор (pg_dump).");
        return;
    }
    const QString path = QDir::toNativeSeparators(db.fileName());
    // A long path breaks after its separators rather than running off the window.
    QString shown = path;
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    // The home folder is matched only when a separator follows it. With home /home/u,
    // /home/u/db/zelmo.db becomes ~/db/zelmo.db, while /home/u2/zelmo.db is left whole.
    if (shown.startsWith(home + QDir::separator())) shown = "~" + shown.mid(home.size());
    // A zero-width space after each separator gives word wrap a place to break. The tooltip keeps
    // the path without these characters.
    shown.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
    label_database->setText("База данных: " + shown);
    label_database->setToolTip(path);
    btn_restore->setToolTip("Копии базы лежат в папке " +
                            QDir::toNativeSeparators(backups::folderFor(db.fileName())));
}

void Tf_options::btn_restoreClick() {
    runAction(this, [this] {
        Database& db = m_main.SQLite3Connection1();
        const QString caption = QStringLiteral("Восстановление базы данных");
        if (db.isPostgres()) {
            prompts().message(this, caption,
                              "Программа работает с базой на сервере PostgreSQL. Её резервные "
                              "копии делает и восстанавливает администратор сервера (pg_dump, "
                              "pg_restore); программа их не хранит.");
            return;
        }
        const auto all = backups::list(db.fileName());
        if (all.empty()) {
            prompts().message(
                this, caption,
                QStringLiteral("Резервных копий базы данных пока нет. Программа делает их в "
                               "папке «%1» перед первым изменением каждого дня и перед "
                               "удалением многих позиций.")
                    .arg(QDir::toNativeSeparators(backups::folderFor(db.fileName()))));
            return;
        }
        QStringList items;
        for (const backups::Backup& b : all) items << backups::describe(b);
        const int chosen =
            prompts().chooseItem(this, caption,
                                 QStringLiteral("Резервные копии базы «%1», новые сверху:")
                                     .arg(QDir::toNativeSeparators(db.fileName())),
                                 items, QStringLiteral("Восстановить"));
        // Any answer outside the list, such as a negative index, ends the action here and leaves
        // the database untouched.
        if (chosen < 0 || chosen >= int(all.size())) return;
        const backups::Backup& backup = all[size_t(chosen)];
        const QString when = backup.made.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        if (!prompts().question(
                this, caption,
                QStringLiteral("Заменить базу данных копией от %1? Всё, что изменено после "
                               "неё, пропадёт из базы; текущая база сначала будет сохранена "
                               "в резервную копию.")
                    .arg(when)))
            return;
        QString saved;
        // The restore runs inside db.closedWhile. It returns the path where the former database
        // was saved, and the message below reports that path.
        db.closedWhile([&] { saved = backups::restore(backup.path, db.fileName()); });
        prompts().message(this, caption,
                          QStringLiteral("База данных восстановлена из копии от %1. Прежняя "
                                         "база сохранена в «%2».")
                              .arg(when, QDir::toNativeSeparators(saved)));
    });
}
