#pragma once

#include "property/record/HouseCommandRules.h"
#include "property/record/HouseNotes.h"
#include "shell/common/ModuleRegistry.h"

#include <QHash>
#include <QObject>
#include <functional>

class QAction;

namespace hlm {

class THouseDetailsForm;

// The commands of the property window that open the windows of the property's
// sub-records and of other parts of the program, for the focused property. A
// command whose window belongs to a part of the program that registers it
// (ModuleRegistry) stays disabled until it is registered.
class THouseCommands : public QObject {
    Q_OBJECT
public:
    // make: adds an action to the window's ribbon tab (group caption, name, caption).
    using MakeAction = std::function<QAction*(const QString&, const QString&, const QString&)>;
    THouseCommands(THouseDetailsForm& form, const MakeAction& make);

    QAction* action(THouseCmd cmd) const { return m_actions.value(int(cmd)); }
    // Runs the command as its action does.
    void Execute(THouseCmd cmd);
    void updateActions();
    // The focused property's record loading: the solicitor and purchaser captions.
    void RecordLoaded(const QString& houseGUID);
    THouseCmdState State() const;

    // What the rules read of the program; by default the main window's flag.
    std::function<bool()> ApplicantsExist;

private:
    void runMatching();
    void runChain();
    QString caption(const QString& word) const;
    QString houseGUID() const;
    QString vendorClient() const;
    QString houseText(const char* field) const;
    // Opens a registered window for the focused property, captioned word - this
    // window's caption (this window's own caption when word is empty).
    template <class Request>
    QWidget* openWindow(Request r, const QString& word);

    THouseDetailsForm& m_form;
    QHash<int, QAction*> m_actions;
    QString m_loaded;
};

// What the dated notes need of the property window.
TDatedNotesContext DatedNotesContextOf(THouseDetailsForm& form);

} // namespace hlm
