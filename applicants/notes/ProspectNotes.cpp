/*
 * Fits the shared notes panel to an applicant by naming its table and columns and overriding the
 * panel's hooks. Facts about the applicant come from the Context callback, asked again whenever
 * they are needed, so the panel follows the window without keeping a copy. Copying a note runs
 * from aDNHouseExecute through askCopyTarget to copyNote, with markCopies deciding which insert is
 * used and whether the note is marked.
 */
#include "applicants/notes/ProspectNotes.h"

#include "platform/db/SqlDataset.h"
#include "platform/widgets/HWMisc.h"
#include "property/api/PropertyWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/ReviewDates.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QApplication>

namespace hlm {

TProspectNotesPanel::TProspectNotesPanel(THWDataModule& dm, QWidget* parent)
    : TRecordNotesPanel(dm,
                        TDatedNotesKind{.table = QStringLiteral("CSPNotes"),
                                        .keyColumn = QStringLiteral("ProspGUID"),
                                        .linkColumn = QStringLiteral("HouseGUID"),
                                        .linkField = QStringLiteral("HasHRef"),
                                        .linkCell = QStringLiteral("HasHRef"),
                                        .linkHint = QStringLiteral("Copied to a property: click to open the property")},
                        parent)
{
    setObjectName(QStringLiteral("layProspGroupDatedNotes"));
    aDNHouse = addCopyAction(QStringLiteral("aDNHouse"), QStringLiteral("Copy to a property"), [this] { aDNHouseExecute(); });
    updateActions();
}

TProspectNotesContext TProspectNotesPanel::context() const
{
    // Without a callback only the GUID is known: saved stays false, so mayAdd refuses, and
    // markCopies stays true.
    return Context ? Context() : TProspectNotesContext{.prospGUID = m_record};
}

bool TProspectNotesPanel::mayAdd()
{
    if (context().saved)
        return true;
    QApplication::beep();
    ShowMessageDlg(this, QStringLiteral("Dated notes cannot be entered until an applicants details are saved!"), mtError,
                   {mbOK});
    return false;
}

void TProspectNotesPanel::writeReview(db::Unit& unit)
{
    const TProspectNotesContext c = context();
    // An archived applicant's review is left alone, and without a client there is none to move.
    if (c.archive || c.clientGUID.isEmpty())
        return;
    PushClientReview(unit, m_dm.AdminSettings, c.clientGUID, rvwAppDatedNote, m_dm.ServerDate());
}

void TProspectNotesPanel::showReview()
{
    if (ReviewChanged)
        ReviewChanged();
}

TNoteDiaryParty TProspectNotesPanel::diaryParty() const
{
    const TProspectNotesContext c = context();
    // The address belongs to the client, while the last value identifies the applicant: two
    // records with separate GUIDs.
    return {GetClientAddressBlock(c.clientGUID, false, false, false, false), {}, c.prospGUID};
}

QString TProspectNotesPanel::taskText(const QString& note) const
{
    return ApplicantNoteTaskText(note, context().nameAndAddress);
}

void TProspectNotesPanel::openLinked(const QString& guid)
{
    // With no property window registered, the click does nothing.
    if (Registered<TPropertyWindowRequest>())
        OpenDocument(this, TPropertyWindowRequest{.houseGUID = guid});
}

void TProspectNotesPanel::aDNHouseExecute()
{
    // updateActions disables the action on the same conditions, but this method is public and may
    // be called without it.
    if (!hasNote() || IsEditing() || archived())
        return;
    // Taken once, so the dialog's request and the copy written after it speak of the same
    // applicant.
    const TProspectNotesContext c = context();
    QString chosen, chosenText, text;
    if (!askCopyTarget(TDatedNoteCopyRequest{.owner = this, .fromGUID = c.prospGUID, .note = noteField("Comments"),
                                             .preselectGUID = c.buyingHouseGUID},
                       chosen, chosenText, text))
        return;
    // The text is the one edited in the dialog; branch and initials come from the original note,
    // and the time is the server's.
    TDatedNoteCopy copy{chosen, {}, noteField("BranchRef"), noteField("Initials"), text, m_dm.ServerNow()};
    // Here the copy carries no applicant GUID, and the false tells copyNote not to mark the note.
    if (!c.markCopies) {
        copyNote(chosen, chosenText, false, [&](db::Unit& unit) { InsertChainNoteCopy(unit, copy); });
        return;
    }
    // Set before copyNote is called, because the lambda refers to copy itself and reads it when it
    // runs.
    copy.prospGUID = c.prospGUID;
    copyNote(chosen, chosenText, true, [&](db::Unit& unit) { InsertPropertyNoteCopy(unit, copy); });
}

void TProspectNotesPanel::updateActions()
{
    TRecordNotesPanel::updateActions();
    // The action is null until addCopyAction has returned, so an earlier call must stop here.
    if (!aDNHouse)
        return;
    aDNHouse->setEnabled(!archived() && hasNote() && !IsEditing() &&
                         ModuleRegistry::instance().has<TDatedNoteCopyRequest>());
}

} // namespace hlm
