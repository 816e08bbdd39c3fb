#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "store/app_error.h"
#include "ui/prompts.h"

class QWidget;

// Runs one user action. A failure ends the action at the failing step and shows
// its message in the error box; the window stays usable. Returns false then.
template <class Body>
bool runAction(QWidget* window, Body&& body) {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception& e) {
        prompts().error(window, failureText(e));
    } catch (...) {
        prompts().error(window, QStringLiteral("Непредвиденная ошибка"));
    }
    return false;
}
