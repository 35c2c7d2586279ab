// The applicant window's "Additional Applicants" page (the people who buy or
// rent together with the applicant's client) and its "Dated Notes" group, on
// the panels every record window shares.
#include "applicants/record/ProspectDet.h"

#include "applicants/notes/ProspectNotes.h"
#include "letters/api/LetterWindows.h"
#include "platform/db/Sql.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/main/Frame.h"
#include "shell/record/AdditionalParties.h"

namespace hlm {

QWidget* TProspPurchaserForm::buildAddApplicantsPage()
{
    // Everything that sets applicants apart is passed in as data: the rows are kept in
    // AddProspects and tied to their applicant through ProspGUID. The object names are how the
    // panel's widgets are known, so a rename here also changes what any lookup by name finds.
    const TAdditionalPartyKind kind{.table = QStringLiteral("AddProspects"),
                                    .keyColumn = QStringLiteral("ProspGUID"),
                                    .word = QStringLiteral("applicant"),
                                    .gridName = QStringLiteral("gAddProspects"),
                                    .clientName = QStringLiteral("edAddPClient"),
                                    .contactsName = QStringLiteral("TelGridAddApps"),
                                    .notesName = QStringLiteral("edAddProspectsNotes"),
                                    .barName = QStringLiteral("barAdditionalApplicants"),
                                    .actionPrefix = QStringLiteral("aAA")};
    AddApplicants = new TAdditionalPartiesPanel(m_dm, kind, MainPageControl);
    AddApplicants->setObjectName(QStringLiteral("tabAddApplicants"));
    // If no handler is registered for letter history the call does nothing. Both the request and
    // its caption use the client the panel hands over, not the window's own applicant.
    AddApplicants->OpenLetters = [this](const QString& client) {
        if (Registered<TLetterHistoryRequest>())
            OpenDocument(this, TLetterHistoryRequest{.owner = this, .clientGUID = client,
                                                     .caption = GetClientAddressBlock(client, false, false, false, false)});
    };
    return AddApplicants;
}

QWidget* TProspPurchaserForm::buildDatedNotes(QWidget* page)
{
    DatedNotes = new TProspectNotesPanel(m_dm, page);
    DatedNotes->setMinimumHeight(220);
    // This runs when the panel asks, so it describes the row current at that moment. Without a row
    // the applicant's fields keep their defaults, while the archive flag is still filled in.
    DatedNotes->Context = [this] {
        TProspectNotesContext c;
        const bool row = m_memTblProspects->Active() && m_memTblProspects->RecNo() > 0;
        if (row) {
            c.prospGUID = currentGUID();
            c.clientGUID = applicantClient();
            c.nameAndAddress = m_memTblProspects->FieldByName(QStringLiteral("NameAndAddressString")).AsString();
            c.saved = m_memTblProspects->State() != dsInsert;
        }
        c.archive = UseArchive;
        if (const IFrame* main = FrameOf(m_owner))
            c.diary = main->diaryWindow();
        // BuyingThruUsCount comes from loadCounts, so the query is skipped when no property is
        // being bought. With two such properties, the one first by AddressStringLower is taken.
        if (row && BuyingThruUsCount > 0)
            c.buyingHouseGUID = sql::scalar(m_dm.dbHollowmere(),
                                            QStringLiteral("SELECT \"GUID\" FROM Houses WHERE ProspGUID = ? AND "
                                                           "Archived = FALSE ORDER BY AddressStringLower LIMIT 1"),
                                            {c.prospGUID})
                                    .toString();
        return c;
    };
    DatedNotes->Prepare = [this] { return readyForLinkedWindow(); };
    // The order matters: refreshListReviewDate reads the date and frequency editors, which
    // loadClientBlock has just filled.
    DatedNotes->ReviewChanged = [this] {
        loadClientBlock();
        refreshListReviewDate();
    };
    return DatedNotes;
}

void TProspPurchaserForm::loadAddApplicants()
{
    // Without a current row both panels are loaded with empty keys, so they don't keep the
    // previous applicant's.
    const bool row = m_memTblProspects->Active() && m_memTblProspects->RecNo() > 0;
    AddApplicants->Load(row ? currentGUID() : QString(), row ? applicantClient() : QString(), UseArchive);
    // A new applicant's notes are refused until it is saved (the panel says so).
    DatedNotes->LoadNotes(row ? currentGUID() : QString());
}

} // namespace hlm
