/*
 * Edits the standard letters of one customer type, with a dataset as the link between the list,
 * the Exclude box and the letter view. When the current row changes, Watch calls loadLetter, which
 * refills the view from the stored bytes; typing goes the other way, putting the dataset into edit
 * mode, and beforePost writes the letter back into the row. Two flags keep these directions apart:
 * m_loading marks a refill so that it is not taken for typing, and m_dirty marks a text or page
 * change that the row does not hold yet. Duplicate, Export and Import work on stored rows and so
 * refuse to run during an edit.
 */
#include "letters/WPEditorFrm.h"

#include "letters/FieldList.h"
#include "letters/PickFields.h"
#include "letters/ReplaceFrm.h"
#include "letters/WPPageFrm.h"
#include "letters/WPEditorRules.h"
#include "letters/api/MergeFields.h"
#include "platform/db/Dataset.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/SpellHighlighter.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/RibbonIcons.h"
#include "platform/widgets/WaitCursor.h"
#include "shell/common/CheckListEdit.h"
#include "shell/common/LetterTextEdit.h"
#include "shell/data/DataModule.h"
#include "shell/data/DocConvert.h"
#include "shell/record/AdminListBar.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace hlm::letters {

namespace {
// "Desc" is quoted because DESC is an SQL keyword. The one parameter is the customer type.
const QString LetterColumns = QStringLiteral(
    "SELECT \"GUID\", RecRv, \"Desc\", CustomerType, Letter, LetterMode, AttachVieweeList, AmendDateTime"
    " FROM StandardLetters WHERE CustomerType = ? ORDER BY \"Desc\"");
}

// Follows the list: the letter view shows the current row's letter.
class TWPEditorForm::Watch : public TDataSetObserver {
public:
    explicit Watch(TWPEditorForm* form) : m_form(form) {}
    // Reset and Scrolled can both put another row under the view, so the letter is read again.
    void dataSetChanged(TDataSet& ds, Change change, int, int) override
    {
        switch (change) {
        case Change::Reset:
        case Change::Scrolled:
            m_form->loadLetter();
            break;
        // The test does not tell a cancel from a post: either return to dsBrowse with m_dirty set
        // refills the view from the row, and loadLetter then clears the flag.
        case Change::StateChanged:
            // Cancelled: the letter as it was stored comes back.
            if (ds.State() == dsBrowse && m_form->m_dirty)
                m_form->loadLetter();
            m_form->updateActions();
            break;
        default:
            break;
        }
    }

private:
    // Not owned. The form owns this observer and detaches it in its destructor, so the pointer
    // outlives its use.
    TWPEditorForm* m_form;
};

// The order of the steps matters: the query must exist before buildList hands it to the grid and
// the bar, and the list, bars and ribbon must exist before the layouts take them in.
TWPEditorForm::TWPEditorForm(QWidget* owner, QChar customerType) : QDialog(owner), CustType(customerType)
{
    setObjectName(QStringLiteral("WPEditorForm"));
    setWindowTitle(WPEditorCaption(CustType));
    setSizeGripEnabled(true);

    WPRichText1 = new TLetterTextEdit(this);
    WPRichText1->setObjectName(QStringLiteral("WPRichText1"));
    WPRichText1->document()->setDefaultFont(
        QFont(HWDataModule->AdminSettings.DefaultFontName, HWDataModule->AdminSettings.DefaultFontSize));
    if (HWDataModule->AdminSettings.DoSpellChecking)
        WPRichText1->SetSpellChecker(&HWDataModule->AddictSpell());
    WPRichText1->setCapitaliseParagraphs(HWDataModule->AdminSettings.CapitaliseFields);
    // letterChanged uses m_letters, so nothing may change the text between this line and the
    // creation of the query below.
    connect(WPRichText1, &QTextEdit::textChanged, this, &TWPEditorForm::letterChanged);

    m_letters = std::make_unique<TQuery>(HWDataModule->dbHollowmere(), LetterColumns);
    m_letters->SetParams({QString(CustType)});
    m_letters->SetUpdateTable(QStringLiteral("StandardLetters"));
    m_letters->AfterInsert = [this](TDataSet&) { afterInsert(); };
    m_letters->BeforePost = [this](TDataSet&) { beforePost(); };

    buildList();
    buildRibbon();

    auto* splitter = new QSplitter(this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // The letters, and the fields to drag onto the letter.
    pcLeft = new QTabWidget(left);
    pcLeft->setObjectName(QStringLiteral("pcLeft"));
    auto* letters = new QWidget(pcLeft);
    auto* lettersLayout = new QVBoxLayout(letters);
    lettersLayout->setContentsMargins(0, 0, 0, 0);
    lettersLayout->addWidget(gLetters, 1);
    lettersLayout->addWidget(cbExclude);
    pcLeft->addTab(letters, QStringLiteral("Letters"));
    lbFields = new TFieldList(pcLeft);
    // The field list can be used while no letter is current, so the read-only state set by
    // updateActions is tested here. Focus then goes back to the letter so that typing can go on.
    connect(lbFields, &TFieldList::fieldChosen, this, [this](const QString& name) {
        if (WPRichText1->isReadOnly())
            return;
        WPRichText1->insertMergeField(name);
        WPRichText1->setFocus();
    });
    pcLeft->addTab(lbFields, QStringLiteral("Fields"));
    leftLayout->addWidget(pcLeft, 1);
    leftLayout->addWidget(bar);
    leftLayout->addWidget(barFiles);
    splitter->addWidget(left);
    splitter->addWidget(WPRichText1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 700});
    // The header and footer are one letter each: no list to choose from.
    pcLeft->setTabVisible(0, !IsHeaderOrFooter(CustType));
    if (IsHeaderOrFooter(CustType))
        pcLeft->setCurrentIndex(1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    lbInsert = new QLabel(QStringLiteral("INS"), status);
    lbInsert->setObjectName(QStringLiteral("lbInsert"));
    status->addPermanentWidget(lbInsert);
    connect(WPRichText1, &TLetterTextEdit::overwriteModeChanged, lbInsert,
            [this](bool overwrite) { lbInsert->setText(overwrite ? QStringLiteral("OVR") : QStringLiteral("INS")); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(ribbon);
    layout->addWidget(splitter, 1);
    layout->addWidget(status);
    resize(1000, 720);

    // The observer is attached before Open so that it hears of everything from the opening on. The
    // loadLetter call after it fills the view whether or not opening sent a notification.
    m_watch = std::make_unique<Watch>(this);
    m_letters->AddObserver(m_watch.get());
    m_letters->Open();
    loadLetter();
    // Append runs afterInsert, which fills in the type, the mode and an empty letter. The
    // description is set here because beforePost refuses a blank one and these kinds have no list
    // to type it in.
    if (IsHeaderOrFooter(CustType) && m_letters->IsEmpty()) {
        // Stays unposted until the user saves it or answers the closing question.
        m_letters->Append();
        m_letters->FieldByName(QStringLiteral("Desc"))
            .SetAsString(CustType == QLatin1Char('H') ? QStringLiteral("Header") : QStringLiteral("Footer"));
    }
    updateActions();
}

// m_watch is declared after m_letters and is therefore destroyed first. Without this call the
// dataset would be left holding a pointer to a dead observer.
TWPEditorForm::~TWPEditorForm()
{
    if (m_letters)
        m_letters->RemoveObserver(m_watch.get());
}

void TWPEditorForm::buildList()
{
    gLetters = new TGrid(this);
    gLetters->setObjectName(QStringLiteral("gLetters"));
    TGridColumn desc = TGridColumn::Field(QStringLiteral("gLettersDesc"), QStringLiteral("Desc"), QStringLiteral("Description"));
    desc.Width = 190;
    desc.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Letters")};
    TGridColumn mode = TGridColumn::Field(QStringLiteral("gLettersLetterMode"), QStringLiteral("LetterMode"), QStringLiteral("Exclude"));
    mode.Width = 90;
    // The cell only shows the choices as text; they are changed through cbExclude below.
    mode.ReadOnly = true;
    mode.OnGetText = [](const QVariant& v) { return LetterModeText(v.toInt()); };
    // Carried only as the grid's row key, so it is hidden and cannot be chosen for display.
    TGridColumn key = TGridColumn::Field(QStringLiteral("gLettersGUID"), QStringLiteral("GUID"));
    key.Visible = false;
    key.Choosable = false;
    gLetters->SetColumns({desc, mode, key});
    gLetters->SetKeyField(QStringLiteral("GUID"));
    gLetters->SetSwallowInsertDelete(true);
    gLetters->SetFooterVisible(true);
    gLetters->SetIncrementalSearch(true);
    gLetters->SetSearchColumn(QStringLiteral("gLettersDesc"));
    gLetters->SetDataSet(m_letters.get());

    // The "Exclude" choices of the current letter.
    cbExclude = new TCheckListEdit(TCheckListStore::Bits, this);
    cbExclude->setObjectName(QStringLiteral("cbExclude"));
    QList<QPair<QString, int>> items;
    QStringList shortTexts;
    // An item's number is its place in LetterModeItems, so reordering that list would change what
    // the stored LetterMode values mean.
    for (int i = 0; i < LetterModeItems().size(); ++i) {
        items.append({LetterModeItems().at(i).caption, i});
        shortTexts << LetterModeItems().at(i).shortText;
    }
    cbExclude->setItems(items);
    cbExclude->setDropDown(QStringLiteral("Exclude: none"), shortTexts);
    // loadLetter also sets this box; m_loading keeps that from starting an edit on a letter that
    // was merely selected.
    connect(cbExclude, &TCheckListEdit::valueChanged, this, [this] {
        if (m_loading || !m_letters->Active() || m_letters->IsEmpty())
            return;
        TField& mode = m_letters->FieldByName(QStringLiteral("LetterMode"));
        // An unchanged value must not put the row into edit mode, or closing would ask about
        // saving nothing.
        if (mode.AsInteger() == cbExclude->value().toInt())
            return;
        // The row has to be in edit mode before the field is set. An edit or insert already under
        // way is continued.
        if (!editing())
            m_letters->Edit();
        mode.SetAsInteger(cbExclude->value().toInt());
    });

    bar = new TAdminListBar(this, QStringLiteral("barLetters"));
    bar->SetDataSet(m_letters.get(), gLetters);
    bar->KeepRowWhileEditing(gLetters);
    bar->DeleteQuestion = QStringLiteral("Do you wish to delete this document?");
    // The bar saves through the same call as the closing question and the import.
    bar->PostRow = [](TDataSet& ds) { HWDataModule->OptimisticPost(ds); };
    // The header and footer are one letter each.
    bar->CanAdd = [this] { return !IsHeaderOrFooter(CustType) || m_letters->IsEmpty(); };
    // Export and Import on a second row, Delete last: the list is narrow.
    barFiles = new QToolBar(this);
    barFiles->setObjectName(QStringLiteral("barFiles"));
    barFiles->setToolButtonStyle(bar->toolButtonStyle());
    aExport = barFiles->addAction(CommandIcon(QStringLiteral("Export")), QStringLiteral("Export"), this,
                                  &TWPEditorForm::ExportExecute);
    aExport->setObjectName(QStringLiteral("aExport"));
    aImport = barFiles->addAction(CommandIcon(QStringLiteral("Import")), QStringLiteral("Import"), this,
                                  &TWPEditorForm::ImportExecute);
    aImport->setObjectName(QStringLiteral("aImport"));
    // Taking the action off one bar does not delete it: barFiles shows the same QAction, so
    // whatever the list bar does to its state still applies.
    bar->removeAction(bar->aDelete);
    barFiles->addAction(bar->aDelete);
    // Serves as a signal that the editing state has changed: when Save changes, for instance by
    // being enabled, the other actions are worked out again.
    connect(bar->aSave, &QAction::changed, this, [this] { updateActions(); });
}

bool TWPEditorForm::editing() const
{
    return IsEditing(m_letters.get());
}

// Can run while the window is still being built, since buildList connects it to aSave, so the
// actions are tested for null. The letter view needs no test because it is created first.
void TWPEditorForm::updateActions()
{
    const bool open = m_letters && m_letters->Active();
    const bool hasRow = open && !m_letters->IsEmpty();
    if (aDuplicate)
        aDuplicate->setEnabled(open && hasRow && !editing() && !IsHeaderOrFooter(CustType));
    // Export reads the stored letter and not the view, so it waits until no edit is pending.
    if (aExport)
        aExport->setEnabled(hasRow && !editing());
    // Import adds a row, so a header or footer can be imported only while none exists.
    if (aImport)
        aImport->setEnabled(open && !editing() && (!IsHeaderOrFooter(CustType) || m_letters->IsEmpty()));
    if (aEdHeader)
        aEdHeader->setEnabled(hasRow && !IsHeaderOrFooter(CustType));
    // Without a row, typed text would have nowhere to be stored.
    WPRichText1->setReadOnly(!hasRow);
}

// Refills the view, the Exclude box and m_doc from the current row, or blanks them when there is
// none. Anything typed but not posted is dropped, so call it only when the row is the truth.
// m_loading stays up until everything is set, because these changes raise the same signals as the
// user's own.
void TWPEditorForm::loadLetter()
{
    m_loading = true;
    const bool hasRow = m_letters->Active() && !m_letters->IsEmpty();
    // The view gets only the body. Page, header and footer stay behind in m_doc, from which
    // CurrentLetter takes them again.
    m_doc = hasRow ? LetterDocument::fromUtf8(m_letters->FieldByName(QStringLiteral("Letter")).AsBytes()) : LetterDocument();
    const QFont font(HWDataModule->AdminSettings.DefaultFontName, HWDataModule->AdminSettings.DefaultFontSize);
    WPRichText1->document()->setDefaultFont(font);
    SetDocumentHtml(*WPRichText1->document(), m_doc.body().toHtml());
    WPRichText1->document()->setModified(false);
    // Otherwise Undo could bring the previous letter's text into this one.
    WPRichText1->document()->clearUndoRedoStacks();
    cbExclude->setValue(hasRow ? m_letters->FieldByName(QStringLiteral("LetterMode")).AsInteger() : 0);
    m_loadedGUID = hasRow ? m_letters->FieldByName(QStringLiteral("GUID")).AsString() : QString();
    m_dirty = false;
    m_loading = false;
    updateActions();
}

// Formatting raises textChanged as well as typing does, so both count as a change. The first
// change starts the edit; later ones find it already running.
void TWPEditorForm::letterChanged()
{
    if (m_loading || !m_letters->Active() || m_letters->IsEmpty())
        return;
    m_dirty = true;
    if (!editing())
        m_letters->Edit();
}

// Starts from m_doc so that page, header and footer survive, and replaces only the body with the
// view's HTML. m_doc itself is left as it was loaded.
LetterDocument TWPEditorForm::CurrentLetter() const
{
    LetterDocument out = m_doc;
    SetDocumentHtml(out.body(), WPRichText1->document()->toHtml());
    return out;
}

// Gives a new row its type, mode and an empty letter with the margins and font of the settings.
// The bytes must be in the row before loadLetter, which reads them from there. The page layout is
// asked for last, since it works on the m_doc that loadLetter has just set, and cancelling it
// keeps the margins from the settings. An import skips the question.
void TWPEditorForm::afterInsert()
{
    const TAdminSettings& s = HWDataModule->AdminSettings;
    LetterDocument doc;
    doc.page = NewLetterPage(CustType, s.LetterTop, s.LetterBottom, s.LetterLeft, s.LetterRight);
    doc.body().setDefaultFont(QFont(s.DefaultFontName, s.DefaultFontSize));
    m_letters->FieldByName(QStringLiteral("CustomerType")).SetAsString(QString(CustType));
    m_letters->FieldByName(QStringLiteral("LetterMode")).SetAsInteger(NewLetterMode);
    m_letters->FieldByName(QStringLiteral("Letter")).SetAsBytes(doc.toUtf8());
    loadLetter();
    if (!LoadingFromFile && !IsHeaderOrFooter(CustType))
        PageLayoutExecute();
}

void TWPEditorForm::PageLayoutExecute()
{
    if (!m_letters->Active() || m_letters->IsEmpty())
        return;
    TWPPageForm form(this, m_doc.page);
    // Accepting the dialog without a change leaves the letter untouched and starts no edit.
    if (RunModal(form) != QDialog::Accepted || form.Page() == m_doc.page)
        return;
    // The page lives in m_doc and not in the view, so no textChanged follows. The flag and the
    // edit mode are set by hand, and beforePost then stores the new page.
    m_doc.page = form.Page();
    m_dirty = true;
    if (!editing())
        m_letters->Edit();
}

// Runs before a row is written and can stop the post. The type is set again so that the row stays
// within this window's query.
void TWPEditorForm::beforePost()
{
    m_letters->FieldByName(QStringLiteral("CustomerType")).SetAsString(QString(CustType));
    // Trimmed, so a description of spaces alone is refused too.
    if (m_letters->FieldByName(QStringLiteral("Desc")).AsString().trimmed().isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, QStringLiteral("The letter must have a description entered"), mtError, {mbOK});
        // Raises EAbort, which stops the post. The user has already been told why, so handlers
        // catch it without another message.
        Abort();
    }
    // After a change of description or Exclude alone, the stored letter bytes stay exactly as they
    // were.
    if (m_dirty)
        m_letters->FieldByName(QStringLiteral("Letter")).SetAsBytes(CurrentLetter().toUtf8());
}

// FieldsDlg builds the picker if need be, so the first showing reads the names, and the list and
// the picker offer the same ones. A list that stayed empty is filled again at the next showing.
void TWPEditorForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    setWindowTitle(WPEditorCaption(CustType));
    // The names are read once, as the picker's are.
    if (lbFields->count() == 0)
        lbFields->SetNames(FieldsDlg()->Names());
}

// Qt sends Esc and the window's close button here as well. The window closes only when no edit is
// pending, the post succeeded or the user gave the changes up; any other answer keeps it open.
void TWPEditorForm::reject()
{
    if (editing()) {
        switch (AskSaveChanges(this, QStringLiteral("Save changes?"), mtConfirmation)) {
        case mrYes:
            try {
                // Brings a description still being typed in a grid cell into the row before the
                // row is posted.
                gLetters->CommitEditor();
                HWDataModule->OptimisticPost(*m_letters);
            } catch (const EAbort&) {
                // beforePost has already shown its message, so the window just stays open for the
                // correction.
                return;
            } catch (const std::exception& e) {
                ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
                return;
            }
            break;
        case mrNo:
            m_letters->Cancel();
            break;
        default:
            return;
        }
    }
    QDialog::reject();
}

QStringList TWPEditorForm::PickerNames() const
{
    return PickerFieldNames(CustType.toLatin1(), DefinedClassIDs(), PhraseNames(HWDataModule->dbHollowmere()));
}

// The names are kept as long as the window lives, so a phrase added meanwhile is not offered until
// the editor is opened again.
TPickFields* TWPEditorForm::FieldsDlg()
{
    if (!m_fields) {
        // Has both a Qt parent and a unique_ptr. The unique_ptr deletes it first, and a deleted
        // widget leaves its parent's list, so it is not deleted twice.
        m_fields = std::make_unique<TPickFields>(this);
        m_fields->BeginUpdate();
        for (const QString& name : PickerNames())
            m_fields->AddItem(name);
        m_fields->EndUpdate();
    }
    return m_fields.get();
}

void TWPEditorForm::MergeFieldExecute()
{
    TPickFields* picker = FieldsDlg();
    if (RunModal(*picker) == QDialog::Accepted && !picker->SelectedField().isEmpty()) {
        WPRichText1->insertMergeField(picker->SelectedField());
        WPRichText1->setFocus();
    }
}

void TWPEditorForm::ReplaceExecute()
{
    TReplaceForm form(this, WPRichText1);
    // Settles the size now, because the width is needed below to place the window before it is
    // shown.
    form.adjustSize();
    // At the editor's left, not off the screen.
    QPoint at = mapToGlobal(QPoint(0, 0));
    // With the editor at 300 and a form 400 wide, x would be -100; on a screen whose left edge is
    // 0 it is raised to 0.
    at.rx() -= form.width();
    if (const QScreen* screen = this->screen())
        at.setX(std::max(at.x(), screen->availableGeometry().left()));
    form.move(at);
    RunModal(form);
}

// Copies the stored row by its GUID, so a pending edit would be missing from the copy.
void TWPEditorForm::DuplicateExecute()
{
    if (editing() || m_letters->IsEmpty() || IsHeaderOrFooter(CustType))
        return;
    const QString desc = DuplicateDescription(m_letters->FieldByName(QStringLiteral("Desc")).AsString());
    try {
        const QString guid = DuplicateStandardLetter(HWDataModule->dbHollowmere(),
                                                     m_letters->FieldByName(QStringLiteral("GUID")).AsString(), desc);
        // The copy is made in the database, past this dataset, so the rows are read again before
        // it can be found. It is looked up by GUID because descriptions need not be unique.
        m_letters->Refresh();
        m_letters->Locate(QStringLiteral("GUID"), guid);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
    }
    updateActions();
}

void TWPEditorForm::ExportExecute()
{
    if (editing() || m_letters->IsEmpty())
        return;
    const QString target = ChooseSaveFileName(this, QStringLiteral("Export"), QStringLiteral("Letter.rtf"),
                                              QStringLiteral("Rich Text Files (*.rtf)"), QStringLiteral("rtf"));
    if (target.isEmpty())
        return;
    TWaitCursor wait;
    QString error;
    // Takes the bytes from the row, which match the view because no edit is pending.
    if (!WriteRtfLetter(m_letters->FieldByName(QStringLiteral("Letter")).AsBytes(), target, &error))
        ShowMessageDlg(this, error, mtError, {mbOK});
}

void TWPEditorForm::ImportExecute()
{
    if (editing() || !m_letters->Active())
        return;
    const QString path = ChooseOpenFileName(this, QStringLiteral("Import"), QString(), QStringLiteral("RTF files (*.rtf)"));
    if (path.isEmpty())
        return;
    QByteArray html;
    QString error;
    {
        TWaitCursor wait;
        // The file is read before a row is added, so an unreadable one leaves the list as it was.
        if (!ReadRtfLetter(path, &html, &error)) {
            ShowMessageDlg(this, error, mtError, {mbOK});
            return;
        }
    }
    // Must be set before Append: afterInsert runs inside that call and would otherwise open the
    // page layout window.
    LoadingFromFile = true;
    try {
        m_letters->Append();
        // Picks up the empty letter that afterInsert has just stored, so the import keeps the page
        // and margins of the settings and replaces only the body.
        LetterDocument doc = LetterDocument::fromUtf8(m_letters->FieldByName(QStringLiteral("Letter")).AsBytes());
        SetDocumentHtml(doc.body(), QString::fromUtf8(html));
        m_letters->FieldByName(QStringLiteral("Letter")).SetAsBytes(doc.toUtf8());
        m_letters->FieldByName(QStringLiteral("Desc")).SetAsString(ImportDescription(path));
        // The view still shows the empty letter from afterInsert. Loading again shows the imported
        // text and leaves m_dirty false, so beforePost does not overwrite the bytes set above.
        loadLetter();
        HWDataModule->OptimisticPost(*m_letters);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // Takes the unposted row out again, so a failed import does not leave the list in the
        // middle of an insert.
        if (editing())
            m_letters->Cancel();
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
    }
    // Both handlers fall through to here, so the next letter added by hand is asked for its page
    // layout again.
    LoadingFromFile = false;
    updateActions();
}

} // namespace hlm::letters
