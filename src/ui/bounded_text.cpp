/*
 * Cuts shown and tooltip texts longer than kMaxShownChars; other roles and values that are not
 * strings pass through unchanged.
 */
#include "ui/bounded_text.h"

QVariant BoundedText::data(const QModelIndex& index, int role) const {
    QVariant value = QIdentityProxyModel::data(index, role);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return value;
    if (value.typeId() != QMetaType::QString) return value;
    const QString text = value.toString();
    if (text.size() <= kMaxShownChars) return value;
    // A 5000-character memo shows its first 1000 characters and an ellipsis.
    return QString(text.left(kMaxShownChars) + QChar(0x2026));
}
