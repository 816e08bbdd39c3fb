/*
 * Makes one check box per item, laid out in a row or a column, and reads or sets each box by its
 * position.
 */
#include "ui/check_group.h"

#include <QBoxLayout>
#include <QCheckBox>

CheckGroup::CheckGroup(const QString& name, const QStringList& items, Qt::Orientation orientation,
                       QWidget* parent)
    : QGroupBox(parent) {
    setObjectName(name);
    auto* layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                                 : new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < items.size(); ++i) {
        auto* box = new QCheckBox(items[i], this);
        // Each box is named from the group's name and its index: group "opts" gives "opts_0",
        // "opts_1".
        box->setObjectName(QStringLiteral("%1_%2").arg(name).arg(i));
        layout->addWidget(box);
        m_boxes << box;
    }
}

bool CheckGroup::checked(int index) const {
    // value() gives null for an index out of range, so such an index reads as unchecked.
    return m_boxes.value(index) && m_boxes[index]->isChecked();
}

void CheckGroup::setChecked(int index, bool on) {
    if (m_boxes.value(index)) m_boxes[index]->setChecked(on);
}
