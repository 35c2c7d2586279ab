#pragma once

#include "shell/common/PropertyHandOver.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>

class QWidget;

namespace hlm {

// What a module takes besides the record, one small struct per module that takes more.
// Options: true when only the local settings may be changed.
struct OptionsHandOver {
    bool localSettingsOnly = false;
};
// Viewings review: the user's default sale type (1 sales, else lettings).
struct ViewingsHandOver {
    int defSaleType = 0;
};
// Caller look-up: the contact entry's Detail.
struct CallerHandOver {
    QString detail;
};
// Mail editor: recipient, subject and body text, the files to attach (a report
// as PDF, say) and the property the e-mail belongs to (empty for none). The
// dialog closes with OK once sent.
struct MailHandOver {
    QString mailTo;
    QString subject;
    QString text;
    QStringList attachments;
    QString houseGUID;
};

// Letter history: the client's name as the window's caption and the letter to move to;
// the property the letters are looked at from (empty for none).
struct LetterHistoryHandOver {
    QString caption;
    QString focusGUID;
    QString houseGUID;
};

// Applicants: a client to register as a new applicant. The window makes the
// applicant (its defaults from the client) and starts on it; empty: the window
// opens on ModuleRequest::guid as usual.
struct ApplicantHandOver {
    QString clientGUIDToInsert;
};

// Lettings, to register a client as the landlord of a property: the window is
// made as a QDialog and shown modally; it writes the landlord for the client
// (shown by its name and address) and links the property to it.
struct LandlordHandOver {
    QString clientGUIDToInsert;
    QString nameAndAddressStringToInsert;
    QString houseGUID;
};

// Money-laundering risk assessment of a record (a QDialog, modal): the record's
// GUID, the user a new assessment is made by, whether the record is a vendor's,
// and whether it must be completed before the window closes.
struct AMLRiskHandOver {
    QString parentGUID;
    QString userGUID;
    bool isVendor = false;
    bool mandatory = false;
};

// What the main window hands a module's factory when it opens the module.
struct ModuleRequest {
    ModuleRequest() = default;
    explicit ModuleRequest(QWidget* owner, QString guid = {}, bool archived = false)
        : owner(owner), guid(std::move(guid)), archived(archived)
    {
    }

    QWidget* owner = nullptr; // the main window
    QString guid;             // the record to show first; empty for none
    bool archived = false;    // archive mode of the record windows
    int category = 0;         // client category of the professionals lists
    OptionsHandOver options;
    ViewingsHandOver viewings;
    CallerHandOver caller;
    MailHandOver mail;
    LetterHistoryHandOver letters;
    ApplicantHandOver applicant;
    LandlordHandOver landlord;
    AMLRiskHandOver aml;
    // From the property window (PropertyHandOver.h).
    PropertyHandOver property;
    MatchHandOver match;
    DiaryEventHandOver diaryEvent;
    TaskHandOver task;
    DatedNoteCopyHandOver noteCopy;
};

// Makes the module's window, not yet shown. The main window shows it as the
// module is meant to be shown: as a tabbed document, or modally (a QDialog,
// freed afterwards). nullptr when the module declines to open.
using ModuleFactory = std::function<QWidget*(const ModuleRequest&)>;

// The windows of the subsystems, keyed by module name. The main window enables
// an action only when its module is registered (and the user's rights allow),
// so each subsystem switches its own actions on by registering its windows.
class ModuleRegistry : public QObject {
    Q_OBJECT
public:
    static ModuleRegistry& instance();

    // Replaces an earlier factory of the same name.
    void registerModule(const QString& name, ModuleFactory factory);
    void unregisterModule(const QString& name);
    bool has(const QString& name) const;
    QStringList names() const;
    // The new window, or nullptr when the module is missing or declines.
    QWidget* create(const QString& name, const ModuleRequest& request) const;

    // Windows opened by the type of their request. The request struct lives in
    // the face of the subsystem that owns the window and names what opening it
    // gives back (its Result: the window made, or what a modal window ended
    // with). The subsystem adds its factory at start-up; callers open the
    // window without linking the subsystem, and enable the action that opens
    // it only while has<Request>() holds.
    template <class Request>
    using Factory = std::function<typename Request::Result(const Request&)>;

    // Replaces an earlier factory of the same request.
    template <class Request>
    void add(Factory<Request> factory)
    {
        m_typed[std::type_index(typeid(Request))] = std::make_shared<Factory<Request>>(std::move(factory));
        emit modulesChanged();
    }
    template <class Request>
    void remove()
    {
        if (m_typed.erase(std::type_index(typeid(Request))) > 0)
            emit modulesChanged();
    }
    template <class Request>
    bool has() const
    {
        return m_typed.count(std::type_index(typeid(Request))) > 0;
    }
    // What the factory gives back; the Result's default when none is added.
    template <class Request>
    typename Request::Result open(const Request& request) const
    {
        const auto it = m_typed.find(std::type_index(typeid(Request)));
        if (it == m_typed.end())
            return typename Request::Result{};
        return (*std::static_pointer_cast<Factory<Request>>(it->second))(request);
    }

signals:
    void modulesChanged();

private:
    ModuleRegistry() = default;
    std::map<QString, ModuleFactory> m_factories;
    std::map<std::type_index, std::shared_ptr<void>> m_typed;
};

// Module names.
namespace modules {
// The hidden global diary window, made at start-up; when it is an IDiaryWindow
// (DiaryWindow.h), start-up loads it and filters its to-do list.
inline const QString Diary = QStringLiteral("Diary");
inline const QString Properties = QStringLiteral("Properties");               // THouseDetailsForm
inline const QString Applicants = QStringLiteral("Applicants");               // TProspPurchaserForm
inline const QString ClientReview = QStringLiteral("ClientReview");           // TClientReviewForm
inline const QString MatchesReview = QStringLiteral("MatchesReview");         // TMatchesReviewForm
inline const QString PropertyReview = QStringLiteral("PropertyReview");       // TPropertyReviewForm
// TViewingDetailsForm as the review of open viewings, prepared by its factory
// from ModuleRequest::viewings: applicant and property columns, no record,
// not one property, no caption; the viewings of properties not archived that are
// not at once made, confirmed and vendor-informed, by date, then time
// descending, read whole into its in-memory table; the grid filtered to the
// statuses 0, 1 and 2 and to sale type 1 (defSaleType 1) or 2 to 5 (otherwise);
// marked loaded, and on its first row with the row-changed handler run.
inline const QString ViewingsReview = QStringLiteral("ViewingsReview");
inline const QString ReportGenerator = QStringLiteral("ReportGenerator");     // TReportForm
inline const QString CustomReports = QStringLiteral("CustomReports");         // TCustRepExpForm
inline const QString DailyActivity = QStringLiteral("DailyActivity");         // TDailyActivityForm
inline const QString ValuationReport = QStringLiteral("ValuationReport");     // TValuationForm
inline const QString OfferBook = QStringLiteral("OfferBook");                 // TOfferBookForm
inline const QString ViewingBook = QStringLiteral("ViewingBook");             // TViewingBookForm
inline const QString PortalListings = QStringLiteral("PortalListings");       // the portal listings overview
inline const QString Carousel = QStringLiteral("Carousel");                   // TCarouselForm (modal)
inline const QString Dashboard = QStringLiteral("Dashboard");                 // TDashboardForm
inline const QString Lettings = QStringLiteral("Lettings");                   // TLandlordForm
inline const QString AMLRisk = QStringLiteral("AMLRisk");                     // TAMLRiskForm (modal)
inline const QString Marketing = QStringLiteral("Marketing");                 // TMarketingForm
inline const QString Portfolio = QStringLiteral("Portfolio");                 // TPortfolioForm
inline const QString PropertyManagement = QStringLiteral("PropertyManagement"); // TPropMngForm
inline const QString SalesPipeline = QStringLiteral("SalesPipeline");         // TPipelineForm
inline const QString MortgageReferrals = QStringLiteral("MortgageReferrals"); // TFSModuleRefForm
inline const QString SolicitorReferrals = QStringLiteral("SolicitorReferrals"); // TSolRefForm
inline const QString SolicitorsInstructed = QStringLiteral("SolicitorsInstructed"); // TSolicitorsInstructedForm
inline const QString ViewingAutoEmails = QStringLiteral("ViewingAutoEmails"); // TAVErrorsForm
inline const QString YTDStatistics = QStringLiteral("YTDStatistics");         // TYTDStatsForm
inline const QString TextMessage = QStringLiteral("TextMessage");             // TTMForm (modal)
inline const QString MailEditor = QStringLiteral("MailEditor");               // TMailEditorForm (modal)
inline const QString Options = QStringLiteral("Options");                     // TPreferencesForm
inline const QString Upload = QStringLiteral("Upload");                       // TUploadForm (modal)
inline const QString Professionals = QStringLiteral("Professionals");         // TProfessionalsForm (modal)
inline const QString CallerLookup = QStringLiteral("CallerLookup");           // TCallerForm (modal)
// TCustLetterForm for the client ModuleRequest::guid, captioned and moved to
// the letter as ModuleRequest::letters says (the mail-sent alert's first button).
inline const QString LetterHistory = QStringLiteral("LetterHistory");
// TNewLetterForm (modal) for the client ModuleRequest::guid: caption "client", the
// client's GUID as its one recipient, called from the client record.
inline const QString NewLetter = QStringLiteral("NewLetter");
// TStoredDocsForm (modal): the stored documents of the property ModuleRequest::guid.
inline const QString StoredDocuments = QStringLiteral("StoredDocuments");
// TRepClientIDForm: prints the identification report of the client ModuleRequest::guid.
inline const QString ClientIDReport = QStringLiteral("ClientIDReport");
} // namespace modules

} // namespace hlm
