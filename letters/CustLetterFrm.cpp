/*
 * Shows a client's letters, e-mails and texts as a list of sent items and drafts, with the focused
 * one in an editor and its attachments below. Reload() reads the rows into m_rows and rebuilds the
 * list, then showFocused() loads the focused letter into m_letter and the view, and
 * updateActions() sets what the user may do. Edits only raise m_editing; aSaveExecute() writes
 * them. Duplicating, attaching, e-mailing, texting and printing first call commitPending(), then
 * take a fresh copy of the row. m_loading tells the signal handlers that the code, not the user,
 * is changing the widgets.
 */
#include "letters/CustLetterFrm.h"

#include "letters/FormatBar.h"
#include "letters/LetterCodes.h"
#include "letters/MailEditorFrm.h"
#include "letters/TMFrm.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "platform/db/Unit.h"
#include "platform/report/LetterLayout.h"
#include "platform/text/LetterDocument.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/RibbonIcons.h"
#include "shell/common/HWRichEdit.h"
#include "shell/common/ImageLists.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"
#include "shell/data/HWFiles.h"

#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QContextMenuEvent>
#include <QTextBlock>
#include <QTextFragment>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace hlm::letters {

namespace {

// The order matches the header labels set in the constructor, as these values index the tree's
// columns.
enum Column { colDate, colMethod, colDesc, colUser, colAtts };
// Holds the letter's GUID on column 0 of a list row, and the attachment's GUID on an entry of
// gDocs. The group rows Sent and Draft carry none, so Focused() finds no letter for them.
constexpr int GuidRole = Qt::UserRole + 1;

// The letter view: a draft shows the word "DRAFT" across it.
class TLetterView : public QTextEdit {
public:
    using QTextEdit::QTextEdit;
    // Only showFocused() sets this; it repaints the viewport afterwards, since a plain field
    // triggers no repaint.
    bool watermark = false;

    // A right click on a link of an editable letter edits the link's address.
    bool editLinkAt(const QPoint& viewportPos)
    {
        const QString link = anchorAt(viewportPos);
        if (link.isEmpty() || isReadOnly())
            return false;
        QString edited = link;
        if (!InputQueryDlg(this, QStringLiteral("Hyperlink"), QStringLiteral("Edit Hyperlink?"), edited)
            || edited.trimmed().isEmpty() || edited == link)
            return true;
        // The whole run that carries the link gets the new address.
        QTextCursor at = cursorForPosition(viewportPos);
        const QTextBlock block = at.block();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Both ends of the run count as hits: a run at position 10 with length 5 accepts
            // cursor positions 10 to 15. The upper end is needed because a click on the right half
            // of the last character puts the cursor after it.
            if (f.charFormat().anchorHref() != link || at.position() < f.position()
                || at.position() > f.position() + f.length())
                continue;
            QTextCursor c(document());
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            // Only the anchor properties are set, and merging leaves the run's font, colour and
            // underline as they are.
            QTextCharFormat format;
            format.setAnchor(true);
            format.setAnchorHref(edited.trimmed());
            c.mergeCharFormat(format);
            break;
        }
        return true;
    }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        // Mouse menus arrive through the viewport, in its coordinates.
        if (!editLinkAt(e->pos()))
            QTextEdit::contextMenuEvent(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        // The word is drawn before the base class paints, so the letter's text lies over it. The
        // painter must be gone before QTextEdit opens its own on the same viewport, hence the
        // inner scope. Nothing enters the document, so the word is neither saved nor printed from
        // here.
        if (watermark) {
            QPainter p(viewport());
            QFont f = font();
            f.setPointSize(72);
            f.setBold(true);
            p.setFont(f);
            p.setPen(QColor(220, 220, 220));
            // With the origin moved to the middle of the viewport, the rotation turns about that
            // point, and the 800 by 160 rectangle is centred on it.
            p.translate(viewport()->rect().center());
            p.rotate(-35);
            p.drawText(QRect(-400, -80, 800, 160), Qt::AlignCenter, QStringLiteral("DRAFT"));
        }
        QTextEdit::paintEvent(e);
    }
};

// Falls back to this computer's date when there is no data module; serverNow() does the same for
// the time.
QDate serverDate()
{
    return HWDataModule ? HWDataModule->ServerDate() : QDate::currentDate();
}

QDateTime serverNow()
{
    return HWDataModule ? HWDataModule->ServerNow() : QDateTime::currentDateTime();
}

} // namespace

// Builds the setup that uses the real windows. The two functions are the seam through which a
// caller can replace the mail editor and the text window. aTextExecute() does nothing without
// SendText, but aEmailExecute() calls RunMailEditor unchecked, so a setup built by hand must
// supply it.
TCustLetterSetup TCustLetterSetup::FromProgram()
{
    TCustLetterSetup s;
    s.RunMailEditor = [](TMailEditorForm& editor) { return RunModal(editor); };
    s.SendText = [](QWidget* owner, const QString& number, const QString& text) {
        TTMForm form(owner, number);
        form.Memo->setPlainText(text);
        return RunModal(form) == QDialog::Accepted;
    };
    // Read once when the setup is made; updateActions() uses it to enable the Text action.
    s.TextGatewaySet = HWDataModule && HWDataModule->AdminSettings.TextGatewaySet();
    return s;
}

TCustLetterForm::TCustLetterForm(QWidget* owner, const QString& cGUID, const QString& cusGUID, const QString& capt,
                                 bool arch, const QString& hGUID, const QString& pGUID, TCustLetterSetup setup)
    : QWidget(owner)
    , ClientGUID(cGUID)
    , HouseGUID(hGUID)
    , ProspGUID(pGUID)
    , Archived(arch)
    , m_setup(std::move(setup))
{
    // The history always lists all of the client's items, whoever opens it.
    (void)cusGUID;
    setObjectName(QStringLiteral("TCustLetterForm"));
    setWindowTitle(capt);
    resize(1000, 680);
    {
        // The session is limited to this block, so it is released before the widgets are built.
        // Reload() does not read the address and number again, so it leaves these values as they
        // are.
        TDBWithSession s;
        EmailAddress = ClientContact(s.db(), ClientGUID, 4);
        MobileNo = ClientContact(s.db(), ClientGUID, 2);
    }

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(QStringLiteral("Communications"), this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    aDuplicate = bar->addAction(CommandIcon(QStringLiteral("Duplicate")), QStringLiteral("Duplicate"));
    bar->addSeparator();
    aInsertHyperlink = bar->addAction(BuiltInIcon(QStringLiteral("emblem-symbolic-link")), QStringLiteral("Hyperlink"));
    aInsertImage = bar->addAction(BuiltInIcon(QStringLiteral("image-x-generic")), QStringLiteral("Image"));
    aInsertPhrase = bar->addAction(BuiltInIcon(QStringLiteral("accessories-text-editor")), QStringLiteral("Phrase"));
    aPageLayout = bar->addAction(BuiltInIcon(QStringLiteral("document-properties")), QStringLiteral("Page Layout"));
    connect(aPageLayout, &QAction::triggered, this, &TCustLetterForm::aPageLayoutExecute);
    bar->addSeparator();
    aAttach = bar->addAction(BuiltInIcon(QStringLiteral("list-add")), QStringLiteral("Attach"));
    aEmail = bar->addAction(BuiltInIcon(QStringLiteral("mail-message-new")), QStringLiteral("Email"));
    aPrint = bar->addAction(BuiltInIcon(QStringLiteral("document-print")), QStringLiteral("Print"));
    aText = bar->addAction(BuiltInIcon(QStringLiteral("internet-group-chat")), QStringLiteral("Text"));
    layout->addWidget(bar);
    // The view is created inside the argument because the format bar needs it at once; it is moved
    // into the right-hand pane further down. It must be a TLetterView, as showFocused() casts to
    // that type without a check.
    m_format = new TFormatBar(StandardLetter = new TLetterView(this), this);
    btnThesaurus = m_format->btnThesaurus;
    layout->addWidget(m_format);

    auto* split = new QSplitter(Qt::Horizontal, this);
    cxGrid1 = new QTreeWidget(split);
    cxGrid1->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Method"), QStringLiteral("Description"),
                              QStringLiteral("User"), QString()});
    cxGrid1->setRootIsDecorated(true);
    cxGrid1->setUniformRowHeights(true);
    cxGrid1->header()->setStretchLastSection(false);
    cxGrid1->header()->setSectionResizeMode(colDesc, QHeaderView::Stretch);
    cxGrid1->setColumnWidth(colDate, 130);
    cxGrid1->setColumnWidth(colMethod, 60);
    cxGrid1->setColumnWidth(colUser, 70);
    cxGrid1->setColumnWidth(colAtts, 26);
    cxGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    StandardLetter->setParent(right);
    StandardLetter->setObjectName(QStringLiteral("StandardLetter"));
    rightLayout->addWidget(StandardLetter, 1);
    lblEmailAddress = new QLabel(right);
    lblEmailAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rightLayout->addWidget(lblEmailAddress);
    gDocs = new QListWidget(right);
    gDocs->setFixedHeight(80);
    gDocs->setToolTip(QStringLiteral("Attachments"));
    rightLayout->addWidget(gDocs);
    split->addWidget(cxGrid1);
    split->addWidget(right);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({460, 540});
    layout->addWidget(split, 1);

    auto* bottom = new QHBoxLayout;
    statDesc = new QLabel(this);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    bottom->addWidget(statDesc, 1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnDelete);
    layout->addLayout(bottom);

    connect(aEmail, &QAction::triggered, this, &TCustLetterForm::aEmailExecute);
    connect(aText, &QAction::triggered, this, &TCustLetterForm::aTextExecute);
    connect(aPrint, &QAction::triggered, this, &TCustLetterForm::aPrintExecute);
    connect(aDuplicate, &QAction::triggered, this, &TCustLetterForm::aDuplicateExecute);
    connect(aAttach, &QAction::triggered, this, [this] {
        const QString file = ChooseOpenFileName(this, QStringLiteral("Attach"), QString(), QString());
        if (!file.isEmpty())
            AttachFile(file);
    });
    connect(aInsertHyperlink, &QAction::triggered, this, [this] {
        QString link;
        if (!InputQueryDlg(this, QStringLiteral("Hyperlink"), QStringLiteral("Enter Hyperlink"), link) || link.trimmed().isEmpty())
            return;
        QTextCursor c = StandardLetter->textCursor();
        QTextCharFormat f;
        f.setAnchor(true);
        f.setAnchorHref(link.trimmed());
        f.setForeground(Qt::blue);
        f.setFontUnderline(true);
        // With a selection, the selected words become the link and keep their other formatting;
        // without one, the address itself is inserted as the link's text.
        if (c.hasSelection())
            c.mergeCharFormat(f);
        else
            c.insertText(link.trimmed(), f);
    });
    connect(aInsertImage, &QAction::triggered, this, [this] {
        const QString file = ChooseOpenFileName(this, QStringLiteral("Image"), QString(),
                                                QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)"));
        // An empty or unreadable file gives a null image, so the test below covers both a
        // cancelled chooser and a file that is no picture.
        const QImage image(file);
        if (file.isEmpty() || image.isNull())
            return;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The picture is re-encoded as PNG and named by a data URL holding its bytes, so the
        // letter's HTML carries the image itself and does not depend on the chosen file.
        // Registering it under the same name lets the view find it without decoding the URL.
        const QString name = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
        StandardLetter->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        StandardLetter->textCursor().insertImage(name);
    });
    connect(aInsertPhrase, &QAction::triggered, this, [this] {
        QMenu menu(this);
        QStringList names{QStringLiteral("\u00BC"), QStringLiteral("\u00BD"), QStringLiteral("\u00BE"), QStringLiteral("Bullet")};
        // If the phrases can't be read, the menu still opens with the four fixed entries.
        try {
            TDBWithSession s;
            names += sql::firstColumn(s.db(), QStringLiteral("SELECT PhraseName FROM Phrases ORDER BY PhraseName"));
        } catch (const DbError&) {
        }
        for (const QString& n : std::as_const(names))
            menu.addAction(n, this, [this, n] { InsertSymbolOrPhrase(n, StandardLetter); });
        menu.exec(StandardLetter->mapToGlobal(StandardLetter->rect().center()));
    });
    connect(btnSave, &QPushButton::clicked, this, &TCustLetterForm::aSaveExecute);
    connect(btnCancel, &QPushButton::clicked, this, &TCustLetterForm::aCancelExecute);
    connect(btnDelete, &QPushButton::clicked, this, &TCustLetterForm::aDeleteExecute);
    // By the time this runs the list already points at the new row while the view still holds the
    // old letter, which is why saving goes by m_shownGUID and not by the focused row.
    connect(cxGrid1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (m_loading)
            return;
        if (before && m_editing)
            commitPending();
        (void)now;
        showFocused();
    });
    // Filling the list raises this signal too, so m_loading has to be tested. Only the description
    // column counts as an edit, because it is the only one aSaveExecute() reads back.
    connect(cxGrid1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        if (!m_loading && column == colDesc) {
            m_editing = true;
            updateActions();
        }
    });
    connect(StandardLetter, &QTextEdit::textChanged, this, [this] {
        if (!m_loading && !StandardLetter->isReadOnly()) {
            m_editing = true;
            updateActions();
        }
    });
    connect(gDocs, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        openAttachment(item->data(GuidRole).toString(), item->text());
    });
    // A change reported while the user is editing is ignored, since a reload would throw away the
    // unsaved text. Otherwise the same letter is focused again, its GUID being copied before
    // Reload() replaces m_rows.
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& changes) {
        if (!m_editing && (changes.touches(QStringLiteral("CustomerLetters")) || changes.touches(QStringLiteral("CustomerLettersAtt"))))
            Reload(Focused() ? Focused()->GUID : QString());
    });

    // Comes last because it fires the handlers above and sets the state of the actions and
    // buttons, so all of them must exist.
    Reload();
}

// Matches the current list item to m_rows by GUID. Null when nothing or a group row is current.
// The pointer leads into m_rows and is valid only until the next Reload(); use FocusedRow() across
// a save or reload.
const TCustLetterRow* TCustLetterForm::Focused() const
{
    QTreeWidgetItem* item = cxGrid1->currentItem();
    if (!item)
        return nullptr;
    const QString guid = item->data(0, GuidRole).toString();
    for (const TCustLetterRow& r : m_rows)
        if (r.GUID == guid)
            return &r;
    return nullptr;
}

// Gives a copy, which the commands keep while commitPending() or Reload() replaces m_rows.
std::optional<TCustLetterRow> TCustLetterForm::FocusedRow() const
{
    const TCustLetterRow* row = Focused();
    return row ? std::optional<TCustLetterRow>(*row) : std::nullopt;
}

// Letters sit one level below the groups, so only the groups' children are searched. Null if the
// letter is not in the list.
QTreeWidgetItem* TCustLetterForm::itemFor(const QString& guid) const
{
    for (int g = 0; g < cxGrid1->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = cxGrid1->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->data(0, GuidRole).toString() == guid)
                return group->child(i);
    }
    return nullptr;
}

// Changing the current item runs the currentItemChanged handler, which shows the letter. False,
// with the focus unmoved, if the letter is not listed.
bool TCustLetterForm::FocusLetter(const QString& letterGUID)
{
    QTreeWidgetItem* item = itemFor(letterGUID);
    if (!item)
        return false;
    cxGrid1->setCurrentItem(item);
    return true;
}

// Rebuilds the list from the database and discards unsaved edits, so callers save or deliberately
// drop them first. An empty or unknown focusGUID falls back to the first sent letter, then to the
// first draft, then to no row at all.
void TCustLetterForm::Reload(const QString& focusGUID)
{
    {
        TDBWithSession s;
        m_rows = LoadCustLetters(s.db(), ClientGUID);
    }
    // Clearing and filling the tree emits currentItemChanged and itemChanged; without this flag
    // they would look like the user's moves and edits.
    m_loading = true;
    cxGrid1->clear();
    auto* sent = new QTreeWidgetItem(cxGrid1, {QStringLiteral("Sent")});
    auto* drafts = new QTreeWidgetItem(cxGrid1, {QStringLiteral("Draft")});
    for (QTreeWidgetItem* g : {sent, drafts}) {
        g->setFirstColumnSpanned(true);
        // Enabled but not selectable or editable: the groups are only headings.
        g->setFlags(Qt::ItemIsEnabled);
    }
    QTreeWidgetItem* focus = nullptr;
    QTreeWidgetItem* last = nullptr;
    for (const TCustLetterRow& r : std::as_const(m_rows)) {
        auto* item = new QTreeWidgetItem(r.Draft ? drafts : sent);
        item->setData(0, GuidRole, r.GUID);
        item->setText(colDate, r.Date.toString(QStringLiteral("dd/MM/yyyy")));
        item->setText(colMethod, SendMethodCaption(r.Method));
        item->setText(colDesc, r.Desc);
        item->setText(colUser, r.UserName);
        if (r.HasAtts)
            item->setIcon(colAtts, BuiltInIcon(QStringLiteral("emblem-symbolic-link")));
        // The description stays editable for sent letters too; only an archived client's rows are
        // locked.
        if (!Archived)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (r.GUID == focusGUID)
            focus = item;
        last = item;
    }
    sent->setHidden(sent->childCount() == 0);
    drafts->setHidden(drafts->childCount() == 0);
    cxGrid1->expandAll();
    if (!focus)
        focus = sent->childCount() ? sent->child(0) : drafts->childCount() ? drafts->child(0) : nullptr;
    (void)last;
    // Both flags are cleared before the current item is set, so the handler shows the letter
    // without trying to save anything.
    m_editing = false;
    m_loading = false;
    cxGrid1->setCurrentItem(focus);
    // Needed for an empty list: setting a null item when none is current emits no signal, and the
    // previous letter would stay in the view.
    showFocused();
}

// Empties the view and fills it from the focused row; with no row it stays empty. m_shownGUID and
// m_letter are set here together and name the letter that a later save writes.
void TCustLetterForm::showFocused()
{
    const TCustLetterRow* row = Focused();
    // Clearing and filling the editor emits textChanged, which would otherwise mark the letter as
    // edited.
    m_loading = true;
    gDocs->clear();
    StandardLetter->clear();
    lblEmailAddress->clear();
    statDesc->clear();
    m_shownGUID.clear();
    m_letter = LetterDocument();
    auto* view = static_cast<TLetterView*>(StandardLetter);
    view->watermark = false;
    if (row) {
        m_shownGUID = row->GUID;
        TDBWithSession s;
        m_letter = LetterDocument::fromUtf8(LoadCustLetterText(s.db(), row->GUID));
        // Applied to the loaded copy, so the adjusted margins are also what shownLetter() and the
        // Page Layout dialog work from.
        if (row->Method == int(SendMethod::Email))
            ApplyEmailMargins(m_letter);
        const LetterDocument& letter = m_letter;
        SetDocumentHtml(*StandardLetter->document(), letter.body().toHtml());
        // The view shows the page's margins (half an inch for an e-mail).
        StandardLetter->document()->setDocumentMargin(letter.page.marginLeft / 1440.0 * 96 / 2);
        StandardLetter->setProperty("marginTwips", letter.page.marginLeft);
        for (const TCustLetterAttachment& a : LoadCustLetterAttachments(s.db(), row->GUID)) {
            auto* item = new QListWidgetItem(
                FileTypeImageList().Icon(FileExtImageIndex(QLatin1Char('.') + QFileInfo(a.Filename).suffix())),
                ShownAttachmentName(a.Filename), gDocs);
            item->setData(GuidRole, a.GUID);
        }
        lblEmailAddress->setText(row->EmailAddress);
        statDesc->setText(row->Desc);
        view->watermark = row->Draft;
    }
    // Loading the text is no change by the user, so the document starts unmodified.
    StandardLetter->document()->setModified(false);
    view->viewport()->update();
    m_loading = false;
    m_editing = false;
    updateActions();
}

// Must run after each change of the focused row or of m_editing. Sent letters can be e-mailed,
// printed or duplicated; texting, attaching, inserting and page layout are for drafts alone. The
// Archived flag switches all of these off.
void TCustLetterForm::updateActions()
{
    const TCustLetterRow* row = Focused();
    const bool any = !m_rows.isEmpty() && row;
    const bool draft = row && row->Draft;
    aEmail->setEnabled(!EmailAddress.isEmpty() && any && !Archived);
    aText->setEnabled(m_setup.TextGatewaySet && !MobileNo.isEmpty() && any && !Archived && draft);
    aPrint->setEnabled(any && !Archived);
    aDuplicate->setEnabled(any && !Archived && !draft);
    for (QAction* a : {aAttach, aInsertHyperlink, aInsertImage, aInsertPhrase, aPageLayout})
        a->setEnabled(any && !Archived && draft);
    btnSave->setEnabled(m_editing);
    btnCancel->setEnabled(m_editing);
    btnDelete->setEnabled(row != nullptr);
    // Set before the two lines below, which read it back. It also decides whether textChanged
    // counts as an edit and whether links can be changed.
    StandardLetter->setReadOnly(!(any && !Archived && draft));
    btnThesaurus->setEnabled(!StandardLetter->isReadOnly());
    m_format->setEnabled(!StandardLetter->isReadOnly());
}

void TCustLetterForm::commitPending()
{
    if (m_editing)
        aSaveExecute();
}

// Writes the shown letter's text, page and description, then reloads. True also when there was
// nothing to save; false if the description is too long, the row is no longer in m_rows or
// SaveCustLetter() refuses.
bool TCustLetterForm::aSaveExecute()
{
    if (!m_editing || m_shownGUID.isEmpty())
        return true;
    std::optional<TCustLetterRow> row;
    for (const TCustLetterRow& r : std::as_const(m_rows))
        if (r.GUID == m_shownGUID)
            row = r;
    if (!row)
        return false;
    QTreeWidgetItem* item = itemFor(m_shownGUID);
    // The list item holds the description as the user typed it, while the row still has the loaded
    // one.
    const QString desc = item ? item->text(colDesc) : row->Desc;
    // Exactly 50 characters pass and 51 are refused. On refusal nothing is written and m_editing
    // stays set, so Save remains available.
    if (desc.size() > 50) {
        ShowMessageDlg(this, QStringLiteral("The description may be at most 50 characters long."), mtError, {mbOK});
        return false;
    }
    const LetterDocument letter = shownLetter();
    const QString guid = m_shownGUID;
    bool saved = false;
    {
        db::Unit unit;
        // The row's RecRv, as read by the last Reload(), goes with the write; a false result is
        // reported below as a change or deletion by someone else.
        saved = SaveCustLetter(unit, guid, row->RecRv, desc, letter.toUtf8(),
                               HWDataModule ? HWDataModule->Branch.ThisBranchRef : QString(),
                               HWDataModule ? HWDataModule->Session.UserGUID : QString(), serverNow());
        unit.wrote(QStringLiteral("CustomerLetters"), guid);
        unit.commit();
    }
    m_editing = false;
    if (!saved)
        ShowMessageDlg(this, QStringLiteral("This letter was changed or deleted by another user; your changes are lost."),
                       mtWarning, {mbOK});
    // Runs after a refused save as well, so the view then shows what is stored. It needs the local
    // copy of the GUID, as showFocused() clears m_shownGUID on the way.
    Reload(guid);
    return saved;
}

void TCustLetterForm::aCancelExecute()
{
    if (!m_editing)
        return;
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Discard"), QStringLiteral("Don't Discard")})
        != mrYes)
        return;
    m_editing = false;
    // Reading the letter again is what undoes the edits. Passing the member by reference works
    // because Reload() finishes comparing it before showFocused() clears it.
    Reload(m_shownGUID);
}

void TCustLetterForm::aDeleteExecute()
{
    const std::optional<TCustLetterRow> row = FocusedRow();
    if (!row)
        return;
    if (ShowMessageDlg(this, QStringLiteral("Delete Letter?"), mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    const QString guid = row->GUID;
    // The position is taken before the row goes, to choose a neighbour to focus. Of three rows,
    // deleting index 1 focuses the old index 2, deleting index 2 focuses index 1, and deleting the
    // only row leaves the GUID empty.
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].GUID == guid)
            index = i;
    // Edits to a letter being deleted are dropped, not saved.
    m_editing = false;
    db::Unit unit;
    DeleteCustLetter(unit, guid);
    unit.commit();
    QString next;
    if (index + 1 < m_rows.size())
        next = m_rows[index + 1].GUID;
    else if (index > 0)
        next = m_rows[index - 1].GUID;
    Reload(next);
}

// Copies a sent letter and focuses the copy. An unsaved description is stored first, so the copy
// is made from the current row.
void TCustLetterForm::aDuplicateExecute()
{
    commitPending();
    const std::optional<TCustLetterRow> row = FocusedRow();
    if (!row || row->Draft || Archived)
        return;
    QString copy;
    {
        db::Unit unit;
        copy = DuplicateCustLetter(unit, row->GUID, serverDate(), serverNow());
        unit.commit();
    }
    Reload(copy);
}

void TCustLetterForm::AttachFile(const QString& path)
{
    const std::optional<TCustLetterRow> row = FocusedRow();
    if (!row || !row->Draft || Archived)
        return;
    const QString guid = row->GUID;
    // Pending text is saved first because the reload at the end would lose it. The GUID is kept
    // beforehand, so the file goes to the letter that was focused when the command began.
    commitPending();
    try {
        db::Unit unit;
        AttachToCustLetter(unit, guid, path);
        // If attaching throws, this line is not reached; the message is shown and the list is left
        // as it was.
        unit.commit();
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        return;
    }
    Reload(guid);
}

void TCustLetterForm::aEmailExecute()
{
    commitPending();
    const std::optional<TCustLetterRow> row = FocusedRow();
    if (!row || EmailAddress.isEmpty() || Archived)
        return;
    const QString guid = row->GUID;
    const bool draft = row->Draft;
    qsizetype index = m_rows.indexOf(*row);
    // Worked out before the editor runs, while m_rows still has this order. After the last row it
    // is empty, and Reload() then picks its default row.
    const QString nextGUID = index + 1 < m_rows.size() ? m_rows[index + 1].GUID : QString();
    TMailEditorForm editor(this, QString(), EmailAddress, HouseGUID, ProspGUID, ClientGUID, CustGUID, row->Desc,
                           lmExcludeFromReview | lmDontSaveImages, false, false);
    const LetterDocument letter = shownLetter();
    editor.AssignLetter(&letter);
    {
        TDBWithSession s;
        // The stored attachments are written out to the temporary folder first, because the editor
        // takes them as file paths with a name to show.
        for (const TWrittenAttachment& a : WriteCustLetterAttachments(s.db(), guid, MyTempFolder()))
            editor.AddAttachment(a.Path, a.ShownName);
    }
    // Any other result leaves the draft in place, so it can be sent later.
    if (m_setup.RunMailEditor(editor) != mrOk)
        return;
    if (draft) {
        // The sent copy is filed; the draft and its attachments go together.
        db::Unit unit;
        DeleteCustLetter(unit, guid);
        unit.commit();
    }
    Reload(draft ? QString() : nextGUID);
    if (draft && cxGrid1->topLevelItemCount()) {
        // After a draft, the last row.
        QTreeWidgetItem* lastItem = nullptr;
        // Later groups overwrite earlier ones, so the last draft wins over the last sent letter:
        // with three sent letters and two drafts left, the second draft gets the focus.
        for (int g = 0; g < cxGrid1->topLevelItemCount(); ++g)
            if (cxGrid1->topLevelItem(g)->childCount())
                lastItem = cxGrid1->topLevelItem(g)->child(cxGrid1->topLevelItem(g)->childCount() - 1);
        if (lastItem)
            cxGrid1->setCurrentItem(lastItem);
    }
}

void TCustLetterForm::aTextExecute()
{
    commitPending();
    const std::optional<TCustLetterRow> row = FocusedRow();
    if (!row || !row->Draft || MobileNo.isEmpty() || Archived || !m_setup.SendText)
        return;
    const QString guid = row->GUID;
    // A text carries characters only, so formatting and pictures are left out.
    const QString text = StandardLetter->toPlainText();
    if (!m_setup.SendText(this, MobileNo, text))
        return;
    db::Unit unit;
    // Passes a null date, unlike printing as final, which passes the server's date. It is reached
    // only after SendText() reports success, so a cancelled text remains a draft.
    MarkCustLetterSent(unit, guid, QDate());
    unit.commit();
    Reload(guid);
}

LetterDocument TCustLetterForm::shownLetter() const
{
    // The stored page, header and footer with the body as it stands in the view.
    LetterDocument letter = m_letter;
    // Only the body is replaced in the copy; m_letter itself keeps the text as loaded.
    SetDocumentHtml(letter.body(), StandardLetter->document()->toHtml());
    return letter;
}

void TCustLetterForm::aPageLayoutExecute()
{
    const std::optional<TCustLetterRow> row = FocusedRow();
    if (!row || !row->Draft || Archived)
        return;
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Page Layout"));
    auto* form = new QFormLayout(&dlg);
    QList<QDoubleSpinBox*> boxes;
    const QStringList captions{QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Left"), QStringLiteral("Right")};
    // Top, bottom, left, right: the captions, these values and the boxes read back below must keep
    // the same order.
    const QList<int> margins{m_letter.page.marginTop, m_letter.page.marginBottom, m_letter.page.marginLeft,
                             m_letter.page.marginRight};
    for (int i = 0; i < 4; ++i) {
        auto* box = new QDoubleSpinBox(&dlg);
        box->setObjectName(captions[i]);
        box->setSuffix(QStringLiteral(" in"));
        box->setDecimals(2);
        box->setRange(0, 4);
        box->setSingleStep(0.25);
        box->setValue(margins[i] / 1440.0);
        form->addRow(captions[i] + QStringLiteral(" margin"), box);
        boxes << box;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (RunModal(dlg) != QDialog::Accepted)
        return;
    LetterPageSetup page = m_letter.page;
    // Back from inches to whole twips: 1.25 in gives 1800.
    page.marginTop = qRound(boxes[0]->value() * 1440);
    page.marginBottom = qRound(boxes[1]->value() * 1440);
    page.marginLeft = qRound(boxes[2]->value() * 1440);
    page.marginRight = qRound(boxes[3]->value() * 1440);
    if (page == m_letter.page)
        return;
    // Nothing is written yet. The new page waits in m_letter, and shownLetter() passes it on with
    // the next save; Cancel brings the stored one back.
    m_letter.page = page;
    m_editing = true;
    updateActions();
}

// Prints what the view shows, so the wanted letter must be focused and loaded before the call.
void TCustLetterForm::printLetter(bool draft)
{
    LetterDocument letter = LetterDocument::fromHtml(StandardLetter->document()->toHtml());
    const TCustLetterRow* row = Focused();
    if (row && row->Method == int(SendMethod::Email))
        ApplyEmailMargins(letter);
    if (draft)
        letter.headerHtml = QStringLiteral("<p align=\"center\" style=\"color:#c0c0c0; font-size:20pt; font-weight:bold\">DRAFT</p>")
            + letter.headerHtml;
    QString error;
    // A failure without a message is passed over silently.
    if (!PrintLetter(letter, this, &error) && !error.isEmpty())
        ShowMessageDlg(this, error, mtError, {mbOK});
}

void TCustLetterForm::aPrintExecute()
{
    commitPending();
    const std::optional<TCustLetterRow> row = FocusedRow();
    if (!row || Archived)
        return;
    if (!row->Draft) {
        printLetter(false);
        return;
    }
    // The Yes and No buttons are captioned Final and Draft; any other answer prints nothing and
    // leaves the letter a draft.
    const int answer = ShowMessageDlg(this, QStringLiteral("Print as final or draft?"), mtConfirmation,
                                      {mbYes, mbNo, mbCancel}, 0, {QStringLiteral("Final"), QStringLiteral("Draft")});
    if (answer == mrYes) {
        const QString guid = row->GUID;
        {
            db::Unit unit;
            MarkCustLetterSent(unit, guid, serverDate());
            unit.commit();
        }
        // Brings the same letter back into the view, now as sent, because printLetter() takes its
        // text and row from there.
        Reload(guid);
        printLetter(false);
    } else if (answer == mrNo) {
        printLetter(true);
    }
}

void TCustLetterForm::openAttachment(const QString& attachmentGUID, const QString& fileName)
{
    // Errors end in a message here, so none escapes into the list's double-click handler.
    try {
        OpenLetterAttachment(this, attachmentGUID, ShownAttachmentName(fileName));
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
    }
}

} // namespace hlm::letters
