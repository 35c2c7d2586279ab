#pragma once

#include "applicants/matching/MatchesReview.h"
#include "applicants/notes/ProspectNotes.h"
#include "platform/db/MemTable.h"
#include "platform/db/TDBWithSession.h"

#include <QDate>
#include <QWidget>
#include <memory>

class QAction;
class QDateEdit;

namespace hlm {

class Ribbon;
class TGrid;
class TQuery;

// "Matches Review": the matches not yet reviewed whose review date has come,
// of one property, of one applicant, or of every applicant this branch
// manages; beside the focused match's contact entries and the applicant's
// dated notes. The list is a snapshot: rows leave it by the window's own
// actions or a reload.
class TMatchesReviewForm : public QWidget {
    Q_OBJECT
public:
    TMatchesReviewForm(QWidget* owner, const QString& HGUID, const QString& PGUID);
    ~TMatchesReviewForm() override;

    QString HouseGUID;
    QString ProspGUID;
    QDate ReviewDate; // "As Of"

    void LoadList();
    // A new As Of date: one before today is refused and the old one put back.
    bool SetAsOf(const QDate& date);
    // The focused match put off, reviewed or deleted; its row leaves the list.
    void PutOff(TPutOff preset);
    void PutOffTo(const QDate& date);
    void Actioned();
    void DeleteMatch();
    // The focused match's row; -1 for none.
    int FocusedRow() const;
    TMatchReviewRow Row(int index) const { return m_rows.value(index); }
    int RowCount() const { return m_rows.size(); }
    void OpenAt(int row, const QString& column);
    void PrintList(const QString& pdfFile = QString());

    Ribbon* ribbon = nullptr;
    TGrid* gMatches = nullptr;
    TGrid* TelGrid = nullptr;
    // The focused match's applicant's notes: added, edited, deleted, put in the
    // diary or copied to the match's property here as in the applicant window.
    TProspectNotesPanel* DatedNotes = nullptr;
    QDateEdit* edDateAs = nullptr;
    QDateEdit* edNewReviewDate = nullptr;
    QAction* aDelete = nullptr;
    QAction* aActioned = nullptr;
    QAction* aRefresh = nullptr;
    QAction* aAddViewing = nullptr;
    QAction* aTomorrow = nullptr;
    QAction* aWeek = nullptr;
    QAction* aMonth = nullptr;
    QAction* aDate = nullptr;
    QAction* aContacts = nullptr;
    QAction* aNewLetter = nullptr;
    QAction* aPrint = nullptr;

    void updateActions();

private:
    void buildActions();
    void buildLayout();
    void focusedChanged(int row);
    void removeFocused();
    QDate today() const;

    TDBWithSession m_session;
    TMemTable m_table;
    QList<TMatchReviewRow> m_rows; // by the table's RecIndex
    std::unique_ptr<TQuery> qTelephones;
    TProspectNotesContext m_notes; // of the focused match
    bool m_loading = false;
};

} // namespace hlm
