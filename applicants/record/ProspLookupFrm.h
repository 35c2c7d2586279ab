#pragma once

#include "applicants/api/ApplicantLookup.h"

#include "shell/record/LookupForm.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace hlm {

class TGrid;
class TQuery;

// "Applicant Look-up": the modal list from which the user picks one applicant
// (or several, when the caller allows it) for another record. The request says
// which applicants are offered; after "Select", a double-click or Enter, AppList
// holds the chosen applicants' GUIDs and the dialog closes with OK.
class TProspLookupForm : public TLookupForm {
    Q_OBJECT
public:
    // Reads the applicants the request offers; a query error reaches the caller.
    TProspLookupForm(QWidget* owner, const TApplicantLookupRequest& request);
    ~TProspLookupForm() override;

    // The chosen applicants, in the order shown; nothing until "Select" chose some.
    std::optional<QStringList>& AppList = Chosen;

    TGrid* AppGrid() const { return LookupGrid(); }
    TQuery* pQuery() const { return m_query.get(); }
    static constexpr int HelpContext = 2010;

private:
    std::unique_ptr<TQuery> m_query;
};

// Runs the look-up for another subsystem's request: the chosen GUIDs, or nothing.
std::optional<QStringList> RunApplicantLookup(const TApplicantLookupRequest& request);

} // namespace hlm
