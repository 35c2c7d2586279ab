#include "SettingsPages.h"

#include "CheckListEdit.h"
#include "ColourEdit.h"
#include "CredentialStore.h"
#include "DataModule.h"
#include "FieldLinks.h"
#include "FileChooser.h"
#include "PickLists.h"
#include "PictureEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace hlm {

namespace {

using K = TSettingKind;
using Items = QList<QPair<QString, QVariant>>;

TSettingDef yesNo(const char* column, const char* caption, const QString& group = {})
{
    TSettingDef d;
    d.Column = QString::fromLatin1(column);
    d.Caption = QString::fromUtf8(caption);
    d.Kind = K::YesNo;
    d.Group = group;
    return d;
}

TSettingDef setting(const char* column, const char* caption, K kind, const QString& group = {})
{
    TSettingDef d = yesNo(column, caption, group);
    d.Kind = kind;
    return d;
}

TSettingDef spin(const char* column, const char* caption, int min, int max, int step = 1, const QString& suffix = {})
{
    TSettingDef d = setting(column, caption, K::Spin);
    d.Min = min;
    d.Max = max;
    d.Step = step;
    d.Suffix = suffix;
    return d;
}

TSettingDef list(const char* column, const char* caption, const Items& items, const QString& group = {})
{
    TSettingDef d = setting(column, caption, K::List, group);
    d.Items = items;
    return d;
}

TSettingDef pickList(const char* column, const char* caption, const char* listName)
{
    TSettingDef d = setting(column, caption, K::PickList);
    d.PickList = QString::fromLatin1(listName);
    return d;
}

TSettingDef checks(const char* column, const char* caption, K kind, const QStringList& captions, int columns = 1)
{
    TSettingDef d = setting(column, caption, kind);
    for (int i = 0; i < captions.size(); ++i)
        d.Items.append({captions.at(i), i});
    d.Columns = columns;
    return d;
}

TSettingDef picture(const char* column, const char* caption, const char* format)
{
    TSettingDef d = setting(column, caption, K::Picture);
    d.Format = QString::fromLatin1(format);
    return d;
}

const QStringList ReviewStatuses{"Valuation",       "Available/To Let", "Under Offer/Application",
                                 "Sale/Let Agreed", "Exchanged/Let",    "Completed",
                                 "Withdrawn",       "Not Released"};

QList<TSettingsPageDef> makePages()
{
    QList<TSettingsPageDef> pages;
    pages.append({QStringLiteral("General Options"),
                  {pickList("ProspectReviewFreq", "Applicant/Vendor - Default Review Frequency", "ReviewFreq"),
                   yesNo("ValidateDPAReqd", "Applicant/Vendor - Validate DPA (Data Protection Act)"),
                   yesNo("ValidateMtgReqd", "Applicant/Vendor - Validate Mortgage Required"),
                   yesNo("ForceSource", "Applicant/Vendor - Validate Response Monitoring"),
                   yesNo("RecordNegChange", "Record change of Negotiator as an Event"),
                   yesNo("DisableReviewPresets", "Disable Review Presets"),
                   yesNo("SpellCheckInt", "Spell Checking"),
                   list("AFDCounty", "AFD Postcode Lookup County",
                        {{"Default", 0}, {"Administrative", 1}, {"Postal", 2}, {"Traditional", 3}}),
                   yesNo("CanArchiveOtherBranches", "Applicants/Properties - Restrict Deletion"),
                   yesNo("CanReviewOtherBranches", "'Review' Other Branches"),
                   yesNo("ShowNegInViewings", "Viewings - Show negotiator who made booking column"),
                   yesNo("ValidatePrefTime", "Client - Validate Preferred Contact Time"),
                   yesNo("AutoReviewClients", "Automatically Set Review Date"),
                   yesNo("MandatoryContactReasons", "Dated Notes Reason/Method Mandatory"),
                   yesNo("MandatoryAML", "AML Mandatory Check")}});

    TSettingDef priceDetails = setting("DefaultPriceDetails", "Default Price Details", K::Text);
    TSettingDef vendorReport =
        checks("VendorReportOptions", "Vendor Report", K::Bits,
               {"Advertisements", "Communications", "Matches", "Notes", "Offers", "Other", "Particulrs",
                "Price Changes", "Purchaser Events", "Status Changes", "Valuation", "Vendor Events", "Viewings"},
               3);
    vendorReport.EmptyText = QStringLiteral("None selected");
    vendorReport.ShortTexts = {"Ads",   "Comms",  "Matches", "Notes",  "Offers", "Other", "Partics",
                               "Price", "Purch",  "Status",  "Value",  "Vend",   "Views"};
    TSettingDef portalsUsed = setting("PortalsUsed", "Portals/Website Configured to Upload to", K::Portals);
    portalsUsed.EmptyText = QStringLiteral("All");
    pages.append({QStringLiteral("Property Options"),
                  {yesNo("CapitaliseFields", "Automatically Capitalise Property Fields"),
                   yesNo("UseMetricConv", "Automatically Insert Metric Measurements"), priceDetails,
                   yesNo("UseWCBullets", "Display Key Features"),
                   spin("AdTextLength", "Maximum Characters Allowed in Advert Text", 0, 1024),
                   yesNo("ValidateClassifications", "Validate Classifications"),
                   yesNo("ValidatePostcode", "Validate Postcode"),
                   yesNo("WebEnabledByDefault", "Web Enabled by Default"),
                   yesNo("ValuationPrintTemplate", "Valuation Template - Print Floorplan"),
                   yesNo("ShowHips", "Show HIPS on Property Screen"), vendorReport,
                   yesNo("AutoUnderOffer", "Automatically Change Status to 'Under Offer'"),
                   portalsUsed,
                   yesNo("ShowAdvertWarning", "Show Missing Advert & Portal Text Warning"),
                   yesNo("ReviewWhenPropArchived", "Review when Archived by Default"),
                   yesNo("EPCCertIncHouseNo", "Include House Name/Number in EPC Certs"),
                   yesNo("RestrictWithdrawnDateAccess", "Restrict Withdrawal Date/Sale Agreed Access"),
                   yesNo("ShowMilestonesInChain", "Show Milestones in Chain Screen"),
                   yesNo("UseWordForTemplates", "Use Word for Property Templates")}});

    pages.append({QStringLiteral("Applicant Options"),
                  {yesNo("PrintProspectOnDelete", "Print File Card on Applicant Deletion"),
                   yesNo("StoreMatches", "Store Applicant Matches as Events"),
                   yesNo("NewMatchingMethod", "Store Applicant Matches only after Sending Letter, etc"),
                   yesNo("DefAppInclMatching", "Include in Matching/Mailing"),
                   yesNo("InclSaleAgreedInMatches", "Include Sale Agreed and Under Offer Properties when Matching"),
                   yesNo("ProspectFillinSearchTown", "Fill in New Applicants Search Criteria with Branch Name"),
                   spin("AppMaxPriceTolerance", "Maximum Price Tolerance", 0, 50, 1, QStringLiteral(" %")),
                   spin("AppMinPriceTolerance", "Minimum Price Tolerance", 0, 50, 1, QStringLiteral(" %"))}});

    pages.append({QStringLiteral("Vendor Review"),
                  {checks("VendorReviewStatuses", "Include these Statuses in Vendor Review", K::Bits, ReviewStatuses, 2),
                   checks("PropertyReviewStatuses", "Include these Statuses in Property Review", K::Bits,
                          ReviewStatuses, 2)}});

    TSettingDef automatic =
                 checks("AutomaticReviews", "Automatic Reviews", K::IndexText,
                 {"Review frequency change", "Client Review", "Progress Review", "Applicant Matches Review",
                  "Applicant details changed", "Applicant offer added or amended",
                  "Applicant sales chasing event entered", "Applicant viewing added or amended",
                  "Applicant data changed", "Applicant dated note added or amended", "Applicant communication sent",
                  "Vendor offer added or amended", "Vendor sales chasing event entered",
                  "Vendor viewing added or amended", "Vendor asking price change", "Vendor data changed",
                  "Vendor dated note added or amended", "Vendor communication sent"});
    // The frequency change and the client review are always on.
    automatic.LockedItems = {0, 1};
    pages.append({QStringLiteral("Automatic Reviews"), {automatic}});

    pages.append({QStringLiteral("General Diary"),
                  {pickList("DefaultAppointmentLabel", "Default Appointment Label", "DefDiaryColors"),
                   pickList("DefaultValuationLabel", "Default Valuation Label", "DefDiaryColors"),
                   pickList("DefaultViewingLabel", "Default Viewing Label", "DefDiaryColors"),
                   setting("DefAlarmActive", "Default Reminder", K::Check),
                   pickList("DefAlarmBefore", "", "DefAlarmMinutesBefore"),
                   yesNo("ShowOtherBranchesInDiary", "Show Users from All Branches"),
                   spin("DefValuationTime", "Default Valuation Appointment Time", 10, 120, 5, QStringLiteral(" Minutes")),
                   spin("DefViewingTime", "Default Viewing Appointment Time", 10, 120, 5, QStringLiteral(" Minutes")),
                   setting("CheckOverlappingViewings", "Check for Overlapping Viewings within 1 hour", K::Check)}});

    QList<TSettingDef> colours;
    const QList<QPair<const char*, int>> statuses{{"Valuation", 5},    {"Not Released", 8}, {"Available", 1},
                                                  {"Available Again", 7}, {"Under Offer", 10}, {"Sale Agreed", 4},
                                                  {"Exchanged", 3},    {"Completed", 2},    {"Completed (Paid)", 9},
                                                  {"Withdrawn", 6}};
    for (const auto& [caption, status] : statuses) {
        TSettingDef d;
        d.Column = QStringLiteral("SalesColour%1").arg(status);
        d.Caption = QString::fromLatin1(caption);
        d.Kind = K::Colour;
        colours << d;
    }
    pages.append({QStringLiteral("Properties Sales Colours"), colours});

    const QString header = QStringLiteral("Email Header/Footer");
    pages.append({QStringLiteral("Company General"),
                  {setting("CompanyName", "Company Name", K::Text), setting("VATNo", "VAT Number", K::Text),
                   setting("CompanyWebAddress", "Web Address", K::Text),
                   setting("AllBranchesInOneDatabase",
                           "All Branches in One Database (Only for use of HLM Technical Support)", K::Check),
                   yesNo("ShowEmailLogo", "Include in Emails", header)}});

    TSettingDef composite = setting("BannerRTF", "Composite Banner", K::Document);
    composite.Hint = QStringLiteral("Please note if this is used it overrides both the Banner Image and Banner Message");
    pages.append({QStringLiteral("Options Images"),
                  {setting("SanDiskDir", "Default Image Folder", K::Folder),
                   yesNo("MaintainAspectRatio", "Maintain Aspect Ratio of Images"),
                   yesNo("PrintDirect", "Print Images Directly to Printer"),
                   picture("AdvertImage", "Report Banner (19.7cm x 3cm, approx 745 x 115 pixels at 100 dpi)", "JPG"),
                   picture("FrontImage", "Memorandum of Sale (11cm x 4cm, approx 440 x 180 pixels at 100 dpi)", "JPG"),
                   picture("BannerImage", "Banner Image", "PNG"), setting("BannerMessage", "Banner Message", K::Memo),
                   setting("DefaultDocsDir", "Default Document Folder", K::Folder),
                   setting("TenancyTemplate", "Tenancy Fees Template", K::Memo), composite}});

    const QString urls = QStringLiteral("URL Path for Online Documents");
    pages.append({QStringLiteral("Property Templates Edit"),
                  {setting("BrochureLink", "Brochure", K::Text, urls), setting("FloorplanLink", "Floorplan", K::Text, urls),
                   setting("VirtualTourLink", "Virtual Tour", K::Text, urls), setting("HIPLink", "HIP", K::Text, urls)}});

    pages.append({QStringLiteral("Board Erector"),
                  {setting("BoardErector", "Company Name", K::Text), setting("BoardErectorEmail", "Email Address", K::Text)}});

    TSettingDef replyTo = setting("TMOA", "Reply Number", K::Text);
    replyTo.Hint = QStringLiteral("The mobile number replies go to, in international form without a leading plus "
                                  "(447700900123); or a sender text of at most 11 characters, in which case no "
                                  "replies can be received.");
    pages.append({QStringLiteral("Modules Text"),
                  {setting("TMUserName", "Username", K::Text), setting("TMPassword", "Password", K::Secret), replyTo,
                   setting("TMIP", "Server Name", K::Text)}});

    pages.append({QStringLiteral("Module Financial Services"),
                  {setting("FSReferredEmail", "Mortgage Referral Email Address", K::Text),
                   setting("FSNonReferredEmail", "Mortgage Non-Referral Email Address", K::Text),
                   yesNo("FSForRentals", "Include Rentals")}});

    TSettingDef title = setting("SummaryRepTitle", "Summary Report Title", K::Memo);
    title.Hint = QStringLiteral("Enter the title that is to be used in the production of Summary reports");
    pages.append({QStringLiteral("Options Reports"),
                  {setting("InclHouseRefInAds", "Include Property Reference in Advertising Reports", K::Check),
                   setting("ShowPhotoPrice", "Show Price and Address on Photograph (A4 Landscape) Report", K::Check),
                   setting("DefSalesMemoColour", "Report Banner Colour", K::Colour), title}});

    const QString links = QStringLiteral("Email Website Links");
    const QString page = QStringLiteral("Default Page Settings");
    const QString margins = QStringLiteral("Margins");
    auto value = [&links](const char* column) {
        TSettingDef d = setting(column, "On Value", K::List, links);
        d.Items = {{QStringLiteral("*** Any ***"), 0}};
        return d;
    };
    auto margin = [&margins](const char* column, const char* caption, const char* which) {
        TSettingDef d = setting(column, caption, K::Decimal, margins);
        d.Min = 0;
        d.Max = 10;
        d.Decimals = 3;
        d.Suffix = QStringLiteral(" cm");
        d.Hint = QStringLiteral("Enter the default %1 margin for new letters").arg(QLatin1String(which));
        return d;
    };
    TSettingDef justification =
        list("LetterJustification", "Justification", {{"Left", 0}, {"Centre", 1}, {"Full", 2}, {"Right", 3}}, page);
    justification.Hint = QStringLiteral("Enter the default justification for new letters");
    TSettingDef size = spin("DefaultFontSize", "Size", 8, 18);
    size.Group = page;
    pages.append({QStringLiteral("Options Letters"),
                  {list("WebPropClass", "Class", {{"None", 0}}, links), setting("WebPropLink", "Go to", K::Text, links),
                   value("WebPropVal"), setting("WebPropLink2", "Go to", K::Text, links), value("WebPropVal2"),
                   setting("WebPropLink3", "Go to", K::Text, links), value("WebPropVal3"),
                   setting("DefaultFontName", "Font", K::Font, page), size, justification,
                   margin("LetterTopMargin", "Top", "top"), margin("LetterBottomMargin", "Bottom", "bottom"),
                   margin("LetterLeftMargin", "Left", "left"), margin("LetterRightMargin", "Right", "right")}});
    return pages;
}

// The shared list, or a short stand-in while the module that fills it is missing.
const TPickList* sharedList(const TPickLists& lists, const QString& name, TPickList& standIn)
{
    const TPickList* found = lists.Find(name);
    if (found && found->Count() > 0)
        return found;
    standIn.Clear();
    if (name == QLatin1String("DefDiaryColors")) {
        standIn.Add(QStringLiteral("Default"), 536870912);
    } else if (name == QLatin1String("DefAlarmMinutesBefore")) {
        for (int m : {0, 5, 10, 15, 30, 60, 120, 240, 1440})
            standIn.Add(m < 60 ? QStringLiteral("%1 minutes").arg(m)
                               : (m < 1440 ? QStringLiteral("%1 hours").arg(m / 60) : QStringLiteral("1 day")),
                        m);
    }
    return &standIn;
}

QString sealSetting(const QString& plain)
{
    return ProtectCredential(plain, InstallationKeyFile(HWDataModule ? HWDataModule->DataFolder : QString()));
}

QWidget* makeEditor(const TSettingDef& d, TFieldLinks& links, const TPickLists& lists,
                    const QList<QPair<QString, int>>& portals, QWidget* parent)
{
    TDataSet& ds = links.DataSet();
    const TField* field = ds.FindField(d.Column);
    QWidget* editor = nullptr;
    QWidget* shown = nullptr; // what goes into the layout when it differs
    switch (d.Kind) {
    case K::YesNo:
    case K::List:
    case K::PickList: {
        auto* combo = new QComboBox(parent);
        if (d.Kind == K::YesNo) {
            combo->addItem(QStringLiteral("No"), false);
            combo->addItem(QStringLiteral("Yes"), true);
        } else if (d.Kind == K::List) {
            for (const auto& [text, value] : d.Items)
                combo->addItem(text, value);
        } else {
            TPickList standIn(QStringLiteral("standIn"));
            TFieldLinks::FillCombo(combo, *sharedList(lists, d.PickList, standIn), false);
        }
        links.Link(combo, d.Column);
        editor = combo;
        break;
    }
    case K::Check: {
        auto* check = new QCheckBox(parent);
        links.Link(check, d.Column);
        editor = check;
        break;
    }
    case K::Text:
    case K::Digits: {
        auto* edit = new QLineEdit(parent);
        if (field && field->DataType() == ftString && field->Size() > 0)
            edit->setMaxLength(field->Size());
        edit->setMinimumWidth(d.Kind == K::Digits ? 120 : 380);
        if (d.Kind == K::Digits)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        links.Link(edit, d.Column);
        editor = edit;
        break;
    }
    case K::Secret: {
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(20);
        edit->setMinimumWidth(200);
        links.LinkCredential(edit, d.Column, sealSetting);
        editor = edit;
        break;
    }
    case K::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setFixedSize(380, 70);
        memo->setTabChangesFocus(d.Column != QLatin1String("TenancyTemplate"));
        links.Link(memo, d.Column);
        editor = memo;
        break;
    }
    case K::Spin: {
        auto* s = new QSpinBox(parent);
        s->setRange(d.Min, d.Max);
        s->setSingleStep(d.Step);
        s->setSuffix(d.Suffix);
        s->setFixedWidth(120);
        links.Link(s, d.Column);
        editor = s;
        break;
    }
    case K::Decimal: {
        auto* s = new QDoubleSpinBox(parent);
        s->setRange(d.Min, d.Max);
        s->setDecimals(d.Decimals);
        s->setSuffix(d.Suffix);
        s->setSingleStep(0.1);
        s->setFixedWidth(120);
        links.LinkUser(s, d.Column);
        editor = s;
        break;
    }
    case K::Bits:
    case K::IndexText:
    case K::Portals: {
        const TCheckListStore store = d.Kind == K::Bits        ? TCheckListStore::Bits
                                      : d.Kind == K::IndexText ? TCheckListStore::IndexText
                                                               : TCheckListStore::TaggedIds;
        auto* checks = new TCheckListEdit(store, parent);
        QList<QPair<QString, int>> items;
        if (d.Kind == K::Portals) {
            items = portals;
        } else {
            for (const auto& [text, value] : d.Items)
                items.append({text, value.toInt()});
        }
        checks->setItems(items, d.Columns);
        for (int locked : d.LockedItems)
            checks->setItemEnabled(locked, false);
        if (!d.EmptyText.isEmpty())
            checks->setDropDown(d.EmptyText, d.ShortTexts);
        links.LinkUser(checks, d.Column);
        editor = checks;
        break;
    }
    case K::Colour: {
        auto* c = new TColourEdit(parent);
        links.LinkUser(c, d.Column);
        editor = c;
        break;
    }
    case K::Folder: {
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit(box);
        edit->setMinimumWidth(380);
        if (field && field->Size() > 0)
            edit->setMaxLength(field->Size());
        auto* button = new QPushButton(QStringLiteral("..."), box);
        button->setFixedWidth(30);
        row->addWidget(edit);
        row->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, edit, [edit] {
            const QString folder = ChooseFolder(edit, QStringLiteral("Choose Folder"), edit->text());
            if (!folder.isEmpty())
                edit->setText(folder);
        });
        links.Link(edit, d.Column);
        editor = edit;
        shown = box;
        break;
    }
    case K::Picture: {
        auto* p = new TPictureEdit(d.Format, parent);
        links.LinkUser(p, d.Column);
        editor = p;
        break;
    }
    case K::Font: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(QFontDatabase::families());
        // What is typed and what is chosen both arrive as the line's text.
        links.Link(combo->lineEdit(), d.Column);
        editor = combo;
        break;
    }
    case K::Document: {
        auto* doc = new TDocumentEdit(parent);
        links.LinkUser(doc, d.Column);
        editor = doc;
        break;
    }
    }
    editor->setObjectName(d.Column);
    if (!d.Hint.isEmpty())
        editor->setToolTip(d.Hint);
    if (shown)
        shown->setObjectName(d.Column + QStringLiteral("Box"));
    return shown ? shown : editor;
}

} // namespace

const QList<TSettingsPageDef>& SettingsPages()
{
    static const QList<TSettingsPageDef> pages = makePages();
    return pages;
}

const TSettingsPageDef* FindSettingsPage(const QString& name)
{
    for (const TSettingsPageDef& p : SettingsPages()) {
        if (p.Name == name)
            return &p;
    }
    return nullptr;
}

QList<TSettingDef> AllSettings()
{
    QList<TSettingDef> all;
    for (const TSettingsPageDef& p : SettingsPages())
        all << p.Settings;
    return all;
}

TBuiltPage BuildSettingsPage(const TSettingsPageDef& def, TFieldLinks& links, const TPickLists& lists,
                             const QList<QPair<QString, int>>& portals, QWidget* parent)
{
    TBuiltPage built;
    built.Page = new QWidget(parent);
    built.Page->setObjectName(def.Name);
    built.Layout = new QVBoxLayout(built.Page);
    QFormLayout* form = nullptr;
    QWidget* holder = built.Page;
    QString group;
    for (const TSettingDef& d : def.Settings) {
        if (!form || d.Group != group) {
            group = d.Group;
            holder = built.Page;
            if (!group.isEmpty()) {
                auto* box = new QGroupBox(group, built.Page);
                box->setObjectName(group);
                built.Layout->addWidget(box);
                holder = box;
                form = new QFormLayout(box);
            } else {
                form = new QFormLayout;
                built.Layout->addLayout(form);
            }
            form->setLabelAlignment(Qt::AlignLeft);
            form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        }
        QWidget* editor = makeEditor(d, links, lists, portals, holder);
        // The captions are shown as they are written: "&" is no shortcut here.
        auto* label = new QLabel(QString(d.Caption).replace(QLatin1Char('&'), QStringLiteral("&&")), holder);
        label->setWordWrap(d.Caption.size() > 60);
        label->setBuddy(editor);
        form->addRow(label, editor);
    }
    built.Layout->addStretch();
    return built;
}

QWidget* SettingEditor(QWidget* page, const QString& column)
{
    return page ? page->findChild<QWidget*>(column) : nullptr;
}

} // namespace hlm
