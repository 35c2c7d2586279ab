// What the communications window produces: e-mails, texts, prints, labels and
// drafts, for the focused recipient or in a run over the included ones.

#include "letters/NewLetterFrm.h"

#include "letters/LabelFrm.h"
#include "letters/LetterCodes.h"
#include "letters/LetterStore.h"
#include "platform/db/Guid.h"
#include "platform/report/LetterLayout.h"
#include "platform/text/LetterDocument.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/PrinterRunner.h"
#include "shell/common/LetterTextEdit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QLabel>

namespace hlm::letters {

namespace {

// Only builds a path and makes sure the folder exists; the caller creates the file. A fresh UUID
// as the base name keeps two files of one e-mail, or of two windows sharing the folder, from
// overwriting each other. An empty folder setting falls back to the system's temporary folder.
QString tempFileIn(const QString& folder, const QString& extension)
{
    const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    QDir().mkpath(dir);
    return QDir(dir).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + extension);
}

// Reads what() as UTF-8, which matches the toStdString() used where fetchDocuments throws, so a
// document name with accents survives the round trip.
QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Writes each ticked document to a temporary file and returns the paths. The names to show are
// appended to shownNames, not assigned, because EmailRecipient may already have put "Letter.pdf"
// there; a path and its name are added together so that both lists keep matching indexes.
QStringList TNewLetterForm::fetchDocuments(QStringList* shownNames)
{
    QStringList files;
    for (int i = 0; i < m_docs.size(); ++i) {
        // value() yields false for an index beyond the list, so a document without a tick entry
        // counts as not ticked.
        if (!m_docTicked.value(i))
            continue;
        const QByteArray bytes = FetchLetterDocument(m_session.db(), Caller, m_docs[i]);
        if (bytes.isEmpty())
            continue;
        // Takes the part after the last dot, cut to five characters: "plan.tar.gz" gives "gz", and
        // a name without a dot falls back to "dat". The recipient sees the shown name, not this
        // temporary one.
        const QString suffix = QFileInfo(LetterDocFileName(m_docs[i])).suffix().left(5);
        const QString path = tempFileIn(m_setup.TempFolder, suffix.isEmpty() ? QStringLiteral("dat") : suffix);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error(QStringLiteral("The document \"%1\" could not be written to the temporary folder.")
                                         .arg(m_docs[i].Name)
                                         .toStdString());
        // The member list is what the clean-up guard in EmailRecipient deletes from, so the file
        // must be entered here as well as in the returned list.
        m_tempFiles << path;
        files << path;
        shownNames->append(LetterDocFileName(m_docs[i]));
    }
    return files;
}

namespace {

// How one e-mail went.
struct TMailOutcome {
    bool sent = false;
    bool storeFailed = false; // sent, but the history could not be written
    QString failure;
};

} // namespace

// Returns 1 when the e-mail went out and 0 otherwise. The body comes from the view, so the letter
// must already be merged for this row; in a run, runOverIncluded does that first. Outside a run
// the mail editor opens for the user, while in a run it sends without being shown and leaves the
// reason for a failure in m_lastMailFailure.
int TNewLetterForm::EmailRecipient(int row)
{
    const TRecipient r = recipient(row);
    const TStandardLetter* letter = currentLetter();
    if (!letter)
        return 0;
    const bool asPdf = cbAsAttachment->isChecked();
    TMailOutcome outcome;
    QStringList files, names;
    QString pdf;
    // Set up before any file is written, so that early returns and exceptions also remove the PDF
    // and the fetched documents. The form is constructed later and therefore destroyed first,
    // which means the files exist for as long as it does.
    const auto cleanUp = qScopeGuard([&] {
        if (!pdf.isEmpty())
            QFile::remove(pdf);
        for (const QString& f : std::as_const(m_tempFiles))
            QFile::remove(f);
        m_tempFiles.clear();
    });
    const LetterDocument merged = mergedLetter();
    // The PDF goes first, so "Letter.pdf" heads both the file list and the name list. A failed PDF
    // ends the e-mail before a form is built; the message box is held back in a run, where the
    // failure is collected instead.
    if (asPdf) {
        pdf = tempFileIn(m_setup.TempFolder, QStringLiteral("pdf"));
        QString error;
        if (!WriteLetterPDF(merged, pdf, &error)) {
            m_lastMailFailure = error;
            if (!BatchProcessing)
                ShowMessageDlg(this, error, mtError, {mbOK});
            return 0;
        }
        files << pdf;
        names << QStringLiteral("Letter.pdf");
    }
    files += fetchDocuments(&names);

    TMailEditorSetup mail = m_setup.Mail;
    bool wentOut = false;
    const auto send = mail.Send;
    // Wraps the configured sender to record whether the message really left. The form may still
    // throw after that point, and only this flag then tells "not sent" from "sent but not filed".
    // With no sender configured the result is false.
    mail.Send = [send, &wentOut](const MailMessage& m, QString* failure) {
        wentOut = send && send(m, failure);
        return wentOut;
    };
    TMailEditorForm form(this, QString(), r.EmailAddress, Caller.HouseGUID, Caller.ProspGUID, r.ClientGUID,
                         EmailPartyClient(m_session.db(), Caller, r), EmailSubject, asPdf ? 0 : letter->LetterMode,
                         BatchProcessing, false, mail);
    // With the letter attached as a PDF the body starts empty and the form gets mode 0; otherwise
    // the merged letter itself is the body.
    if (asPdf)
        form.AssignText(QString());
    else
        form.AssignLetter(&merged);
    for (int i = 0; i < files.size(); ++i)
        form.AddAttachment(files[i], names.value(i));
    // Files the user attached are passed by path alone and never enter m_tempFiles, so the
    // clean-up leaves them on disk.
    for (const QString& file : std::as_const(ExternalAttachmentList))
        form.AddAttachment(file);
    form.ResetAttachmentListView();
    m_lastMailFailure.clear();
    m_lastMailStoreFailed = false;
    if (!BatchProcessing)
        return RunModal(form) == mrOk ? 1 : 0;
    try {
        form.aSendExecute();
    } catch (const std::exception& e) {
        // An exception before the send returns 0 and counts as a plain failure. One after the send
        // returns 1 with m_lastMailStoreFailed set, so the caller must look at that flag as well
        // as at the result.
        m_lastMailFailure = errorText(e);
        m_lastMailStoreFailed = wentOut;
        return wentOut ? 1 : 0;
    }
    m_lastMailFailure = form.FailedMessage;
    return form.HasBeenSent && wentOut ? 1 : 0;
}

void TNewLetterForm::EmailSelected()
{
    const int row = FocusedRecipient();
    if (row < 0 || !aEmailApplicant->isEnabled())
        return;
    // Only the recipient written to has had the letter: a later run over all
    // still reaches the others.
    if (EmailRecipient(row) == 1)
        setSent(row, true);
    updateActions();
}

// Puts the window into batch mode, hands a copy of the recipients to RunOverIncluded and restores
// the window afterwards. Because the loop works on the copy, ticking or unticking rows during the
// run does not change who is reached; setSent carries the marks back to the window.
TRunTally TNewLetterForm::runOverIncluded(const std::function<bool(const TRecipient&)>& qualifies,
                                          const std::function<TRowResult(int, QString*)>& produce, bool processEvents)
{
    QList<TRecipient> rows = Recipients();
    BatchProcessing = true;
    SendAllPB->setValue(0);
    SendAllPB->setVisible(true);
    gSearch->BeginUpdate();
    updateActions();
    // Runs on an exception too, so the grid, the progress bar and the batch flags are always
    // restored. The flags are reset before LoadLetter, so that the final merge is no longer done
    // as part of the run.
    const auto done = qScopeGuard([&] {
        gSearch->EndUpdate();
        SendAllPB->setValue(0);
        SendAllPB->setVisible(false);
        BatchProcessing = false;
        BatchRow = -1;
        LoadLetter(false);
        updateActions();
    });
    TRunSteps steps;
    steps.Qualifies = qualifies;
    // BatchRow has to be set before LoadLetter, since each output method reads the letter from the
    // view. If the merge fails, produce is not called, which keeps another recipient's letter from
    // going to this row.
    steps.Produce = [&](int row, QString* failure) {
        BatchRow = row;
        if (!LoadLetter(false)) {
            *failure = QStringLiteral("%1: the letter could not be merged").arg(rows[row].NameAndAddressString);
            return TRowResult::Failed;
        }
        return produce(row, failure);
    };
    // processEvents keeps the window responsive but lets user actions in between two recipients.
    // Without it only the bar is repainted and no input is handled.
    steps.Progress = [&](int percent) {
        SendAllPB->setValue(percent);
        if (processEvents)
            QApplication::processEvents();
        else
            SendAllPB->repaint();
    };
    steps.Marked = [this](int row) { setSent(row, true); };
    return RunOverIncluded(rows, cbNoDupes->isChecked(), steps);
}

void TNewLetterForm::reportFailures(const TRunTally& tally)
{
    if (tally.Failures.isEmpty())
        return;
    ShowMessageDlg(this, QStringLiteral("These were not produced:\n") + tally.Failures.join(QLatin1Char('\n')), mtError,
                   {mbOK});
}

// Rows without an "@" in the address do not qualify, so they are missing from the "out of a total
// of" figure as well as from the failures.
void TNewLetterForm::EmailAllIncluded()
{
    if (!aEmailAllApplicants->isEnabled() ||
        ShowMessageDlg(this, QStringLiteral("You are about to send an email to all 'included' clients. Do you wish to Proceed?"),
                       mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Send"), QStringLiteral("Don't Send")}) != mrYes)
        return;
    const TRunTally tally = runOverIncluded(
        [](const TRecipient& r) { return r.EmailAddress.contains(QLatin1Char('@')); },
        [this](int row, QString* failure) {
            const int sent = EmailRecipient(row);
            const QString who = recipient(row).NameAndAddressString;
            // Tested before the result, because EmailRecipient also returns 1 when the e-mail went
            // but filing failed. ProducedStop marks the row as sent and ends the run, so no
            // further e-mails leave without a history entry.
            if (m_lastMailStoreFailed) {
                *failure = QStringLiteral("%1: sent, but not filed in the letter history: %2").arg(who, m_lastMailFailure);
                return TRowResult::ProducedStop;
            }
            if (sent == 1)
                return TRowResult::Produced;
            *failure = QStringLiteral("%1: %2").arg(who, m_lastMailFailure);
            // Every later e-mail would wait out the same time-outs.
            return IsMailServerUnreachable(m_lastMailFailure) ? TRowResult::Stop : TRowResult::Failed;
        },
        true);
    LastRunText = EmailRunText(tally.Sent, tally.Tried, tally.Skipped);
    ShowMessageDlg(this, LastRunText, mtInformation, {mbOK});
    reportFailures(tally);
}

// Sends the view as plain text, so the letter must be merged for this row beforehand. In a run the
// form is never shown: its send button's handler is called directly and the dialog result tells
// whether it worked.
bool TNewLetterForm::TextRecipient(int row)
{
    const TRecipient r = recipient(row);
    TTMForm form(this, r.Mobile, m_setup.Text);
    const QString text = StandardLetter->toPlainText();
    form.Memo->setPlainText(text);
    form.Label2->setText(TTMForm::CharacterCount(text));
    if (BatchProcessing) {
        form.BtnSendClick();
        return form.result() == QDialog::Accepted;
    }
    return RunModal(form) == QDialog::Accepted;
}

// Files what the view holds at this moment under the given recipient, so it must be called before
// another row is merged. Errors from the store are left to the caller, which words them according
// to what has already happened.
void TNewLetterForm::storeItem(int row, int method, bool draft, const QString& number)
{
    const TRecipient r = recipient(row);
    const TStandardLetter* letter = currentLetter();
    const LetterDocument merged = mergedLetter();
    const TFiling filing = ItemFiling(m_session.db(), Caller, r, draft);
    TCustomerLetter item;
    item.ClientGUID = r.ClientGUID;
    item.CustGUID = filing.CustGUID;
    // Points at the local document, which lives until StoreCustomerLetter has returned.
    item.Letter = &merged;
    item.Method = method;
    item.Desc = LetterName;
    item.LetterMode = letter ? letter->LetterMode : 0;
    item.Draft = draft;
    // The number goes into the address field: texts pass the mobile number, letters and drafts an
    // empty string.
    item.EmailAddress = number;
    item.HouseGUID = filing.HouseGUID;
    item.ProspGUID = filing.ProspGUID;
    if (draft)
        item.Attachments = ExternalAttachmentList;
    StoreCustomerLetter(item);
}

void TNewLetterForm::TextSelected()
{
    const int row = FocusedRecipient();
    if (row < 0 || !aTextApplicant->isEnabled())
        return;
    if (!TextRecipient(row))
        return;
    try {
        storeItem(row, int(SendMethod::Text), false, recipient(row).Mobile);
    } catch (const std::exception& e) {
        // Marked although filing failed: the text has gone, and an unmarked row would be texted
        // again by a later run.
        setSent(row, true);
        ShowMessageDlg(this, QStringLiteral("The text was sent but could not be filed: ") + errorText(e), mtError, {mbOK});
        return;
    }
    setSent(row, true);
    updateActions();
}

void TNewLetterForm::TextAllIncluded()
{
    if (!aTextAllApplicants->isEnabled() ||
        ShowMessageDlg(this,
                       QStringLiteral("You are about to send a text message to all 'included' clients. Do you wish to Proceed?"),
                       mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Send"), QStringLiteral("Don't Send")}) != mrYes)
        return;
    const TRunTally tally = runOverIncluded(
        {},
        [this](int row, QString* failure) {
            const TRecipient r = recipient(row);
            // With no qualifying test, a row without a mobile number still counts as tried, but it
            // adds no failure line and does not stop the run. Three included rows of different
            // clients, one without a number, give at best "Sent 2 out of a total of 3".
            if (r.Mobile.trimmed().isEmpty())
                return TRowResult::NotProduced;
            if (!TextRecipient(row))
                return TRowResult::NotProduced;
            try {
                storeItem(row, int(SendMethod::Text), false, r.Mobile);
            } catch (const std::exception& e) {
                *failure = QStringLiteral("%1: sent, but not filed in the letter history: %2")
                               .arg(r.NameAndAddressString, errorText(e));
                return TRowResult::ProducedStop;
            }
            return TRowResult::Produced;
        },
        false);
    LastRunText = TextRunText(tally.Sent, tally.Tried, tally.Skipped);
    ShowMessageDlg(this, LastRunText, mtInformation, {mbOK});
    reportFailures(tally);
}

void TNewLetterForm::PrintSelected()
{
    const int row = FocusedRecipient();
    if (row < 0 || !aPrintLetter->isEnabled())
        return;
    QString error;
    // A false result with an empty error text ends the action silently, without marking the row or
    // filing anything.
    if (!PrintLetter(mergedLetter(), this, &error)) {
        if (!error.isEmpty())
            ShowMessageDlg(this, error, mtError, {mbOK});
        return;
    }
    setSent(row, true);
    try {
        storeItem(row, int(SendMethod::Letter), false, QString());
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QStringLiteral("The letter was printed but could not be filed: ") + errorText(e), mtError,
                       {mbOK});
    }
    updateActions();
}

void TNewLetterForm::PrintAll()
{
    if (!aPrintAll->isEnabled())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("HLM Batch Print"));
    if (!PrinterRunner::current().choose(printer, this))
        return;
    // One job takes the letters of the whole run, so the printer is chosen once. It is declared
    // after the printer it uses and is therefore destroyed before it.
    LetterPrintJob job(printer);
    const TRunTally tally = runOverIncluded(
        {},
        [&](int row, QString* failure) {
            const TRecipient r = recipient(row);
            // A letter that cannot be added stops the run with its row unmarked, while a filing
            // error below counts the row as printed and then stops.
            if (!job.add(mergedLetter())) {
                *failure = QStringLiteral("%1: the letter could not be printed").arg(r.NameAndAddressString);
                return TRowResult::Stop;
            }
            try {
                storeItem(row, int(SendMethod::Letter), false, QString());
            } catch (const std::exception& e) {
                *failure = QStringLiteral("%1: printed, but not filed in the letter history: %2")
                               .arg(r.NameAndAddressString, errorText(e));
                return TRowResult::ProducedStop;
            }
            return TRowResult::Produced;
        },
        false);
    // Reached after an early stop as well, so the letters already added are still finished.
    job.finish();
    reportFailures(tally);
}

// Follows the rows the grid shows, in its order; each key is the row number. A client listed
// several times gets one label, and no row is marked as sent.
void TNewLetterForm::AddressLabels()
{
    if (!aAddressLabels->isEnabled())
        return;
    QStringList clients;
    for (const QString& key : GridKeysShown(*gSearch)) {
        const TRecipient r = recipient(key.toInt());
        if (r.Include && !clients.contains(r.ClientGUID))
            clients << r.ClientGUID;
    }
    if (clients.isEmpty())
        return;
    TLabelForm labels(this, clients);
    labels.GenerateReport(QStringLiteral("C"));
}

void TNewLetterForm::SaveDraftLetter()
{
    const int row = FocusedRecipient();
    if (row < 0 || !aSaveDraft->isEnabled())
        return;
    try {
        // Stored with the letter method but flagged as a draft, which makes storeItem keep the
        // external attachments and lets ItemFiling choose a different owner for some forms.
        storeItem(row, int(SendMethod::Letter), true, QString());
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QStringLiteral("The draft could not be saved: ") + errorText(e), mtError, {mbOK});
        return;
    }
    // Only a stored draft clears the change flag and closes the window; after an error it stays
    // open with the flag untouched.
    LetterChanged = false;
    close();
}

} // namespace hlm::letters
