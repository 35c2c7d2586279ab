#pragma once

#include <QGroupBox>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QLabel;

namespace hlm {

namespace db {
class Unit;
}
class TGrid;
class THWDataModule;
class TQuery;

// What the notes need of the property window for the property they belong to.
struct TDatedNotesContext {
    QString houseGUID;
    QString vendorClientGUID;
    QString vendorText;    // the vendor as the list shows it
    QString purchaserGUID; // the property's purchaser, offered first when copying to an applicant
    bool archive = false;
    QWidget* diary = nullptr; // the hidden diary window; null when there is none
};

// The "Dated Notes" group of the property window: every contact about the
// property as a dated note on the shared grid, newest first, edited in place,
// with the follow-ups that put a note in the diary, make a to-do of it, or copy
// it to a property of the chain or to an applicant. Those follow-ups are
// windows of other parts of the program, offered only once they are registered.
class TDatedNotesPanel : public QGroupBox {
    Q_OBJECT
public:
    TDatedNotesPanel(THWDataModule& dm, QWidget* parent = nullptr);
    ~TDatedNotesPanel() override;

    std::function<TDatedNotesContext()> Context;

    // Shows the property's notes (empty GUID: none).
    void LoadNotes(const QString& houseGUID);
    bool IsEditing() const;
    // Posts the note being edited; false (after telling why) when it stays in edit.
    bool PostNote();
    // Drops the note's changes without asking.
    void CancelNote();
    void updateActions();

    TQuery& qCSVNotes() { return *m_q; }
    TGrid* gDatedNotes = nullptr;
    QLabel* lblNextReview = nullptr;
    QAction *aDNAdd = nullptr, *aDNSave = nullptr, *aDNCancel = nullptr, *aDNDelete = nullptr,
            *aDNRefresh = nullptr, *aDNDiarise = nullptr, *aDNToDo = nullptr, *aDNChain = nullptr,
            *aDNProspect = nullptr;

    void aDNAddExecute();
    void aDNCancelExecute();
    void aDNDeleteExecute();
    void aDNRefreshExecute();
    void aDNDiariseExecute();
    void aDNToDoExecute();
    void aDNChainExecute();
    void aDNProspectExecute();
    // The applicant a note was copied to, in the applicant window.
    void OpenApplicant(const QString& prospGUID);

private:
    bool open() const;
    bool hasNote() const;
    void applyRights();
    // After the note, its state or the focus changed: its editors' rights and the actions.
    void stateChanged();
    // The note may not be saved as it stands: told to the user (true).
    bool refused();
    void writeReview(db::Unit& unit);
    // The copy dialog: false when cancelled or nothing was chosen.
    bool askCopyTarget(bool applicants, const QString& preselect, QString& chosen, QString& chosenText, QString& text);
    TDatedNotesContext context() const;

    THWDataModule& m_dm;
    std::unique_ptr<TQuery> m_q;
    QString m_house;
};

} // namespace hlm
