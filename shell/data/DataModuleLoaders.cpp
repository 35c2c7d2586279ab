// The settings loaders: what every window reads from the data module instead of
// querying the settings tables.

#include "DataModule.h"

#include "CredentialStore.h"
#include "NetDir.h"
#include "RecordValues.h"
#include "Sql.h"
#include "UKFormat.h"

#include <QApplication>
#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>

namespace hlm {

namespace {

// The lines of an address as one line: "a, b", without a comma or blank at the end.
QString oneLineAddress(const QString& address)
{
    QString out = address;
    out.replace(QLatin1String("\r\n"), QLatin1String(", "));
    out.replace(QLatin1Char('\r'), QLatin1String(", "));
    out.replace(QLatin1Char('\n'), QLatin1String(", "));
    while (!out.isEmpty() && (out.endsWith(QLatin1Char(',')) || out.endsWith(QLatin1Char(' '))))
        out.chop(1);
    return out;
}

// The word processor's paragraph alignment of a stored letter justification.
int alignmentOf(int stored)
{
    switch (stored) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 2;
    default:
        return 0;
    }
}

const QString kOptions = QStringLiteral("OPTIONS");

} // namespace

void THWDataModule::LoadBranches()
{
    BranchList.clear();
    BranchMnemList.clear();
    TPickList& combo = PickList(QStringLiteral("BranchMnemCombo"));
    combo.BeginUpdate();
    combo.Clear();
    BranchCount = 0;

    TDBWithSession s;
    QSqlQuery q = sql::exec(
        s.db(), QStringLiteral("SELECT BranchName, Mnem, ThisBranch, BranchManager, SoleCommRate, VATRate, "
                               "DefaultLocalAuthority, BranchAddress, BranchTel, BranchFax, BranchDX, BranchEmail, "
                               "Latitude, Longtitude, ValidatedEmailUsername, ValidatedEmailPassword, "
                               "ValidatedEncryptionMethod, EmailServer, SMTPPort, SyncID FROM Branches "
                               "ORDER BY BranchName"));
    while (q.next()) {
        const QSqlRecord r = q.record();
        const QString name = RecordText(r, "BranchName");
        const QString mnem = RecordText(r, "Mnem");
        BranchList << name;
        BranchMnemList << mnem;
        ++BranchCount;
        combo.Add(name, mnem);

        const bool thisBranch = Session.AllBranchesInOneDatabase ? mnem == ThisUserBranchRef : RecordFlag(r, "ThisBranch");
        if (!thisBranch)
            continue;
        ThisBranch = name.left(25);
        ThisBranchRef = mnem.left(3);
        ThisManager = RecordText(r, "BranchManager", 25);
        ThisAddress = oneLineAddress(RecordText(r, "BranchAddress")).left(120);
        ThisTel = RecordText(r, "BranchTel", 25);
        ThisFax = RecordText(r, "BranchFax", 25);
        ThisDX = RecordText(r, "BranchDX", 25);
        BranchEmail = RecordText(r, "BranchEmail", 100);
        // A user with an address of his own sends as himself, with his own mail login.
        const bool ownMail = Session.LoginUserEmail.contains(QLatin1Char('@'));
        ThisEmail = ownMail ? Session.LoginUserEmail.left(100) : BranchEmail;
        EMailServer = RecordText(r, "EmailServer", 50);
        SMTPPort = RecordInt(r, "SMTPPort");
        if (!ownMail) {
            ValidatedEmailUsername = RecordText(r, "ValidatedEmailUsername", 40);
            ValidatedEmailPassword = credential(RecordText(r, "ValidatedEmailPassword"), "Branches.ValidatedEmailPassword");
            ValidatedEncryptionMethod = RecordInt(r, "ValidatedEncryptionMethod");
        }
        ThisSyncID = RecordInt(r, "SyncID");
        ThisCommissionRate = RecordReal(r, "SoleCommRate");
        ThisVATRate = RecordReal(r, "VATRate");
        ThisLocalAuthority = RecordText(r, "DefaultLocalAuthority");
        ThisBranchLatitude = RecordReal(r, "Latitude");
        ThisBranchLongtitude = RecordReal(r, "Longtitude");
    }
    combo.EndUpdate();
}

void THWDataModule::LoadPipelineBranches()
{
    TPickList& branches = PickList(QStringLiteral("PipelineBranchCombo"));
    TPickList& mnems = PickList(QStringLiteral("PipelineMnemCombo"));
    branches.BeginUpdate();
    mnems.BeginUpdate();
    branches.Clear();
    mnems.Clear();
    branches.Add(QStringLiteral("N/A"), QVariant());

    TDBWithSession s;
    QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT \"GUID\", Mnem, BranchName FROM PLBranches ORDER BY BranchName"));
    while (q.next()) {
        branches.Add(q.value(2).toString(), q.value(0).toString());
        mnems.Add(q.value(1).toString(), q.value(1).toString());
    }
    mnems.EndUpdate();
    branches.EndUpdate();
}

void THWDataModule::LoadUserList()
{
    UserList.clear();
    const QStringList listNames{QStringLiteral("UserCombo"),       QStringLiteral("ValuerCombo"),
                                QStringLiteral("NegotiatorCombo"), QStringLiteral("NegInitsCombo"),
                                QStringLiteral("AllUsersImageCombo"), QStringLiteral("AccompaneeCombo")};
    for (const QString& name : listNames) {
        PickList(name).BeginUpdate();
        PickList(name).Clear();
    }
    TPickList& users = PickList(QStringLiteral("UserCombo"));
    TPickList& valuers = PickList(QStringLiteral("ValuerCombo"));
    TPickList& negotiators = PickList(QStringLiteral("NegotiatorCombo"));
    TPickList& negInits = PickList(QStringLiteral("NegInitsCombo"));
    TPickList& allUsers = PickList(QStringLiteral("AllUsersImageCombo"));
    TPickList& accompanees = PickList(QStringLiteral("AccompaneeCombo"));
    // Choosing nobody.
    for (TPickList* list : {&valuers, &negInits, &accompanees})
        list->Add(QString(), QVariant());

    struct UserRow {
        QString guid, name, initials, branch;
        bool valuer, accompanee, negotiator;
    };
    QList<UserRow> rows;
    {
        TDBWithSession s;
        QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT \"GUID\", UserName, Initials, UserBranch, Valuer, "
                                                       "Accompanee, Negotiator FROM Users WHERE UserName IS NOT NULL "
                                                       "AND UserName <> 'TempAcc' AND UPPER(UserName) <> 'ADMIN'"));
        while (q.next()) {
            rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toBool(), q.value(5).toBool(), q.value(6).toBool()});
        }
    }
    // Ordered here rather than by the engine, so that both engines give one order.
    auto byKeys = [](const QString& a1, const QString& a2, const QString& b1, const QString& b2) {
        const int c = a1.compare(b1, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a2.compare(b2, Qt::CaseInsensitive) < 0;
    };
    auto countOf = [&rows](auto key, const QString& value, bool negotiatorsOnly) {
        return std::count_if(rows.cbegin(), rows.cend(), [&](const UserRow& u) {
            return (!negotiatorsOnly || u.negotiator) && key(u).compare(value, Qt::CaseInsensitive) == 0;
        });
    };
    auto withBranch = [](const QString& text, const QString& branch, bool shared) {
        return shared ? QStringLiteral("%1 (%2)").arg(text, branch) : text;
    };

    std::stable_sort(rows.begin(), rows.end(), [&](const UserRow& a, const UserRow& b) {
        return byKeys(a.initials, a.branch, b.initials, b.branch);
    });
    for (const UserRow& u : rows) {
        if (!u.negotiator)
            continue;
        const bool shared = countOf([](const UserRow& x) { return x.initials; }, u.initials, true) > 1;
        negInits.Add(withBranch(u.initials, u.branch, shared), u.guid);
    }

    std::stable_sort(rows.begin(), rows.end(), [&](const UserRow& a, const UserRow& b) {
        return byKeys(a.name, a.branch, b.name, b.branch);
    });
    for (const UserRow& u : rows) {
        if (!UserList.contains(u.name, Qt::CaseInsensitive))
            UserList << u.name;
        users.Add(u.name, u.name);
        allUsers.Add(u.name, u.guid);
        const bool shared = countOf([](const UserRow& x) { return x.name; }, u.name, false) > 1;
        const QString description = withBranch(u.name, u.branch, shared);
        if (u.valuer)
            valuers.Add(description, u.guid);
        if (u.accompanee)
            accompanees.Add(description, u.guid);
        if (u.negotiator)
            negotiators.Add(description, u.guid);
    }
    UserList.sort(Qt::CaseInsensitive);
    if (rows.isEmpty())
        UserList << QStringLiteral("Default");

    for (const QString& name : listNames)
        PickList(name).EndUpdate();
}

void THWDataModule::LoadAdminSettings()
{
    TDBWithSession s;
    QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT * FROM Admin WHERE Options = ?"), {kOptions});
    if (q.next()) {
        const QSqlRecord r = q.record();
        DefAlarmActive = RecordFlag(r, "DefAlarmActive");
        DefAlarmBefore = RecordInt(r, "DefAlarmBefore");

        struct SameName {
            const char* column;
            bool* field;
        };
        const SameName booleans[] = {
            {"ProspectFillinSearchTown", &ProspectFillinSearchTown},
            {"CapitaliseFields", &CapitaliseFields},
            {"ValidateMtgReqd", &ValidateMtgReqd},
            {"AutoUnderOffer", &AutoUnderOffer},
            {"ValidateDPAReqd", &ValidateDPAReqd},
            {"DisableReviewPresets", &DisableReviewPresets},
            {"ValidatePostcode", &ValidatePostcode},
            {"ValidateClassifications", &ValidateClassifications},
            {"CheckOverlappingViewings", &CheckOverlappingViewings},
            {"RecordNegChange", &RecordNegChange},
            {"ForceSource", &ForceSource},
            {"ShowHips", &ShowHips},
            {"PrintProspectOnDelete", &PrintProspectOnDelete},
            {"ValuationPrintTemplate", &ValuationPrintTemplate},
            {"ShowEmailLogo", &ShowEmailLogo},
            {"StoreMatches", &StoreMatches},
            {"NewMatchingMethod", &NewMatchingMethod},
            {"ShowPhotoPrice", &ShowPhotoPrice},
            {"UseWCBullets", &UseWCBullets},
            {"UseMetricConv", &UseMetricConv},
            {"MaintainAspectRatio", &MaintainAspectRatio},
            {"InclHouseRefInAds", &InclHouseRefInAds},
            {"WebEnabledByDefault", &WebEnabledByDefault},
            {"FSForRentals", &FSForRentals},
            {"DefAppInclMatching", &DefAppInclMatching},
            {"CanReviewOtherBranches", &CanReviewOtherBranches},
            {"ShowNegInViewings", &ShowNegInViewings},
            {"ShowAdvertWarning", &ShowAdvertWarning},
            {"ValidatePrefTime", &ValidatePrefTime},
            {"ReviewWhenPropArchived", &ReviewWhenPropArchived},
            {"MandatoryContactReasons", &MandatoryContactReasons},
            {"AutoReviewClients", &AutoReviewClients},
            {"AutoViewingEmails", &AutoViewingEmails},
            {"AutoViewingNotifyWarningMessage", &AutoViewingNotifyWarningMessage},
            {"AutoViewingTestMode", &AutoViewingTestMode},
            {"PMActive", &PMActive},
            {"PLActive", &PLActive},
            {"InclSaleAgreedInMatches", &IncludeSaleAgreedInMatching},
            {"UseAdvancedMatching", &UseAdditionalMatching},
            {"ShowOtherBranchesInDiary", &ShowAllUsersInDiary},
            {"SpellCheckInt", &DoSpellChecking},
            {"CanArchiveOtherBranches", &RestrictPropAppDeletion},
            {"PrintDirect", &HLMPrintDirect},
        };
        for (const SameName& b : booleans)
            *b.field = RecordFlag(r, b.column);
        CanRepOnOtherBranches = RecordFlag(r, "CanRepOnOtherBranches") || CanViewOtherBranchesProps;
        CanViewYTDStats = RecordFlag(r, "CanViewYTDStats") || ViewYTD;

        struct SameInt {
            const char* column;
            int* field;
        };
        const SameInt integers[] = {
            {"DefViewingTime", &DefViewingTime},     {"DefValuationTime", &DefValuationTime},
            {"ProspectReviewFreq", &ProspectReviewFreq}, {"DefaultFontSize", &DefaultFontSize},
            {"DefSalesMemoColour", &DefSalesMemoColour}, {"DefImageID", &DefImageID},
            {"AdTextLength", &AdTextLength},         {"PLBasis", &PLBasis},
            {"PLLBSplit", &PLLBSplit},               {"PLSBSplit", &PLSBSplit},
            {"PLRBSplit", &PLRBSplit},
        };
        for (const SameInt& i : integers)
            *i.field = RecordInt(r, i.column);

        LetterTop = RecordReal(r, "LetterTopMargin");
        LetterBottom = RecordReal(r, "LetterBottomMargin");
        LetterLeft = RecordReal(r, "LetterLeftMargin");
        LetterRight = RecordReal(r, "LetterRightMargin");
        LetterJustification = alignmentOf(RecordInt(r, "LetterJustification"));
        BoardErector = RecordText(r, "BoardErector", 50);
        BoardErectorEmail = RecordText(r, "BoardErectorEmail", 50);
        DefaultBrochureLink = RecordText(r, "BrochureLink");
        DefaultFloorplanLink = RecordText(r, "FloorplanLink");
        DefaultVirtualTourLink = RecordText(r, "VirtualTourLink");
        DefaultHIPLink = RecordText(r, "HIPLink");
        PrintCoyID = RecordText(r, "PrintID", 10);
        PrintIP = RecordText(r, "PRINTIP", 30);
        TMUserName = RecordText(r, "TMUserName", 20);
        TMPassword = credential(RecordText(r, "TMPassword"), "Admin.TMPassword");
        TMIP = RecordText(r, "TMIP", 30);
        TMOA = RecordText(r, "TMOA", 20);
        // A share that does not answer must not hold up the start.
        SanDiskDir = RecordText(r, "SanDiskDir");
        if (!SanDiskDir.isEmpty() && !NetDirExists(SanDiskDir, 2000))
            SanDiskDir.clear();
        DefaultDocsDir = RecordText(r, "DefaultDocsDir");
        if (!DefaultDocsDir.isEmpty() && !NetDirExists(DefaultDocsDir, 2000))
            DefaultDocsDir.clear();
        DefaultFontName = RecordText(r, "DefaultFontName", 100);
        DefaultPriceDetails = RecordText(r, "DefaultPriceDetails", 60);
        CompanyName = RecordText(r, "CompanyName");
        VATNo = RecordText(r, "VATNo", 20);
        FSReferredEmail = RecordText(r, "FSReferredEmail", 80);
        FSNonReferredEmail = RecordText(r, "FSNonReferredEmail", 80);
        BannerMessage = RecordText(r, "BannerMessage");
        BannerImageStream = r.value(QStringLiteral("BannerImage")).toByteArray();
        BannerRTF = r.value(QStringLiteral("BannerRTF")).toByteArray();
        AutoViewingEmailConfLetter = RecordText(r, "AutoViewingEmailConfLetter");
        AutoViewingVendorEmailConfLetter = RecordText(r, "AutoViewingVendorEmailConfLetter");

        // ";" then the numbers of the reasons switched on, separated by commas.
        AutomaticReviews.clear();
        for (const QString& part : RecordText(r, "AutomaticReviews").mid(1, 50).split(QLatin1Char(','))) {
            bool ok = false;
            const int reason = part.trimmed().toInt(&ok);
            if (ok)
                AutomaticReviews << reason;
        }

        Session.AFDCounty = RecordInt(r, "AFDCounty");
        Session.AMLMandatory = RecordFlag(r, "MandatoryAML");
        Session.EPCCertIncHouseNo = RecordFlag(r, "EPCCertIncHouseNo");
        Session.RestrictWithdrawnDateAccess = RecordFlag(r, "RestrictWithdrawnDateAccess");
        Session.ShowMilestonesInChain = RecordFlag(r, "ShowMilestonesInChain");
        Session.BannerAmendDT = VariantToDateTime(r.value(QStringLiteral("BannerAmendDT")));
        Session.AppMinPriceTolerance = float(1.0 - RecordReal(r, "AppMinPriceTolerance") / 100.0);
        Session.AppMaxPriceTolerance = float(1.0 + RecordReal(r, "AppMaxPriceTolerance") / 100.0);
        Session.UseWordForTemplates = RecordFlag(r, "UseWordForTemplates") && Session.TemplateMethod != 2;
    }

    QSqlQuery sync = sql::exec(s.db(), QStringLiteral("SELECT DomainName, Password, TCPIPAddress, DoUpload "
                                                      "FROM SyncOptions LIMIT 1"));
    if (sync.next()) {
        const QSqlRecord r = sync.record();
        HLMWebUserName = RecordText(r, "DomainName", 30);
        HLMWebPasswordName = credential(RecordText(r, "Password"), "SyncOptions.Password");
        HLMWebIPName = RecordText(r, "TCPIPAddress", 30);
        HLMWebDoUpload = RecordFlag(r, "DoUpload");
    }
    emit AdminSettingsLoaded();
}

bool THWDataModule::LoadBannerDocument(QTextDocument& doc) const
{
    doc.clear();
    if (!BannerRTF.isEmpty()) {
        doc.setHtml(QString::fromUtf8(BannerRTF));
        return true;
    }
    QTextCursor cursor(&doc);
    bool any = false;
    if (!BannerMessage.isEmpty()) {
        QTextCharFormat f;
        f.setFontFamilies({QStringLiteral("Arial")});
        f.setFontPointSize(16);
        cursor.insertText(BannerMessage, f);
        any = true;
    }
    const QImage picture = QImage::fromData(BannerImageStream);
    if (!picture.isNull()) {
        if (any)
            cursor.insertBlock();
        const QUrl name(QStringLiteral("banner:image"));
        doc.addResource(QTextDocument::ImageResource, name, picture);
        QTextImageFormat image;
        image.setName(name.toString());
        cursor.insertImage(image);
        any = true;
    }
    return any;
}

void THWDataModule::LoadSalesStatusColours()
{
    TDBWithSession s;
    QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT * FROM Admin WHERE Options = ?"), {kOptions});
    if (!q.next())
        return;
    const QSqlRecord r = q.record();
    for (int n = 1; n <= 10; ++n)
        StatusColors[size_t(n)] = ColorFromTColor(r.value(QStringLiteral("SalesColour%1").arg(n)).toLongLong());
}

void THWDataModule::LoadCommissionRates()
{
    Commission.clear();
    CommissionCount = 0;
    TDBWithSession s;
    QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT PriceAbove, Commission FROM Comm WHERE BranchMnem = ? "
                                                   "ORDER BY PriceAbove LIMIT 10"),
                            {ThisBranchRef});
    while (q.next())
        Commission.append({q.value(0).toInt(), q.value(1).toDouble()});
    CommissionCount = int(Commission.size());
}

void THWDataModule::RemoveSplashScreen()
{
    if (SplashForm) {
        SplashForm->close();
        delete SplashForm.data();
    }
    SplashForm = nullptr;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
}

} // namespace hlm
