#pragma once

#include "Dataset.h"

#include <QString>
#include <QToolBar>
#include <functional>

class QAction;

namespace hlm {

class TGrid;

inline const QString MsgDiscardChanges = QStringLiteral("Are you sure you want to discard changes?");
inline const QString MsgDeleteEntry = QStringLiteral("Do you wish to delete this entry?");

// The bar of Add, Delete, Save and Cancel that every administration list puts
// over its grid, with the one behaviour they share:
// - Add appends a row (while the list is open and CanAdd allows);
// - Save posts the row being edited (Validate may refuse first: it tells the
//   user and returns false, and the row stays in editing);
// - Cancel asks "Are you sure you want to discard changes?" (Discard / Don't
//   Discard) unless AskOnCancel is off, and cancels on Discard;
// - Delete asks DeleteQuestion (Delete / Don't Delete) and, on Delete, runs
//   BeforeDelete (whose false keeps the row) and deletes the row.
// Edits typed into the grid's cells stay pending until Save, so Cancel can
// still drop them. The actions are enabled as the dataset's state allows.
// Database errors are told through the program's message dialog.
class TAdminListBar : public QToolBar {
    Q_OBJECT
public:
    explicit TAdminListBar(QWidget* parent, const QString& name = {});
    ~TAdminListBar() override;

protected:
    void actionEvent(QActionEvent* event) override;

public:

    // The list the bar works on; the grid (optional) keeps typed edits pending.
    void SetDataSet(TDataSet* ds, TGrid* grid = nullptr);
    TDataSet* DataSet() const { return m_ds; }

    QAction* aAdd = nullptr;
    QAction* aDelete = nullptr;
    QAction* aSave = nullptr;
    QAction* aCancel = nullptr;

    QString DeleteQuestion = MsgDeleteEntry;
    bool AskOnCancel = true;
    std::function<bool()> CanAdd;                  // besides an open list
    std::function<bool()> CanDelete;               // besides a row to delete
    std::function<void(TDataSet&)> OnNewRow;       // after the row is appended
    std::function<bool(TDataSet&)> Validate;       // before a post; false refuses
    std::function<bool(TDataSet&)> CheckDelete;    // before the question; false keeps the row (it told why)
    std::function<bool(TDataSet&)> BeforeDelete;   // after the question; false keeps the row
    std::function<void(TDataSet&)> DeleteRow;      // replaces the dataset's own Delete
    std::function<void(TDataSet&)> PostRow;        // replaces the dataset's own Post
    std::function<void()> AfterChange;             // after a post or a delete
    // A second record the window edits beside the list (a settings row): while
    // it is pending, Save and Cancel are enabled and work on it too.
    std::function<bool()> OtherPending;
    std::function<void()> SaveOther;
    std::function<void()> CancelOther;

    // The list's row is left only once nothing is pending on it (Save or Cancel
    // first): grid's focus stays, with a beep, while the row is being edited.
    void KeepRowWhileEditing(TGrid* grid);

    // The handlers, for buttons and tests alike. Save returns true when the row
    // was posted (or nothing was pending).
    void AddExecute();
    bool SaveExecute();
    void CancelExecute();
    void DeleteExecute();
    void UpdateActions();

private:
    class Watch;
    void showError(const QString& message);
    // Runs a write of the bar: an abort gives false quietly, an error is told and gives false.
    bool attempt(const std::function<void()>& write);
    TDataSet* m_ds = nullptr;
    TGrid* m_grid = nullptr;
    Watch* m_watch = nullptr;
};

// Whether a dataset is in edit or insert state.
bool IsEditing(const TDataSet* ds);

} // namespace hlm
