#pragma once

#include "platform/db/Dataset.h"
#include "options/OptionsNav.h"
#include "options/OptionsRules.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace hlm {

class FileTransfer;
class Ribbon;
class TAdminListBar;
class TFieldLinks;
class TGrid;
class TQuery;
class TTable;

// "Options": every system-wide setting of the Admin row, the branch-exchange
// account, the general address lists and the administration lists, one page
// at a time, chosen in the navigation bar on the left. Administration windows
// are embedded in the host page "General", one at a time, owned by this window.
// Settings stay in the rows' edit state until Save or the closing question;
// the rest of the program sees them once the window has closed and the data
// module has loaded them again.
class TPreferencesForm : public QWidget, private TDataSetObserver {
    Q_OBJECT
public:
    // isLocal: restricted mode (administrator rights of 1).
    TPreferencesForm(QWidget* owner, bool isLocal);
    ~TPreferencesForm() override;

    const bool Local;
    int BranchCount = 0;
    QString OrigHomeCUID;
    // The administration window now embedded in the host page, or none.
    QPointer<QWidget> CurrentForm;

    TTable& tblAdmin() { return *m_admin; }
    TTable& tblSyncOptions() { return *m_syncOptions; }
    TTable& tblBranches() { return *m_branches; }
    TQuery& qSync() { return *m_qSync; }
    TQuery& qDefAddresses() { return *m_qDefAddresses; }
    TFieldLinks& AdminLinks() { return *m_adminLinks; }
    TFieldLinks& SyncLinks() { return *m_syncLinks; }

    QTreeWidget* navBar = nullptr;
    QStackedWidget* pageControl = nullptr;
    QAction* aSave = nullptr;

    // A page by name ("General Options"...); nullptr when there is none.
    QWidget* Page(const QString& name) const;
    QString CurrentPage() const;
    void ShowPage(const QString& name);
    // The navigation item's tree entry; nullptr when there is none.
    QTreeWidgetItem* NavEntry(const QString& group, const QString& caption) const;
    // Runs a navigation item as a click on it does; false when it is disabled.
    bool ChooseItem(const QString& group, const QString& caption);
    // Embeds a window of the module registry in the host page, replacing the one there.
    QWidget* ShowEmbeddedForm(const TEmbeddedWindow& window, int category = 0);
    // The classification editor on a range of ClassIDs, without the leave-page step.
    void ShowClasses(int rStart, int rEnd, const QString& cName);

    void aSaveExecute();
    bool aSaveUpdate() const;
    // The closing question; true when the window may close.
    bool FormCloseQuery();

    // Page routines: the branch exchange, the address lists, diary upkeep, letters.
    void btnTestClick();
    void aResyncExecute();
    void btnClearGDPRClick();
    void btnDeleteDiaryClick(const QDate& before);
    void LoadTemplates();
    // Opens the chosen template (a new one when none is chosen) in the office suite.
    void EditWordTemplate();
    void UpdateHeaderFooterButtons();
    QPlainTextEdit* memoTest = nullptr;
    QComboBox* cbResync = nullptr;
    QPushButton* btnResync = nullptr;
    TGrid* gSync = nullptr;
    TAdminListBar* barSync = nullptr;
    QTabBar* tabAddresses = nullptr;
    TGrid* gAddresses = nullptr;
    TAdminListBar* barAddresses = nullptr;
    QComboBox* cbTemplates = nullptr;
    QHash<QString, QPushButton*> buttons; // the pages' buttons by caption
    // The exchange server's session for the test; the real one unless a test sets it.
    std::function<std::unique_ptr<FileTransfer>()> MakeFileTransfer;
    // Where the node name goes when the exchange user name changes (the machine's registry).
    std::function<bool(const QString&)> WriteNodeNameHook = [](const QString& name) { return WriteNodeName(name); };

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void buildNavigation();
    void buildPages();
    void buildSyncPage();
    void buildAddressesPage();
    void buildLettersParts();
    void addPageExtras();
    // A button of a page, kept in buttons under key; its caption is the key unless given.
    QPushButton* addPageButton(QLayout* layout, QWidget* parent, const QString& key, const QString& caption = {});
    void navItemClicked(QTreeWidgetItem* entry);
    bool LeavePage(const TNavItem& item);
    void freeEmbedded();
    bool embeddedRefreshHasRows() const;
    void saveEmbeddedRefresh();
    void pageChanged();
    void FormClose();
    void updateActions();
    void addressTabChanged(int index);
    void openAddresses(int type);
    void tblAdminBeforePost(TDataSet& ds);
    void tblSyncOptionsBeforePost(TDataSet& ds);
    void dataSetChanged(TDataSet& ds, Change change, int first, int last) override;

    std::unique_ptr<TTable> m_admin;
    std::unique_ptr<TTable> m_syncOptions;
    std::unique_ptr<TTable> m_branches;
    std::unique_ptr<TQuery> m_qSync;
    std::unique_ptr<TQuery> m_qDefAddresses;
    std::unique_ptr<TFieldLinks> m_adminLinks;
    std::unique_ptr<TFieldLinks> m_syncLinks;
    Ribbon* m_ribbon = nullptr;
    QWidget* m_host = nullptr;
    QHash<QString, QWidget*> m_pages;
    bool m_closed = false;
};

} // namespace hlm
