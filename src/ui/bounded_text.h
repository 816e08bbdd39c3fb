#pragma once

#include <QIdentityProxyModel>

// A view's model whose cell texts are cut to a length a cell or a tooltip can show. A DBF
// memo may hold megabytes; laid out whole for every paint (the view elides it) or as a
// tooltip, it would keep the window busy for tens of seconds. What is read and loaded
// from the file is not touched: only what the view shows.
class BoundedText : public QIdentityProxyModel {
    Q_OBJECT
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    static constexpr int kMaxShownChars = 1000;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
