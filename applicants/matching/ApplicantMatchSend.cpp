// The match list's letter sent to the applicants: printed, e-mailed (as the
// body or as a PDF with the property's documents) or texted, to the focused
// row or to every ticked row not yet sent.
#include "applicants/matching/ApplicantMatchFrm.h"

#include "applicants/matching/MatchListTable.h"
#include "letters/api/LetterWindows.h"
#include "platform/db/Sql.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/PrinterRunner.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/WaitCursor.h"
#include "reports/api/ReportWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"
#include "shell/data/HWFiles.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextCursor>
#include <QComboBox>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace hlm {

// The files one e-mail takes along: removed once it went or failed.
class TTempFiles {
public:
    TTempFiles() = default;
    // Each object owns its files on disk: a copy would list the same paths, and whichever object
    // died first would delete files the other still hands out.
    TTempFiles(const TTempFiles&) = delete;
    TTempFiles& operator=(const TTempFiles&) = delete;
    ~TTempFiles()
    {
        // This runs on each way out of SendEmailForRow, failures included. A path that was claimed
        // but never filled is listed too, so its empty file goes as well.
        for (const QString& f : m_files)
            QFile::remove(f);
    }
    // A new name in the user's temporary folder, claimed at once so that no
    // other file takes it.
    QString claim(const QString& name, const QString& ext)
    {
        const QString path = UniqueTempFileName(name, ext);
        // Opening for writing creates the file with zero bytes, which is what reserves the name.
        // The handle closes on return so that the caller can open the path again. If the file
        // cannot be created the result is empty and nothing is listed for removal, so callers test
        // for an empty path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        m_files << path;
        return path;
    }
    const QStringList& files() const { return m_files; }

private:
    QStringList m_files;
};

namespace {

bool writeLetterPdf(const QTextDocument& letter, const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setTitle(QStringLiteral("Letter"));
    // Printing works on a clone, so laying the letter out for A4 cannot disturb the document in
    // the editor.
    std::unique_ptr<QTextDocument> copy(letter.clone());
    copy->print(&writer);
    // The path already exists as an empty file from claim, so its existence proves nothing; only a
    // size above zero shows that a PDF was written.
    return QFile(path).size() > 0;
}

} // namespace

// The action aClearAttachments goes into the menu here but is not made here, so it must be created
// before this is called.
void TApplicantMatchForm::buildSendControls(QWidget* parent)
{
    cbStoredDocs = new QListWidget(parent);
    cbStoredDocs->setObjectName(QStringLiteral("cbStoredDocs"));
    // Stays disabled until FillDocuments adds an item. BuildAttachments takes a disabled box to
    // mean that there are no documents to attach.
    cbStoredDocs->setEnabled(false);
    lstAttachments = new QListWidget(parent);
    lstAttachments->setObjectName(QStringLiteral("lstAttachments"));
    aAttach = new QAction(QStringLiteral("Attach File..."), parent);
    aAttach->setObjectName(QStringLiteral("aAttach"));
    aAttach->setToolTip(QStringLiteral("Attach a file to the e-mails; the arrow holds the attachments and the property's documents"));
    AttachMenu = new QMenu(parent);
    AttachMenu->addAction(aAttach);
    AttachMenu->addAction(aClearAttachments);
    AttachMenu->addSection(QStringLiteral("Attachments"));
    auto* attachments = new QWidgetAction(AttachMenu);
    // The widget action takes ownership of the list, which then lives and dies with the menu entry
    // rather than with the parent passed to its constructor.
    attachments->setDefaultWidget(lstAttachments);
    AttachMenu->addAction(attachments);
    AttachMenu->addSection(QStringLiteral("Documents"));
    auto* documents = new QWidgetAction(AttachMenu);
    documents->setDefaultWidget(cbStoredDocs);
    AttachMenu->addAction(documents);
    connect(aAttach, &QAction::triggered, this, [this] {
        const QString file = ChooseOpenFileName(this, QStringLiteral("Attach"), QString(), QString());
        if (!file.isEmpty())
            AttachFile(file);
    });
    cbNoDupes = new QCheckBox(QStringLiteral("No Dupes"), parent);
    cbNoDupes->setObjectName(QStringLiteral("cbNoDupes"));
    cbAsAttachment = new QAction(QStringLiteral("Send as"), parent);
    cbAsAttachment->setObjectName(QStringLiteral("cbAsAttachment"));
    cbAsAttachment->setCheckable(true);
    cbAsAttachment->setToolTip(QStringLiteral("On: the letter goes as a PDF attachment; off: as the e-mail's text"));
    SendAllPB = new QProgressBar(parent);
    SendAllPB->setObjectName(QStringLiteral("SendAllPB"));
    SendAllPB->setRange(0, 100);
    SendAllPB->setVisible(false);
    btnStop = new QPushButton(QStringLiteral("Stop"), parent);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setVisible(false);
    // The click only raises a flag. RunMailOut learns of it through the stopRequested hook, so the
    // row in hand is finished rather than cut off.
    connect(btnStop, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
}

void TApplicantMatchForm::AttachFile(const QString& path)
{
    // The unaltered path is kept here, and this list is what the e-mails take. The text in
    // lstAttachments is for display only and must not be read back as a path.
    ExternalAttachmentList << path;
    QString shown = path;
    lstAttachments->addItem(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
    updateActions();
}

// Refilling makes new, unticked items, so ticks set for the previous property are lost.
void TApplicantMatchForm::FillDocuments(const QString& houseGUID)
{
    m_lastHouseGUID = houseGUID;
    cbStoredDocs->clear();
    auto add = [this](const QString& shown, const QString& name, int tag) {
        auto* item = new QListWidgetItem(shown, cbStoredDocs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, tag);
        // The bare name is kept apart from the text shown, because BuildAttachments looks the
        // document up by it: "Stored Doc: Plan" on screen is "Plan" here.
        item->setData(Qt::UserRole + 1, name);
    };
    // A failed query is swallowed: the box then holds whatever was added before the error, and the
    // mini details can still be offered below.
    try {
        for (const QString& name :
             sql::firstColumn(m_session.db(),
                              QStringLiteral("SELECT StoredName FROM StoredDocs WHERE HouseGUID = ? AND IsPDF = TRUE "
                                             "ORDER BY StoredName"),
                              {houseGUID}))
            add(QStringLiteral("Stored Doc: ") + name, name, DocStored);
    } catch (const std::exception&) {
    }
    // Of the internal property reports only the mini details are in the program.
    if (m_args.addThumbnails && Registered<TMailShotRequest>())
        add(QStringLiteral("Internal Report: Mini Details - Single"), QStringLiteral("Mini Details - Single"),
            DocMiniDetails);
    cbStoredDocs->setEnabled(cbStoredDocs->count() > 0);
}

void TApplicantMatchForm::closeEvent(QCloseEvent* event)
{
    // A run in progress ends between rows first; the window closes after.
    if (BatchProcessing) {
        // A run is still on the stack here, using this window's widgets and list, so the close is
        // refused and the run is asked to stop through the flag the Stop button uses.
        m_stopRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

int TApplicantMatchForm::currentLetterMode() const
{
    // With no letter chosen m_letter is -1, and the mode falls back to 0.
    return m_letter >= 0 && m_letter < m_letters.size() ? m_letters.at(m_letter).letterMode : 0;
}

QStringList TApplicantMatchForm::ApplicantProperties(const QString& prospGUID) const
{
    // A property ticked twice for the applicant is listed once, at its first place: ticked rows
    // for H1, H2 and H1 again give H1, H2. The order is that of the list's own indexes, not of the
    // rows as grouped on screen.
    QStringList houses;
    for (int i = 0; i < m_list.count(); ++i) {
        const TMatchRow r = m_list.row(i);
        if (r.prospGUID == prospGUID && r.include && !houses.contains(r.houseGUID))
            houses << r.houseGUID;
    }
    return houses;
}

QStringList TApplicantMatchForm::BuildAttachments(int row, TTempFiles& temp)
{
    // The result holds only paths, and the files behind them belong to temp, so the caller must
    // keep temp alive until the e-mail has gone. The letter comes first, then the ticked documents
    // in the order of the box.
    QStringList att;
    const TMatchRow r = m_list.row(row);
    if (cbAsAttachment->isChecked()) {
        const QString pdf = temp.claim(QStringLiteral("Letter"), QStringLiteral("pdf"));
        if (!pdf.isEmpty() && writeLetterPdf(*StandardLetter->document(), pdf))
            att << pdf;
    }
    if (!cbStoredDocs->isEnabled())
        return att;
    for (int i = 0; i < cbStoredDocs->count(); ++i) {
        const QListWidgetItem* item = cbStoredDocs->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        const int tag = item->data(Qt::UserRole).toInt();
        const QString name = item->data(Qt::UserRole + 1).toString();
        // An attachment that cannot be made is left out: the e-mail still goes.
        try {
            if (tag == DocStored) {
                // The lookup uses the property of the row being sent, not the one the box was
                // filled for. If that property has no document of the ticked name, the result is
                // empty and nothing is attached.
                const QByteArray doc = sql::scalar(m_session.db(),
                                                   QStringLiteral("SELECT StoredDoc FROM StoredDocs WHERE HouseGUID = ? "
                                                                  "AND StoredName = ?"),
                                                   {r.houseGUID, name})
                                           .toByteArray();
                const QString path = doc.isEmpty() ? QString() : temp.claim(name, QStringLiteral("pdf"));
                QFile file(path);
                // The file is attached only if the whole document was accepted; an error or a
                // short count leaves it out. It closes at the end of this block, before the e-mail
                // reads it.
                if (!path.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(doc) == doc.size())
                    att << path;
            } else if (tag == DocMiniDetails && Registered<TMailShotRequest>()) {
                // Unlike a stored document, this report covers all the applicant's ticked
                // properties, not just the row's own. The size is tested as well as the result,
                // since claim has already left an empty file at the path.
                const QString path = temp.claim(QStringLiteral("MiniDetails"), QStringLiteral("pdf"));
                if (!path.isEmpty() &&
                    ModuleRegistry::instance().open(TMailShotRequest{.owner = this,
                                                                     .houseGUIDs = ApplicantProperties(r.prospGUID),
                                                                     .useLargeImages = true,
                                                                     .showBanner = false,
                                                                     .pdfFile = path}) &&
                    QFile(path).size() > 0)
                    att << path;
            }
        } catch (const std::exception&) {
        }
    }
    return att;
}

TRowOutcome TApplicantMatchForm::SendEmailForRow(int row)
{
    const TMatchRow r = m_list.row(row);
    // Tested before any attachment is built, so a row without a usable address costs no report or
    // file.
    if (!r.appEmail.contains(QLatin1Char('@')))
        return TRowOutcome::NoAddress;
    // Declared at this level so that the files outlast both the unattended send and the modal
    // editor; in a narrower scope they would be deleted before being read.
    TTempFiles temp;
    QStringList att = BuildAttachments(row, temp);
    const bool asAttachment = cbAsAttachment->isChecked();
    // When the letter travels as a PDF the body is empty and the mode is 0, the same value as for
    // no chosen letter, so the letter's own mode is not applied to an empty text.
    const int mode = asAttachment ? 0 : currentLetterMode();
    const QString body = asAttachment ? QString() : StandardLetter->document()->toHtml();
    // During a run the send hook has just merged the letter for this row, so the body and
    // EmailSubject used here are this row's own.
    if (BatchProcessing) {
        att << ExternalAttachmentList;
        TUnattendedEmail email;
        email.ApplicantGUID = r.prospGUID;
        email.ClientGUID = r.clientGUID;
        email.PassOnGUID = r.clientGUID;
        email.Recipient = r.appEmail;
        email.Subject = EmailSubject;
        email.LetterHtml = body;
        email.Attachments = att;
        email.LetterMode = mode;
        email.Flag = true;
        QString failure;
        email.FailedMessage = &failure;
        if (!SendEmailUnattended(email))
            return TRowOutcome::Failed;
        // Recorded row by row and only after the e-mail went, so a failed send, or a row not
        // reached because of Stop, records nothing here.
        if (m_args.storeMatches && m_settings.newMatchingMethod)
            RecordMatches({r}, m_args.fromScreen);
        return TRowOutcome::Sent;
    }
    if (!Registered<TMailRequest>())
        return TRowOutcome::Failed;
    const int answer = OpenModal(this,
                                 TMailRequest{.owner = this,
                                              .mailTo = r.appEmail,
                                              .subject = EmailSubject,
                                              .attachments = att + ExternalAttachmentList,
                                              .houseGUID = r.houseGUID,
                                              .prospGUID = r.prospGUID,
                                              .clientGUID = r.clientGUID,
                                              .letterHtml = body,
                                              .letterMode = mode});
    // Closing the editor with any result but mrOk counts as Failed, which keeps
    // SendEmailToSelected from marking rows as sent.
    return answer == mrOk ? TRowOutcome::Sent : TRowOutcome::Failed;
}

void TApplicantMatchForm::SendEmailToSelected()
{
    const int focused = gSearch->FocusedRow();
    if (focused < 0)
        return;
    const TWaitCursor wait;
    if (SendEmailForRow(focused) != TRowOutcome::Sent)
        return;
    m_updating = true;
    if (m_found.grouping == TMatchGrouping::ByApplicant) {
        // One e-mail went for every ticked row of the one applicant.
        for (int i = 0; i < m_list.count(); ++i)
            if (m_list.row(i).include)
                m_list.setSent(i, true);
    } else {
        // The focused row is marked whether or not it is ticked, since it is the one the e-mail
        // was made for.
        m_list.setSent(focused, true);
    }
    m_updating = false;
    gSearch->Model()->refreshFooters();
}

// Shared frame of the three runs over the ticked rows: it locks the window, merges the letter for
// each row before calling send, and restores everything at the end. The callbacks can therefore
// read StandardLetter and EmailSubject without merging themselves.
TMailOutResult TApplicantMatchForm::RunOverIncluded(TMailOutKind kind, const std::function<TRowOutcome(int)>& send)
{
    // Set before the first row because SendEmailForRow chooses the unattended path by it and
    // closeEvent refuses to close on it.
    BatchProcessing = true;
    // Cleared on each start, as a stopped run leaves it set and the next one would see the old
    // request.
    m_stopRequested = false;
    SendAllPB->setValue(0);
    SendAllPB->setVisible(true);
    btnStop->setVisible(true);
    // The window stays responsive for Stop alone: nothing else may change the list meanwhile.
    for (QWidget* w : {static_cast<QWidget*>(ribbon), static_cast<QWidget*>(gSearch), static_cast<QWidget*>(cbFindLetter),
                       static_cast<QWidget*>(StandardLetter)})
        w->setEnabled(false);
    m_updating = true;
    // A guard rather than closing statements, so the window is unlocked even if a send throws. It
    // runs before the caller gets the result, so the summary message appears over a window that is
    // already usable.
    const auto done = qScopeGuard([this] {
        for (QWidget* w : {static_cast<QWidget*>(ribbon), static_cast<QWidget*>(gSearch),
                           static_cast<QWidget*>(cbFindLetter), static_cast<QWidget*>(StandardLetter)})
            w->setEnabled(true);
        m_updating = false;
        SendAllPB->setVisible(false);
        SendAllPB->setValue(0);
        btnStop->setVisible(false);
        BatchProcessing = false;
        BatchRow = -1;
        gSearch->Model()->refreshFooters();
        // The editor still holds the letter of the last row handled, so it is merged again for the
        // focused row.
        MergeLetterFor(gSearch->FocusedRow());
        updateActions();
    });
    TMailOutHooks hooks;
    hooks.send = [this, &send](int row) {
        // The order matters: the row number and the merged letter must both be in place before
        // send reads them.
        BatchRow = row;
        MergeLetterFor(row);
        return send(row);
    };
    hooks.progress = [this](int percent) {
        SendAllPB->setValue(percent);
        // Draws the bar at once instead of waiting for a queued paint event.
        SendAllPB->repaint();
        // The user may press Stop between rows.
        QApplication::processEvents();
    };
    hooks.stopRequested = [this] { return m_stopRequested; };
    // The tick for duplicates is read once here, so changing it during the run has no effect on
    // that run.
    return RunMailOut(m_list, kind, cbNoDupes->isChecked(), hooks);
}

void TApplicantMatchForm::EmailAllIncluded()
{
    const TMailOutResult result =
        RunOverIncluded(TMailOutKind::Email, [this](int row) { return SendEmailForRow(row); });
    LastRun = result;
    ShowMessageDlg(this, MailOutSummary(TMailOutKind::Email, result), mtInformation, {mbOK});
}

bool TApplicantMatchForm::SendTextForRow(const QString& mobile, bool unattended)
{
    if (!Registered<TSendTextRequest>())
        return false;
    QString failure;
    // The text is whatever the editor holds, so the letter must already be merged for the row this
    // number belongs to. A place for the failure text is passed only for unattended sends.
    return ModuleRegistry::instance().open(TSendTextRequest{.owner = this,
                                                            .number = mobile,
                                                            .message = StandardLetter->toPlainText(),
                                                            .unattended = unattended,
                                                            .failedMessage = unattended ? &failure : nullptr});
}

// Printing passes method 1 with no address, texting passes 3 with the mobile number. E-mails are
// not filed through this method.
void TApplicantMatchForm::fileLetter(const TMatchRow& r, int method, const QString& address)
{
    if (!Registered<TFileLetterRequest>())
        return;
    TFileLetterRequest item;
    item.clientGUID = r.clientGUID;
    item.method = method;
    item.letterMode = currentLetterMode();
    item.desc = cbFindLetter->currentText();
    item.address = address;
    // The merged letter goes with a text too: its LetterMode decides what is kept.
    item.letterHtml = StandardLetter->document()->toHtml();
    if (method == 3)
        item.plainText = StandardLetter->toPlainText();
    ModuleRegistry::instance().open(item);
}

void TApplicantMatchForm::TextSelected()
{
    const int focused = gSearch->FocusedRow();
    if (focused < 0)
        return;
    const TMatchRow r = m_list.row(focused);
    // Filing and marking follow only a successful send; a missing number or a failed text leaves
    // the row as it was.
    if (r.appMobile.isEmpty() || !SendTextForRow(r.appMobile, false))
        return;
    fileLetter(r, 3, r.appMobile);
    m_list.setSent(focused, true);
    gSearch->Model()->refreshFooters();
}

void TApplicantMatchForm::TextAllIncluded()
{
    const TMailOutResult result = RunOverIncluded(TMailOutKind::Text, [this](int row) {
        const TMatchRow r = m_list.row(row);
        if (r.appMobile.isEmpty())
            return TRowOutcome::NoAddress;
        if (!SendTextForRow(r.appMobile, true))
            return TRowOutcome::Failed;
        // Filed only once the text has gone, so rows reported as NoAddress or Failed leave no
        // letter on file.
        fileLetter(r, 3, r.appMobile);
        return TRowOutcome::Sent;
    });
    LastRun = result;
    ShowMessageDlg(this, MailOutSummary(TMailOutKind::Text, result), mtInformation, {mbOK});
}

void TApplicantMatchForm::PrintSelected()
{
    const int focused = gSearch->FocusedRow();
    if (focused < 0)
        return;
    QPrinter printer;
    // Cancelling the printer choice ends here, with nothing printed, filed or marked as sent.
    if (!PrinterRunner::current().choose(printer, this))
        return;
    StandardLetter->document()->print(&printer);
    fileLetter(m_list.row(focused), 1, QString());
    m_list.setSent(focused, true);
    gSearch->Model()->refreshFooters();
}

void TApplicantMatchForm::PrintAll()
{
    QPrinter printer;
    // Asked once, before the run, because the callback files letters as it goes; cancelling later
    // would leave filed letters that were never meant to print.
    if (!PrinterRunner::current().choose(printer, this))
        return;
    printer.setDocName(QStringLiteral("HLM Batch Print"));
    // One job: every letter merged for its row, each starting a page.
    QTextDocument job;
    // The cursor moves on with each insertion and so stays at the end of the job, which keeps the
    // letters in the order they are handled.
    QTextCursor at(&job);
    bool first = true;
    LastRun = RunOverIncluded(TMailOutKind::Print, [&](int row) {
        // The break goes before each letter but the first, so three letters get two breaks and the
        // job does not open with a blank page.
        if (!first) {
            QTextBlockFormat pageBreak;
            pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            at.insertBlock(pageBreak);
        }
        first = false;
        // The fragment is a copy of the content, so merging the next row into the editor does not
        // change the pages already collected.
        at.insertFragment(QTextDocumentFragment(StandardLetter->document()));
        fileLetter(m_list.row(row), 1, QString());
        return TRowOutcome::Sent;
    });
    // If no row reached the callback, first is still true and no empty job is printed. After Stop
    // the letters collected so far are still printed, matching those already filed.
    if (!first)
        job.print(&printer);
}

} // namespace hlm
