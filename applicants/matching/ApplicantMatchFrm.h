#pragma once

#include "applicants/matching/MatchEngine.h"
#include "applicants/matching/MatchListTable.h"
#include "applicants/matching/MatchMailOut.h"
#include "letters/api/MergeFields.h"
#include "platform/db/TDBWithSession.h"

#include <QList>
#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;
class QLabel;
class QMenu;
class QTextEdit;

namespace hlm {

class Ribbon;
class TGrid;
class TQuery;
class TTempFiles;

// "Applicant/Property Match": the list the matching engine made when the window
// was created, beside the standard letter that is to go to the matched
// applicants, and the contact entries of the focused row's applicant and vendor.
class TApplicantMatchForm : public QWidget, public letters::IMatchRows {
    Q_OBJECT
public:
    // Runs the engine with the arguments (recording the matches when they are
    // stored and not kept for when the letter goes).
    TApplicantMatchForm(QWidget* owner, const TMatchArgs& args, const TMatchSettings& settings);
    ~TApplicantMatchForm() override;

    TMatchListTable& List() { return m_list; }
    const TMatchList& Found() const { return m_found; }
    // The rows ticked "Inc" (the "Inc" footer).
    int NumIncludes() const { return m_list.included(); }
    // The choices of the opening windows for the bar.
    void HideAddApplicant();
    void HideAddProperty();
    void DisableAddViewing();
    void DisableAddApplicant();

    // The "Inc" tick of a row changed by the user, or the header clicked.
    void SetInclude(int row, bool include);
    void IncHeaderClick();
    // The letter box chose another letter.
    void ChooseLetter(const QString& desc);
    // "Property": properties chosen in the property look-up are added for the
    // focused row's applicant (or the applicant matched), ticked; the list is
    // then grouped by applicant.
    void AddPropertiesClick();
    // "Map": the focused row's property first, then the property of every
    // ticked row as shown (each once); with one applicant, its home too.
    void MapClick();
    // "Labels": address labels for the applicant of every ticked row shown
    // (rows of a collapsed group are not shown), as often as it is ticked.
    void AddressLabelsClick();
    // The chosen letter merged for a row (its fields as written when the
    // letters subsystem does not offer merging); errors leave it as it was.
    void MergeLetterFor(int row);
    // The rows as the merge reads them ("Matching Properties").
    QList<letters::TMatchRow> matchRows() const override;
    // The data rows shown, in the order shown: rows of a collapsed group are not.
    QList<int> RowsShown() const;
    // A data row was double-clicked: the applicant's window (properties listed)
    // or the property's.
    void OpenRecord(int row);

    Ribbon* ribbon = nullptr;
    TGrid* gSearch = nullptr;
    TGrid* gTels = nullptr;
    QComboBox* cbFindLetter = nullptr;
    QLabel* lblMergeNote = nullptr;
    QTextEdit* StandardLetter = nullptr;
    // The letter's pop-up menu: "¼", "½", "¾", "Bullet" and the standard phrases.
    QMenu* PhraseMenu = nullptr;
    // The subject an e-mail of the letter takes (its "{EmailSubject:" paragraph,
    // else "Letter from" and the company), set as the letter is merged.
    QString EmailSubject;

    QAction* aAddApplicant = nullptr;
    QAction* aAddProperty = nullptr;
    QAction* aAddViewing = nullptr;
    QAction* aQuickTick = nullptr;
    QAction* aEmailApplicant = nullptr;
    QAction* aEmailAllApplicants = nullptr;
    QAction* aTextApplicant = nullptr;
    QAction* aTextAllApplicants = nullptr;
    QAction* aPrintLetter = nullptr;
    QAction* aPrintAll = nullptr;
    QAction* aAppList = nullptr;
    QAction* aAddressLabels = nullptr;
    QAction* aGoogleMap = nullptr;
    QAction* aClearAttachments = nullptr;

    // --- sending the letter (ApplicantMatchSend.cpp) ----------------------------------
    // The kinds of the documents box's items (their tag).
    enum { DocStored = 0, DocCustom = 3, DocMiniDetails = 4, DocMultiDetails = 5, DocSummary = 6, DocThumbnail = 7 };
    QAction* aAttach = nullptr;          // asks for a file to attach
    QMenu* AttachMenu = nullptr;         // "Clear Attachments", the attachments, the documents
    QToolButton* btnAttach = nullptr;
    QListWidget* lstAttachments = nullptr; // the files attached from disk
    QListWidget* cbStoredDocs = nullptr; // the property's documents and reports to attach, ticked
    QCheckBox* cbNoDupes = nullptr;
    QAction* cbAsAttachment = nullptr;   // "Send as": the letter as a PDF, else as the body
    QProgressBar* SendAllPB = nullptr;
    QPushButton* btnStop = nullptr;      // stops a run between rows
    QStringList ExternalAttachmentList;
    bool BatchProcessing = false;
    int BatchRow = -1;
    TMailOutResult LastRun; // what the last run over every row came to

    // One e-mail for the row (BatchRow during a run): unattended during a run,
    // else through the e-mail editor.
    TRowOutcome SendEmailForRow(int row);
    void SendEmailToSelected();
    void EmailAllIncluded();
    // A text with the letter's plain text; unattended sends without showing the window.
    bool SendTextForRow(const QString& mobile, bool unattended);
    void TextSelected();
    void TextAllIncluded();
    void PrintSelected();
    void PrintAll();
    // The properties of the applicant's ticked rows, in the order added.
    QStringList ApplicantProperties(const QString& prospGUID) const;
    // Attaches a file from disk to every e-mail sent from now on.
    void AttachFile(const QString& path);
    // The documents box for the row's property (rebuilt when the property changes).
    void FillDocuments(const QString& houseGUID);

    // --- rows added by hand and the inclusions dialog ----------------------------------
    void AddApplicantsClick();
    void AddViewingClick();
    void QuickTickClick();
    // "List": the matching report of the rows shown, to the preview (or the PDF named).
    void AppListClick(const QString& pdfFile = QString());

    void updateActions();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildLayout();
    void showList();
    void loadLetters();
    void focusedRowChanged(int sourceRow);
    void reloadContacts(const TMatchRow& row);
    bool storing() const;
    int currentLetterMode() const;
    QStringList BuildAttachments(int row, TTempFiles& temp);
    TMailOutResult RunOverIncluded(TMailOutKind kind, const std::function<TRowOutcome(int)>& send);
    void fileLetter(const TMatchRow& r, int method, const QString& address);
    void buildSendControls(QWidget* parent);

    TMatchArgs m_args;
    TMatchSettings m_settings;
    TMatchList m_found;
    TMatchListTable m_list;
    QList<TMatchLetter> m_letters;
    int m_letter = -1;
    QString m_letterSubject; // the loaded letter's own subject, once found
    TDBWithSession m_session;
    std::unique_ptr<TQuery> qTelephones;
    bool m_updating = false;
    bool m_hideAddApplicant = false;
    bool m_disableAddViewing = false;
    bool m_disableAddApplicant = false;
    bool m_stopRequested = false;
    QString m_lastHouseGUID; // the property whose documents fill the documents box
};

} // namespace hlm
