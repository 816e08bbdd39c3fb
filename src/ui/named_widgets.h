#pragma once

#include <QPushButton>
#include <QString>

// A button as the windows declare them: its control name as objectName, its hint as tooltip.
inline QPushButton* namedButton(const QString& name, const QString& caption,
                                const QString& hint = {}) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    if (!hint.isEmpty()) button->setToolTip(hint);
    return button;
}
