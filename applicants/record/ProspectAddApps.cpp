// The applicant window's "Additional Applicants" page: the people who buy or
// rent together with the applicant's client, on the shared panel of further
// people of a record.
#include "applicants/record/ProspectDet.h"

#include "letters/api/LetterWindows.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/main/Frame.h"
#include "shell/record/AdditionalParties.h"

namespace hlm {

QWidget* TProspPurchaserForm::buildAddApplicantsPage()
{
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
    AddApplicants->OpenLetters = [this](const QString& client) {
        if (Registered<TLetterHistoryRequest>())
            OpenDocument(this, TLetterHistoryRequest{.owner = this, .clientGUID = client,
                                                     .caption = GetClientAddressBlock(client, false, false, false, false)});
    };
    return AddApplicants;
}

void TProspPurchaserForm::loadAddApplicants()
{
    const bool row = m_memTblProspects->Active() && m_memTblProspects->RecNo() > 0;
    AddApplicants->Load(row ? currentGUID() : QString(), row ? applicantClient() : QString(), UseArchive);
}

} // namespace hlm
