#pragma once

#include <QGroupBox>
#include <QStringList>
#include <QVector>

class QCheckBox;

// A row (or column) of check boxes, any number of which can be ticked.
class CheckGroup : public QGroupBox {
    Q_OBJECT
  public:
    CheckGroup(const QString& name, const QStringList& items, Qt::Orientation orientation,
               QWidget* parent = nullptr);

    bool checked(int index) const;
    void setChecked(int index, bool on);
    QCheckBox* box(int index) const { return m_boxes.value(index); }

  private:
    QVector<QCheckBox*> m_boxes;
};
