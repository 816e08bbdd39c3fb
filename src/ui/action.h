#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "store/app_error.h"
#include "store/database.h"
#include "ui/prompts.h"

class QWidget;

// Runs one user action. A failure ends the action at the failing step and shows
// its message in the error box; the window stays usable. Returns false then. A failure
// after the action's change was committed (the lists could not be read again) is told as
// such: the change is stored, and repeating the action would store it twice.
template <class Body>
bool runAction(QWidget* window, Body&& body) {
    const quint64 mark = Database::unitMark();
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception& e) {
        prompts().error(window, Database::failureTextSince(mark, e));
    } catch (...) {
        prompts().error(window, QStringLiteral("Непредвиденная ошибка"));
    }
    return false;
}
