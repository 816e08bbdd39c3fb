#pragma once

#include <QString>
#include <new>
#include <stdexcept>

// The one failure type of the program's own code. Its message is Russian, for the
// user, and ends an action; the window's error box shows it (what() is UTF-8).
class AppError : public std::runtime_error {
  public:
    explicit AppError(const QString& message) : std::runtime_error(message.toStdString()) {}
    // cause: the failure alone, without what it meant for the action ("nothing was changed,
    // repeat it"), for a box that tells the action's outcome in its own words.
    AppError(const QString& message, const QString& cause)
        : std::runtime_error(message.toStdString()), m_cause(cause) {}
    QString message() const { return QString::fromUtf8(what()); }
    // The cause, or the whole message when none was given.
    QString cause() const { return m_cause.isEmpty() ? message() : m_cause; }

  private:
    QString m_cause;
};

// What the error box says for a failure that ended an action: our own messages as they
// are, running out of memory in words the user can act on (the library's text follows
// in brackets).
inline QString failureText(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) {
        return QStringLiteral(
                   "Не хватило памяти для этого действия, ничего не изменено. Закройте другие "
                   "программы или возьмите меньше данных (например, меньший диапазон записей) "
                   "и повторите. (%1)")
            .arg(QString::fromUtf8(e.what()));
    }
    return QString::fromUtf8(e.what());
}
