#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QSplitter;
class QTabBar;
class QVBoxLayout;

namespace hlm {

namespace db {
class ChangeSet;
}
class Ribbon;
class TDataSet;
class TTable;
class RibbonGroup;
class RibbonTab;
class TGrid;

// The shape every record window (property, applicant, client, landlord...)
// shares: a list panel on the shared grid beside the pages of the focused
// record, a mode fixed at creation (current or archived records), a ribbon tab
// of its own that the main window merges while the window is active, and the
// rule that a record being edited is checked and saved before the focus leaves
// it, for another row or when the window closes. A window fills the shape with
// its datasets, pages and rules by overriding the four record operations.
// Shows or hides an editor with its caption: the whole row when the editor
// sits in a form layout, the editor alone otherwise.
void SetLayoutItemVisible(QWidget* editor, bool visible);

// The mark of an editor that failed the pre-save check (yellow), or its
// ordinary colours again.
void HighlightEditor(QWidget* editor, bool on);

// The one question before a window with changes closes: "Save changes?" ("Save",
// "Don't Save", Cancel). True when the window may close: saved (save() true), or
// the changes dropped by discard(); false to keep it open.
bool AskSaveOnClose(QWidget* owner, const std::function<bool()>& save, const std::function<void()>& discard);

class TRecordForm : public QWidget {
    Q_OBJECT
public:
    // ribbonCaption: the caption of the window's ribbon tab.
    TRecordForm(bool useArchive, const QString& ribbonCaption, QWidget* parent = nullptr);
    ~TRecordForm() override;

    bool ArchiveMode() const { return m_useArchive; }
    // Set while the window is built, its list reloaded, or it closes: record
    // loading and new-row defaults keep quiet meanwhile.
    bool Starting = true;

    TGrid* ListGrid() const { return m_grid; }
    Ribbon* OwnRibbon() const { return m_ribbon; }
    RibbonTab* RecordTab() const { return m_tab; }
    QSplitter* Splitter() const { return m_splitter; }
    // The area right of the list that holds the record's pages.
    QWidget* PageArea() const { return m_pages; }
    QVBoxLayout* PageLayout() const { return m_pageLayout; }

    // --- what a record window provides -------------------------------------------
    // The focused record (or one of its detail rows) is being edited or inserted.
    virtual bool IsEditing() const = 0;
    // The record's own rows are being edited, apart from panels that post rows of
    // their own (a note, say): those are saved when the list is refreshed.
    virtual bool RecordEditing() const { return IsEditing(); }
    // The pre-save check: false keeps the user on the record (after telling why).
    virtual bool ValidateBeforeSave() = 0;
    // Posts the record in one transaction; false when nothing was saved.
    virtual bool SaveRecord() = 0;
    // Drops every pending change of the record without asking.
    virtual void DiscardRecord() = 0;

    // --- the shared rules ----------------------------------------------------------
    // Whether the focus may leave the record (the list's row, or for a command):
    // nothing is being edited, or the check passed and the save left nothing
    // pending.
    bool CanLeaveRecord();
    // First closes the windows this one opened (CloseOwnedWindows: each asks
    // about its own unsaved work, and a Cancel there stops here too); then
    // "Save changes?" when the record is being edited: Save (check and save),
    // Don't Save (discard) or Cancel. True when the window may close.
    bool CloseQuery();

    // The tabs above the list that choose how it is keyed ("Address", "Ref"...).
    // A switch first checks and saves a record being edited (a refusal keeps the
    // tab), then runs onKey with the tab's index and puts the focus on the list.
    QTabBar* AddListKeyTabs(const QStringList& captions, const std::function<void(int)>& onKey);

    // Shows the key columns of a keying and hides the others, makes search the
    // column incremental search runs on and sorts by sort (";"-separated), the
    // focused row (by GUID) staying focused. The search column's index.
    int ApplyListKeying(const QStringList& shown, const QStringList& hidden, const QString& search,
                        const QString& sort);
    // When the record's row says it was archived meanwhile by another user while
    // the list still shows it: marks the list row archived, tells the user the
    // message, closes the record and removes the row; true then. The caller
    // reads the row focused now.
    bool RemoveArchivedRow(TDataSet& list, TDataSet& record, const QString& message);

    // --- the list of records, keyed by GUID ------------------------------------------
    // The GUID of the list's focused row; empty when the list shows none.
    QString currentGUID() const;
    // The GUID whose record the pages show; cleared to have the focused row read again.
    QString LastGUID;
    // Set while the focused record is being moved to the archive.
    bool Archiving = false;
    // Focuses the first row whose field holds value (any case) and shows its record.
    void LocateRecord(const QString& field, const QString& value);
    // When the focused record was archived by another user meanwhile (in the
    // current mode, not while this window archives it): tells the user, removes
    // its row and shows the row focused now; true then.
    bool RemoveIfArchivedElsewhere();
    // Loads the list again (FillList), the focused row staying focused when it
    // is still listed. The record's datasets are closed with the old list, so
    // the focused row's record is read again (not while Starting).
    void LoadList();
    // Refresh: loads the list again (unless the record is being edited; a panel's
    // pending row is checked and saved first) and keys it as the tabs say, the
    // focused row staying focused when it is still listed, else the first row.
    void aRefreshExecute();
    // A change notice naming the focused record's row, posted by another window
    // or user while nothing is being edited here: the row is read again and the
    // list row follows it; true then. The window's own posts (same row version)
    // leave it alone.
    bool ReloadIfRowChangedElsewhere(const db::ChangeSet& changes);

    // Action enabling: run on every change of state the actions read.
    virtual void updateActions() {}

protected:
    void closeEvent(QCloseEvent* event) override;
    // The pages' combo boxes, spin boxes and date editors take the wheel only with the focus.
    void showEvent(QShowEvent* event) override;
    // After the window has decided to close (the question was answered).
    virtual void FormClose() {}
    // Makes an action of the window's ribbon tab, in the group of that caption.
    QAction* addRibbonAction(const QString& group, const QString& name, const QString& caption,
                             bool large = true);
    RibbonGroup* ribbonGroup(const QString& caption);

    // --- what a window with a list of records provides for the list commands --------
    // The in-memory list and the focused record's row (its table names the
    // change notices and holds the row version); null where a window has none.
    virtual TDataSet* RecordList() const { return nullptr; }
    virtual TTable* RecordRow() const { return nullptr; }
    // Reads the record of that GUID into the record's row (and its details).
    virtual void OpenRecord(const QString& guid) { Q_UNUSED(guid) }
    // Shows the focused row's record in the pages (read once per GUID: LastGUID).
    virtual void RecordAfterScroll() {}
    // Fills the in-memory list from the database; the record's row is closed meanwhile.
    virtual void FillList() {}
    // What the user is told when the record was archived by another user.
    virtual QString ArchivedElsewhereMessage() const { return {}; }
    // Closes what the window reads beside the record's row, once that row is closed.
    virtual void CloseRecordDetails() {}

private:
    // The pre-save check and the save; a save abandoned (EAbort) is false.
    bool checkAndSave();
    bool m_useArchive;
    Ribbon* m_ribbon = nullptr;
    RibbonTab* m_tab = nullptr;
    QSplitter* m_splitter = nullptr;
    TGrid* m_grid = nullptr;
    QWidget* m_pages = nullptr;
    QVBoxLayout* m_pageLayout = nullptr;
    bool m_closing = false;
    QTabBar* m_keyTabs = nullptr;
    std::function<void(int)> m_onKey;
};

} // namespace hlm
