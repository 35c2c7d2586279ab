#pragma once

#include "applicants/api/ApplicantWindows.h"
#include "applicants/notes/NoteCopyCandidates.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace hlm {

// "Copy Dated Note": the record a note is copied to (a property, an applicant,
// or a property of the chain), chosen from the records that fit the selection
// criteria or through the look-up, with the note's text, which may be changed
// before "Go".
class TAddDatedNoteForm : public QDialog, public IDatedNoteCopyDialog {
    Q_OBJECT
public:
    explicit TAddDatedNoteForm(const TDatedNoteCopyRequest& request, QWidget* owner = nullptr);

    QString ChosenGUID() const override;
    QString ChosenText() const override;
    QString NoteText() const override;

    QTextEdit* edNote = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbMatched = nullptr;
    QLabel* lblLU = nullptr;
    QComboBox* cbLU = nullptr;
    QToolButton* btnLookUp = nullptr;
    QPushButton* btnGo = nullptr;

    // Lists the candidates again for the criteria chosen.
    void FillList();
    // The look-up of the drop-down's ellipsis.
    void LookUp();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateActions();
    void choose(const QString& guid);

    TDatedNoteCopyRequest m_request;
    bool m_rich = false; // the note is formatted text and stays so
    QList<TNoteCopyCandidate> m_candidates;
};

} // namespace hlm
