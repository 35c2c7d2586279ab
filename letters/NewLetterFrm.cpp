/*
 * Runs the dialog that merges a chosen standard letter for one recipient at a time and offers the
 * result for e-mail, text message, print and labels. Recipients sit in an in-memory table behind a
 * grid, and the focused row, or the batch row while a batch runs, decides whose values go into the
 * letter. Choosing a letter reloads the stored text and merges it, while moving to another
 * recipient merges the document already in the editor. Both paths end in updateActions, which
 * works out the enabled actions from the rows, the letter, the last merge and the batch flag.
 * m_merging, m_settingRows and BatchProcessing keep the form's own writes from being handled as
 * the user's.
 */
#include "letters/NewLetterFrm.h"

#include "letters/FormatBar.h"
#include "platform/db/DbError.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/LetterDocument.h"
#include "platform/text/SpellHighlighter.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/RibbonIcons.h"
#include "shell/clients/ContactEntries.h"
#include "shell/common/HWRichEdit.h"
#include "shell/common/LetterTextEdit.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/ClientNames.h"
#include "shell/record/LetterListShape.h"
#include "shell/data/DataModule.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace hlm::letters {

// Holds the resolver that handlerFor falls back on when the setup supplies no Resolve function.
// The user and the VAT rate are handed over once, at construction.
class TNewLetterForm::Resolver {
public:
    Resolver(QSqlDatabase& db, TMergeUser user, double vat) : resolver(db, std::move(user), vat) {}
    TMergeResolver resolver;
};

// Gathers the settings from the running program. Without a data module the branch, company name
// and spell checking keep their defaults, so a caller can still build the form. TempFolder is
// copied from the mail setup and so must follow it.
TNewLetterSetup TNewLetterSetup::FromProgram()
{
    TNewLetterSetup s;
    s.Mail = TMailEditorSetup::FromProgram();
    s.Text = TTextMessageSetup::FromProgram();
    s.TempFolder = s.Mail.TempFolder;
    if (HWDataModule) {
        s.BranchMnem = HWDataModule->Branch.ThisBranchRef;
        s.CompanyName = HWDataModule->AdminSettings.CompanyName;
        s.SpellChecking = HWDataModule->AdminSettings.DoSpellChecking;
    }
    return s;
}

namespace {

// The order is a contract: fillRecipients pairs these names by position with its list of values,
// so a field added here needs its value at the same place there. The longest name has 20
// characters and fits the 24 bytes with its terminator.
constexpr char RowFields[][24] = {"RecIndex", "Include", "Sent", "NameAndAddressString", "EmailAddress",
                                  "Mobile", "Type", "ProspGUID", "HouseGUID", "ClientGUID"};

} // namespace

// The build steps depend on each other: the ribbon takes actions that must already exist, and the
// recipients and letters go into a grid and a combo box made by buildLayout. The change
// subscription comes last, so recipientsChanged meets a finished form.
TNewLetterForm::TNewLetterForm(QWidget* owner, const TNewLetterRequest& request, TNewLetterSetup setup)
    : QDialog(owner), Caller(CallerOf(request)), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("NewLetterForm"));
    setWindowTitle(QStringLiteral("Communications"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // A Resolve function in the setup takes precedence, and then no resolver is made. With neither
    // that function nor a data module, handlerFor returns empty text for the fields it cannot fill
    // from the contact.
    if (!m_setup.Resolve && HWDataModule)
        m_resolver = std::make_unique<Resolver>(
            m_session.db(), TMergeUser{HWDataModule->Session.LoginGUID, HWDataModule->Session.LoginUserName},
            HWDataModule->Branch.ThisVATRate);
    buildActions();
    buildLayout();
    fillDocuments();
    if (m_setup.SpellChecking && HWDataModule)
        new TSpellHighlighter(StandardLetter->document(), &HWDataModule->AddictSpell());
    fillRecipients();
    fillLetters();
    // Makes ChooseLetter skip clearSent, so Sent marks that came with the recipients survive the
    // opening of the form.
    FirstLetter = true;
    if (!m_letters.isEmpty()) {
        const QString wanted = NormaliseGuid(request.letterGUID);
        // The requested letter counts only if it is among those offered to this caller; otherwise
        // the first in the list is taken. The GUID is normalised before the comparison.
        const bool offered = std::any_of(m_letters.cbegin(), m_letters.cend(),
                                         [&](const TStandardLetter& l) { return l.GUID == wanted; });
        ChooseLetter(offered ? wanted : m_letters.first().GUID);
    }
    FirstLetter = false;
    // focusedRowChanged is called directly as well, so the first recipient's contact numbers load
    // whether or not the grid reports a change of focus.
    if (!m_rows.IsEmpty()) {
        gSearch->ExpandAll();
        FocusRecipient(0);
        focusedRowChanged(0);
    }
    updateActions();
    resize(1000, 700);
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& changes) { recipientsChanged(changes); });
}

// Files listed in m_tempFiles stay on disk for as long as the form lives and are removed here. A
// file that cannot be removed is passed over silently.
TNewLetterForm::~TNewLetterForm()
{
    for (const QString& file : std::as_const(m_tempFiles))
        QFile::remove(file);
}

// --- recipients ------------------------------------------------------------------------

void TNewLetterForm::fillRecipients()
{
    // The tick columns become booleans, RecIndex and Type integers and the remaining fields
    // strings. The fields must be added before CreateDataSet.
    for (const char* f : RowFields) {
        const QString name = QLatin1String(f);
        const TFieldType type = name == QLatin1String("Include") || name == QLatin1String("Sent") ? ftBoolean
                                : name == QLatin1String("RecIndex") || name == QLatin1String("Type") ? ftInteger
                                                                                                   : ftString;
        m_rows.AddField(name, type);
    }
    m_rows.CreateDataSet();
    const QList<TRecipient> rows = ReadRecipients(m_session.db(), Caller);
    for (int i = 0; i < rows.size(); ++i) {
        const TRecipient& r = rows[i];
        m_rows.Append();
        // RecIndex is the position in the list, counted from 0. It serves as the grid's key
        // because a client GUID need not be unique among the rows.
        const QVariantList values{i, r.Include, r.Sent, r.NameAndAddressString, r.EmailAddress, r.Mobile, r.Type,
                                  r.ProspGUID, r.HouseGUID, r.ClientGUID};
        for (int f = 0; f < values.size(); ++f)
            m_rows.FieldByName(QLatin1String(RowFields[f])).SetValue(values[f]);
        m_rows.Post();
    }
    m_rows.First();
}

// Takes a copy of the rows in table order, so an index in the result is also the row number that
// setSent and SetInclude expect. Callers can loop over it while they write to the table.
QList<TRecipient> TNewLetterForm::Recipients() const
{
    QList<TRecipient> out;
    const int n = m_rows.LoadedRowCount();
    for (int i = 0; i < n; ++i)
        out << recipient(i);
    return out;
}

// A row outside the table, such as -1 when nothing is focused, gives a default recipient instead
// of an error.
TRecipient TNewLetterForm::recipient(int row) const
{
    TRecipient r;
    if (row < 0 || row >= m_rows.LoadedRowCount())
        return r;
    const auto at = [&](const char* f) { return m_rows.ValueAt(row, m_rows.FieldIndex(QLatin1String(f))); };
    r.Include = at("Include").toBool();
    r.Sent = at("Sent").toBool();
    r.NameAndAddressString = at("NameAndAddressString").toString();
    r.EmailAddress = at("EmailAddress").toString();
    r.Mobile = at("Mobile").toString();
    r.Type = at("Type").toInt();
    r.ProspGUID = at("ProspGUID").toString();
    r.HouseGUID = at("HouseGUID").toString();
    r.ClientGUID = at("ClientGUID").toString();
    return r;
}

int TNewLetterForm::NumIncludes() const
{
    int n = 0;
    for (const TRecipient& r : Recipients())
        n += r.Include ? 1 : 0;
    return n;
}

int TNewLetterForm::FocusedRecipient() const
{
    return gSearch->FocusedRow();
}

// The row whose values LoadLetter merges. During a batch it follows BatchRow, so the grid's focus
// need not move from letter to letter.
int TNewLetterForm::currentRow() const
{
    return BatchProcessing ? BatchRow : FocusedRecipient();
}

void TNewLetterForm::FocusRecipient(int row)
{
    gSearch->FocusRow(row);
}

namespace {

// Marks are set by moving the table to the row; the focus goes back after.
template <class F>
void atRow(TMemTable& rows, int row, bool* setting, F&& write)
{
    // Record numbers count from 1 and rows from 0. With the table on record 2, a write to row 4
    // moves to record 5, posts, and returns to record 2. The guard restores the position before it
    // clears the flag, so the move back is as quiet as the move out, and it also runs if the write
    // throws. Calls must not be nested, since the inner one would clear the flag too early.
    const int keep = rows.RecNo();
    *setting = true;
    const auto done = qScopeGuard([&] {
        if (keep > 0)
            rows.SetRecNo(keep);
        *setting = false;
    });
    rows.SetRecNo(row + 1);
    rows.Edit();
    write();
    rows.Post();
}

} // namespace

// Leaves the actions alone, because Sent plays no part in whether they are enabled.
void TNewLetterForm::setSent(int row, bool sent)
{
    atRow(m_rows, row, &m_settingRows, [&] { m_rows.FieldByName(QStringLiteral("Sent")).SetAsBoolean(sent); });
}

// The write is made with m_settingRows on, which silences the AfterPost handler, so the actions
// have to be updated here.
void TNewLetterForm::SetInclude(int row, bool include)
{
    atRow(m_rows, row, &m_settingRows, [&] { m_rows.FieldByName(QStringLiteral("Include")).SetAsBoolean(include); });
    updateActions();
}

void TNewLetterForm::IncHeaderClick()
{
    const QList<TRecipient> rows = Recipients();
    if (rows.isEmpty())
        return;
    // The first row decides for the whole list: ticks of yes, no, yes all become no, and no, yes,
    // yes all become yes.
    const bool include = !rows.first().Include;
    for (int i = 0; i < rows.size(); ++i)
        SetInclude(i, include);
}

void TNewLetterForm::clearSent()
{
    const QList<TRecipient> rows = Recipients();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].Sent)
            setSent(i, false);
}

// Merges the letter for the newly focused recipient and shows that recipient's numbers. Moves made
// by atRow or during a batch are ignored, as is a negative row. LoadLetter finds its recipient
// through currentRow, not through sourceRow, so the grid's focus must already be on the new row.
// The contacts are refreshed even if the merge fails.
void TNewLetterForm::focusedRowChanged(int sourceRow)
{
    if (m_settingRows || BatchProcessing || sourceRow < 0)
        return;
    LoadLetter(false);
    refreshContacts(recipient(sourceRow));
    updateActions();
}

// Reads the recipients again after a change to clients or telephones and copies over only the
// address, e-mail and mobile. Include and Sent keep what the user has set, and rows are neither
// added nor removed. Changes that arrive during a batch are ignored, so the rows stay steady while
// it runs.
void TNewLetterForm::recipientsChanged(const db::ChangeSet& changes)
{
    if (BatchProcessing || !(changes.touches(QStringLiteral("Clients")) || changes.touches(QStringLiteral("Telephones"))))
        return;
    QHash<QString, TRecipient> fresh;
    // Rows are matched by client GUID. If a client appears twice in the fresh list, the later
    // entry replaces the earlier one.
    for (const TRecipient& r : ReadRecipients(m_session.db(), Caller))
        fresh.insert(r.ClientGUID, r);
    const QList<TRecipient> rows = Recipients();
    for (int i = 0; i < rows.size(); ++i) {
        const auto it = fresh.constFind(rows[i].ClientGUID);
        // A client no longer in the fresh list keeps the old details, and an unchanged row is not
        // written at all.
        if (it == fresh.cend() || (it->NameAndAddressString == rows[i].NameAndAddressString &&
                                   it->EmailAddress == rows[i].EmailAddress && it->Mobile == rows[i].Mobile))
            continue;
        atRow(m_rows, i, &m_settingRows, [&] {
            m_rows.FieldByName(QStringLiteral("NameAndAddressString")).SetAsString(it->NameAndAddressString);
            m_rows.FieldByName(QStringLiteral("EmailAddress")).SetAsString(it->EmailAddress);
            m_rows.FieldByName(QStringLiteral("Mobile")).SetAsString(it->Mobile);
        });
    }
    if (FocusedRecipient() >= 0)
        refreshContacts(recipient(FocusedRecipient()));
    updateActions();
}

// Builds one list of numbers from three clients: the party found for the house, the party found
// for the prospect, and the recipient.
void TNewLetterForm::refreshContacts(const TRecipient& row)
{
    QSqlDatabase& db = m_session.db();
    const SqlFragment q = BuildContactNumbersSQL(GetPartyClientGUID(db, 'V', row.HouseGUID),
                                                 GetPartyClientGUID(db, 'P', row.ProspGUID), row.ClientGUID, false);
    // The grid must let go of the old query before the next assignment destroys it. It is attached
    // again only once the new query is open.
    gTels->SetDataSet(nullptr);
    qTelephones = std::make_unique<TQuery>(db, q.text);
    qTelephones->SetParams(q.params);
    qTelephones->Open();
    gTels->SetDataSet(qTelephones.get());
}

// --- letters ---------------------------------------------------------------------------

void TNewLetterForm::fillLetters()
{
    m_letters = ReadLetters(m_session.db(), Caller);
    m_grouped = LettersSql(Caller).Grouped;
    if (m_grouped)
        gSearch->GroupBy(QStringLiteral("Type"));
    gSearch->SetColumnVisible(QStringLiteral("Type"), false);
    // Adding the first item to an empty combo box selects it and emits currentIndexChanged, which
    // would call ChooseLetter and merge too early. The index then goes back to -1, so that nothing
    // is selected until the constructor chooses.
    const QSignalBlocker quiet(cbFindLetter);
    for (const TStandardLetter& l : std::as_const(m_letters))
        cbFindLetter->addItem(l.Desc, l.GUID);
    cbFindLetter->setCurrentIndex(-1);
}

// Null when no letter is chosen. The pointer leads into m_letters and holds only until that list
// is filled again.
const TStandardLetter* TNewLetterForm::currentLetter() const
{
    return m_letterIndex >= 0 && m_letterIndex < m_letters.size() ? &m_letters[m_letterIndex] : nullptr;
}

// Reached from the combo box and from the constructor. An unknown GUID changes nothing, so the
// current letter stays. Picking a letter loads the stored text anew, which drops edits made in the
// editor.
void TNewLetterForm::ChooseLetter(const QString& guid)
{
    int index = -1;
    for (int i = 0; i < m_letters.size(); ++i)
        if (m_letters[i].GUID == guid)
            index = i;
    if (index < 0)
        return;
    m_letterIndex = index;
    LetterName = m_letters[index].Desc;
    {
        // Without the blocker, setting the index would emit the change signal and enter this
        // method a second time.
        const QSignalBlocker quiet(cbFindLetter);
        cbFindLetter->setCurrentIndex(cbFindLetter->findData(guid));
    }
    // Sent marks speak of the letter chosen before, so they are cleared when another one is
    // picked.
    if (!FirstLetter)
        clearSent();
    LoadLetter(true);
    updateActions();
}

// Moves the first paragraph with the subject marker out of the body into m_subjectHtml, where
// subjectFor can merge it for each recipient. The search is case-sensitive and tries one spelling
// through the whole letter before the other. Without a marker m_subjectHtml stays empty and the
// body is untouched.
void TNewLetterForm::takeSubjectParagraph()
{
    m_subjectHtml.clear();
    QTextDocument* doc = StandardLetter->document();
    QTextBlock found;
    for (const char* marker : {"{EmailSubject:", "{EMAILSUBJECT:"}) {
        for (QTextBlock b = doc->begin(); b.isValid() && !found.isValid(); b = b.next())
            if (b.text().contains(QLatin1String(marker)))
                found = b;
        if (found.isValid())
            break;
    }
    if (!found.isValid())
        return;
    QTextCursor c(doc);
    c.setPosition(found.position());
    // A block's length includes its closing break, so one is taken off to select only the text. A
    // paragraph of 20 characters at position 50 has length 21 and is selected from 50 to 70.
    c.setPosition(found.position() + found.length() - 1, QTextCursor::KeepAnchor);
    m_subjectHtml = c.selection().toHtml();
    // The paragraph goes with its own break.
    if (found.next().isValid()) {
        // In the same example the next paragraph starts at 71, so 50 to 71 is removed and no empty
        // line is left behind.
        c.setPosition(found.position());
        c.setPosition(found.next().position(), QTextCursor::KeepAnchor);
    } else if (found.previous().isValid()) {
        // The last paragraph has no following break to take, so the one before it goes instead: 49
        // to 70. If the paragraph is the only one, just its text is removed.
        c.setPosition(found.position() - 1);
        c.setPosition(found.position() + found.length() - 1, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
}

// Returns a function that looks up merge fields for one recipient. Contact fields are tried first
// where the calling form uses them, then the setup's Resolve function or, failing that, the form's
// own resolver. A name nobody knows becomes empty text. The context is built once and copied into
// the function, but the form and its database are only referred to, so it must not outlive the
// form.
MergeHandler TNewLetterForm::handlerFor(const TRecipient& row)
{
    QSqlDatabase& db = m_session.db();
    const TMergeContext context = MergeContextFor(db, Caller, row, m_setup.BranchMnem);
    const bool contact = UsesContactFamily(Caller.CallingForm);
    const QString client = row.ClientGUID;
    return [this, &db, context, contact, client](const QString& name) -> MergeValue {
        if (contact) {
            if (std::optional<MergeValue> v = ResolveContactField(db, name, client))
                return *v;
        }
        std::optional<MergeValue> v;
        if (m_setup.Resolve)
            v = m_setup.Resolve(name, context);
        else if (m_resolver)
            v = m_resolver->resolver.ResolveMergeField(name, context);
        return v ? *v : MergeValue::plain(QString());
    };
}

// Merges the subject in a document of its own, so the letter in the editor is not touched. It uses
// the handler it is given, which lets LoadLetter collect subject fields together with those of the
// body.
QString TNewLetterForm::subjectFor(const MergeHandler& handler)
{
    QTextDocument subject;
    SetDocumentHtml(subject, m_subjectHtml);
    // "{EmailSubject: text}" is usually written with a space after the colon.
    return ExtractEmailSubject(
               subject, [&](QTextDocument& d) { MergeLetter(d, handler); }, m_setup.CompanyName)
        .trimmed();
}

// With force the stored letter replaces the editor's text; without it the current document is
// merged again for the current recipient. Returns false only when a merge throws, and true when no
// letter is chosen, as there was nothing to do. LetterChanged is reset either way.
bool TNewLetterForm::LoadLetter(bool force)
{
    const TStandardLetter* letter = currentLetter();
    if (!letter)
        return true;
    LetterChanged = false;
    QTextDocument* doc = StandardLetter->document();
    if (force) {
        // Keeps the textChanged handler from treating the loaded text as an edit by the user.
        m_merging = true;
        const auto done = qScopeGuard([this] { m_merging = false; });
        const LetterDocument stored = LetterDocument::fromUtf8(letter->Letter);
        // The editor holds only the body. Page settings, header and footer are kept aside here,
        // and mergedLetter joins them to the body again.
        m_page = stored.page;
        m_headerHtml = stored.headerHtml;
        m_footerHtml = stored.footerHtml;
        SetDocumentHtml(*doc, stored.body().toHtml());
        takeSubjectParagraph();
        // Undo must not bring back the previous letter or the subject paragraph just taken out.
        doc->clearUndoRedoStacks();
    }
    try {
        // Every value is read before the letter changes: a failure leaves the
        // letter as it was, never half merged for another recipient.
        const MergeHandler resolve = handlerFor(recipient(currentRow()));
        // Values are remembered by name, so a field used three times in the letter and once in the
        // subject is looked up once. An empty value counts as found and is not looked up again.
        QHash<QString, MergeValue> values;
        const MergeHandler collect = [&](const QString& name) {
            if (!values.contains(name))
                values.insert(name, resolve(name));
            return values.value(name);
        };
        // The trial merge runs on a clone, and its real purpose is to make the handler ask for the
        // fields the letter uses. An exception here leaves the editor's document alone.
        std::unique_ptr<QTextDocument> probe(doc->clone());
        MergeLetter(*probe, collect);
        const QString subject = subjectFor(collect);
        m_merging = true;
        const auto done = qScopeGuard([this] { m_merging = false; });
        // The second merge takes its values from the collected ones, so it does no further
        // lookups. The new subject is stored only after it succeeds.
        MergeLetter(*doc, [&](const QString& name) { return values.value(name); });
        EmailSubject = subject;
        m_mergeFailed = false;
    } catch (const std::exception& e) {
        // Turns off the actions for the selected recipient until a later merge succeeds. During a
        // batch no message is shown, so the false result is the caller's sign that this recipient
        // failed.
        m_mergeFailed = true;
        updateActions();
        if (!BatchProcessing)
            ShowMessageDlg(this, QStringLiteral("The letter could not be merged for %1: %2")
                                     .arg(recipient(currentRow()).NameAndAddressString, QString::fromUtf8(e.what())),
                           mtError, {mbOK});
        return false;
    }
    // Only a freshly loaded letter starts at the top. Moving between recipients leaves the user's
    // place in the text alone.
    if (force) {
        QTextCursor start(doc);
        StandardLetter->setTextCursor(start);
    }
    updateActions();
    return true;
}

LetterDocument TNewLetterForm::mergedLetter() const
{
    LetterDocument letter = LetterDocument::fromHtml(StandardLetter->document()->toHtml());
    letter.page = m_page;
    letter.headerHtml = m_headerHtml;
    letter.footerHtml = m_footerHtml;
    return letter;
}

// --- actions ---------------------------------------------------------------------------

void TNewLetterForm::updateActions()
{
    // Updates may be asked for before the actions and the grid exist, and there is nothing to set
    // then.
    if (!aEmailApplicant || !gSearch)
        return;
    const QList<TRecipient> rows = Recipients();
    const int n = int(rows.size());
    const int includes = NumIncludes();
    // Nothing goes to a recipient whose letter could not be merged.
    const bool hasRow = n > 0 && currentLetter() && !m_mergeFailed;
    // Batch actions need at least two rows and two ticks. With three recipients and one tick they
    // stay off, while the address labels, which need a single tick, are on. A failed merge does
    // not count here, since it concerns only the recipient on show.
    const bool many = n >= 2 && includes > 1 && currentLetter();
    const bool texts = m_setup.Text.Account.complete();
    const int focused = FocusedRecipient();
    const QString mobile = focused >= 0 ? rows.value(focused).Mobile : QString();
    const bool idle = !BatchProcessing;
    aEmailApplicant->setEnabled(idle && hasRow);
    aEmailAllApplicants->setEnabled(idle && many);
    // A text to the selected recipient needs a complete text account and a mobile number that is
    // more than blanks.
    aTextApplicant->setEnabled(idle && texts && hasRow && !mobile.trimmed().isEmpty());
    aTextAllApplicants->setEnabled(idle && texts && many);
    aPrintLetter->setEnabled(idle && hasRow);
    aPrintAll->setEnabled(idle && many);
    aAddressLabels->setEnabled(idle && n > 0 && includes > 0);
    // The label window belongs to another module, so its action is offered only if something is
    // registered for the request.
    aLabel->setEnabled(idle && hasRow && Registered<TLetterLabelRequest>());
    aSaveDraft->setEnabled(idle && LetterChanged && hasRow);
    aClearAttachments->setEnabled(!ExternalAttachmentList.isEmpty());
    cbFindLetter->setEnabled(idle);
    gSearch->SetReadOnly(!idle);
}

// A running batch still uses the form, so it may not close until the batch ends.
void TNewLetterForm::closeEvent(QCloseEvent* event)
{
    if (BatchProcessing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The Escape key calls reject without going through closeEvent, so the batch check is needed here
// too.
void TNewLetterForm::reject()
{
    if (!BatchProcessing)
        QDialog::reject();
}

// Creates the actions and menus that buildLayout puts on the ribbon. The handlers reach the editor
// through the form when they are triggered, which is why they can be set up before StandardLetter
// exists.
void TNewLetterForm::buildActions()
{
    const auto action = [this](const char* name, const QString& caption, const QString& icon, auto slot) {
        auto* a = new QAction(BuiltInIcon(icon), caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    aSaveDraft = action("aSaveDraft", QStringLiteral("Save as Draft"), QStringLiteral("document-save"),
                        [this] { SaveDraftLetter(); });
    aPageLayout = action("aPageLayout", QStringLiteral("Page Layout"), QStringLiteral("document-properties"),
                         [this] { pageLayout(); });
    aHyperlink = action("aHyperlink", QStringLiteral("Hyperlink"), QStringLiteral("emblem-symbolic-link"), [this] { insertHyperlink(); });
    aImage = action("aImage", QStringLiteral("Image"), QStringLiteral("image-x-generic"), [this] { insertImage(); });
    aPhrase = action("aPhrase", QStringLiteral("Phrase"), QStringLiteral("accessories-text-editor"), [this] {
        PopupMenu->popup(StandardLetter->mapToGlobal(StandardLetter->rect().center()));
    });
    aEmailApplicant = action("aEmailApplicant", QStringLiteral("Selected"), QStringLiteral("mail-message-new"),
                             [this] { EmailSelected(); });
    aEmailAllApplicants = action("aEmailAllApplicants", QStringLiteral("All"), QStringLiteral("mail-send-receive"),
                                 [this] { EmailAllIncluded(); });
    cbNoDupes = new QAction(QStringLiteral("No Dupes"), this);
    cbNoDupes->setObjectName(QStringLiteral("cbNoDupes"));
    cbNoDupes->setCheckable(true);
    cbAsAttachment = new QAction(QStringLiteral("Send as"), this);
    cbAsAttachment->setObjectName(QStringLiteral("cbAsAttachment"));
    cbAsAttachment->setCheckable(true);
    cbAsAttachment->setToolTip(QStringLiteral("Send the letter as a PDF attachment with an empty e-mail body"));
    aTextApplicant = action("aTextApplicant", QStringLiteral("Selected"), QStringLiteral("internet-group-chat"), [this] { TextSelected(); });
    aTextAllApplicants = action("aTextAllApplicants", QStringLiteral("All"), QStringLiteral("internet-group-chat"),
                                [this] { TextAllIncluded(); });
    aPrintLetter = action("aPrintLetter", QStringLiteral("Selected"), QStringLiteral("document-print"),
                          [this] { PrintSelected(); });
    aPrintAll = action("aPrintAll", QStringLiteral("All"), QStringLiteral("document-print"), [this] { PrintAll(); });
    aAddressLabels = action("aAddressLabels", QStringLiteral("Labels"), QStringLiteral("x-office-address-book"),
                            [this] { AddressLabels(); });
    aLabel = action("aLabel", QStringLiteral("Label"), QStringLiteral("x-office-address-book"), [this] {
        // The request carries the whole letter and, separately, the selected part, which is empty
        // when nothing is selected.
        OpenModal(this, TLetterLabelRequest{.owner = this,
                                            .letterHtml = StandardLetter->document()->toHtml(),
                                            .selectionHtml = StandardLetter->textCursor().hasSelection()
                                                                 ? StandardLetter->textCursor().selection().toHtml()
                                                                 : QString()});
    });
    aAttachFile = action("aAttachFile", QStringLiteral("Attach..."), QStringLiteral("list-add"), [this] { attachFile(); });
    aClearAttachments = action("aClearAttachments", QStringLiteral("Clear Attachments"), QStringLiteral("edit-delete"),
                               [this] { clearAttachments(); });
    AttachMenu = new QMenu(this);
    DocumentsMenu = new QMenu(QStringLiteral("Documents"), this);
    DocumentsMenu->setObjectName(QStringLiteral("cbStoredDocs"));
    refreshAttachMenu();

    PopupMenu = new QMenu(this);
    QStringList items{QStringLiteral("¼"), QStringLiteral("½"), QStringLiteral("¾"), QStringLiteral("Bullet")};
    // Phrases are read once, while the form is built, so one added later appears the next time the
    // form is opened. They follow the fixed symbols in the menu.
    items << sql::firstColumn(m_session.db(), QStringLiteral("SELECT PhraseName FROM Phrases ORDER BY PhraseName"));
    for (const QString& item : std::as_const(items))
        PopupMenu->addAction(QString(item).replace(QLatin1Char('&'), QStringLiteral("&&")), this,
                             [this, item] { InsertSymbolOrPhrase(item, StandardLetter); });
}

void TNewLetterForm::buildLayout()
{
    ribbon = new Ribbon(this);
    RibbonTab* tab = ribbon->addTab(QStringLiteral("Communications"));
    RibbonGroup* file = tab->addGroup(QStringLiteral("File"));
    file->addLargeButton(aSaveDraft);
    file->addSmallButton(aPageLayout);
    RibbonGroup* insert = tab->addGroup(QStringLiteral("Insert"));
    for (QAction* a : {aHyperlink, aImage, aPhrase})
        insert->addSmallButton(a);
    RibbonGroup* email = tab->addGroup(QStringLiteral("Email"));
    email->addLargeButton(aEmailApplicant);
    email->addLargeButton(aEmailAllApplicants);
    email->addLargeMenuButton(QStringLiteral("Attach"), BuiltInIcon(QStringLiteral("list-add")), AttachMenu);
    email->addSmallButton(cbNoDupes);
    email->addSmallButton(cbAsAttachment);
    RibbonGroup* print = tab->addGroup(QStringLiteral("Print"));
    print->addLargeButton(aPrintLetter);
    print->addLargeButton(aPrintAll);
    print->addSmallButton(aAddressLabels);
    print->addSmallButton(aLabel);
    RibbonGroup* text = tab->addGroup(QStringLiteral("Text"));
    text->addLargeButton(aTextApplicant);
    text->addLargeButton(aTextAllApplicants);

    gSearch = new TGrid(this);
    gSearch->setObjectName(QStringLiteral("gSearch"));
    gSearch->SetSwallowInsertDelete(true);
    gSearch->SetColumnsMovable(false);
    TGridColumn name = TGridColumn::Field(QStringLiteral("NameAndAddressString"), QStringLiteral("NameAndAddressString"),
                                          QStringLiteral("Name and Address"));
    name.ReadOnly = true;
    name.Width = 260;
    const auto hidden = [](const QString& field, const QString& caption) {
        TGridColumn c = TGridColumn::Field(field, field, caption);
        c.Visible = false;
        c.ReadOnly = true;
        return c;
    };
    TGridColumn type = hidden(QStringLiteral("Type"), QStringLiteral("Type"));
    // Type 0 reads as Primary and any other value as Secondary.
    type.OnGetText = [](const QVariant& v) { return v.toInt() == 0 ? QStringLiteral("Primary") : QStringLiteral("Secondary"); };
    TGridColumn client = hidden(QStringLiteral("ClientGUID"), Caller.CaptToUse);
    gSearch->SetColumns({CountedTickColumn(QStringLiteral("Include"), QStringLiteral("Include"), QStringLiteral("Inc"), 64, true),
                         CountedTickColumn(QStringLiteral("Sent"), QStringLiteral("Sent"), QStringLiteral("Sent"), 40, false),
                         name,
                         hidden(QStringLiteral("EmailAddress"), QStringLiteral("App Email Address")),
                         hidden(QStringLiteral("Mobile"), QStringLiteral("App Mobile")), type,
                         hidden(QStringLiteral("ProspGUID"), QStringLiteral("ProspGUID")),
                         hidden(QStringLiteral("HouseGUID"), QStringLiteral("HouseGUID")), client});
    gSearch->SetKeyField(QStringLiteral("RecIndex"));
    gSearch->SetNoRowsText(QStringLiteral("<No Recipients>"));
    // The table is attached while it is still empty; fillRecipients creates its fields and rows
    // later.
    gSearch->SetDataSet(&m_rows);
    connect(gSearch, &TGrid::FocusedRowChanged, this, &TNewLetterForm::focusedRowChanged);
    connect(gSearch->View()->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        // The column is found by name, so the header click still works if the order of the columns
        // changes.
        if (gSearch->Model()->columnIndex(QStringLiteral("Include")) == section)
            IncHeaderClick();
    });
    // Handles ticks made by the user in the grid. Writes through atRow are skipped, and their
    // callers update the actions themselves where needed.
    m_rows.AfterPost = [this](TDataSet&) {
        if (!m_settingRows)
            updateActions();
    };

    gTels = new TGrid(this);
    gTels->setObjectName(QStringLiteral("gTels"));
    gTels->SetColumns(ContactNumberColumns(false));
    gTels->SetReadOnly(true);
    gTels->SetSwallowInsertDelete(true);
    // The query is passed as a function because refreshContacts replaces it for each recipient,
    // and a stored pointer would soon lead to a destroyed one.
    ConnectContactClicks(gTels, this, [this] { return static_cast<TDataSet*>(qTelephones.get()); },
                         [this] {
                             // The house takes precedence over the prospect, and the leading
                             // letter tells the two apart. With neither, the key is empty.
                             if (!Caller.HouseGUID.isEmpty())
                                 return QStringLiteral("V") + Caller.HouseGUID;
                             return Caller.ProspGUID.isEmpty() ? QString() : QStringLiteral("P") + Caller.ProspGUID;
                         });

    cbFindLetter = new QComboBox(this);
    cbFindLetter->setObjectName(QStringLiteral("cbFindLetter"));
    cbFindLetter->setFixedWidth(360);
    connect(cbFindLetter, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that nothing is selected and must not reach ChooseLetter.
        if (index >= 0)
            ChooseLetter(cbFindLetter->itemData(index).toString());
    });
    SendAllPB = new QProgressBar(this);
    SendAllPB->setObjectName(QStringLiteral("SendAllPB"));
    SendAllPB->setRange(0, 100);
    SendAllPB->setVisible(false);

    StandardLetter = new TLetterTextEdit(this);
    StandardLetter->setObjectName(QStringLiteral("StandardLetter"));
    StandardLetter->setLineWrapMode(QTextEdit::WidgetWidth);
    connect(StandardLetter, &QTextEdit::textChanged, this, [this] {
        // Only the first edit after a load or merge gets through, so typing does not update the
        // actions at every key. Changes made by a merge or a batch are not the user's and do not
        // enable the draft.
        if (!LetterChanged && !m_merging && !BatchProcessing) {
            LetterChanged = true;
            updateActions();
        }
    });
    FormatBar = new TFormatBar(StandardLetter, this);
    StandardLetter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StandardLetter, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click on a link opens the link for editing. The usual menu appears elsewhere, or
        // when EditHyperlink returns false.
        if (!StandardLetter->anchorAt(at).isEmpty() && EditHyperlink(StandardLetter->cursorForPosition(at).position()))
            return;
        // The caller owns the standard menu, and exec waits until it closes, so it can be
        // destroyed on leaving the handler.
        std::unique_ptr<QMenu> menu(StandardLetter->createStandardContextMenu(at));
        menu->exec(StandardLetter->viewport()->mapToGlobal(at));
    });

    auto* bar = new QHBoxLayout;
    auto* letterLabel = new QLabel(QStringLiteral("&Letter"), this);
    letterLabel->setBuddy(cbFindLetter);
    bar->addWidget(letterLabel);
    bar->addWidget(cbFindLetter);
    bar->addWidget(SendAllPB, 1);
    bar->addStretch();
    QSplitter* split = LetterListSplitter(this, gSearch, gTels, bar, {FormatBar, StandardLetter});
    // Extra width goes to the letter when the window grows. The starting sizes add up to the 1000
    // pixels the constructor asks for.
    split->setStretchFactor(1, 1);
    split->setSizes({340, 660});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ribbon);
    layout->addWidget(split, 1);
}

} // namespace hlm::letters
