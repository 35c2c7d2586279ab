/*
 * Lends the contents of a crowded group to a dialog and takes them back afterwards. The
 * constructor builds a host to match the group, a tab widget for a tab widget and otherwise a
 * layout, and moves the items in at once; done() or, failing that, the destructor moves them back.
 * The widgets stay the same objects throughout, so what is entered in the enlarged view is already
 * in the owner's controls when the dialog closes. The helpers at the end put a small corner button
 * on a group and connect it to the dialog.
 */
#include "HLMGenericFrm.h"

#include "DialogRunner.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QEvent>
#include <QTabWidget>
#include <QToolButton>

namespace hlm {

namespace {

// Keeps the enlarge button in the top right corner of its group, outside the
// group's layout, so that it stays behind when the items are shown enlarged.
class CornerKeeper : public QObject {
public:
    CornerKeeper(QWidget* group, QToolButton* button) : QObject(group), m_button(button)
    {
        // As a child of the group, the keeper lives as long as the widget it watches.
        group->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto* group = static_cast<QWidget*>(watched);
            // Four pixels from the right edge: in a group 300 wide, a button 22 wide goes to x =
            // 274.
            m_button->move(group->width() - m_button->width() - 4, 0);
            m_button->raise();
        }
        // False passes the event on, so the group still handles it itself.
        return false;
    }

private:
    QToolButton* m_button;
};


// Moves every item of `from` to the end of `to`, first item first, keeping
// grid cells, box stretches and alignments.
void moveItems(QLayout* from, QLayout* to)
{
    auto* fromBox = qobject_cast<QBoxLayout*>(from);
    auto* fromGrid = qobject_cast<QGridLayout*>(from);
    auto* toBox = qobject_cast<QBoxLayout*>(to);
    auto* toGrid = qobject_cast<QGridLayout*>(to);
    // Takes index 0 each time, because the remaining items move up. Stretch and cell are read
    // before takeAt(), since the layout forgets them along with the item.
    while (from->count() > 0) {
        const int stretch = fromBox ? fromBox->stretch(0) : 0;
        int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
        if (fromGrid)
            fromGrid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
        QLayoutItem* item = from->takeAt(0);
        const Qt::Alignment align = item->alignment();
        if (QWidget* w = item->widget()) {
            // Deletes only the layout's wrapper, after its alignment has been read. The widget
            // survives, and adding it makes a new wrapper.
            delete item;
            if (toGrid)
                toGrid->addWidget(w, row, column, rowSpan, columnSpan, align);
            else if (toBox)
                toBox->addWidget(w, stretch, align);
            else
                to->addWidget(w);
        } else if (QLayout* l = item->layout()) {
            // A nested layout is its own item, so it moves whole and must not be deleted here.
            if (toGrid)
                toGrid->addLayout(l, row, column, rowSpan, columnSpan, align);
            else if (toBox)
                toBox->addLayout(l, stretch);
            else
                to->addItem(l);
        } else if (toGrid) {
            toGrid->addItem(item, row, column, rowSpan, columnSpan, align);
        } else {
            to->addItem(item);
        }
    }
}

void moveTabs(QTabWidget* from, QTabWidget* to)
{
    // removeTab() does not delete the page. Text and icon belong to the tab, so they are read
    // before it goes.
    while (from->count() > 0) {
        const QString text = from->tabText(0);
        const QIcon icon = from->tabIcon(0);
        QWidget* page = from->widget(0);
        from->removeTab(0);
        to->addTab(page, icon, text);
    }
}

QString groupCaption(const QWidget* group)
{
    if (const auto* box = qobject_cast<const QGroupBox*>(group); box && !box->title().isEmpty())
        return box->title();
    return group->windowTitle().isEmpty() ? QStringLiteral("Generic") : group->windowTitle();
}

} // namespace

THLMGenericForm::THLMGenericForm(QWidget* owner, QWidget* embGroup, int idx)
    : QDialog(owner), m_group(embGroup), m_indx(idx)
{
    setWindowTitle(QStringLiteral("Generic"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    if (qobject_cast<QTabWidget*>(embGroup)) {
        m_tabs = new QTabWidget(this);
        m_host = m_tabs;
    } else {
        m_host = new QWidget(this);
        // A null group is accepted: the source stays null and the dialog opens with an empty
        // column.
        QLayout* source = embGroup ? embGroup->layout() : nullptr;
        if (auto* grid = qobject_cast<QGridLayout*>(source)) {
            auto* copy = new QGridLayout(m_host);
            copy->setHorizontalSpacing(grid->horizontalSpacing());
            copy->setVerticalSpacing(grid->verticalSpacing());
            m_hostLayout = copy;
        } else {
            const auto* box = qobject_cast<QBoxLayout*>(source);
            m_hostLayout = new QBoxLayout(box ? box->direction() : QBoxLayout::TopToBottom, m_host);
        }
        m_hostLayout->setContentsMargins(0, 0, 0, 0);
    }
    m_host->setObjectName(QStringLiteral("layGenericGroup1"));
    layout->addWidget(m_host);
    if (embGroup) {
        setWindowTitle(groupCaption(embGroup));
        // Each side is at least the minimum: a group of 600 by 200 opens at 600 by 360.
        resize(embGroup->size().expandedTo(QSize(480, 360)));
    }
    // Comes last because it needs m_tabs or m_hostLayout in place.
    borrow();
}

THLMGenericForm::~THLMGenericForm()
{
    // Covers a dialog destroyed without done(). Items still in the host would be deleted with it;
    // after done() this call does nothing.
    giveBack();
}

void THLMGenericForm::borrow()
{
    if (!m_group)
        return;
    if (m_tabs)
        moveTabs(qobject_cast<QTabWidget*>(m_group.data()), m_tabs);
    else if (m_group->layout())
        moveItems(m_group->layout(), m_hostLayout);
    m_borrowed = true;
}

void THLMGenericForm::giveBack()
{
    // m_group turns null if the group is destroyed while the dialog is open; there is then nowhere
    // to return the items to, and they go with the dialog.
    if (!m_borrowed || !m_group)
        return;
    m_borrowed = false;
    if (m_tabs)
        moveTabs(m_tabs, qobject_cast<QTabWidget*>(m_group.data()));
    else if (m_group->layout())
        moveItems(m_hostLayout, m_group->layout());
}

void THLMGenericForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // An index outside the tabs is ignored, and 0 needs no call because the first page added is
    // already current.
    if (m_tabs && m_indx > 0 && m_indx < m_tabs->count())
        m_tabs->setCurrentIndex(m_indx);
}

void THLMGenericForm::done(int result)
{
    // Before the base class, so that the owner has its items back when finished() is emitted.
    // Closing the window comes through here too, by way of reject().
    giveBack();
    QDialog::done(result);
}

void ShowGroupEnlarged(QWidget* owner, QWidget* group, int hostWidth)
{
    THLMGenericForm host(owner, group);
    if (hostWidth > 0)
        host.resize(hostWidth, host.height());
    RunModal(host);
}

QToolButton* AddGroupButton(QGroupBox* group, const QString& toolTip, std::function<void()> clicked)
{
    auto* button = new QToolButton(group);
    button->setText(QStringLiteral("..."));
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->resize(22, 16);
    new CornerKeeper(group, button);
    // With the group as context, the connection ends when the group is destroyed.
    QObject::connect(button, &QToolButton::clicked, group, std::move(clicked));
    return button;
}

void AddEnlargeButton(QWidget* owner, QGroupBox* group, int hostWidth)
{
    QToolButton* button = AddGroupButton(group, QStringLiteral("Show enlarged"),
                                         [owner, group, hostWidth] { ShowGroupEnlarged(owner, group, hostWidth); });
    button->setObjectName(QStringLiteral("btnEnlarge") + group->objectName());
}

} // namespace hlm
