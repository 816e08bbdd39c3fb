#include "ui/prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class DialogPrompts final : public Prompts {
  public:
    void message(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox::information(parent, caption, text, QMessageBox::Ok);
    }
    bool question(QWidget* parent, const QString& caption, const QString& text) override {
        return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
    void error(QWidget* parent, const QString& text) override {
        QMessageBox::critical(parent, kErrorCaption, text, QMessageBox::Ok);
    }
    QString openFile(QWidget* parent, const QString& caption, const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    }
    QString saveFile(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& defaultSuffix) override {
        QFileDialog dialog(parent, caption, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
};

DialogPrompts g_dialogs;
Prompts* g_current = &g_dialogs;

}  // namespace

Prompts& prompts() { return *g_current; }

void setPrompts(Prompts* p) { g_current = p ? p : &g_dialogs; }
