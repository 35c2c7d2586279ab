/*
 * Edits a property's particulars (version, dates, status and two formatted texts) and makes or
 * opens the documents that go with them. Choosing a Word template saves the row, then uses the
 * first route that applies: the registered handler, the office suite window or the built-in PDF
 * maker. Choosing a stored document shows it, after converting it to PDF if it is not one yet.
 * UpdateStoredDocs rebuilds the stored menu and the PDF table from the database, both after such
 * steps and whenever a change set touches StoredDocs.
 */
#include "property/subwindows/HouseParticulars.h"

#include "letters/api/LetterWindows.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/data/DocConvert.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/HWRichEdit.h"
#include "platform/text/HWText.h"
#include "platform/db/MemTable.h"
#include "shell/common/InstalledSoftware.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/PDFViewerInternalFrm.h"
#include "property/subwindows/PropertyTextEdit.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "shell/data/StoredDocs.h"
#include "platform/db/Unit.h"
#include "platform/widgets/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// A stored document's name from a template's.
QString storedNameFor(const QString& templateName)
{
    // The name is what a stored document is later looked up by, so a template that yields none
    // gets a fixed one instead of an empty string.
    const QString name = StoredDocNameFor(templateName);
    return name.isEmpty() ? QStringLiteral("Particulars") : name;
}

} // namespace

THouseParticularsForm::THouseParticularsForm(QWidget* owner, QWidget* HForm, const QString& HGUID,
                                             const QString& VClientGUID, bool UseArch, THWDataModule& dm)
    : THouseRowForm(owner, HForm, HGUID, VClientGUID, UseArch, dm, QStringLiteral("Particulars"), 1799)
{
    FormCreate();
}

THouseParticularsForm::~THouseParticularsForm() = default;

void THouseParticularsForm::FormCreate()
{
    m_loading = true;
    TextEditors = new TPropertyTextEditors(this);
    QSqlDatabase& db = dm().dbHollowmere();
    m_memTblPropPDFs = std::make_unique<TMemTable>();
    m_memTblPropPDFs->AddField(QStringLiteral("GUID"), ftString, 38);
    m_memTblPropPDFs->AddField(QStringLiteral("Name"), ftString, 40);
    m_memTblPropPDFs->AddField(QStringLiteral("ID"), ftInteger);
    m_memTblPropPDFs->CreateDataSet();
    // The row is opened before the layout is built because the text editors are bound to its
    // dataset there.
    openRow();
    buildLayout();
    links().Reload();
    links().SetReadOnly(UseArchive);
    const TAdminSettings& settings = dm().AdminSettings;
    // No checker is passed when spell checking is switched off or the property is archived, as
    // archived texts are read-only.
    TSpellChecker* spell = settings.DoSpellChecking && !UseArchive ? &dm().AddictSpell() : nullptr;
    TextEditors->Configure(db, settings, spell, UseArchive, [this] { updateActions(); });
    if (spell)
        edRoomDesc->document()->setDefaultFont(QFont(settings.DefaultFontName, 10));
    BuildWordTemplatesMenu();
    UpdateStoredDocs();
    // Documents stored meanwhile (the template designer stores its PDFs) show at once.
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& changes) {
        if (changes.touches(QStringLiteral("StoredDocs")))
            UpdateStoredDocs();
    });
    // UpdateStoredDocs has just set this flag, but filling the menu for the first time is no
    // change to the property, so it is cleared afterwards.
    HousesChanged = false;
    m_loading = false;
    updateActions();
}

void THouseParticularsForm::buildLayout()
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    TemplatesMenu = new QMenu(QStringLiteral("Templates"), this);
    TemplatesMenu->setObjectName(QStringLiteral("TemplatesMenu"));
    WordTemplatesMenu = TemplatesMenu->addMenu(QStringLiteral("Word Templates"));
    WordTemplatesMenu->setObjectName(QStringLiteral("WordTemplatesMenu"));
    StoredTemplatesMenu = TemplatesMenu->addMenu(QStringLiteral("Stored Templates (PDF)"));
    StoredTemplatesMenu->setObjectName(QStringLiteral("StoredTemplatesMenu"));
    // Stays at the top of the menu for the life of the window: UpdateStoredDocs deletes the other
    // entries and spares this one.
    aMaintenance = StoredTemplatesMenu->addAction(QStringLiteral("Maintenance"));
    aMaintenance->setObjectName(QStringLiteral("aMaintenance"));
    connect(aMaintenance, &QAction::triggered, this, [this] { Maintenance(); });
    // Modules can come and go while the window is open, so the enabled state is worked out again
    // each time.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &THouseParticularsForm::updateActions);
    RibbonGroup* templates = ribbonTab->addGroup(QStringLiteral("Templates"));
    templates->addLargeMenuButton(QStringLiteral("Templates"), style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                  TemplatesMenu);

    auto* details = new QGroupBox(QStringLiteral("Details"), this);
    auto* form = new QHBoxLayout(details);
    auto* left = new QFormLayout;
    auto* version = new QSpinBox(details);
    version->setObjectName(QStringLiteral("edRevisionNo"));
    version->setRange(0, 9999);
    links().Link(version, QStringLiteral("RevisionNo"));
    left->addRow(QStringLiteral("Version"), version);
    QWidget* date = dm().CreateSharedEditor(QStringLiteral("DatedNotesDate"), details);
    date->setObjectName(QStringLiteral("edAmendmentDate"));
    links().LinkUser(date, QStringLiteral("AmendmentDate"));
    left->addRow(QStringLiteral("Date"), date);
    auto* right = new QFormLayout;
    auto* status = new QComboBox(details);
    status->setObjectName(QStringLiteral("cbDraftDetails"));
    // The item data holds the value of DraftDetails, which is why Verified carries false and Draft
    // true.
    status->addItem(QStringLiteral("Verified"), false);
    status->addItem(QStringLiteral("Draft"), true);
    links().Link(status, QStringLiteral("DraftDetails"));
    right->addRow(QStringLiteral("Status"), status);
    QWidget* verified = dm().CreateSharedEditor(QStringLiteral("DatedNotesDate"), details);
    verified->setObjectName(QStringLiteral("edDetailsVerifiedDate"));
    links().LinkUser(verified, QStringLiteral("DetailsVerifiedDate"));
    right->addRow(QStringLiteral("Verified Date"), verified);
    form->addLayout(left);
    form->addLayout(right);
    form->addStretch(1);
    layout->addWidget(details);
    // AddGroup hands the new editor back through the last argument; postRow later reads edOverview
    // and FormCreate sets the font of edRoomDesc. The stretches 1 and 2 give the full details
    // twice the share of spare height.
    layout->addWidget(TextEditors->AddGroup(QStringLiteral("Summary Details"), qHouses(), QStringLiteral("Overview"), &edOverview), 1);
    layout->addWidget(TextEditors->AddGroup(QStringLiteral("Full Details"), qHouses(), QStringLiteral("RoomDesc"), &edRoomDesc), 2);
}

void THouseParticularsForm::BuildWordTemplatesMenu()
{
    // actions() returns a copy of the list, so deleting an action, which also takes it out of the
    // menu, does not disturb the loop.
    for (QAction* a : WordTemplatesMenu->actions())
        delete a;
    QList<TWordTemplate> templates;
    // A list that cannot be read leaves the menu as far as it was built.
    try {
        templates = ReadWordTemplates(dm().dbHollowmere());
    } catch (const std::exception&) {
    }
    int n = 0;
    for (const TWordTemplate& t : templates) {
        auto* a = new QAction(TemplateMenuCaption(t.Name), WordTemplatesMenu);
        a->setObjectName(QStringLiteral("aWordTemp%1").arg(++n));
        // The tooltip carries the template's GUID, and WordTemplateChosen reads it back from
        // there. Replacing it with descriptive text would break the lookup.
        a->setToolTip(t.GUID);
        a->setProperty("helpContext", 1824);
        a->setEnabled(!UseArchive);
        connect(a, &QAction::triggered, this, [this, a] { WordTemplateChosen(a); });
        WordTemplatesMenu->addAction(a);
    }
}

void THouseParticularsForm::UpdateStoredDocs()
{
    for (QAction* a : StoredTemplatesMenu->actions())
        if (a != aMaintenance)
            delete a;
    m_memTblPropPDFs->EmptyTable();
    const QList<TStoredDocItem> docs = ReadStoredDocs(dm().dbHollowmere(), ThisHouseGUID);
    int n = 0;
    for (const TStoredDocItem& d : docs) {
        // Counts all documents, not only PDFs, so a PDF's ID in the table agrees with its menu
        // entry. With a Word document first and a PDF second, the PDF gets ID 2 and the action
        // aStoredTemp2.
        ++n;
        if (d.IsPDF) {
            m_memTblPropPDFs->Append();
            m_memTblPropPDFs->FieldByName(QStringLiteral("GUID")).SetAsString(d.GUID);
            // The Name column was created 40 characters wide, so longer names are cut here; the
            // menu action keeps the full one.
            m_memTblPropPDFs->FieldByName(QStringLiteral("Name")).SetAsString(d.Name.left(40));
            m_memTblPropPDFs->FieldByName(QStringLiteral("ID")).SetAsInteger(n);
            m_memTblPropPDFs->Post();
        }
        // Added with the first document only, so an empty list leaves no stray line under
        // Maintenance. The separator is an action too and goes with the rest at the next rebuild.
        if (n == 1)
            StoredTemplatesMenu->addSeparator();
        auto* a = new QAction(TemplateMenuCaption(d.Name), StoredTemplatesMenu);
        a->setObjectName(QStringLiteral("aStoredTemp%1").arg(n));
        a->setIcon(style()->standardIcon(d.IsPDF ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileIcon));
        // Copied into the lambda because the caption has been through TemplateMenuCaption and may
        // differ from the stored name, which OpenStoredDocument needs exactly.
        const QString name = d.Name;
        connect(a, &QAction::triggered, this, [this, name] { OpenStoredDocument(name); });
        StoredTemplatesMenu->addAction(a);
    }
    // Documents were made or changed meanwhile.
    HousesChanged = true;
}

void THouseParticularsForm::WordTemplateChosen(QAction* item)
{
    const QString name = TemplateNameFromCaption(item->text());
    const QString guid = item->toolTip();
    // The particulars are read from the database and not from the editors, so unsaved edits would
    // be missing from the document. If saving does not succeed, nothing is made.
    if (!SaveChanges())
        return;
    // With no handler set, or a handler that returns no value, the template passes on to the next
    // route.
    if (const ParticularsTemplateHandler& handler = CurrentParticularsTemplateHandler())
        if (handler(this, ThisHouseGUID, guid, name).has_value()) { // taken, whether stored or not
            UpdateStoredDocs();
            return;
        }
    // Templates made in the office suite are filled there; the window stores the PDF itself.
    if (dm().AdminSettings.UseWordForTemplates && Registered<TWordTemplateRequest>()
        && !LibreOfficeProgram().isEmpty()) {
        // The window may store its PDF long after this returns, so the list is not refreshed here;
        // the subscription made in FormCreate picks the change up.
        if (QWidget* w = ModuleRegistry::instance().open(TWordTemplateRequest{.owner = this, .houseGUID = ThisHouseGUID,
                                                                               .templateName = name, .caption = {}}))
            w->show();
        return;
    }
    const QString stored = storedNameFor(name);
    QByteArray pdf;
    QString error;
    {
        // The block ends the wait cursor before a message or the viewer appears.
        TWaitCursor wait;
        pdf = MakeParticularsPDF(ReadParticularsContent(dm().dbHollowmere(), ThisHouseGUID), &error);
        if (!pdf.isEmpty()) {
            try {
                db::Unit unit(dm().dbHollowmere());
                StoreDocument(unit, ThisHouseGUID, stored, pdf);
                unit.commit();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                // Emptying the bytes sends a failed store down the same path as a failed
                // conversion: the message shows the reason, and a PDF that was not stored is not
                // displayed.
                pdf.clear();
            }
        }
    }
    if (pdf.isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, QStringLiteral("The particulars could not be made into a PDF: ") + error, mtError, {mbOK});
        return;
    }
    UpdateStoredDocs();
    ShowPDFStream(this, pdf, stored, ThisHouseGUID);
}

void THouseParticularsForm::OpenStoredDocument(const QString& name)
{
    // A lambda because the row is read twice when the document has to be converted.
    auto read = [this, &name] {
        return sql::firstRow(dm().dbHollowmere(),
                             QStringLiteral("SELECT IsPDF, StoredDoc FROM StoredDocs WHERE HouseGUID = ? AND StoredName = ?"),
                             {ThisHouseGUID, name});
    };
    QSqlRecord doc = read();
    // The document may have been removed since the menu was built; the click then does nothing.
    if (doc.isEmpty())
        return;
    if (!(doc.value(0).toBool())) {
        // The office suite stands in for Word whichever way templates are made: the PDF
        // takes the document's place under the same name.
        if (!ConvertStoredDocToPDF(doc.value(1).toByteArray(), ThisHouseGUID, name)) {
            UpdateStoredDocs();
            return;
        }
        // doc still holds the unconverted bytes, so the PDF now stored under the same name has to
        // be fetched again.
        doc = read();
        if (doc.isEmpty())
            return;
    }
    ShowPDFStream(this, doc.value(1).toByteArray(), name, ThisHouseGUID);
    // A conversion turns the entry into a PDF, so its icon and its row in the PDF table have to be
    // renewed.
    UpdateStoredDocs();
}

void THouseParticularsForm::Maintenance()
{
    // The call is modal, so the refresh below runs once the window has closed and sees what was
    // altered in it.
    OpenModal(this, TStoredDocumentsRequest{.owner = this, .houseGUID = ThisHouseGUID});
    UpdateStoredDocs();
}

void THouseParticularsForm::InsertEntry(const QString& name)
{
    TextEditors->InsertEntry(name);
}

void THouseParticularsForm::rowReloaded()
{
    // The two formatted texts are handled by TextEditors and not by links(), so they have to be
    // reloaded separately when the row is.
    TextEditors->Reload();
}

bool THouseParticularsForm::postRow()
{
    // Runs first because it may alter the row, and the event check and the values logged below are
    // taken from the prepared row. It is given the summary as text taken from the editor's
    // document.
    PrepareParticularsRow(qHouses(), DocumentText(*edOverview->document()));
    // Decided before posting, while the row's edits are still pending. The version and date are
    // copied for the same reason, so the lambda need not go back to the row.
    const bool log = ParticularsEventDue(qHouses());
    const int revision = qHouses().FieldByName(QStringLiteral("RevisionNo")).AsInteger();
    const QDate amended = qHouses().FieldByName(QStringLiteral("AmendmentDate")).AsDate();
    // The log entry is written through the unit handed to the lambda, so it belongs to the same
    // transaction as the row.
    return postRowWith([&](db::Unit& unit) {
        if (log)
            WriteParticularsLog(unit, dm(), ThisHouseGUID, revision, amended);
    });
}

void THouseParticularsForm::updateActions()
{
    THouseRowForm::updateActions();
    // The test covers calls that arrive before buildLayout has created the action. Maintenance is
    // offered only while some module answers its request.
    if (aMaintenance)
        aMaintenance->setEnabled(ModuleRegistry::instance().has<TStoredDocumentsRequest>());
}

} // namespace hlm
