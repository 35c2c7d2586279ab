#pragma once

#include "letters/MailEditorFrm.h"
#include "letters/NewLetterRules.h"
#include "letters/TMFrm.h"
#include "platform/db/MemTable.h"
#include "platform/db/TDBWithSession.h"
#include "platform/text/LetterDocument.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QMenu;
class QProgressBar;
class QTextDocument;

namespace hlm {
namespace db {
class ChangeSet;
}
class LetterDocument;
class Ribbon;
class TGrid;
class TLetterTextEdit;
class TQuery;
} // namespace hlm

namespace hlm::letters {

class TFormatBar;

// What the window works with; FromProgram() fills it from the logged-in
// program, tests give their own.
struct TNewLetterSetup {
    QString BranchMnem;
    QString CompanyName;
    // Resolves a field for a recipient; errors reach the caller. None: the
    // program's resolver on the window's connection.
    std::function<std::optional<MergeValue>(const QString& field, const TMergeContext& context)> Resolve;
    TMailEditorSetup Mail;
    TTextMessageSetup Text;
    QString TempFolder; // where "Send as" PDFs and fetched documents are written
    bool SpellChecking = false;
    static TNewLetterSetup FromProgram();
};

// "Communications": one standard letter to a list of recipients, merged for
// the focused one in an editable view, printed, e-mailed or texted to the
// focused recipient or to every included one, labelled, or kept as a draft.
class TNewLetterForm : public QDialog {
    Q_OBJECT
public:
    TNewLetterForm(QWidget* owner, const TNewLetterRequest& request, TNewLetterSetup setup = TNewLetterSetup::FromProgram());
    ~TNewLetterForm() override;

    // Loads (force) or re-merges the chosen letter for the current row. False
    // when the merge failed (the error is shown unless a run is under way).
    bool LoadLetter(bool force);
    // The e-mail subject taken for the current row.
    QString EmailSubject;
    QString LetterName;
    bool LetterChanged = false;
    bool BatchProcessing = false;
    int BatchRow = -1;
    QStringList ExternalAttachmentList;

    // The recipients in the order they were added.
    QList<TRecipient> Recipients() const;
    int NumIncludes() const;
    int FocusedRecipient() const;
    void FocusRecipient(int row);
    void SetInclude(int row, bool include);
    // Clicking the Include header: every row gets the opposite of the first row's mark.
    void IncHeaderClick();
    // Chooses the letter with that GUID (nothing for one not listed).
    void ChooseLetter(const QString& guid);
    // The documents list: what is offered and which are ticked.
    const QList<TLetterDoc>& Documents() const { return m_docs; }
    void SetDocumentTicked(int index, bool ticked);
    // A right click on a web link of the letter: asks "Edit Hyperlink?" and
    // gives the link the address typed. False when no link stands at the
    // position (a position in the letter).
    bool EditHyperlink(int position);

    // Output.
    int EmailRecipient(int row);
    void EmailSelected();
    void EmailAllIncluded();
    bool TextRecipient(int row);
    void TextSelected();
    void TextAllIncluded();
    void PrintSelected();
    void PrintAll();
    void AddressLabels();
    void SaveDraftLetter();
    // The closing text of the last e-mail or text run.
    QString LastRunText;

    TLetterCaller Caller;
    TGrid* gSearch = nullptr;
    TGrid* gTels = nullptr;
    QComboBox* cbFindLetter = nullptr;
    QProgressBar* SendAllPB = nullptr;
    TLetterTextEdit* StandardLetter = nullptr;
    TFormatBar* FormatBar = nullptr;
    Ribbon* ribbon = nullptr;
    QMenu* PopupMenu = nullptr;
    QMenu* AttachMenu = nullptr;
    QMenu* DocumentsMenu = nullptr;
    QAction *aEmailApplicant = nullptr, *aEmailAllApplicants = nullptr, *aEmailAttach = nullptr,
            *cbNoDupes = nullptr, *cbAsAttachment = nullptr;
    QAction *aTextApplicant = nullptr, *aTextAllApplicants = nullptr;
    QAction *aPrintLetter = nullptr, *aPrintAll = nullptr, *aAddressLabels = nullptr, *aLabel = nullptr;
    QAction *aSaveDraft = nullptr, *aPageLayout = nullptr, *aHyperlink = nullptr, *aImage = nullptr, *aPhrase = nullptr;
    QAction *aAttachFile = nullptr, *aClearAttachments = nullptr;

    void updateActions();

protected:
    // A run is never cut short by closing the window under it.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildActions();
    void buildLayout();
    void fillRecipients();
    void fillLetters();
    void fillDocuments();
    void focusedRowChanged(int sourceRow);
    void refreshContacts(const TRecipient& row);
    // Names, addresses and contact entries changed elsewhere.
    void recipientsChanged(const db::ChangeSet& changes);
    int currentRow() const;
    TRecipient recipient(int row) const;
    void setSent(int row, bool sent);
    void clearSent();
    MergeHandler handlerFor(const TRecipient& row);
    QString subjectFor(const MergeHandler& handler);
    void takeSubjectParagraph();
    LetterDocument mergedLetter() const;
    const TStandardLetter* currentLetter() const;
    void storeItem(int row, int method, bool draft, const QString& number);
    TRunTally runOverIncluded(const std::function<bool(const TRecipient&)>& qualifies,
                              const std::function<TRowResult(int, QString*)>& produce, bool processEvents);
    void reportFailures(const TRunTally& tally);
    QStringList fetchDocuments(QStringList* shownNames);
    void insertHyperlink();
    void insertImage();
    void pageLayout();
    void attachFile();
    void clearAttachments();
    void refreshAttachMenu();

    TNewLetterSetup m_setup;
    TDBWithSession m_session;
    TMemTable m_rows;
    std::unique_ptr<TQuery> qTelephones;
    QList<TStandardLetter> m_letters;
    int m_letterIndex = -1;
    bool m_grouped = true;
    bool FirstLetter = false;
    bool m_settingRows = false; // the table is moved to set a mark
    bool m_merging = false;
    bool m_mergeFailed = false; // the view does not hold the letter of the focused row     // the letter changes by a load or merge, not by the user
    QString m_subjectHtml; // the subject paragraph of the letter as loaded, fields included
    LetterPageSetup m_page;
    QString m_headerHtml, m_footerHtml;
    QList<TLetterDoc> m_docs;
    QList<bool> m_docTicked;
    QString m_lastMailFailure;         // why the last e-mail did not go (or was not filed)
    bool m_lastMailStoreFailed = false; // it went, but the letter history could not be written
    QStringList m_tempFiles; // fetched documents, deleted after each e-mail or run
    class Resolver;
    std::unique_ptr<Resolver> m_resolver;
};

} // namespace hlm::letters
