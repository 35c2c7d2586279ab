#pragma once

#include "ClientRecord.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace hlm {

class TGrid;
class TClientFormBinder;

// What the window that opens a client record is, as far as the record cares: the
// duplicate check's outcome and the refresh after a save depend on it.
enum class TClientOwnerKind { Other, Applicant, Property, Professionals, Lettings, Chain };

// Implemented by the windows that open client records: what they are decides the
// duplicate check. (A save is announced by the change hub, not told to the opener.)
class TClientFormOwner {
public:
    virtual ~TClientFormOwner() = default;
    virtual TClientOwnerKind ClientOwnerKind() const = 0;
};

// The client record: the one window in which a client is created, edited or swapped
// for an existing one. Modal; the caller reads back ClientGUID, GoToInstead,
// LookedUp, IsArchived, NewClientRef and the saved row in qClient().
class TClientForm : public QDialog {
    Q_OBJECT
public:
    // ownForm: the window that opened this one (a TClientFormOwner, or none); comp: a
    // memo (QPlainTextEdit, QTextEdit or QLineEdit) that shows the client's address
    // block after a save, or none; cGUID: the client, empty for a new one; cat: the
    // client category; createRec: a new estate agent, solicitor or surveyor also gets
    // its link row; addAppOrVend: an additional applicant or vendor; showDD: the
    // surname editor gets a button that opens the client look-up.
    TClientForm(QWidget* owner, QWidget* ownForm, QWidget* comp, const QString& cGUID, int cat, bool createRec,
                bool addAppOrVend, bool showDD);
    ~TClientForm() override;

    QString ClientGUID;
    QPointer<QWidget> OwningForm;
    int Category = 0;
    QPointer<QWidget> CompToUpdate;
    bool CreateRecord = false;
    bool AdditionalAppOrVendor = false;
    bool ShowSurnameDropDown = false;
    bool Inserting = false;
    QString NewClientRef;
    bool LookedUp = false;
    bool GoToInstead = false;
    bool IsArchived = false;
    bool Started = false;

    QLabel* lblBanner = nullptr;
    TDataSet& qClient() { return m_record->qClient(); }
    TClientRecord& record() { return *m_record; }

    // The actions, for the owner and for tests.
    void SaveAndExit();
    void CancelAndExit();
    void UseExisting();
    void CloneClient();
    // The editors read the client row again (after a change made to it directly).
    void RefreshEditors();
    // Leaving the surname editor: the duplicate check of a new client.
    void CheckDuplicateSurname();
    // The contact entries' bar.
    void AddContactEntry();
    bool PostContactEntry();
    void CancelContactEntry();
    void DeleteContactEntry();
    // The address-entry window on the split address and the address text.
    void EditAddress();

    // Widgets by role, for tests.
    QLineEdit* edSurname = nullptr;
    QComboBox* cbTitle = nullptr;
    QLineEdit* edInitials = nullptr;
    QLineEdit* edFirstNames = nullptr;
    QLineEdit* edGreeting = nullptr;
    QLineEdit* edPosition = nullptr;
    QLineEdit* edCompany = nullptr;
    QPlainTextEdit* mmAddress = nullptr;
    QComboBox* cbUserCategory = nullptr;
    QComboBox* cbSource = nullptr;
    QComboBox* cbAge = nullptr;
    QComboBox* cbReview = nullptr;
    QComboBox* cbSolicitor = nullptr;
    QComboBox* cbEstateAgent = nullptr;
    QCheckBox* chkReferred = nullptr;
    QCheckBox* chkVIP = nullptr;
    QCheckBox* chkDPA = nullptr;
    QDateEdit* edDPADate = nullptr;
    QTabWidget* tabs = nullptr;
    TGrid* gTelephones = nullptr;
    TGrid* gIDs = nullptr;
    // The focused evidence row's picture; its group's corner button shows it enlarged.
    QGroupBox* grpIDImage = nullptr;
    QLabel* imgIDImage = nullptr;
    QToolButton* btnLoadIDImage = nullptr;
    void ShowIDImage();
    QListWidget* gDocs = nullptr;
    QAction* aSaveExit = nullptr;
    QAction* aCancelExit = nullptr;
    QAction* aClone = nullptr;
    QAction* aUseExisting = nullptr;
    QAction* aPrintIDs = nullptr;
    QAction* aNewLetter = nullptr;

    // The Documents tab: a file stored for the client; the focused one deleted.
    void AddDocument();
    void DeleteDocument();
    // Loads a picture file into the focused evidence row's image.
    void LoadIDImage();


    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the window holds, to tell whether the user changed anything since it opened.
    QVariantList snapshot();
    bool changedSinceOpened();
    QVariantList m_opened;
    bool m_mustComplete = false; // opened in edit because it misses what a save asks
    QPixmap m_idPicture;
    TClientOwnerKind ownerKind() const;
    TClientRecordSettings settingsFor(int cat) const;
    void buildWindow();
    QWidget* buildGeneralTab();
    QWidget* buildIdentificationTab();
    QWidget* buildDocumentsTab();
    void fillPickers();
    void loadFromRecord();
    void updateActions();
    bool validate();
    void markEditor(QWidget* editor);
    QWidget* editorFor(TClientEditor editor) const;
    void chooseClient(const QString& guid, bool edit);
    void takeDuplicate(class TClientLookupForm& lookup);
    void newProfessionalFromPicker(int category);
    void refreshOwner();
    void loadDocuments();
    bool askToSave();

    std::unique_ptr<TClientRecord> m_record;
    std::unique_ptr<TClientFormBinder> m_binder;
    bool m_closing = false;
    bool m_checkingSurname = false;
};

// Opens the client record modally for the callers that only need the outcome:
// true when it ended with OK or with GoToInstead; clientGUID then holds the client.
bool EditClientRecord(QWidget* owner, const QString& cGUID, int cat, bool createRec, QString* clientGUID,
                      bool* goToInstead = nullptr);

} // namespace hlm
