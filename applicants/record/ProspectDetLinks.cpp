// The applicant window's commands that open the windows of other subsystems
// for the applicant: its letters and its money-laundering risk assessment.
// Each stays disabled, saying what it waits for, until its window is added to
// the module registry.
#include "applicants/record/ProspectDet.h"

#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ClientWindow.h"
#include "letters/api/LetterWindows.h"
#include "platform/db/Sql.h"
#include "property/api/PropertyWindows.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QApplication>

namespace hlm {

void TProspPurchaserForm::buildLinkActions()
{
    const QString communications = QStringLiteral("Communications");
    aGenerateLetter = addRibbonAction(communications, QStringLiteral("aGenerateLetter"), QStringLiteral("New"), false);
    aSentLetters =
        addRibbonAction(communications, QStringLiteral("aSentLetters"), QStringLiteral("Draft && Sent"), false);
    aAMLRisk = addRibbonAction(QStringLiteral("Applicant Links"), QStringLiteral("aAMLRisk"),
                               QStringLiteral("AML Risk Score"), false);
    aOpenMatches =
        addRibbonAction(QStringLiteral("Status"), QStringLiteral("aOpenMatches"), QStringLiteral("Open Matches"), false);
    connect(aOpenMatches, &QAction::triggered, this, [this] {
        if (!aOpenMatches->isEnabled() || !readyForLinkedWindow())
            return;
        OpenDocument(this, TMatchesReviewRequest{
                               .owner = this,
                               .caption = m_memTblProspects->FieldByName(QStringLiteral("NameAndAddressString")).AsString(),
                               .prospGUID = currentGUID()});
    });
    aBuying = addRibbonAction(QStringLiteral("Status"), QStringLiteral("aBuying"), QStringLiteral("Buying"), false);
    connect(aBuying, &QAction::triggered, this, [this] {
        if (!aBuying->isEnabled() || !readyForLinkedWindow())
            return;
        // The first of them by address; choosing among several waits for the property look-up.
        const QString house = sql::scalar(m_dm.dbHollowmere(),
                                          QStringLiteral("SELECT \"GUID\" FROM Houses WHERE ProspGUID = ? AND "
                                                         "Archived = FALSE ORDER BY AddressStringLower LIMIT 1"),
                                          {currentGUID()})
                                  .toString();
        if (!house.isEmpty())
            OpenDocument(this, TPropertyWindowRequest{.owner = this, .houseGUID = house});
    });
    aSellingThruUs = addRibbonAction(QStringLiteral("Status"), QStringLiteral("aSellingThruUs"),
                                     QStringLiteral("Selling thru Us"), false);
    connect(aSellingThruUs, &QAction::triggered, this, [this] {
        if (!aSellingThruUs->isEnabled())
            return;
        const QString house =
            sql::scalar(m_dm.dbHollowmere(),
                        QStringLiteral("SELECT H.\"GUID\" FROM Vendors V JOIN Houses H ON H.\"GUID\" = V.HouseGUID "
                                       "WHERE V.ClientGUID = ? AND H.Archived = FALSE ORDER BY H.AddressStringLower LIMIT 1"),
                        {applicantClient()})
                .toString();
        if (!house.isEmpty())
            OpenDocument(this, TPropertyWindowRequest{.owner = this, .houseGUID = house});
    });
    aSolicitor = addRibbonAction(communications, QStringLiteral("aSolicitor"), QStringLiteral("Solicitor"), false);
    connect(aSolicitor, &QAction::triggered, this, [this] {
        if (!aSolicitor->isEnabled() || SolicitorClientGUID.isEmpty())
            return;
        ModuleRegistry::instance().open(TClientRequest{.owner = this, .owningForm = this,
                                                       .clientGUID = SolicitorClientGUID, .category = 2});
    });
    connect(aGenerateLetter, &QAction::triggered, this, [this] {
        if (readyForLinkedWindow())
        {
            // The property the applicant is buying, when there is one.
            const QString house = sql::scalar(m_dm.dbHollowmere(),
                                              QStringLiteral("SELECT \"GUID\" FROM Houses WHERE ProspGUID = ? LIMIT 1"),
                                              {currentGUID()})
                                      .toString();
            OpenDocument(this, TNewLetterRequest{.owner = this,
                                                 .callingForm = TCallingForm::cfProspPurchaserForm,
                                                 .recipients = GetPartyClientGUIDList(true, currentGUID()),
                                                 .houseGUID = house,
                                                 .prospGUID = currentGUID(),
                                                 .recipientsCaption = QStringLiteral("Applicant")});
        }
    });
    connect(aSentLetters, &QAction::triggered, this, [this] {
        if (readyForLinkedWindow())
            OpenDocument(this, TLetterHistoryRequest{.owner = this, .clientGUID = applicantClient(),
                                                     .caption = windowTitle()});
    });
    connect(aAMLRisk, &QAction::triggered, this, [this] {
        if (readyForLinkedWindow())
            OpenModal(this, TAMLRiskRequest{.owner = this, .parentGUID = currentGUID(),
                                            .userGUID = m_dm.Session.LoginGUID});
    });
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, [this] { updateActions(); });
}

QString TProspPurchaserForm::applicantClient() const
{
    const TDataSet& p = *m_tblProspects;
    return p.Active() && p.RecNo() > 0 ? p.FieldByName(QStringLiteral("ClientGUID")).AsString() : QString();
}

bool TProspPurchaserForm::readyForLinkedWindow()
{
    if (m_memTblProspects->RecNo() <= 0)
        return false;
    if (m_memTblProspects->State() == dsInsert) {
        QApplication::beep();
        ShowMessageDlg(this, QStringLiteral("Applicant data must be saved before this activity can be run"), mtError,
                       {mbOK});
        return false;
    }
    if (!IsEditing())
        return true;
    // An applicant of this branch must pass the check; another branch's is saved as it stands.
    if (IsMyProspect)
        return CanLeaveRecord();
    try {
        return SaveRecord() && !IsEditing();
    } catch (const EAbort&) {
        return false;
    }
}

void TProspPurchaserForm::updateLinkActions()
{
    ModuleRegistry& registry = ModuleRegistry::instance();
    const bool row = m_memTblProspects->Active() && m_memTblProspects->RecNo() > 0;
    const bool client = row && !applicantClient().isEmpty();
    const QString noRow = QStringLiteral("Waits for an applicant to be chosen");
    auto enable = [&](QAction* a, bool registered, bool ready, const QString& window) {
        EnableAction(a, registered && ready,
                     !registered ? QStringLiteral("Waits for the ") + window + QStringLiteral(" window") : noRow);
    };
    enable(aGenerateLetter, registry.has<TNewLetterRequest>(), client && !UseArchive, QStringLiteral("letters"));
    enable(aSentLetters, registry.has<TLetterHistoryRequest>(), client, QStringLiteral("letter history"));
    enable(aAMLRisk, registry.has<TAMLRiskRequest>(), row, QStringLiteral("AML risk assessment"));
    enable(aOpenMatches, registry.has<TMatchesReviewRequest>(), row && !UseArchive, QStringLiteral("matches review"));
    const TDataSet& p = *m_tblProspects;
    aSolicitor->setText(SolicitorCaption);
    enable(aSolicitor, registry.has<TClientRequest>(), row && !SolicitorClientGUID.isEmpty(),
           QStringLiteral("client record"));
    const int saleType = p.Active() && p.RecNo() > 0 ? p.FieldByName(QStringLiteral("SaleTypeInt")).AsInteger() : 1;
    aBuying->setText(BuyingCaption(saleType, BuyingThruUsCount, BuyingAddress));
    enable(aBuying, registry.has<TPropertyWindowRequest>(), row && !UseArchive && BuyingThruUsCount >= 1,
           QStringLiteral("property"));
    aSellingThruUs->setText(saleType != 1 ? QStringLiteral("Letting thru Us") : QStringLiteral("Selling thru Us"));
    enable(aSellingThruUs, registry.has<TPropertyWindowRequest>(), row && SellingThruUsCount >= 1,
           QStringLiteral("property"));
}

} // namespace hlm
