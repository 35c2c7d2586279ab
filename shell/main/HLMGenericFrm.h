#pragma once

#include <QDialog>
#include <QPointer>

class QLayout;
class QTabWidget;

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

} // namespace hlm
