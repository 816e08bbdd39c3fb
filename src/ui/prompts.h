#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every message box, question and file dialog of the program goes through here,
// so that tests can script the answers and nothing modal blocks them.
class Prompts {
  public:
    virtual ~Prompts() = default;
    // A result or notice with an OK button.
    virtual void message(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool question(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A question with Yes, No and Cancel («Сохранить изменения …?»); closing the box is
    // Cancel. Without a box of its own it is asked as a Yes/No question.
    enum class Answer { Yes, No, Cancel };
    virtual Answer questionOrCancel(QWidget* parent, const QString& caption, const QString& text) {
        return question(parent, caption, text) ? Answer::Yes : Answer::No;
    }
    // The box of an action that failed.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // Empty when cancelled. filter as Qt's file dialogs take it ("Все (*)").
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& filter,
                             const QString& defaultSuffix) = 0;
    // One of the items, chosen from a list (ok names the button that takes it); the index,
    // or -1 when cancelled.
    virtual int chooseItem(QWidget* /*parent*/, const QString& /*caption*/,
                           const QString& /*label*/, const QStringList& /*items*/,
                           const QString& /*ok*/) {
        return -1;
    }
};

// The prompts in force: message boxes and dialogs unless a test put others in place.
Prompts& prompts();
// Puts p in force (nullptr puts the real dialogs back); the caller keeps ownership.
void setPrompts(Prompts* p);

// Caption of the error box.
inline const QString kErrorCaption = QStringLiteral("Ошибка");
