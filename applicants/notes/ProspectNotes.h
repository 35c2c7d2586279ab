#pragma once

#include "shell/record/RecordNotesPanel.h"

#include <functional>

namespace hlm {

// What the notes need of the applicant window for the applicant they belong to.
struct TProspectNotesContext {
    QString prospGUID;
    QString clientGUID;
    QString nameAndAddress; // the applicant as the list shows it
    QString buyingHouseGUID; // the property the copy dialog offers first
    // A copy marks the note with the property it went to; where the notes are
    // read beside a match, the copy is written and the note left as it is.
    bool markCopies = true;
    bool saved = false;      // the applicant is stored (a new one is not yet)
    bool archive = false;
    QWidget* diary = nullptr;
};

// The "Dated Notes" group of the applicant window: the shared notes panel over
// the applicant's notes; "Copy" puts a note on a property, marking it with that
// property, and a saved note moves the client's next review.
class TProspectNotesPanel : public TRecordNotesPanel {
    Q_OBJECT
public:
    TProspectNotesPanel(THWDataModule& dm, QWidget* parent = nullptr);

    std::function<TProspectNotesContext()> Context;
    // Before a diary entry or task: the applicant checked and saved.
    std::function<bool()> Prepare;
    // After a note moved the client's review.
    std::function<void()> ReviewChanged;

    TQuery& qCSPNotes() { return qNotes(); }
    QAction* aDNHouse = nullptr;
    void aDNHouseExecute();
    void updateActions() override;

protected:
    bool archived() const override { return context().archive; }
    QWidget* diary() const override { return context().diary; }
    bool mayAdd() override;
    bool prepareFollowUp() override { return !Prepare || Prepare(); }
    void writeReview(db::Unit& unit) override;
    void showReview() override;
    TNoteDiaryParty diaryParty() const override;
    QString taskText(const QString& note) const override;
    void openLinked(const QString& guid) override;

private:
    TProspectNotesContext context() const;
};

} // namespace hlm
