#pragma once

#include "platform/db/FilterCriteria.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QToolButton;

namespace hlm {

// The strip above a list that shows its filter as a sentence, with a switch to
// turn the filter off and on, a button to edit it and one to remove it. It holds
// no rows: its owner applies or drops the criteria when it signals. It is shown
// only while there are criteria.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(QWidget* parent = nullptr);

    // The criteria shown (described with the columns' captions); the switch is set on.
    void setCriteria(const FilterCriteria& criteria, const FilterColumns& columns);
    const FilterCriteria& criteria() const { return m_criteria; }
    // Whether the filter is switched on.
    bool isActive() const;
    void setActive(bool active);
    QString text() const;

    QCheckBox* activeSwitch() const { return m_switch; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* clearButton() const { return m_clear; }

signals:
    void activeChanged(bool active);
    void editRequested();
    void clearRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showText();

    FilterCriteria m_criteria;
    QString m_fullText;
    QCheckBox* m_switch;
    QLabel* m_text;
    QToolButton* m_edit;
    QToolButton* m_clear;
};

} // namespace hlm
