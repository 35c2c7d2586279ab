/*
 * Builds and runs the window in which an e-mail is written, given attachments and sent. The
 * constructor lays out the fields and fills the addresses but leaves the body empty; AssignLetter
 * or AssignText then fills it through composeBody, which adds the header and footer and marks them
 * as protected. aSendExecute turns fields, body and attachment list into one message, passes it to
 * the setup's Send function and, on success, may file it through Store and announce it through
 * ShowAlert. While the Sending flag is set, the action buttons and closing are blocked. Temporary
 * picture files last until the destructor removes them.
 */
#include "letters/MailEditorFrm.h"

#include "letters/LetterCodes.h"
#include "letters/LetterStore.h"
#include "letters/api/MergeFields.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "platform/text/LetterDocument.h"
#include "platform/text/LetterMerge.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/RibbonIcons.h"
#include "platform/widgets/WaitCursor.h"
#include "shell/common/HWRichEdit.h"
#include "shell/common/ImageLists.h"
#include "shell/data/DataModule.h"
#include "shell/data/HWFiles.h"
#include "shell/data/PDFViewerInternalFrm.h"
#include "shell/data/SendSMTP.h"
#include "shell/main/Frame.h"
#include "shell/main/MailSentAlert.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include "platform/widgets/FileChooser.h"
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFragment>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace hlm::letters {

namespace {

constexpr int HelpContextMailEditor = 2300;

// Only V and P are accepted in both cases; a lower-case s, e, l or m gets the default contact icon
// like an unknown kind.
QIcon kindIcon(char kind)
{
    switch (kind) {
    case 'V':
    case 'v':
        return BuiltInIcon(QStringLiteral("go-home"));
    case 'P':
    case 'p':
        return BuiltInIcon(QStringLiteral("system-users"));
    case 'S':
        return BuiltInIcon(QStringLiteral("x-office-document"));
    case 'E':
        return BuiltInIcon(QStringLiteral("internet-web-browser"));
    case 'L':
        return BuiltInIcon(QStringLiteral("x-office-address-book"));
    case 'M':
        return BuiltInIcon(QStringLiteral("mail-message-new"));
    default:
        return BuiltInIcon(QStringLiteral("contact-new"));
    }
}

// The body: pictures pasted or dropped in are kept inside the text (as data
// addresses), so that the letter history keeps them and the send writes them
// out as inline pictures.
class TMailBodyEdit : public QTextEdit {
public:
    using QTextEdit::QTextEdit;
    // The header ends and the footer begins here (null: none); neither can be changed.
    std::unique_ptr<QTextCursor> headerEnd, footerStart;

    // Whether replacing [from, to) (an insertion when equal) would touch the header or footer.
    bool touchesProtected(int from, int to) const
    {
        // The mark itself is already body: with the header ending at 40, a change from 39 is
        // refused and one from 40 is allowed.
        if (headerEnd && from < headerEnd->position())
            return true;
        if (footerStart) {
            // The paragraph break before the footer belongs to it too.
            const int limit = footerStart->position() - 1;
            // With the footer at 100 the limit is 99. Typing at 99, the end of the last body
            // paragraph, is allowed, and so is deleting [98, 99); deleting [99, 100) would join
            // the body to the footer and is refused, as is typing at 100.
            if (from == to ? from > limit : to > limit)
                return true;
        }
        return false;
    }

protected:
    // Returns true when the edit must be dropped, after a beep; callers then leave without passing
    // the event on.
    bool refuse(int from, int to)
    {
        if (!touchesProtected(from, to))
            return false;
        QApplication::beep();
        return true;
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const QTextCursor c = textCursor();
        int from = c.selectionStart(), to = c.selectionEnd();
        // Arrow keys and the like carry no text and may move through the header and footer.
        // Backspace, Delete, Cut and Paste are named separately so that they count as edits even
        // when the event has no text.
        const bool navigation = e->text().isEmpty() && e->key() != Qt::Key_Backspace && e->key() != Qt::Key_Delete
            && !e->matches(QKeySequence::Cut) && !e->matches(QKeySequence::Paste);
        if (!navigation && !e->matches(QKeySequence::Copy) && !e->matches(QKeySequence::SelectAll)) {
            // Without a selection these keys remove a neighbouring character, so the tested range
            // is widened to cover it. With the caret at a header end of 40, Backspace tests [39,
            // 40) and is refused; Delete at 40 tests [40, 41) and only fails if that reaches the
            // footer.
            if (from == to && e->key() == Qt::Key_Backspace)
                from = qMax(0, from - 1);
            else if (from == to && e->key() == Qt::Key_Delete)
                to = to + 1;
            if (refuse(from, to))
                return;
        }
        QTextEdit::keyPressEvent(e);
    }
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        // The base class does not offer to take bare pictures, so without this a copied image
        // could be neither pasted nor dropped.
        return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        // Drops and pastes from the context menu arrive here without a key press, so the protected
        // range has to be tested here as well.
        if (refuse(textCursor().selectionStart(), textCursor().selectionEnd()))
            return;
        // A picture wins over text: when the source holds both, only the picture is inserted.
        if (!source->hasImage()) {
            QTextEdit::insertFromMimeData(source);
            return;
        }
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The picture's name is its own content as a data address. The resource is registered
        // under the same string, because the document looks pictures up by that name when it draws
        // them.
        const QString name = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        textCursor().insertImage(name);
    }
};

// Copies the pictures a fragment refers to, so that they show in the other document.
void copyPictures(const QTextDocument& from, QTextDocument& to)
{
    // A fragment carries only the names of its pictures, while the images sit in the resources of
    // the source document. Each image found there is registered in the target under the same name;
    // a name without a resource is passed over.
    for (QTextBlock b = from.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            const QVariant v = from.resource(QTextDocument::ImageResource, QUrl(name));
            if (v.isValid())
                to.addResource(QTextDocument::ImageResource, QUrl(name), v);
        }
}

// Every merge field that is left becomes its plain text.
void dropMergeAnchors(QTextDocument& doc)
{
    // The runs are collected first and changed afterwards, because a format change can split or
    // join fragments under the iterator. The positions stay valid meanwhile, since changing
    // formats does not move any text.
    QList<QPair<int, int>> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().anchorHref().startsWith(QLatin1String(MergeFieldScheme)))
                runs.append({f.position(), f.length()});
        }
    for (const auto& [position, length] : runs) {
        QTextCursor c(&doc);
        c.setPosition(position);
        c.setPosition(position + length, QTextCursor::KeepAnchor);
        QTextCharFormat plain;
        plain.setAnchor(false);
        plain.setAnchorHref(QString());
        c.mergeCharFormat(plain);
        // Merging a format can set properties but not remove them, so the anchor properties are
        // cleared on a copy that then replaces the format. Each run was a single fragment with one
        // format, so font and colour survive the replacement.
        QTextCharFormat f = c.charFormat();
        f.clearProperty(QTextFormat::AnchorHref);
        f.clearProperty(QTextFormat::IsAnchor);
        f.clearProperty(QTextFormat::AnchorName);
        c.setCharFormat(f);
    }
}

QImage placeholderPicture()
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor(235, 235, 235));
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128));
    // An outline drawn with a one-pixel pen reaches one pixel past the given width and height, so
    // 119 by 89 just fits the 120 by 90 image.
    p.drawRect(0, 0, 119, 89);
    p.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Linked picture"));
    return image;
}

} // namespace

// ---------------------------------------------------------------------------------

TMailEditorSetup TMailEditorSetup::FromProgram()
{
    // Without a data module only the folder, Store and ShowAlert are set. Send then stays empty,
    // which aSendExecute reports as a failed send.
    TMailEditorSetup s;
    s.TempFolder = MyTempFolder();
    if (HWDataModule) {
        const THWDataModule& dm = *HWDataModule;
        s.ThisEmail = dm.Branch.ThisEmail;
        s.LoginUserName = dm.Session.LoginUserName;
        s.BranchMnem = dm.Branch.ThisBranchRef;
        s.CompanyName = dm.AdminSettings.CompanyName;
        s.ShowEmailLogo = dm.AdminSettings.ShowEmailLogo;
        s.ShowWhenEmailSent = dm.Session.ShowWhenEmailSent;
        s.PinNotification = dm.Session.PinNotification;
        // The user's GUID is copied into the Send function, so the function does not depend on the
        // local reference and keeps sending as the user who was logged in when the setup was made.
        const QString user = dm.Session.UserGUID;
        s.Send = [user](const MailMessage& m, QString* failure) { return SendSMTPMessage(user, m, failure); };
    }
    s.Store = [](const TCustomerLetter& item) { return StoreCustomerLetter(item); };
    s.ShowAlert = [](QWidget* from, const TMailSentAlert& alert) {
        if (IFrame* frame = FrameOf(from))
            frame->showMailSentAlert(alert);
    };
    return s;
}

// ---------------------------------------------------------------------------------

TMailAddressEdit::TMailAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_edit = new QLineEdit(this);
    m_pick = new QToolButton(this);
    m_pick->setArrowType(Qt::DownArrow);
    m_pick->setPopupMode(QToolButton::InstantPopup);
    m_pick->setMenu(new QMenu(m_pick));
    // Stays disabled until addOffer puts the first entry into the menu, so an empty menu cannot be
    // opened.
    m_pick->setEnabled(false);
    m_pick->setToolTip(QStringLiteral("Addresses of the people this e-mail concerns"));
    row->addWidget(m_edit, 1);
    row->addWidget(m_pick);
    // Focus given to the whole widget, for instance through the shortcut of its form label, lands
    // in the text field.
    setFocusProxy(m_edit);
    // textChanged also fires for setText, so values set by the program or chosen from the menu
    // update the Send button just as typing does.
    connect(m_edit, &QLineEdit::textChanged, this, &TMailAddressEdit::changed);
}

QString TMailAddressEdit::value() const
{
    return m_edit->text();
}

void TMailAddressEdit::setValue(const QString& value)
{
    m_edit->setText(value);
}

void TMailAddressEdit::addOffer(const TMailOffer& offer)
{
    // The menu entry remembers its offer by index. That holds because offers are only ever
    // appended; removing or sorting them would make entries pick the wrong address.
    const int index = int(m_offers.size());
    m_offers.append(offer);
    QAction* a = m_pick->menu()->addAction(kindIcon(offer.Kind), offer.Display);
    connect(a, &QAction::triggered, this, [this, index] { choose(index); });
    m_pick->setEnabled(true);
}

void TMailAddressEdit::choose(int offerIndex)
{
    if (offerIndex < 0 || offerIndex >= m_offers.size())
        return;
    const QString address = m_offers[offerIndex].Address;
    // The field is split, compared without regard to case and written back joined with ";". If it
    // holds A and B, choosing C gives A;B;C, while choosing a changes nothing; an empty field
    // receives the address alone.
    const QStringList present = SplitMailAddresses(value());
    for (const QString& a : present)
        if (a.compare(address, Qt::CaseInsensitive) == 0)
            return;
    setValue(present.isEmpty() ? address : present.join(QLatin1Char(';')) + QLatin1Char(';') + address);
}

// ---------------------------------------------------------------------------------

TMailEditorForm::TMailEditorForm(QWidget* owner, const QString& eFrom, const QString& eTo, const QString& hGUID,
                                 const QString& pGUID, const QString& cGUID, const QString& passGUID,
                                 const QString& subject, int lMode, bool batchMode, bool forceStoreApp,
                                 TMailEditorSetup setup)
    : QDialog(owner)
    , IsFrom(eFrom)
    , IsTo(eTo.contains(QLatin1Char('@')) ? eTo.trimmed() : QString())
    , PassedGUID(passGUID)
    , LetterMode(lMode)
    , HouseGUID(hGUID)
    , ProspGUID(pGUID)
    , ClientGUID(cGUID)
    , ForceStoreApp(forceStoreApp)
    , BatchMode(batchMode)
    , m_setup(std::move(setup))
{
    // By this point IsTo is either a trimmed value containing "@" or empty: the initialiser list
    // discards a recipient without one.
    setObjectName(QStringLiteral("TMailEditorForm"));
    setWindowTitle(QStringLiteral("Email Editor"));
    setSizeGripEnabled(true);
    resize(820, 640);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    lblFrom = new QLabel(this);
    form->addRow(lblFrom);
    ToTokenEdit = new TMailAddressEdit(this);
    CCTokenEdit = new TMailAddressEdit(this);
    BCCTokenEdit = new TMailAddressEdit(this);
    edtSubject = new QLineEdit(this);
    form->addRow(QStringLiteral("&To"), ToTokenEdit);
    form->addRow(QStringLiteral("&CC"), CCTokenEdit);
    form->addRow(QStringLiteral("&BCC"), BCCTokenEdit);
    form->addRow(QStringLiteral("&Subject"), edtSubject);
    auto* options = new QHBoxLayout;
    cboPriority = new QComboBox(this);
    // The order of these entries is tied to MailPriority: the enum value selects the entry here,
    // and aSendExecute casts the index back. Moving an entry would send a different priority from
    // the one shown.
    cboPriority->addItems({QStringLiteral("Highest"), QStringLiteral("High"), QStringLiteral("Normal"),
                           QStringLiteral("Low"), QStringLiteral("Lowest")});
    cboPriority->setCurrentIndex(int(MailPriority::Normal));
    chkReturnReciept = new QCheckBox(QStringLiteral("Return Receipt"), this);
    btnLarger = new QToolButton(this);
    btnLarger->setIcon(BuiltInIcon(QStringLiteral("view-fullscreen")));
    btnLarger->setToolTip(QStringLiteral("Edit the e-mail in a larger editor"));
    options->addWidget(new QLabel(QStringLiteral("Priority"), this));
    options->addWidget(cboPriority);
    options->addWidget(chkReturnReciept);
    options->addStretch();
    options->addWidget(btnLarger);
    form->addRow(options);
    layout->addLayout(form);

    WPRichText1 = new TMailBodyEdit(this);
    WPRichText1->setObjectName(QStringLiteral("WPRichText1"));
    WPRichText1->setAcceptRichText(true);
    layout->addWidget(WPRichText1, 1);

    grpAttachments = new QGroupBox(QStringLiteral(" Attachment List "), this);
    auto* attLayout = new QHBoxLayout(grpAttachments);
    auto* scroll = new QScrollArea(grpAttachments);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(72);
    auto* bar = new QWidget(scroll);
    m_attBar = new QHBoxLayout(bar);
    m_attBar->setContentsMargins(2, 2, 2, 2);
    // This stretch must remain the last item of the bar. ResetAttachmentListView keeps it when
    // clearing and inserts the buttons in front of it.
    m_attBar->addStretch();
    scroll->setWidget(bar);
    attLayout->addWidget(scroll, 1);
    auto* attButtons = new QVBoxLayout;
    btnAddAttachment = new QPushButton(QStringLiteral("Add"), grpAttachments);
    btnDelAttachment = new QPushButton(QStringLiteral("Delete"), grpAttachments);
    attButtons->addWidget(btnAddAttachment);
    attButtons->addWidget(btnDelAttachment);
    attLayout->addLayout(attButtons);
    layout->addWidget(grpAttachments);

    auto* buttons = new QHBoxLayout;
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnSend = new QPushButton(BuiltInIcon(QStringLiteral("mail-send-receive")), QStringLiteral("Send"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a dialog react to Enter by default; turning that off keeps Enter in the
    // subject or an address field from sending the e-mail.
    btnSend->setDefault(false);
    btnSend->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    auto* help = new QAction(this);
    help->setShortcut(Qt::Key_F1);
    addAction(help);
    connect(help, &QAction::triggered, this, [] { ShowHelpContext(HelpContextMailEditor); });
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContextMailEditor); });
    connect(btnSend, &QPushButton::clicked, this, &TMailEditorForm::aSendExecute);
    connect(btnCancel, &QPushButton::clicked, this, &TMailEditorForm::reject);
    connect(btnDelAttachment, &QPushButton::clicked, this, &TMailEditorForm::aDelAttExecute);
    connect(btnAddAttachment, &QPushButton::clicked, this, [this] {
        const QString file = ChooseOpenFileName(this, QStringLiteral("Add Attachment"), QString(), QString());
        if (!file.isEmpty())
            AddAttachmentChecked(file);
    });
    connect(btnLarger, &QToolButton::clicked, this, &TMailEditorForm::openLargerEditor);
    // Only the To field is watched, because the state of Send does not depend on CC or BCC.
    connect(ToTokenEdit, &TMailAddressEdit::changed, this, &TMailEditorForm::updateActions);

    // From here on the fields are filled, which calls updateActions through the changed signal, so
    // the buttons must already exist. Batch mode takes the caller's address as it is, without the
    // database lookup and the message box that a failed lookup would raise.
    if (!BatchMode)
        gatherRecipients();
    else if (!IsTo.isEmpty())
        ToTokenEdit->setValue(IsTo);
    const QString meAddress = m_setup.ThisEmail.trimmed();
    if (!meAddress.isEmpty()) {
        const TMailOffer me{'M', QStringLiteral("Me:") + m_setup.LoginUserName + QLatin1Char('<') + meAddress + QLatin1Char('>'),
                            meAddress};
        CCTokenEdit->addOffer(me);
        BCCTokenEdit->addOffer(me);
    }
    // aSendExecute works out the sender by the same rule; the two must stay alike or the label
    // would show a sender other than the one used.
    const QString from = IsFrom.trimmed().isEmpty() ? m_setup.ThisEmail.trimmed() : IsFrom.trimmed();
    lblFrom->setText(QStringLiteral("From") + QStringLiteral(": ") + from);
    edtSubject->setText(subject);
    WPRichText1->clear();
    WPRichText1->moveCursor(QTextCursor::Start);
    updateActions();
}

TMailEditorForm::~TMailEditorForm()
{
    // Files other windows copied into the temporary folder for this e-mail go
    // with it; nothing outside that folder is ever removed.
    if (!BatchMode)
        for (const QString& path : std::as_const(AttList))
            if (IsInsideFolder(path, m_setup.TempFolder))
                QFile::remove(path);
    // These are the files gathered by BuildMailMessage while sending. They are removed in batch
    // mode too, whereas attachments are then left on disk.
    for (const QString& path : std::as_const(HTMLList))
        QFile::remove(path);
}

void TMailEditorForm::gatherRecipients()
{
    TMailRecipients r;
    try {
        TDBWithSession session;
        r = BuildMailRecipients(session.db(), {HouseGUID, ProspGUID, ClientGUID, IsTo});
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        // A failed lookup leaves the offers empty but keeps the caller's address, so the e-mail
        // can still be written and sent.
        r.To = IsTo;
    }
    for (const TMailOffer& offer : std::as_const(r.Offers)) {
        ToTokenEdit->addOffer(offer);
        CCTokenEdit->addOffer(offer);
        BCCTokenEdit->addOffer(offer);
    }
    ToTokenEdit->setValue(r.To);
}

void TMailEditorForm::updateActions()
{
    btnAddAttachment->setEnabled(!Sending);
    btnDelAttachment->setEnabled(!Sending && !AttList.isEmpty());
    // This is only a quick test on each change of the field; the addresses are checked one by one
    // when sending starts.
    btnSend->setEnabled(!Sending && ToTokenEdit->value().contains(QLatin1Char('@')));
}

void TMailEditorForm::reject()
{
    // Escape, Cancel and the window's close button all lead here, so this one test keeps the form
    // alive until the running send has returned.
    if (Sending)
        return;
    QDialog::reject();
}

// Fetches a stored letter by its one-character type; composeBody asks for 'H' and 'F'. A null
// result becomes an empty string, which the caller takes as no header or no footer.
QString TMailEditorForm::standardLetterHtml(char kind) const
{
    TDBWithSession session;
    const QVariant letter = sql::scalar(session.db(),
                                        QStringLiteral("SELECT Letter FROM StandardLetters WHERE CustomerType = ? LIMIT 1"),
                                        {QString(QLatin1Char(kind))});
    return letter.isNull() ? QString() : QString::fromUtf8(letter.toByteArray());
}

void TMailEditorForm::composeBody(const std::function<void(QTextCursor&)>& insertBody)
{
    MailMergeNeeded = false;
    QTextDocument* doc = WPRichText1->document();
    auto* body = static_cast<TMailBodyEdit*>(WPRichText1);
    // The old marks go before the text is cleared. A footer mark left behind would fall to
    // position 0 and give a limit of -1, so that every edit would be refused if no new footer
    // followed.
    body->headerEnd.reset();
    body->footerStart.reset();
    doc->clear();
    QTextCursor cursor(doc);
    const bool logo = m_setup.ShowEmailLogo;
    if (logo && !(LetterMode & lmExcludeEmailHeader)) {
        const QString header = standardLetterHtml('H');
        if (!header.isEmpty()) {
            LetterDocument h = LetterDocument::fromHtml(header);
            copyPictures(h.body(), *doc);
            cursor.insertFragment(QTextDocumentFragment(&h.body()));
            // Opens a paragraph of its own for the body, so the mark set next lies after the
            // header's last paragraph break and Backspace at the body's start is refused.
            cursor.insertBlock();
            body->headerEnd = std::make_unique<QTextCursor>(cursor);
            // The body goes in at the mark: the mark stays at the body's start.
            body->headerEnd->setKeepPositionOnInsert(true);
            MailMergeNeeded = true;
        }
    }
    cursor.movePosition(QTextCursor::End);
    insertBody(cursor);
    // The end of the body, before any footer is added: this is where the caret will be placed.
    int remembered = cursor.position();
    if (logo && !(LetterMode & lmExcludeEmailFooter)) {
        const QString footer = standardLetterHtml('F');
        if (!footer.isEmpty()) {
            LetterDocument f = LetterDocument::fromHtml(footer);
            copyPictures(f.body(), *doc);
            cursor.movePosition(QTextCursor::End);
            cursor.insertBlock();
            body->footerStart = std::make_unique<QTextCursor>(cursor);
            // Text put in at the mark goes after it, so the mark stays at the footer's start.
            body->footerStart->setKeepPositionOnInsert(true);
            cursor.insertFragment(QTextDocumentFragment(&f.body()));
            MailMergeNeeded = true;
        }
    }
    if (MailMergeNeeded) {
        // The change in length is added to the remembered place: if merging takes the document
        // from 200 to 212 characters, a caret at 80 moves to 92. The difference covers the whole
        // document, footer included, so it is bounded; the highest valid position is the character
        // count less one, since the count includes the final paragraph break.
        const int before = doc->characterCount();
        mergeHeaderAndFooter();
        // The header sits before the remembered place: keep the caret after it.
        remembered = qBound(0, remembered + (doc->characterCount() - before), doc->characterCount() - 1);
    }
    // Must follow the merge, since it removes the anchors that mark the fields. It also runs when
    // there is no header or footer, for fields left in the body.
    dropMergeAnchors(*doc);
    // Comes after all parts are in place, so that linked pictures of header, body and footer are
    // covered alike.
    showPicturePlaceholders();
    QTextCursor back(doc);
    back.setPosition(qBound(0, remembered, doc->characterCount() - 1));
    WPRichText1->setTextCursor(back);
    // Putting the body together does not count as an edit by the user.
    doc->setModified(false);
}

void TMailEditorForm::mergeHeaderAndFooter()
{
    // The merge runs over the whole document, body included, with the branch as its only context.
    // Without a data module the user's values are empty and the VAT rate is 0.
    TDBWithSession session;
    const THWDataModule* dm = HWDataModule;
    TMergeResolver resolver(session.db(),
                            TMergeUser{dm ? dm->Session.LoginGUID : QString(), dm ? dm->Session.LoginUserName : QString()},
                            dm ? dm->Branch.ThisVATRate : 0.0);
    TMergeContext context;
    context.BranchMnem = m_setup.BranchMnem;
    const MergeHandler handler = resolver.handler(context);
    ExtractEmailSubject(*WPRichText1->document(), [&](QTextDocument& d) { MergeLetter(d, handler); },
                        m_setup.CompanyName);
}

void TMailEditorForm::AssignLetter(const LetterDocument* letter)
{
    // A null letter still gets its header and footer; only the part between them stays empty.
    composeBody([&](QTextCursor& cursor) {
        if (!letter)
            return;
        copyPictures(letter->body(), *WPRichText1->document());
        cursor.insertFragment(QTextDocumentFragment(&letter->body()));
    });
}

void TMailEditorForm::AssignText(const QString& s)
{
    composeBody([&](QTextCursor& cursor) {
        if (!cursor.block().text().isEmpty())
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        // A new paragraph takes over the format of the one before it, which may be the header's
        // last. Setting a whole fresh format removes such leftovers, and zero margins keep the
        // lines of the text close together.
        QTextBlockFormat plain;
        plain.setTopMargin(0);
        plain.setBottomMargin(0);
        plain.setIndent(0);
        cursor.setBlockFormat(plain);
        QTextCharFormat chars;
        if (HWDataModule) {
            chars.setFontFamilies({HWDataModule->AdminSettings.DefaultFontName});
            // A size of zero or less is not a usable font size, so the document's own size is kept
            // in that case.
            if (HWDataModule->AdminSettings.DefaultFontSize > 0)
                chars.setFontPointSize(HWDataModule->AdminSettings.DefaultFontSize);
        }
        cursor.setCharFormat(chars);
        cursor.insertText(s, chars);
    });
}

void TMailEditorForm::showPicturePlaceholders()
{
    // A picture given by a web address is never fetched: a placeholder shows
    // where it goes, and the e-mail keeps the link.
    QTextDocument* doc = WPRichText1->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // The placeholder is registered under the link's own address. Only what is drawn
            // changes; the image format in the text keeps the link.
            if (f.isImageFormat() && IsLinkedPicture(f.toImageFormat().name()))
                doc->addResource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()), placeholderPicture());
        }
}

void TMailEditorForm::AddAttachment(const QString& path, const QString& shownName)
{
    // Duplicates are not tested here; AddAttachmentChecked does that first. An empty shownName
    // leaves a name already recorded for this path in place.
    AttList.append(path);
    if (!shownName.isEmpty())
        AttNames.insert(path, shownName);
    ResetAttachmentListView();
}

bool TMailEditorForm::AddAttachmentChecked(const QString& path)
{
    // Compares the exact path text, so the same file reached by a differently written path counts
    // as another one.
    if (AttList.contains(path)) {
        QApplication::beep();
        ShowMessageDlg(this, QStringLiteral("This file is already attached!"), mtError, {mbOK});
        return false;
    }
    AddAttachment(path);
    return true;
}

void TMailEditorForm::aDelAttExecute()
{
    if (Sending || AttList.isEmpty())
        return;
    // Takes the attachment added last, together with its shown name, so that attaching the path
    // again later does not bring the old name back.
    AttNames.remove(AttList.takeLast());
    ResetAttachmentListView();
}

void TMailEditorForm::ResetAttachmentListView()
{
    // Stops at one item, the trailing stretch: three attachments make four items, of which three
    // are removed. takeAt hands over the layout item but does not delete the button in it, so both
    // are deleted.
    while (m_attBar->count() > 1) {
        QLayoutItem* item = m_attBar->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (const QString& path : std::as_const(AttList)) {
        const QString name = attachmentName(path);
        auto* b = new QToolButton(m_attBar->parentWidget());
        b->setObjectName(QStringLiteral("attachment"));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(32, 32));
        b->setText(name);
        b->setToolTip(name);
        // Icon and caption follow the name the recipient will see, which may have another
        // extension than the file on disk.
        b->setIcon(FileTypeImageList().Icon(FileExtImageIndex(QLatin1Char('.') + QFileInfo(name).suffix())));
        // The path is captured by value because the loop's reference is gone by the time the
        // button is clicked.
        connect(b, &QToolButton::clicked, this, [this, path] { openAttachment(path); });
        m_attBar->insertWidget(m_attBar->count() - 1, b);
    }
    updateActions();
}

QString TMailEditorForm::attachmentName(const QString& path) const
{
    // A path without a recorded name gives an empty value here and falls back to the file's own
    // name.
    const QString shown = ShownAttachmentName(AttNames.value(path));
    return shown.isEmpty() ? QFileInfo(path).fileName() : shown;
}

void TMailEditorForm::openAttachment(const QString& path)
{
    const QString name = attachmentName(path);
    // The type is judged by the shown name, as for the icon. Type index 17 opens in the built-in
    // PDF viewer from bytes read into memory; every other type is handed to the system by its
    // path.
    if (FileExtImageIndex(QLatin1Char('.') + QFileInfo(name).suffix()) == 17) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            ShowPDFStream(this, f.readAll(), QStringLiteral("Attachment") + QStringLiteral(" -") + name, HouseGUID);
        return;
    }
    ShellExecuteAndWait(this, path);
}

void TMailEditorForm::openLargerEditor()
{
    // The larger editor may have brought in other pictures, so the placeholders are registered
    // again once its text has been taken over.
    if (EditRichTextCopy(this, WPRichText1, QStringLiteral("Email")))
        showPicturePlaceholders();
}

void TMailEditorForm::aSendExecute()
{
    if (Sending || !ToTokenEdit->value().contains(QLatin1Char('@')))
        return;
    // All three fields must pass before anything is built or sent. A hidden form raises no message
    // box, so its caller finds the reason in FailedMessage.
    for (TMailAddressEdit* field : {ToTokenEdit, CCTokenEdit, BCCTokenEdit}) {
        const QString bad = FirstUnsendableAddress(field->value());
        if (!bad.isEmpty()) {
            if (isVisible())
                ShowMessageDlg(this, QStringLiteral("\"%1\" is not a valid email address.").arg(bad), mtError, {mbOK});
            HasBeenSent = false;
            FailedMessage = QStringLiteral("\"%1\" is not a valid email address.").arg(bad);
            return;
        }
    }
    // Read once at the start: it decides between dialogs and a closing window for the user, or
    // silent result fields for a caller that keeps the form hidden.
    const bool visible = isVisible();
    std::optional<TWaitCursor> busy;
    if (visible)
        busy.emplace();

    TMailOptions options;
    options.From = IsFrom.trimmed().isEmpty() ? m_setup.ThisEmail.trimmed() : IsFrom.trimmed();
    options.To = ToTokenEdit->value();
    options.CC = CCTokenEdit->value();
    options.BCC = BCCTokenEdit->value();
    options.Subject = edtSubject->text();
    // The clamp keeps the cast within the five entries; an index of -1, meaning no selection,
    // becomes 0.
    options.Priority = MailPriority(qBound(0, cboPriority->currentIndex(), 4));
    options.ReturnReceipt = chkReturnReciept->isChecked();
    options.Attachments = AttList;
    options.AttachmentNames = AttNames;
    // Paths of files written for this message are added to HTMLList, which the destructor works
    // through, so the form has to outlive the sending.
    const MailMessage message = BuildMailMessage(*WPRichText1->document(), options, m_setup.TempFolder, &HTMLList);

    HasBeenSent = true;
    FailedMessage.clear();
    StoredLetterGUID.clear();
    Sending = true;
    updateActions();
    bool sent = false;
    try {
        // An empty Send function counts as a failure. The default text is used for that case and
        // for a Send that fails without giving a reason.
        sent = m_setup.Send && m_setup.Send(message, &FailedMessage);
        if (!sent && FailedMessage.isEmpty())
            FailedMessage = QStringLiteral("No mail server");
    } catch (...) {
        // The flag is released before the exception goes on to the caller; otherwise reject()
        // would refuse to close the window from then on.
        Sending = false;
        updateActions();
        throw;
    }
    Sending = false;
    updateActions();

    if (sent && !ClientGUID.isEmpty()) {
        // With ForceStoreApp the item is filed under ProspGUID, and not at all when that is empty;
        // otherwise it goes under PassedGUID. Without a ClientGUID nothing is filed in either
        // case.
        const QString custGUID = ForceStoreApp ? ProspGUID : PassedGUID;
        if (!(ForceStoreApp && ProspGUID.isEmpty()) && m_setup.Store) {
            const LetterDocument letter = LetterDocument::fromHtml(WPRichText1->document()->toHtml());
            TCustomerLetter item;
            item.ClientGUID = ClientGUID;
            item.CustGUID = custGUID;
            // The item only points to this local letter, so the pointer is valid for the Store
            // call below and no longer.
            item.Letter = &letter;
            item.Method = int(SendMethod::Email);
            item.Desc = edtSubject->text();
            item.Attachments = AttList;
            // Keeps the names in step with Attachments: the same order and length, with an empty
            // entry where no shown name was recorded.
            for (const QString& path : std::as_const(AttList))
                item.AttachmentNames.append(AttNames.value(path));
            item.LetterMode = LetterMode;
            item.EmailAddress = message.envelopeRecipients().join(QLatin1Char(';'));
            item.HouseGUID = HouseGUID;
            item.ProspGUID = ProspGUID;
            // The e-mail has gone: a failure to file it reaches the caller.
            StoredLetterGUID = m_setup.Store(item);
        }
    }
    // Ends the wait cursor before an alert, a message box or the closing of the window can follow.
    busy.reset();

    if (sent) {
        if (m_setup.ShowWhenEmailSent && m_setup.ShowAlert)
            m_setup.ShowAlert(this, TMailSentAlert{message.envelopeRecipients().join(QStringLiteral("; ")), StoredLetterGUID,
                                                   m_setup.PinNotification});
        // Only a visible form is closed with a result; a hidden one stays as it is, with
        // HasBeenSent still true for its caller to read.
        if (visible)
            done(mrOk);
        return;
    }
    if (visible) {
        ShowMessageDlg(this, QStringLiteral("Failed to send email") + QLatin1Char('(') + FailedMessage + QLatin1Char(')'),
                       mtError, {mbOK});
        // The failure is shown first, then the form closes with No; a hidden form only clears the
        // flag and leaves the reason in FailedMessage.
        HasBeenSent = false;
        done(mrNo);
    } else {
        HasBeenSent = false;
    }
}

} // namespace hlm::letters
