/*
 * Supplies the real dialogs behind the Prompts interface, and the switch that tests use to put
 * scripted answers in their place. DialogPrompts maps each call onto a QMessageBox, QFileDialog or
 * QInputDialog and turns what was pressed into the interface's result. prompts() hands out
 * whatever g_current points at, and setPrompts repoints it.
 */
#include "ui/prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Qt's Russian translation leaves «OK» in Latin letters; the program says «ОК».
void notify(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
    box.exec();
}

class DialogPrompts final : public Prompts {
  public:
    void message(QWidget* parent, const QString& caption, const QString& text) override {
        notify(parent, QMessageBox::Information, caption, text);
    }
    bool question(QWidget* parent, const QString& caption, const QString& text) override {
        return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
    Answer questionOrCancel(QWidget* parent, const QString& caption, const QString& text) override {
        // Yes is the default button; any result other than Yes or No falls to the default branch
        // and becomes Cancel.
        switch (QMessageBox::question(parent, caption, text,
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                      QMessageBox::Yes)) {
            case QMessageBox::Yes:
                return Answer::Yes;
            case QMessageBox::No:
                return Answer::No;
            default:
                return Answer::Cancel;
        }
    }
    void error(QWidget* parent, const QString& text) override {
        notify(parent, QMessageBox::Critical, kErrorCaption, text);
    }
    QString openFile(QWidget* parent, const QString& caption, const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    }
    QString saveFile(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& defaultSuffix) override {
        QFileDialog dialog(parent, caption, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        // An existing file is taken without the dialog's own overwrite question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // value(0) gives an empty string when nothing is selected, so a rejected dialog and an
        // empty selection look the same to the caller.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    int chooseItem(QWidget* parent, const QString& caption, const QString& label,
                   const QStringList& items, const QString& ok) override {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(caption);
        dialog.setLabelText(label);
        dialog.setComboBoxItems(items);
        dialog.setComboBoxEditable(false);
        dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
        dialog.setOkButtonText(ok);
        dialog.setCancelButtonText(QStringLiteral("Отмена"));
        dialog.resize(560, 360);
        if (dialog.exec() != QDialog::Accepted) return -1;
        // The index is looked up by the chosen text, so with duplicate items the first match's
        // index comes back. A text not found in items gives -1, the same as a cancel.
        return int(items.indexOf(dialog.textValue()));
    }
};

// The file's own instance is what a nullptr passed to setPrompts falls back to.
DialogPrompts g_dialogs;
// This is a plain pointer, so a Prompts put in force must outlive its use or be swapped out with
// setPrompts(nullptr) first.
Prompts* g_current = &g_dialogs;

}  // namespace

Prompts& prompts() { return *g_current; }

void setPrompts(Prompts* p) { g_current = p ? p : &g_dialogs; }
