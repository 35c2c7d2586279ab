#pragma once

#include "shell/record/RecordNotesPanel.h"

#include <QString>
#include <functional>

namespace hlm {

// What the notes need of the property window for the property they belong to.
struct TDatedNotesContext {
    QString houseGUID;
    QString vendorClientGUID;
    QString vendorText;    // the vendor as the list shows it
    QString purchaserGUID; // the property's purchaser, offered first when copying to an applicant
    bool archive = false;
    QWidget* diary = nullptr; // the hidden diary window; null when there is none
};

// The "Dated Notes" group of the property window: the shared notes panel over
// the property's notes, whose copy commands put a note on a property of the
// chain or on an applicant (marking it with that applicant), and whose saved
// notes move the vendor's next review.
class TDatedNotesPanel : public TRecordNotesPanel {
    Q_OBJECT
public:
    TDatedNotesPanel(THWDataModule& dm, QWidget* parent = nullptr);

    std::function<TDatedNotesContext()> Context;

    TQuery& qCSVNotes() { return qNotes(); }
    QAction *aDNChain = nullptr, *aDNProspect = nullptr;
    void aDNChainExecute();
    void aDNProspectExecute();
    // The applicant a note was copied to, in the applicant window.
    void OpenApplicant(const QString& prospGUID);
    void updateActions() override;

protected:
    bool archived() const override { return false; }
    QWidget* diary() const override { return context().diary; }
    void writeReview(db::Unit& unit) override;
    void showReview() override;
    TNoteDiaryParty diaryParty() const override;
    QString taskText(const QString& note) const override;
    void openLinked(const QString& guid) override { OpenApplicant(guid); }

private:
    TDatedNotesContext context() const;
};

} // namespace hlm
