#pragma once

#include "applicants/api/ApplicantLookup.h"

#include <QDialog>
#include <QStringList>
#include <memory>
#include <optional>

class QPushButton;

namespace hlm {

class TGrid;
class TQuery;

// "Applicant Look-up": the modal list from which the user picks one applicant
// (or several, when the caller allows it) for another record. The request says
// which applicants are offered; after "Select", a double-click or Enter, AppList
// holds the chosen applicants' GUIDs and the dialog closes with OK.
class TProspLookupForm : public QDialog {
    Q_OBJECT
public:
    // Reads the applicants the request offers; a query error reaches the caller.
    TProspLookupForm(QWidget* owner, const TApplicantLookupRequest& request);
    ~TProspLookupForm() override;

    // The chosen applicants, in the order shown; nothing until "Select" chose some.
    std::optional<QStringList> AppList;

    TGrid* AppGrid() const { return m_grid; }
    TQuery* pQuery() const { return m_query.get(); }
    QPushButton* btnSelect = nullptr;
    static constexpr int HelpContext = 2010;

    // "Select", a double-click or Enter: closes with OK when rows are selected;
    // with none the dialog stays open.
    void btnSelectClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TGrid* m_grid = nullptr;
    std::unique_ptr<TQuery> m_query;
};

// Runs the look-up for another subsystem's request: the chosen GUIDs, or nothing.
std::optional<QStringList> RunApplicantLookup(const TApplicantLookupRequest& request);

} // namespace hlm
