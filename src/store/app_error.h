#pragma once

#include <QString>
#include <stdexcept>

// The one failure type of the program's own code. Its message is Russian, for the
// user, and ends an action; the window's error box shows it (what() is UTF-8).
class AppError : public std::runtime_error {
  public:
    explicit AppError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};
