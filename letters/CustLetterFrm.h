#pragma once

#include "letters/CustLetters.h"
#include "platform/text/LetterDocument.h"

#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace hlm::letters {

class TMailEditorForm;
class TFormatBar;

// What the letter history opens: the e-mail editor and the text-message
// window (tests give their own).
struct TCustLetterSetup {
    // Shows the editor modally; its result.
    std::function<int(TMailEditorForm& editor)> RunMailEditor;
    // The text-message window for the number with the text; true when sent.
    std::function<bool(QWidget* owner, const QString& number, const QString& text)> SendText;
    bool TextGatewaySet = false;
    static TCustLetterSetup FromProgram();
};

// The letter history of a client: every letter, e-mail and text message
// stored for it, sent items and drafts, with their attachments. Drafts are
// finished here and printed, e-mailed or texted; sent items are duplicated
// into new drafts.
class TCustLetterForm : public QWidget {
    Q_OBJECT
public:
    TCustLetterForm(QWidget* owner, const QString& cGUID, const QString& cusGUID, const QString& capt, bool arch,
                    const QString& hGUID, const QString& pGUID, TCustLetterSetup setup = TCustLetterSetup::FromProgram());

    QString ClientGUID, CustGUID, HouseGUID, ProspGUID;
    bool Archived = false;
    QString EmailAddress, MobileNo;

    QTreeWidget* cxGrid1 = nullptr;
    QTextEdit* StandardLetter = nullptr;
    QLabel* lblEmailAddress = nullptr;
    QListWidget* gDocs = nullptr;
    QLabel* statDesc = nullptr;
    QAction *aDuplicate = nullptr, *aAttach = nullptr, *aEmail = nullptr, *aPrint = nullptr, *aText = nullptr,
            *aInsertHyperlink = nullptr, *aInsertImage = nullptr, *aInsertPhrase = nullptr, *btnThesaurus = nullptr,
            *aPageLayout = nullptr;
    QPushButton *btnSave = nullptr, *btnCancel = nullptr, *btnDelete = nullptr;

    // The rows as listed, in order; the focused one (null for none).
    const QList<TCustLetterRow>& Rows() const { return m_rows; }
    const TCustLetterRow* Focused() const;
    // A copy of it: the list may be read again under a dialog.
    std::optional<TCustLetterRow> FocusedRow() const;
    // Focuses the item with this GUID; false when it is not listed.
    bool FocusLetter(const QString& letterGUID);
    void Reload(const QString& focusGUID = {});
    bool Editing() const { return m_editing; }

    void aEmailExecute();
    void aTextExecute();
    void aPrintExecute();
    void aDuplicateExecute();
    void AttachFile(const QString& path);
    bool aSaveExecute();
    void aCancelExecute();
    void aDeleteExecute();
    // The page's margins of a draft.
    void aPageLayoutExecute();
    // The shown item: its stored page, header and footer with the body as edited.
    LetterDocument shownLetter() const;
    void updateActions();

private:
    void showFocused();
    void commitPending();
    QTreeWidgetItem* itemFor(const QString& guid) const;
    void openAttachment(const QString& attachmentGUID, const QString& fileName);
    void printLetter(bool draft);

    TCustLetterSetup m_setup;
    LetterDocument m_letter;
    TFormatBar* m_format = nullptr;
    QList<TCustLetterRow> m_rows;
    QString m_shownGUID;
    bool m_editing = false;
    bool m_loading = false;
};

} // namespace hlm::letters
