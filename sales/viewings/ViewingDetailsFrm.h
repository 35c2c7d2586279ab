#pragma once

#include "sales/viewings/ViewingRules.h"
#include "sales/viewings/ViewingsHandOver.h"

#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTimeEdit;

namespace hlm {

class TGrid;
class TSchedulerView;
class TQuery;
class THWDataModule;

namespace viewings {

// "Viewings": the viewings a hand-over chooses, in a list beside the details of
// the focused one, where they are confirmed, moved, cancelled and deleted.
// Saving runs the viewing rules in one transaction, then keeps the diary; the
// list refreshes itself on change notices.
class TViewingDetailsForm : public QWidget {
    Q_OBJECT
public:
    TViewingDetailsForm(QWidget* owner, THWDataModule& dm, const ViewingsHandOver& handOver);
    ~TViewingDetailsForm() override;

    std::unique_ptr<TQuery> qViewings;
    TGrid* Grid = nullptr;
    QDateEdit* edDate = nullptr;
    QTimeEdit* edTime = nullptr;
    QComboBox* cbMeet = nullptr;
    QComboBox* cbAccompBy = nullptr;
    QCheckBox *chkAccomp = nullptr, *chkVConf = nullptr, *chkAConf = nullptr, *chkVInf = nullptr,
              *chkCanc = nullptr;
    QPlainTextEdit* edComments = nullptr;
    // The side of the viewing: its parties' contact entries, the vendor's
    // viewing arrangements, what the automatic e-mails did.
    TSchedulerView* Appointments = nullptr; // the accompanying users' day (with a diary)
    TGrid* ContactsGrid = nullptr;
    std::unique_ptr<TQuery> qTelephones;
    QPlainTextEdit* edArrangements = nullptr;
    QGroupBox* grpAutoEmails = nullptr;
    QLabel *lblPConf = nullptr, *lblPRem = nullptr, *lblVConf = nullptr, *lblVRem = nullptr;
    QPlainTextEdit* edEmailErrors = nullptr;
    // The report's choices (checkable, all ticked at first).
    QAction *chkIncComments = nullptr, *chkIncAppContacts = nullptr, *chkIncVendContacts = nullptr;
    QAction *aPrintGrid = nullptr, *aPrintPreview = nullptr, *aLegend = nullptr, *aViewProperty = nullptr,
            *aViewApplicant = nullptr, *aPropertyViewings = nullptr, *aClientApplicant = nullptr,
            *aClientVendor = nullptr, *aAppLetterNew = nullptr, *aAppLetters = nullptr, *aVendLetterNew = nullptr,
            *aVendLetters = nullptr;
    QAction *aAdd = nullptr, *aSave = nullptr, *aCancel = nullptr, *aDelete = nullptr, *aOffer = nullptr, *aForceDiary = nullptr;

    // The handlers, for the actions and for tests alike. Save: true when the
    // viewing was written (or nothing was pending).
    bool Save();
    // A new viewing: the property and the applicant the window is not opened
    // for through their look-ups, then the date and time in the diary's day;
    // written at once. False when any step was cancelled or there is no diary.
    bool Add();
    // A new viewing of the property by the applicant at the date and time
    // picked in the diary's day; false when cancelled or there is no diary.
    bool Book(const QString& house, const QString& prosp);
    void CancelEdit();
    void Delete();
    void NewOffer();
    // "Force Update" puts the viewing's diary entry right again; "Force
    // Delete" takes away the entry of a viewing not accompanied or cancelled.
    void ForceDiary();
    void Reload();
    // The GUIDs of the viewings the grid shows, in its order.
    QStringList ShownViewingGUIDs() const;
    void PrintGrid();
    // The viewing report over the rows shown; beeps when there are none.
    void PrintPreview();
    void ShowLegend();
    // The appointments panel on the day first, holding the entries of second
    // too (the day a viewing moves from).
    void LoadDayAppointments(const QDate& first, const QDate& second);
    void ViewRecord(bool property);
    void OpenPropertyViewings();
    void OpenClient(bool vendor);
    void NewLetter(bool vendor);
    void LetterHistory(bool vendor);
    bool Editing() const { return m_editing; }
    int ViewingsCount() const { return m_count; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    QWidget* buildSide(QWidget* parent);
    QLayout* buildMoreActions();
    void showParties();
    void updateMoreActions();
    QString field(const char* name) const;
    void showCurrent();
    void edited();
    void updateActions();
    std::optional<TViewing> current() const;
    // Asks what a save asks, writes the viewing, then keeps the diary.
    bool write(TViewing& v, const std::optional<TViewing>& old);

    THWDataModule& m_dm;
    ViewingsHandOver m_handOver;
    QString m_origCaption;
    QString m_lastGUID;
    bool m_editing = false;
    bool m_showing = false;
    bool m_reviewFiltered = false;
    int m_count = -1;
};

void RegisterViewingWindows();

} // namespace viewings
} // namespace hlm
