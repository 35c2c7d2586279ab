/*
 * Lets the user pick one record to copy a dated note to, and edit the note's text first. The
 * constructor builds and connects the controls, then fills the drop-down, whose current item is
 * the only place the choice is held: ChosenGUID and ChosenText read it, and updateActions enables
 * Go from it. FillList queries the candidates again when the criteria change and keeps the choice
 * if it is still listed. LookUp takes a record from another window, but only one the drop-down
 * already holds.
 */
#include "applicants/notes/AddDatedNoteFrm.h"

#include "applicants/api/ApplicantLookup.h"
#include "platform/widgets/HWMisc.h"
#include "property/api/PropertyWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

TAddDatedNoteForm::TAddDatedNoteForm(const TDatedNoteCopyRequest& request, QWidget* owner)
    : QDialog(owner), m_request(request)
{
    setObjectName(QStringLiteral("AddDatedNoteForm"));
    setWindowTitle(QStringLiteral("Copy Dated Note"));
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint);
    setProperty("HelpContext", 2190);
    auto* layout = new QVBoxLayout(this);

    auto* criteria = new QGroupBox(QStringLiteral("Selection Criteria"), this);
    criteria->setObjectName(QStringLiteral("cbCriteria"));
    auto* cl = new QHBoxLayout(criteria);
    rbAll = new QRadioButton(QStringLiteral("All"), criteria);
    rbMatched = new QRadioButton(QStringLiteral("Matched, Viewed or Offered"), criteria);
    rbAll->setChecked(true);
    cl->addWidget(rbAll);
    cl->addWidget(rbMatched);
    // The chain query takes no notice of matchedOnly, so in that mode the criteria could change
    // nothing.
    criteria->setEnabled(!request.forChain);
    layout->addWidget(criteria);

    auto* pick = new QHBoxLayout;
    lblLU = new QLabel(request.forChain       ? QStringLiteral("&Chain")
                       : request.forApplicants ? QStringLiteral("&Applicant")
                                               : QStringLiteral("&Property"),
                       this);
    cbLU = new QComboBox(this);
    cbLU->setObjectName(QStringLiteral("cbLU"));
    cbLU->setMaxVisibleItems(12);
    cbLU->setMinimumContentsLength(50);
    // The width follows the 50 characters set above, not the longest entry, so a long address
    // cannot stretch the dialog.
    cbLU->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The buddy gives the label's "&" shortcut a control to move the focus to.
    lblLU->setBuddy(cbLU);
    btnLookUp = new QToolButton(this);
    btnLookUp->setObjectName(QStringLiteral("btnLookUp"));
    btnLookUp->setText(QStringLiteral("..."));
    btnLookUp->setToolTip(request.forApplicants ? QStringLiteral("Applicant Look Up") : QStringLiteral("Property Look Up"));
    btnLookUp->setVisible(!request.forChain);
    pick->addWidget(lblLU);
    pick->addWidget(cbLU, 1);
    pick->addWidget(btnLookUp);
    layout->addLayout(pick);

    auto* noteBox = new QGroupBox(QStringLiteral("Note"), this);
    auto* nl = new QVBoxLayout(noteBox);
    edNote = new QTextEdit(noteBox);
    edNote->setObjectName(QStringLiteral("edNote"));
    // Tab moves on to the buttons instead of putting a tab character into the note.
    edNote->setTabChangesFocus(true);
    // The format is settled once, from the incoming text, and NoteText answers in the same one.
    // "Called <b>twice</b>" is handled as HTML, while "Called twice" stays plain and does not come
    // back wrapped in markup.
    m_rich = Qt::mightBeRichText(request.note);
    if (m_rich)
        edNote->setHtml(request.note);
    else
        edNote->setPlainText(request.note);
    nl->addWidget(edNote);
    layout->addWidget(noteBox, 1);

    auto* buttons = new QDialogButtonBox(this);
    btnGo = buttons->addButton(QStringLiteral("&Go"), QDialogButtonBox::AcceptRole);
    btnGo->setObjectName(QStringLiteral("aGo"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // The box's own accepted and rejected signals are not connected; the clicks close the dialog.
    // The GUID is tested here as well, because Go is enabled by the item's index, not by its data.
    connect(btnGo, &QPushButton::clicked, this, [this] {
        if (!ChosenGUID().isEmpty())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The two buttons exclude each other, so rbAll toggles whichever is clicked, and one
    // connection gives one refill per change.
    connect(rbAll, &QRadioButton::toggled, this, [this] { FillList(); });
    connect(cbLU, &QComboBox::currentIndexChanged, this, [this] { updateActions(); });
    connect(btnLookUp, &QToolButton::clicked, this, &TAddDatedNoteForm::LookUp);
    // Which window is needed depends on the kind of record listed. When it is not registered, the
    // button is disabled and its hint is replaced.
    const bool lookUp = request.forApplicants ? Registered<TApplicantLookupRequest>() : Registered<TPropertyPickRequest>();
    btnLookUp->setEnabled(lookUp);
    if (!lookUp)
        btnLookUp->setToolTip(WaitsForItsWindow());
    FillList();
    // This must follow FillList, since choose finds only what is already listed. A GUID that is
    // not there leaves nothing chosen and Go disabled.
    choose(request.preselectGUID);
    resize(640, 360);
}

void TAddDatedNoteForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget())
        CentreFormOnControl(this, parentWidget());
}

void TAddDatedNoteForm::FillList()
{
    // Read before clear(), which drops the items the choice is held in.
    const QString keep = ChosenGUID();
    m_candidates = NoteCopyCandidates(HWDataModule->dbHollowmere(), m_request.forApplicants, m_request.forChain,
                                      m_request.fromGUID, rbMatched->isChecked());
    cbLU->clear();
    for (const TNoteCopyCandidate& c : std::as_const(m_candidates))
        cbLU->addItem(c.text, c.guid);
    // Adding to an empty drop-down selects its first item, which would enable Go on a record
    // nobody picked.
    cbLU->setCurrentIndex(-1);
    choose(keep);
    // choose returns early on an empty GUID, so the button is brought up to date here for that
    // case.
    updateActions();
}

// Selects the item that carries this GUID, compared without regard to case. An empty or unlisted
// GUID leaves the current choice as it was.
void TAddDatedNoteForm::choose(const QString& guid)
{
    if (guid.isEmpty())
        return;
    const int i = cbLU->findData(guid, Qt::UserRole, Qt::MatchFixedString);
    if (i >= 0)
        cbLU->setCurrentIndex(i);
    updateActions();
}

void TAddDatedNoteForm::LookUp()
{
    // With nothing listed, no picked record could be accepted, so the look-up window is not
    // opened.
    if (m_candidates.isEmpty()) {
        ShowMessageDlg(this, QStringLiteral("No records match the selection criteria!"), mtInformation, {mbOK});
        return;
    }
    QString chosen;
    if (m_request.forApplicants) {
        // The disabled button does not cover this, because LookUp is public and can be called
        // directly.
        if (!Registered<TApplicantLookupRequest>())
            return;
        const std::optional<QStringList> picked =
            ModuleRegistry::instance().open(TApplicantLookupRequest{.owner = this});
        if (picked && !picked->isEmpty())
            chosen = picked->first();
    } else {
        if (!Registered<TPropertyPickRequest>())
            return;
        const QStringList picked = ModuleRegistry::instance().open(TPropertyPickRequest{.owner = this});
        if (!picked.isEmpty())
            chosen = picked.first();
    }
    // Covers a look-up that ended without a record. When several were picked, only the first is
    // used.
    if (chosen.isEmpty())
        return;
    // The look-up lists more than the criteria allow: only a listed record is taken.
    if (cbLU->findData(chosen, Qt::UserRole, Qt::MatchFixedString) < 0) {
        ShowMessageDlg(this, QStringLiteral("No records match the selection criteria!"), mtInformation, {mbOK});
        return;
    }
    choose(chosen);
}

void TAddDatedNoteForm::updateActions()
{
    btnGo->setEnabled(cbLU->currentIndex() >= 0);
}

QString TAddDatedNoteForm::ChosenGUID() const
{
    return cbLU->currentIndex() >= 0 ? cbLU->currentData().toString() : QString();
}

QString TAddDatedNoteForm::ChosenText() const
{
    return cbLU->currentIndex() >= 0 ? cbLU->currentText() : QString();
}

QString TAddDatedNoteForm::NoteText() const
{
    // toHtml writes a whole document, so a formatted note can differ from the text that came in
    // even when nobody edited it.
    return m_rich ? edNote->toHtml() : edNote->toPlainText();
}

} // namespace hlm
