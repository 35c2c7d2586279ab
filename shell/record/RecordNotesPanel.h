#pragma once

#include "applicants/api/ApplicantWindows.h"
#include "platform/db/Unit.h"
#include "shell/record/DatedNoteRules.h"

#include <QGroupBox>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QToolBar;

namespace hlm {

class TGrid;
class THWDataModule;
class TQuery;

// Which record's dated notes a panel keeps: the notes table, the column naming
// the record, the column naming the other record a note was copied to (shown as
// a picture that opens it), and its hint.
struct TDatedNotesKind {
    QString table;
    QString keyColumn;
    QString linkColumn;
    QString linkField;  // the calculated flag of a copied note (HasPRef, HasHRef)
    QString linkCell;   // its grid column's name after the view's prefix
    QString linkHint;
};

// Who a note put in the diary is about: the entry's caption and its record.
struct TNoteDiaryParty {
    QString caption;
    QString houseGUID;
    QString prospGUID;
};

// The "Dated Notes" group of a record window: every contact about the record
// as a dated note on the shared grid, newest first, edited in place, with the
// follow-ups that put a note in the diary or make a to-do of it. A note may be
// changed while new; afterwards only by users who may edit old notes. Where
// the administrator made them mandatory, a note needs a contact reason and
// method. The record windows add their own copy commands and say what a
// record's note needs (the hooks below). The diary windows open through the
// module registry; their commands wait for them.
class TRecordNotesPanel : public QGroupBox {
    Q_OBJECT
public:
    TRecordNotesPanel(THWDataModule& dm, const TDatedNotesKind& kind, QWidget* parent = nullptr);
    ~TRecordNotesPanel() override;

    // Shows the record's notes (empty GUID: none).
    void LoadNotes(const QString& recordGUID);
    bool IsEditing() const;
    // Posts the note being edited; false (after telling why) when it stays in edit.
    bool PostNote();
    // Drops the note's changes without asking.
    void CancelNote();
    virtual void updateActions();

    TQuery& qNotes() { return *m_q; }
    TGrid* gDatedNotes = nullptr;
    QLabel* lblNextReview = nullptr;
    QToolBar* bar = nullptr;
    QAction *aDNAdd = nullptr, *aDNSave = nullptr, *aDNCancel = nullptr, *aDNDelete = nullptr,
            *aDNRefresh = nullptr, *aDNDiarise = nullptr, *aDNToDo = nullptr;

    void aDNAddExecute();
    void aDNCancelExecute();
    void aDNDeleteExecute();
    void aDNRefreshExecute();
    void aDNDiariseExecute();
    void aDNToDoExecute();

protected:
    // --- what the record window says ---
    // The notes are the archive's: nothing changes.
    virtual bool archived() const { return false; }
    // The hidden diary window; null while there is none.
    virtual QWidget* diary() const { return nullptr; }
    // Before a new note: false (the user told) when the record cannot take one yet.
    virtual bool mayAdd() { return true; }
    // Before a diary entry or task is made: the record checked and saved.
    virtual bool prepareFollowUp() { return true; }
    // The writes that go with a saved note (the client's review) and what shows them.
    virtual void writeReview(db::Unit&) {}
    virtual void showReview() {}
    // The diary entry and the task made from the note.
    virtual TNoteDiaryParty diaryParty() const = 0;
    virtual QString taskText(const QString& note) const = 0;
    // A click on the picture of a note copied to another record.
    virtual void openLinked(const QString& guid) = 0;

    // --- for the copy commands of the record windows ---
    // A copy command after the follow-ups.
    QAction* addCopyAction(const QString& name, const QString& tip, std::function<void()> run);
    bool hasNote() const;
    bool open() const;
    // The note may not be saved as it stands: told to the user (true).
    bool refused();
    void stateChanged();
    QString noteField(const char* name) const;
    // The copy dialog: false when cancelled or nothing was chosen.
    bool askCopyTarget(const TDatedNoteCopyRequest& request, QString& chosen, QString& chosenText, QString& text);
    // Writes the copy (write) and, with mark, the note's link to target, in one
    // transaction: both or neither. Tells the user where it went.
    bool copyNote(const QString& target, const QString& targetText, bool mark,
                  const std::function<void(db::Unit&)>& write);

    THWDataModule& m_dm;
    TDatedNotesKind m_kind;
    std::unique_ptr<TQuery> m_q;
    QString m_record;

private:
    void applyRights();
    QAction* m_beforeLabel = nullptr;
};

} // namespace hlm
