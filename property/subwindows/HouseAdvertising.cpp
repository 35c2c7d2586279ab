/*
 * Edits the advertising side of one Houses row: advert text, web and portal settings, board, key
 * features, document links and tenancy fees. Most widgets are tied to their fields through
 * links(), while the portal menu and the rich text pages are filled and read by code here.
 * FormCreate reads the lookups and opens the row before it builds the pages, because the pages are
 * made from that data. m_loading marks changes the code makes itself, so that they are not taken
 * for the user's. On saving, postRow derives the dependent fields and then has the log written
 * within the same unit.
 */
#include "property/subwindows/HouseAdvertising.h"

#include "shell/data/DataModule.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/HWRichEdit.h"
#include "platform/text/HWText.h"
#include "shell/data/PDFViewerInternalFrm.h"
#include "property/subwindows/PropertyTextEdit.h"
#include "platform/widgets/Ribbon.h"
#include "platform/text/SpellHighlighter.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

const QString F_PortalsUsed = QStringLiteral("PortalsUsed");
const QString F_PropertyPDFGUID = QStringLiteral("PropertyPDFGUID");
const QString F_Advertisement = QStringLiteral("Advertisement");
const QString F_TenancyFees = QStringLiteral("TenancyFees");
// Applied both to typing in the fees memo and to the template that InsertTenancyTemplate puts into
// the field.
constexpr int TenancyFeesLength = 4000;

// A plain memo kept within a number of characters, as typing or pasting fills it.
void limitLength(QPlainTextEdit* edit, int limit)
{
    // Setting the shortened text fires textChanged again; that second call finds the text within
    // the limit and returns, so the recursion ends after one step.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = DocumentText(*edit->document());
        if (text.size() <= limit)
            return;
        QTextCursor c = edit->textCursor();
        // The cursor is noted before setPlainText, which moves it to the start. With a limit of
        // 255 and the cursor at 258 it is put back at 255, the end of the cut text; a cursor at
        // 100 stays at 100.
        const int at = std::min(c.position(), limit);
        edit->setPlainText(text.left(limit));
        c = edit->textCursor();
        c.setPosition(at);
        edit->setTextCursor(c);
    });
}

} // namespace

THouseAdvertisingForm::THouseAdvertisingForm(QWidget* owner, QWidget* HForm, const QString& HGUID, bool UseArch,
                                             THWDataModule& dm)
    : THouseRowForm(owner, HForm, HGUID, QString(), UseArch, dm, QStringLiteral("Advertising"), 1797)
{
    FormCreate();
}

THouseAdvertisingForm::~THouseAdvertisingForm() = default;

void THouseAdvertisingForm::FormCreate()
{
    // Held until the end of FormCreate, so that ticking menu entries while the window fills does
    // not count as a user's choice and put the row into edit.
    m_loading = true;
    // Needed before buildLayout, since richPage adds its groups to this object.
    TextEditors = new TPropertyTextEditors(this);
    QSqlDatabase& db = dm().dbHollowmere();
    const QSqlRecord admin = sql::firstRow(
        db, QStringLiteral("SELECT PortalsUsed, TenancyTemplate FROM Admin WHERE Options = ?"), {QStringLiteral("OPTIONS")});
    // Without the "OPTIONS" row the portal list stays as it was and no tenancy template is
    // offered.
    if (!admin.isEmpty()) {
        Portals = ReadPortalChoices(db, admin.value(0).toString());
        DefTenancyTemplate = admin.value(1).toString();
    }
    m_qPDFTemplates = std::make_unique<TQuery>(
        db, QStringLiteral("SELECT \"GUID\", StoredName FROM StoredDocs WHERE HouseGUID = ? AND IsPDF = ? ORDER BY StoredName"));
    m_qPDFTemplates->SetName(QStringLiteral("qPDFTemplates"));
    m_qPDFTemplates->SetParams({ThisHouseGUID, true});
    // Opened before buildLayout, because buildGeneral walks through it to fill the template list.
    m_qPDFTemplates->Open();
    openRow();
    buildLayout();
    links().Reload();
    links().SetReadOnly(UseArchive);
    // A changed template or portal field redraws the menu and the caption of the "Uploads" button;
    // a change to any other field only refreshes the actions.
    links().OnFieldChanged = [this](const QString& field) {
        if (field == F_PropertyPDFGUID || field == F_PortalsUsed)
            showPortals();
        updateActions();
    };
    // Called directly so that the group has its title even if filling the memo changed no text and
    // so fired no signal.
    AdTextChanged();
    // The fees page shows only for a SaleTypeInt above 1: it is hidden for 0 and 1 and shown for
    // 2. The page is hidden, not removed, so its memo still exists and stays linked.
    PageControl->setTabVisible(PageControl->indexOf(tabTenancyFees),
                               qHouses().FieldByName(QStringLiteral("SaleTypeInt")).AsInteger() > 1);
    const TMarketCheck market = MarketCheckFor(qHouses().FieldByName(QStringLiteral("SaleStatusInt")).AsInteger());
    cbAvailOnWeb->setText(market.Caption);
    // Set after the links are made read-only, and repeats the archive test so that an enabling
    // sale status does not open the box on an archived property.
    cbAvailOnWeb->setEnabled(market.Enabled && !UseArchive);
    const TAdminSettings& settings = dm().AdminSettings;
    // The pointer stays null when spell checking is off or the property is archived; that one test
    // also decides below whether the advert memo is checked.
    TSpellChecker* spell = settings.DoSpellChecking && !UseArchive ? &dm().AddictSpell() : nullptr;
    TextEditors->Configure(db, settings, spell, UseArchive, [this] { updateActions(); });
    if (spell) {
        AttachLiveSpelling(edAdvertisement->document(), spell);
        edWCBullets->document()->setDefaultFont(QFont(settings.DefaultFontName, 10));
    }
    PageControl->setTabVisible(PageControl->indexOf(tabKeyFeatures), settings.UseWCBullets);
    // Takes effect at the next change of the memo; text already in it is not cut by this call.
    limitLength(edAdvertisement, settings.AdTextLength);
    PageControl->setCurrentWidget(tabGeneral);
    showPortals();
    m_loading = false;
    updateActions();
}

// Creates the actions first, since the pages put them on their buttons, and then adds the tabs in
// the order they appear. Needs the lookups read and the row opened by FormCreate.
void THouseAdvertisingForm::buildLayout()
{
    // Relies on the base form having given the window a vertical box layout; the cast itself
    // checks nothing.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    auto action = [this](const QString& caption, const char* name, auto slot) {
        return NewFormAction(this, caption, name, slot);
    };
    aViewPDF = action(QStringLiteral("View"), "aViewPDF", [this] { ViewPDF(); });
    aInsertTenancyTemplate =
        action(QStringLiteral("Insert Tenancy Template"), "aInsertTenancyTemplate", [this] { InsertTenancyTemplate(); });
    RibbonGroup* pdf = ribbonTab->addGroup(QStringLiteral("Template"));
    pdf->addLargeButton(aViewPDF);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    tabGeneral = buildGeneral();
    PageControl->addTab(tabGeneral, QStringLiteral("General"));
    tabAccommodation = richPage(QStringLiteral("Accommodation Details"), edAccommodation, QStringLiteral("Accommodation"));
    PageControl->addTab(tabAccommodation, QStringLiteral("Accommodation"));

    tabBoard = new QWidget(this);
    auto* board = new QFormLayout(tabBoard);
    auto* boardType = new QComboBox(tabBoard);
    boardType->setObjectName(QStringLiteral("cbSaleBoardType"));
    const QStringList boards = BoardTypeCaptions();
    // The item's data is the type number, 0 to 6, the same as its position in BoardTypeCaptions,
    // so the order of that list must not change on its own.
    for (int i = 0; i < boards.size(); ++i)
        boardType->addItem(boards[i], i);
    links().Link(boardType, QStringLiteral("SaleBoardType"));
    board->addRow(QStringLiteral("Board Type"), boardType);
    QWidget* erected = dm().CreateSharedEditor(QStringLiteral("DatedNotesDate"), tabBoard);
    erected->setObjectName(QStringLiteral("edSaleBoardDate"));
    links().LinkUser(erected, QStringLiteral("SaleBoardDate"));
    board->addRow(QStringLiteral("Date Erected"), erected);
    auto* comments = new QLineEdit(tabBoard);
    comments->setObjectName(QStringLiteral("edSaleBoardComments"));
    links().Link(comments, QStringLiteral("SaleBoardComments"));
    board->addRow(QStringLiteral("Comments"), comments);
    PageControl->addTab(tabBoard, QStringLiteral("Display Board"));

    tabKeyFeatures = richPage(QStringLiteral("Bullet Points"), edWCBullets, QStringLiteral("WCBullets"));
    PageControl->addTab(tabKeyFeatures, QStringLiteral("Key Features"));

    tabDocuments = new QWidget(this);
    auto* docs = new QFormLayout(tabDocuments);
    const std::pair<const char*, const char*> documentLinks[] = {{"BrochureLink", "Brochure"},
                                                         {"FloorplanLink", "Floorplan"},
                                                         {"VirtualTourLink", "Virtual Tour"},
                                                         {"HIPLink", "HIP/EPC"}};
    // The first text is the field name and also names the widget, as in "edBrochureLink"; the
    // second is only the caption. A further link needs just one more pair.
    for (const auto& [field, caption] : documentLinks) {
        auto* edit = new QLineEdit(tabDocuments);
        edit->setObjectName(QStringLiteral("ed") + QLatin1String(field));
        edit->setMaxLength(200);
        links().Link(edit, QString::fromLatin1(field));
        docs->addRow(QString::fromLatin1(caption), edit);
    }
    PageControl->addTab(tabDocuments, QStringLiteral("Online Documents"));

    tabTenancyFees = new QWidget(this);
    auto* fees = new QVBoxLayout(tabTenancyFees);
    auto* feesBar = new QHBoxLayout;
    auto* insert = new QToolButton(tabTenancyFees);
    insert->setDefaultAction(aInsertTenancyTemplate);
    insert->setToolButtonStyle(Qt::ToolButtonTextOnly);
    feesBar->addWidget(insert);
    feesBar->addStretch(1);
    fees->addLayout(feesBar);
    edTenancyFees = new QPlainTextEdit(tabTenancyFees);
    edTenancyFees->setObjectName(QStringLiteral("edTenancyFees"));
    // The limit is attached before the memo is linked, so text that arrives through the link is
    // held to 4000 characters as well.
    limitLength(edTenancyFees, TenancyFeesLength);
    links().Link(edTenancyFees, F_TenancyFees);
    fees->addWidget(edTenancyFees, 1);
    PageControl->addTab(tabTenancyFees, QStringLiteral("Tenancy Fees"));
    layout->addWidget(PageControl, 1);
    // Connected last, when both the memo and the group box whose title AdTextChanged writes exist.
    connect(edAdvertisement, &QPlainTextEdit::textChanged, this, &THouseAdvertisingForm::AdTextChanged);
}

// Builds the first tab. Portals, m_qPDFTemplates and aViewPDF must be ready before the call, as
// the menu, the template list and the View button are made from them.
QWidget* THouseAdvertisingForm::buildGeneral()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    // Makes an edit named after its field, limits its length and links it; "Town" becomes "edTown"
    // with at most 40 characters.
    auto line = [&](QWidget* parent, const QString& field, int length) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("ed") + field);
        edit->setMaxLength(length);
        links().Link(edit, field);
        return edit;
    };
    auto* top = new QHBoxLayout;
    auto* advert = new QGroupBox(QStringLiteral("Advert"), page);
    auto* af = new QFormLayout(advert);
    af->addRow(QStringLiteral("Address"), line(advert, QStringLiteral("Town"), 40));
    top->addWidget(advert, 1);
    auto* webBox = new QGroupBox(QStringLiteral("Web"), page);
    auto* wf = new QFormLayout(webBox);
    wf->addRow(QStringLiteral("Address"), line(webBox, QStringLiteral("WCAddress"), 120));
    auto* checks = new QHBoxLayout;
    auto* avail = new QCheckBox(QStringLiteral("Market as 'Available'"), webBox);
    avail->setObjectName(QStringLiteral("cbAvailOnWeb"));
    links().Link(avail, QStringLiteral("AvailOnWeb"));
    cbAvailOnWeb = avail;
    auto* web = new QCheckBox(QStringLiteral("Web Enabled"), webBox);
    web->setObjectName(QStringLiteral("cbUploadToWeb"));
    links().Link(web, QStringLiteral("UploadToWeb"));
    checks->addWidget(web);
    checks->addWidget(avail);
    checks->addStretch(1);
    wf->addRow(QString(), checks);
    top->addWidget(webBox, 2);
    v->addLayout(top);
    auto* form = new QFormLayout;
    btnPortalsUsed = new QToolButton(page);
    btnPortalsUsed->setObjectName(QStringLiteral("btnPortalsUsed"));
    btnPortalsUsed->setPopupMode(QToolButton::InstantPopup);
    btnPortalsUsed->setMinimumWidth(260);
    btnPortalsUsed->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PortalsMenu = new QMenu(btnPortalsUsed);
    for (const TPortalChoice& p : Portals) {
        QAction* a = PortalsMenu->addAction(p.CUName);
        a->setCheckable(true);
        // The portal number travels with the entry, so showPortals and portalToggled do not depend
        // on names or on the order of the menu.
        a->setData(p.CUID);
        connect(a, &QAction::toggled, this, [this] { portalToggled(); });
    }
    btnPortalsUsed->setMenu(PortalsMenu);
    form->addRow(QStringLiteral("Uploads"), btnPortalsUsed);
    auto* pdfRow = new QHBoxLayout;
    cbPropertyPDF = new QComboBox(page);
    cbPropertyPDF->setObjectName(QStringLiteral("cbPropertyPDF"));
    cbPropertyPDF->setMinimumWidth(260);
    // The blank first entry carries no GUID and lets the user choose no template.
    cbPropertyPDF->addItem(QString());
    // Shows the stored name but keeps the GUID as the item's data, so two documents with the same
    // name remain distinct.
    for (m_qPDFTemplates->First(); !m_qPDFTemplates->Eof(); m_qPDFTemplates->Next())
        cbPropertyPDF->addItem(m_qPDFTemplates->FieldByName(QStringLiteral("StoredName")).AsString(),
                               m_qPDFTemplates->FieldByName(QStringLiteral("GUID")).AsString());
    links().Link(cbPropertyPDF, F_PropertyPDFGUID);
    pdfRow->addWidget(cbPropertyPDF);
    auto* view = new QToolButton(page);
    view->setDefaultAction(aViewPDF);
    pdfRow->addWidget(view);
    pdfRow->addStretch(1);
    form->addRow(QStringLiteral("Template"), pdfRow);
    v->addLayout(form);
    AdTextGroup = new QGroupBox(page);
    AdTextGroup->setObjectName(QStringLiteral("AdTextGroup"));
    auto* g = new QVBoxLayout(AdTextGroup);
    edAdvertisement = new QPlainTextEdit(AdTextGroup);
    edAdvertisement->setObjectName(QStringLiteral("edAdvertisement"));
    links().Link(edAdvertisement, F_Advertisement);
    g->addWidget(edAdvertisement);
    v->addWidget(AdTextGroup, 1);
    return page;
}

// edit is filled in by AddGroup through the pointer passed to it, which is how edAccommodation and
// edWCBullets get their editors. The row must already be open.
QWidget* THouseAdvertisingForm::richPage(const QString& caption, TPropertyTextEdit*& edit, const QString& field)
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->addWidget(TextEditors->AddGroup(caption, qHouses(), field, &edit));
    return page;
}

void THouseAdvertisingForm::showPortals()
{
    const QString used = qHouses().FieldByName(F_PortalsUsed).AsString();
    // The previous value is put back rather than false, because FormCreate calls this while its
    // own loading phase is still running.
    const bool was = m_loading;
    m_loading = true;
    for (QAction* a : PortalsMenu->actions()) {
        // setChecked fires toggled when the tick changes, and portalToggled would write the field
        // halfway through the loop if m_loading were not set.
        a->setChecked(PortalChosen(used, a->data().toInt()));
        a->setEnabled(!UseArchive);
    }
    m_loading = was;
    btnPortalsUsed->setText(PortalsUsedCaption(used, Portals));
}

// Rebuilds the whole field from the ticked entries rather than adding or removing one number. With
// 3 and 7 ticked it holds "#3#,#7#,"; after 3 is unticked it holds "#7#,".
void THouseAdvertisingForm::portalToggled()
{
    if (m_loading || UseArchive)
        return;
    QList<int> chosen;
    for (QAction* a : PortalsMenu->actions())
        if (a->isChecked())
            chosen.append(a->data().toInt());
    // The row must be in edit before its field is written; an edit already under way is continued.
    if (!editing())
        qHouses().Edit();
    const QString text = PortalsUsedText(chosen);
    // No ticked portal is stored as a cleared field, which the button then shows as "All".
    if (text.isEmpty())
        qHouses().FieldByName(F_PortalsUsed).Clear();
    else
        qHouses().FieldByName(F_PortalsUsed).SetAsString(text);
    showPortals();
    updateActions();
}

void THouseAdvertisingForm::AdTextChanged()
{
    const QString caption = AdvertTextCaption(int(edAdvertisement->toPlainText().size()), dm().AdminSettings.AdTextLength);
    // A group box takes "&" as a shortcut mark: doubled, it shows as itself.
    AdTextGroup->setTitle(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void THouseAdvertisingForm::InsertEntry(const QString& name)
{
    TextEditors->InsertEntry(name);
}

void THouseAdvertisingForm::ViewPDF()
{
    const QString guid = qHouses().FieldByName(F_PropertyPDFGUID).AsString();
    const QSqlRecord doc = sql::firstRow(
        dm().dbHollowmere(), QStringLiteral("SELECT StoredName, StoredDoc FROM StoredDocs WHERE \"GUID\" = ? AND HouseGUID = ?"),
        {guid, ThisHouseGUID});
    // The lookup asks for the document and this property together, so nothing opens if the
    // document is gone or belongs to another house.
    if (doc.isEmpty())
        return;
    ShowPDFStream(this, doc.value(1).toByteArray(), doc.value(0).toString(), ThisHouseGUID);
}

void THouseAdvertisingForm::InsertTenancyTemplate()
{
    if (UseArchive || DefTenancyTemplate.isEmpty())
        return;
    if (!editing())
        qHouses().Edit();
    // Replaces the whole fees text, not just the part at the cursor. The template is cut to 4000
    // characters first, so a longer one loses its end.
    qHouses().FieldByName(F_TenancyFees).SetAsString(DefTenancyTemplate.left(TenancyFeesLength));
    updateActions();
}

// Refreshes the parts that are filled by code after the row was read again. m_loading covers the
// reload of the text editors; showPortals sets its own guard.
void THouseAdvertisingForm::rowReloaded()
{
    const bool was = m_loading;
    m_loading = true;
    TextEditors->Reload();
    m_loading = was;
    showPortals();
    AdTextChanged();
}

bool THouseAdvertisingForm::postRow()
{
    const TAdminSettings& settings = dm().AdminSettings;
    // Must come before ReadAdvertisingChange, so that the change is read from the row with its
    // derived fields filled in.
    PrepareAdvertisingRow(qHouses(), DocumentText(*edAccommodation->document()), settings.AdTextLength,
                          settings.UseWCBullets);
    // Read while the row is still being edited, because the comparison needs the values from
    // before the edit next to the new ones.
    const TAdvertisingChange change = ReadAdvertisingChange(qHouses());
    // The log is written through the unit that postRowWith passes in, so it belongs to the same
    // save as the row.
    return postRowWith([&](db::Unit& unit) { WriteAdvertisingLog(unit, dm(), change); });
}

void THouseAdvertisingForm::updateActions()
{
    THouseRowForm::updateActions();
    // The base form's part can run before buildLayout has created the actions; until then there is
    // nothing to set here.
    if (!aViewPDF)
        return;
    // View needs a chosen template. Inserting the tenancy text needs a template from the Admin row
    // and a property that is not archived, the same conditions InsertTenancyTemplate tests itself.
    aViewPDF->setEnabled(m_qPDFTemplates->Active() && !qHouses().FieldByName(F_PropertyPDFGUID).AsString().isEmpty());
    aInsertTenancyTemplate->setEnabled(!DefTenancyTemplate.isEmpty() && !UseArchive);
}

} // namespace hlm
