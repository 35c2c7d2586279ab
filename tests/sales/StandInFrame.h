#pragma once

#include "shell/main/Frame.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace hlm::test {

// The main window as far as the record windows of a sale ask it: each
// document becomes a window of its own, kept after it closes for the test to
// look at.
class StandInFrame : public QWidget, public IFrame {
public:
    QList<QPointer<QWidget>> documents;
    void showDocument(QWidget* window) override
    {
        window->setParent(this, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        documents << window;
        window->resize(1024, 740);
        window->show();
    }
    void addRecentRecord(const QString&, const QString&) override {}
    void removeRecentRecord(const QString&, const QString&) override {}
    void setLastProperty(const QString&) override {}
    void setPropertiesExist(bool) override {}
    bool applicantsExist() const override { return true; }
    void setDontMerge(bool) override {}
    QWidget* diaryWindow() const override { return nullptr; }
    void closeAll()
    {
        for (QWidget* doc : documents)
            if (doc)
                doc->close();
    }
};

} // namespace hlm::test
