#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QGroupBox;
class QLayout;
class QTabWidget;
class QToolButton;

namespace hlm {

// "Generic": shows a crowded group of another window enlarged. The group's
// items (the pages of a tab widget, otherwise the items of its layout) move
// into this window in their order and go back when it closes.
class THLMGenericForm : public QDialog {
    Q_OBJECT
public:
    // idx: the tab to show when the group is a tab widget (0: the first).
    THLMGenericForm(QWidget* owner, QWidget* embGroup, int idx = 0);
    ~THLMGenericForm() override;

    QWidget* EmbeddedGroup() const { return m_group; }
    int Indx() const { return m_indx; }
    // The group the items were moved into (a QTabWidget for tabbed groups).
    QWidget* layGenericGroup1() const { return m_host; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void borrow();
    void giveBack();

    QPointer<QWidget> m_group;
    int m_indx = 0;
    QWidget* m_host = nullptr;
    QTabWidget* m_tabs = nullptr;    // set when the group is a tab widget
    QLayout* m_hostLayout = nullptr; // otherwise the layout that holds the items
    bool m_borrowed = false;
};

// Shows a crowded group of a window enlarged in the generic host window
// (hostWidth 0: the group's own width), modally; its items go back afterwards.
void ShowGroupEnlarged(QWidget* owner, QWidget* group, int hostWidth = 0);
// A small button in the group's top right corner; its click runs clicked.
QToolButton* AddGroupButton(QGroupBox* group, const QString& toolTip, std::function<void()> clicked);
// Such a button that shows the group enlarged.
void AddEnlargeButton(QWidget* owner, QGroupBox* group, int hostWidth = 0);


} // namespace hlm
