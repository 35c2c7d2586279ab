// The communications window's documents, attachments and editing tools.

#include "letters/NewLetterFrm.h"

#include "letters/WPPageFrm.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/LetterTextEdit.h"

#include <QImage>
#include <QMenu>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFragment>
#include <QUrl>
#include <QUuid>

namespace hlm::letters {

// --- documents and attachments -------------------------------------------------------

void TNewLetterForm::fillDocuments()
{
    // m_docs, m_docTicked and the menu's actions run in parallel: document i, tick i and action i
    // belong together. They are rebuilt in one go because each action's handler holds on to its
    // index, which would mean another document if the list changed alone. Ticks made earlier are
    // dropped.
    m_docs = ReadLetterDocuments(m_session.db(), Caller);
    m_docTicked = QList<bool>(m_docs.size(), false);
    DocumentsMenu->clear();
    for (int i = 0; i < m_docs.size(); ++i) {
        QAction* a = DocumentsMenu->addAction(m_docs[i].Description);
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this, i](bool on) { m_docTicked[i] = on; });
    }
    DocumentsMenu->setEnabled(!m_docs.isEmpty());
}

// Ticks by way of the menu action, whose toggled handler then writes m_docTicked, so the menu and
// the list stay in step. An index outside the list is ignored.
void TNewLetterForm::SetDocumentTicked(int index, bool ticked)
{
    if (index >= 0 && index < m_docs.size())
        DocumentsMenu->actions().at(index)->setChecked(ticked);
}

void TNewLetterForm::attachFile()
{
    const QString file = ChooseOpenFileName(this, QStringLiteral("Attach"), QString(), QStringLiteral("All files (*)"));
    if (file.isEmpty())
        return;
    ExternalAttachmentList << file;
    refreshAttachMenu();
}

void TNewLetterForm::clearAttachments()
{
    ExternalAttachmentList.clear();
    refreshAttachMenu();
}

// Builds the whole menu anew from ExternalAttachmentList, so it has to follow every change of that
// list. The file names are disabled entries, there to be read and not clicked.
void TNewLetterForm::refreshAttachMenu()
{
    AttachMenu->clear();
    AttachMenu->addAction(aAttachFile);
    AttachMenu->addMenu(DocumentsMenu);
    AttachMenu->addSeparator();
    for (const QString& file : std::as_const(ExternalAttachmentList)) {
        // In a menu text a single ampersand marks the shortcut letter and is not shown; doubled it
        // is shown once, so "R&D.pdf" goes in as "R&&D.pdf".
        QAction* a = AttachMenu->addAction(QString(file).replace(QLatin1Char('&'), QStringLiteral("&&")));
        a->setEnabled(false);
    }
    AttachMenu->addAction(aClearAttachments);
    updateActions();
}

// --- editing tools ----------------------------------------------------------------------

void TNewLetterForm::insertHyperlink()
{
    QString address;
    if (!InputQueryDlg(this, QStringLiteral("Hyperlink"), QStringLiteral("Enter Hyperlink"), address) ||
        address.trimmed().isEmpty())
        return;
    const QString shown = StandardLetter->textCursor().selectedText();
    if (!StandardLetter->insertLink(address.trimmed(), shown))
        ShowMessageDlg(this, QStringLiteral("Only web addresses (http or https) can be links."), mtError, {mbOK});
}

namespace {

// QUrl gives the scheme in lower case, so "HTTP" passes as well. An address typed without a scheme
// has an empty one and is refused.
bool isWebAddress(const QString& address)
{
    const QUrl url(address.trimmed());
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

// Returns whether the position lies on a web link, not whether the link was changed: cancelling or
// a refused address still gives true, and false means there was no link to ask about.
bool TNewLetterForm::EditHyperlink(int position)
{
    QTextDocument* doc = StandardLetter->document();
    const QTextBlock block = doc->findBlock(position);
    int start = -1, end = -1;
    QString href;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const QString a = f.charFormat().anchorHref();
        const bool inside = f.position() <= position && position <= f.position() + f.length();
        // Both ends of a fragment count as inside, so a cursor just behind the link's last letter
        // finds it too. Where two links touch, the left one wins, as start is set only once.
        if (start < 0 && inside && f.charFormat().isAnchor() && isWebAddress(a)) {
            start = f.position();
            href = a;
        }
        if (start >= 0 && a == href)
            end = f.position() + f.length();
        else if (start >= 0 && end >= 0)
            break;
    }
    if (start < 0)
        return false;
    // The run of the link may begin in an earlier fragment.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.position() < start && f.charFormat().anchorHref() == href && f.position() + f.length() == start)
            start = f.position();
    }
    if (ShowMessageDlg(this, QStringLiteral("Edit Hyperlink?"), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return true;
    QString address = href;
    if (!InputQueryDlg(this, QStringLiteral("Hyperlink"), QStringLiteral("Enter Hyperlink"), address))
        return true;
    if (!isWebAddress(address)) {
        ShowMessageDlg(this, QStringLiteral("Only web addresses (http or https) can be links."), mtError, {mbOK});
        return true;
    }
    // The format carries nothing but the anchor and its address, and merging leaves bold, colour
    // and the other properties of the link's text alone.
    QTextCursor c(doc);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(address.trimmed());
    c.mergeCharFormat(link);
    return true;
}

void TNewLetterForm::insertImage()
{
    const QString file = ChooseOpenFileName(this, QStringLiteral("Image"), QString(),
                                            QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (file.isEmpty())
        return;
    const QImage image(file);
    if (image.isNull()) {
        ShowMessageDlg(this, QStringLiteral("The picture could not be read."), mtError, {mbOK});
        return;
    }
    // A fresh name for each insertion keeps two pictures from sharing one resource, even when they
    // come from the same file.
    const QString name = QStringLiteral("img-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    StandardLetter->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    StandardLetter->textCursor().insertImage(name);
}

void TNewLetterForm::pageLayout()
{
    TWPPageForm page(this, m_page);
    // The dialog's page settings are taken over on acceptance alone; only then does the letter
    // count as changed.
    if (RunModal(page) == QDialog::Accepted) {
        m_page = page.Page();
        LetterChanged = true;
        updateActions();
    }
}

} // namespace hlm::letters
