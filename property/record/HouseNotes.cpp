/*
 * Fits the shared notes panel to a property: it names the table and link columns, adds two copy
 * commands and supplies the vendor's details for reviews, diary entries and tasks. Those details
 * come from the window through the Context callback, asked anew at each use, so the panel keeps no
 * copy that could go stale. Both copy commands ask for a target and text first, then pass copyNote
 * an insert to run in its unit of work.
 */
#include "property/record/HouseNotes.h"

#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"
#include "platform/widgets/HWMisc.h"
#include "property/record/VendorRules.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/ReviewDates.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QLabel>

namespace hlm {

TDatedNotesPanel::TDatedNotesPanel(THWDataModule& dm, QWidget* parent)
    : TRecordNotesPanel(dm,
                        TDatedNotesKind{.table = QStringLiteral("CSVNotes"),
                                        .keyColumn = QStringLiteral("HouseGUID"),
                                        .linkColumn = QStringLiteral("ProspGUID"),
                                        .linkField = QStringLiteral("HasPRef"),
                                        .linkCell = QStringLiteral("HasProspRef"),
                                        .linkHint = QStringLiteral("Copied to an applicant: click to open the applicant")},
                        parent)
{
    setObjectName(QStringLiteral("layHousesGroupDatedNotes"));
    aDNChain = addCopyAction(QStringLiteral("aDNChain"), QStringLiteral("Copy to a property of the chain"),
                             [this] { aDNChainExecute(); });
    aDNProspect = addCopyAction(QStringLiteral("aDNProspect"), QStringLiteral("Copy to an applicant"),
                                [this] { aDNProspectExecute(); });
    // A base constructor cannot reach an override in C++, so the commands get their first state
    // here, once both exist.
    updateActions();
}

TDatedNotesContext TDatedNotesPanel::context() const
{
    // Without a callback only the property is known: the vendor's client is empty, which makes
    // both review methods do nothing, and there is no diary.
    return Context ? Context() : TDatedNotesContext{m_record, {}, {}, {}, false, nullptr};
}

void TDatedNotesPanel::writeReview(db::Unit& unit)
{
    const TDatedNotesContext c = context();
    if (c.archive || c.vendorClientGUID.isEmpty())
        return;
    // The review is written through the unit handed in, not through one opened here, and dated by
    // the server's clock, not the workstation's.
    PushVendorReview(unit, m_dm, c.vendorClientGUID, rvwVendDatedNote, m_dm.ServerDate());
}

void TDatedNotesPanel::showReview()
{
    const TDatedNotesContext c = context();
    if (c.archive || c.vendorClientGUID.isEmpty())
        return;
    const QDate next = GetClientNextReviewDate(c.vendorClientGUID);
    // An invalid date means no next review and clears the label.
    lblNextReview->setText(next.isValid() ? QStringLiteral("Next Review: ") + DateToStrUK(next) : QString());
}

TNoteDiaryParty TDatedNotesPanel::diaryParty() const
{
    const TDatedNotesContext c = context();
    return {GetClientAddressBlock(c.vendorClientGUID, false, false, false, false), c.houseGUID, {}};
}

QString TDatedNotesPanel::taskText(const QString& note) const
{
    return NoteTaskText(note, context().vendorText);
}

void TDatedNotesPanel::aDNChainExecute()
{
    // The same test disables the command, but this method is public and can be called without it.
    if (!hasNote() || IsEditing())
        return;
    QString chosen, chosenText, text;
    if (!askCopyTarget(TDatedNoteCopyRequest{.owner = this, .forChain = true, .fromGUID = m_record,
                                             .note = noteField("Comments")},
                       chosen, chosenText, text))
        return;
    // The copy keeps the branch and initials of the original note; its text is the one returned by
    // the dialog and its time is the server's now.
    const TDatedNoteCopy copy{chosen, m_record, noteField("BranchRef"), noteField("Initials"), text, m_dm.ServerNow()};
    // The insert refers to local variables, so copyNote has to run it before it returns.
    copyNote(chosen, chosenText, false, [&](db::Unit& unit) { InsertChainNoteCopy(unit, copy); });
}

void TDatedNotesPanel::aDNProspectExecute()
{
    if (!hasNote() || IsEditing())
        return;
    QString chosen, chosenText, text;
    // Unlike the chain copy, this offers the property's purchaser as the preselected target, which
    // is empty when no purchaser is known.
    if (!askCopyTarget(TDatedNoteCopyRequest{.owner = this, .forApplicants = true, .fromGUID = m_record,
                                             .note = noteField("Comments"), .preselectGUID = context().purchaserGUID},
                       chosen, chosenText, text))
        return;
    const TDatedNoteCopy copy{chosen, noteField("HouseGUID"), noteField("BranchRef"), noteField("Initials"), text,
                              m_dm.ServerNow()};
    // The source property goes into the applicant's note, and the true marks this as the copy to
    // an applicant, where the chain copy passes false.
    copyNote(chosen, chosenText, true, [&](db::Unit& unit) { InsertApplicantNoteCopy(unit, copy); });
}

void TDatedNotesPanel::OpenApplicant(const QString& prospGUID)
{
    OpenDocument(this, TApplicantsRequest{.applicantGUID = prospGUID});
}

void TDatedNotesPanel::updateActions()
{
    TRecordNotesPanel::updateActions();
    // Nothing to switch until the constructor has made the commands.
    if (!aDNChain)
        return;
    // Copying also needs a registered module that answers the copy request; without one both
    // commands stay disabled.
    const bool ready = hasNote() && !IsEditing() && ModuleRegistry::instance().has<TDatedNoteCopyRequest>();
    aDNChain->setEnabled(ready);
    aDNProspect->setEnabled(ready);
}

} // namespace hlm
