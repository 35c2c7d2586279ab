#pragma once

#include "platform/text/LetterDocument.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QTabWidget;
class QToolBar;

namespace hlm {
class Ribbon;
class TAdminListBar;
class TCheckListEdit;
class TGrid;
class TLetterTextEdit;
class TQuery;
}

namespace hlm::letters {

class TFieldList;
class TPickFields;

// "Standard Letter Editor": the standard letters of one kind, listed at the
// left and edited in the letter view, with merge fields from the picker. The
// e-mail header ('H') and footer ('F') are one letter each and show no list.
class TWPEditorForm : public QDialog {
    Q_OBJECT
public:
    TWPEditorForm(QWidget* owner, QChar customerType);
    ~TWPEditorForm() override;

    QChar CustType;
    bool LoadingFromFile = false;

    TQuery* tblLetters() const { return m_letters.get(); }
    QTabWidget* pcLeft = nullptr; // "Letters" (not for H and F) and "Fields"
    TGrid* gLetters = nullptr;
    TFieldList* lbFields = nullptr;
    TAdminListBar* bar = nullptr;
    QToolBar* barFiles = nullptr;
    TCheckListEdit* cbExclude = nullptr;
    TLetterTextEdit* WPRichText1 = nullptr;
    Ribbon* ribbon = nullptr;
    QLabel* lbInsert = nullptr; // "INS" or "OVR"

    QAction* aDuplicate = nullptr;
    QAction* aExport = nullptr;
    QAction* aImport = nullptr;
    QAction* aEdHeader = nullptr;
    QAction* aMergeField = nullptr;
    QAction* aReplace = nullptr;
    QAction* aTextBox = nullptr;
    QAction* aParagraph = nullptr;
    QAction* aTabStops = nullptr;
    QAction* aBullets = nullptr;

    // The picker, built with its names at the first use.
    TPickFields* FieldsDlg();
    // The names the picker offers for this kind.
    QStringList PickerNames() const;

    void DuplicateExecute();
    void ExportExecute();
    void ImportExecute();
    void MergeFieldExecute();
    void ReplaceExecute();
    void HeaderFooterExecute();
    void PageLayoutExecute();
    // The letter being edited, as it would be stored.
    LetterDocument CurrentLetter() const;

    // Closing: a pending change asks "Save changes?" first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Watch;
    void buildList();
    void buildRibbon();
    void loadLetter();
    void letterChanged();
    void updateActions();
    bool editing() const;
    void afterInsert();
    void beforePost();

    std::unique_ptr<TQuery> m_letters;
    std::unique_ptr<Watch> m_watch;
    std::unique_ptr<TPickFields> m_fields;
    LetterDocument m_doc; // page, header and footer of the letter shown
    bool m_loading = false;
    bool m_dirty = false;
    QString m_loadedGUID;
};

} // namespace hlm::letters
