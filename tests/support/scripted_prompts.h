#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "ui/prompts.h"

// Prompts for tests: records every box shown and answers from scripts.
// Questions are answered Yes unless an answer was queued (choices for the questions
// with Cancel, which are recorded as questions too); file dialogs take
// the queued file names (an empty name means the user cancelled).
class ScriptedPrompts : public Prompts {
  public:
    struct Shown {
        QString kind;  // "message", "question", "error", "open", "save", "choose"
        QString caption;
        QString text;
    };

    ScriptedPrompts() { setPrompts(this); }
    ~ScriptedPrompts() override { setPrompts(nullptr); }

    void message(QWidget*, const QString& caption, const QString& text) override {
        shown.push_back({"message", caption, text});
    }
    bool question(QWidget*, const QString& caption, const QString& text) override {
        shown.push_back({"question", caption, text});
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    Answer questionOrCancel(QWidget*, const QString& caption, const QString& text) override {
        shown.push_back({"question", caption, text});
        return choices.isEmpty() ? Answer::Yes : choices.takeFirst();
    }
    void error(QWidget*, const QString& text) override { shown.push_back({"error", {}, text}); }
    QString openFile(QWidget*, const QString& caption, const QString& filter) override {
        shown.push_back({"open", caption, filter});
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString saveFile(QWidget*, const QString& caption, const QString& filter,
                     const QString& defaultSuffix) override {
        shown.push_back({"save", caption, filter + "|" + defaultSuffix});
        return files.isEmpty() ? QString() : files.takeFirst();
    }

    int chooseItem(QWidget*, const QString& caption, const QString& label, const QStringList& items,
                   const QString&) override {
        shown.push_back({"choose", caption, label + "\n" + items.join('\n')});
        return chosen.isEmpty() ? -1 : chosen.takeFirst();
    }

    QStringList errors() const { return texts("error"); }
    QStringList messages() const { return texts("message"); }
    QStringList questions() const { return texts("question"); }
    QStringList texts(const QString& kind) const {
        QStringList out;
        for (const Shown& s : shown)
            if (s.kind == kind) out << s.text;
        return out;
    }
    void clear() { shown.clear(); }

    QVector<Shown> shown;
    QVector<bool> answers;
    QVector<Answer> choices;
    QStringList files;
    QVector<int> chosen;  // chooseItem's answers; -1 (or none queued) cancels
};
