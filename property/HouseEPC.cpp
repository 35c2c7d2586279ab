/*
 * Edits a property's EPC and HIP details and stores, shows and clears the two PDF documents. The
 * linked editors and the two rating charts work on the same Houses row, but the charts are not
 * linked: chartChanged copies their values into the row, while FormCreate and rowReloaded copy the
 * row's ratings back with LoadingEPC set. On saving, postRow compares the ratings with those last
 * stored to decide whether the chart pictures are written along with the row. The PDFs go to the
 * database at once, apart from the saving of the row.
 */
#include "HouseEPC.h"

#include "DataModule.h"
#include "DbError.h"
#include "FieldLinks.h"
#include "FileChooser.h"
#include "HWMisc.h"
#include "HouseRowForm.h"
#include "ImageStore.h"
#include "PDFViewerInternalFrm.h"
#include "Ribbon.h"
#include "SqlDataset.h"
#include "VQKEPC.h"
#include "WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace hlm {

namespace {

// The first entry is empty so that a field without initials can be shown and a choice can be taken
// back.
QComboBox* initialsCombo(QWidget* parent, const QStringList& initials, const QString& name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItem(QString());
    combo->addItems(initials);
    return combo;
}

// The fixed size equals that of the certificate label and of the drawn certificate, so the three
// pictures line up in one column.
void styleChart(TVQKEPC* chart, TVQKEPCChartType type)
{
    chart->SetChartType(type);
    chart->setFixedSize(320, 250);
    chart->SetTitle(EPCBands::DefaultTitle(type));
    chart->SetTopCaption(EPCBands::DefaultTopCaption(type));
    chart->SetBottomCaption(EPCBands::DefaultBottomCaption(type));
}

} // namespace

THouseEPCForm::THouseEPCForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID,
                             bool UseArch, THWDataModule& dm)
    : THouseRowForm(owner, HForm, HGUID, VClientGUID, UseArch, dm, QStringLiteral("EPC"), 1798)
{
    FormCreate();
}

THouseEPCForm::~THouseEPCForm() = default;

TEPCRatings THouseEPCForm::currentRatings() const
{
    // qHouses is not a const method, hence the cast; the row is only read here.
    const TDataSet& h = const_cast<THouseEPCForm*>(this)->qHouses();
    return {h.FieldByName(QStringLiteral("EERCurrent")).AsInteger(),
            h.FieldByName(QStringLiteral("EERPotential")).AsInteger(),
            h.FieldByName(QStringLiteral("EIRCurrent")).AsInteger(),
            h.FieldByName(QStringLiteral("EIRPotential")).AsInteger(),
            h.FieldByName(QStringLiteral("EPCNewStyle")).AsBoolean()};
}

// The order matters: the row is opened before the editors are built, the editors are filled before
// the change handler is set, and LoadingEPC stays on until the charts hold the row's ratings.
// Otherwise merely opening the window could put the row into edit or mark it as changed.
void THouseEPCForm::FormCreate()
{
    LoadingEPC = true;
    HasEPC = HasHIP = false;
    QSqlDatabase& db = dm().dbHollowmere();
    HasEPC = HasPDFDoc(db, ThisHouseGUID, pdEPC);
    HasHIP = HasPDFDoc(db, ThisHouseGUID, pdHIP);
    openRow();
    // The window's own reaction to edits is set once its editors are there.
    links().OnFieldChanged = {};
    buildLayout();
    // Fills the editors that buildLayout has just linked. The handler below is not set yet, so
    // this filling does not raise HousesChanged.
    links().Reload();
    links().SetReadOnly(UseArchive);
    // Of the linked fields shown on the certificate, these two can be edited here. The rating on
    // it comes from the EPCEER chart, whose own signal redraws the picture.
    links().OnFieldChanged = [this](const QString& field) {
        HousesChanged = true;
        if (field == QLatin1String("EPCValidUntil") || field == QLatin1String("EPCCertNo"))
            DrawCertificate();
        updateActions();
    };
    // Both HIP parts are built in any case and then hidden by the setting, so code that touches
    // their actions needs no extra check.
    HIPGroup->setVisible(dm().AdminSettings.ShowHips);
    HIPRibbonGroup->setVisible(dm().AdminSettings.ShowHips);
    // The starting point for postRow, which stores new graph pictures only when the ratings differ
    // from these.
    m_storedRatings = currentRatings();
    EPCEER->SetCurrent(m_storedRatings.EERCurrent);
    EPCEER->SetPotential(m_storedRatings.EERPotential);
    EPCEIR->SetCurrent(m_storedRatings.EIRCurrent);
    EPCEIR->SetPotential(m_storedRatings.EIRPotential);
    // An archived property's row cannot be edited, so its charts take no input either.
    EPCEER->SetReadOnly(UseArchive);
    EPCEIR->SetReadOnly(UseArchive);
    // Has to follow the filling of the charts, because the certificate takes its rating from
    // EPCEER and not from the row.
    DrawCertificate();
    LoadingEPC = false;
    updateActions();
}

// Adds the ribbon buttons, the linked editors and the charts to the window that the base class has
// laid out. Runs once, from FormCreate, before links().Reload can fill the editors.
void THouseEPCForm::buildLayout()
{
    const QStringList initials = EPCInitialsList(dm().dbHollowmere());
    // The base window must already have a QVBoxLayout, as the cast does not check the type.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    RibbonTab* tab = ribbonTab;
    auto action = [this](const QString& caption, const char* name, std::function<void()> slot) {
        return NewFormAction(this, caption, name, std::move(slot));
    };
    aEPCLoadPDF = action(QStringLiteral("Load EPC"), "aEPCLoadPDF", [this] { LoadPDF(pdEPC); });
    aEPCDisplayPDF = action(QStringLiteral("Display EPC"), "aEPCDisplayPDF", [this] { DisplayPDF(pdEPC); });
    aEPCClearPDF = action(QStringLiteral("Clear EPC"), "aEPCClearPDF", [this] { ClearPDF(pdEPC); });
    aHIPLoadPDF = action(QStringLiteral("Load HIP"), "aHIPLoadPDF", [this] { LoadPDF(pdHIP); });
    aHIPDisplayPDF = action(QStringLiteral("Display HIP"), "aHIPDisplayPDF", [this] { DisplayPDF(pdHIP); });
    aHIPClearPDF = action(QStringLiteral("Clear HIP"), "aHIPClearPDF", [this] { ClearPDF(pdHIP); });
    RibbonGroup* epc = tab->addGroup(QStringLiteral("EPC"));
    epc->addLargeButton(aEPCLoadPDF);
    epc->addLargeButton(aEPCDisplayPDF);
    epc->addLargeButton(aEPCClearPDF);
    // Kept in a member so that FormCreate can hide the group when HIPs are not shown.
    HIPRibbonGroup = tab->addGroup(QStringLiteral("HIP"));
    HIPRibbonGroup->addLargeButton(aHIPLoadPDF);
    HIPRibbonGroup->addLargeButton(aHIPDisplayPDF);
    HIPRibbonGroup->addLargeButton(aHIPClearPDF);

    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);
    auto* fields = new QVBoxLayout;
    body->addLayout(fields);
    auto* epcBox = new QGroupBox(QStringLiteral("EPC"), this);
    auto* ef = new QFormLayout(epcBox);
    // The local helpers below create an editor, name it after its field and link it to that field.
    // The name is a prefix plus the field, so EPCProvider gives "edEPCProvider".
    auto line = [this](QWidget* parent, const QString& field, int maxLength) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("ed") + field);
        edit->setMaxLength(maxLength);
        links().Link(edit, field);
        return edit;
    };
    // Date editors come from the data module's shared "DatedNotesDate" editor and are linked with
    // LinkUser, unlike the plain Qt widgets, which use Link.
    auto date = [this](QWidget* parent, const QString& field) {
        QWidget* edit = dm().CreateSharedEditor(QStringLiteral("DatedNotesDate"), parent);
        edit->setObjectName(QStringLiteral("ed") + field);
        links().LinkUser(edit, field);
        return edit;
    };
    // Captures by reference because it needs the local list of initials, so it must not outlive
    // this method.
    auto combo = [&](QWidget* parent, const QString& field) {
        QComboBox* c = initialsCombo(parent, initials, QStringLiteral("cb") + field);
        links().Link(c, field);
        return c;
    };
    auto check = [this](QWidget* parent, const QString& caption, const QString& field) {
        auto* c = new QCheckBox(caption, parent);
        c->setObjectName(QStringLiteral("cb") + field);
        links().Link(c, field);
        return c;
    };
    auto memo = [this](QWidget* parent, const QString& field) {
        auto* m = new QPlainTextEdit(parent);
        m->setObjectName(QStringLiteral("ed") + field);
        m->setMaximumHeight(70);
        links().Link(m, field);
        return m;
    };
    ef->addRow(QStringLiteral("Ordered By"), combo(epcBox, QStringLiteral("EPCInitials")));
    ef->addRow(QStringLiteral("Provider"), line(epcBox, QStringLiteral("EPCProvider"), 100));
    ef->addRow(QStringLiteral("Ordered"), date(epcBox, QStringLiteral("EPCDateOrdered")));
    ef->addRow(QStringLiteral("Completed"), date(epcBox, QStringLiteral("EPCDateComplete")));
    ef->addRow(QStringLiteral("Received"), date(epcBox, QStringLiteral("EPCDateReceived")));
    ef->addRow(QString(), check(epcBox, QStringLiteral("Added to Particulars"), QStringLiteral("EPCAddedToPropPartic")));
    ef->addRow(QStringLiteral("Added By"), combo(epcBox, QStringLiteral("EPCAddedInits")));
    ef->addRow(QStringLiteral("Date Added"), date(epcBox, QStringLiteral("EPCDateAdded")));
    ef->addRow(QStringLiteral("Valid Until"), date(epcBox, QStringLiteral("EPCValidUntil")));
    ef->addRow(QStringLiteral("EPC Certificate No."), line(epcBox, QStringLiteral("EPCCertNo"), 24));
    ef->addRow(QString(), check(epcBox, QStringLiteral("Use New Style"), QStringLiteral("EPCNewStyle")));
    ef->addRow(QStringLiteral("Notes"), memo(epcBox, QStringLiteral("EPCComments")));
    fields->addWidget(epcBox);

    HIPGroup = new QGroupBox(QStringLiteral("HIP"), this);
    HIPGroup->setObjectName(QStringLiteral("HIPGroup"));
    auto* hf = new QFormLayout(HIPGroup);
    hf->addRow(QStringLiteral("Ordered By"), combo(HIPGroup, QStringLiteral("HIPInitials")));
    hf->addRow(QStringLiteral("Provider"), line(HIPGroup, QStringLiteral("HIPProvider"), 100));
    auto* payment = new QComboBox(HIPGroup);
    payment->setObjectName(QStringLiteral("cbHIPPaymentOption"));
    const QStringList options{QStringLiteral("Unspecified"), QStringLiteral("Client-Upfront"),
                              QStringLiteral("Client-Deferred"), QStringLiteral("Us to Pay")};
    // Each option carries its position as item data, from 0 for "Unspecified" to 3 for "Us to
    // Pay". Reordering the list would therefore pair the captions with other numbers.
    for (int i = 0; i < options.size(); ++i)
        payment->addItem(options[i], i);
    links().Link(payment, QStringLiteral("HIPPaymentOption"));
    hf->addRow(QStringLiteral("Payment Option"), payment);
    hf->addRow(QStringLiteral("Ordered"), date(HIPGroup, QStringLiteral("HIPDateOrdered")));
    hf->addRow(QStringLiteral("Completed"), date(HIPGroup, QStringLiteral("HIPDateComplete")));
    hf->addRow(QStringLiteral("Received"), date(HIPGroup, QStringLiteral("HIPDateReceived")));
    hf->addRow(QStringLiteral("Notes"), memo(HIPGroup, QStringLiteral("HIPComments")));
    fields->addWidget(HIPGroup);
    fields->addStretch(1);

    auto* charts = new QVBoxLayout;
    body->addLayout(charts);
    EPCEER = new TVQKEPC(this);
    EPCEER->setObjectName(QStringLiteral("EPCEER"));
    styleChart(EPCEER, TVQKEPCChartType::ctEPC);
    EPCEIR = new TVQKEPC(this);
    EPCEIR->setObjectName(QStringLiteral("EPCEIR"));
    styleChart(EPCEIR, TVQKEPCChartType::ctEIC);
    EPCCert = new QLabel(this);
    EPCCert->setObjectName(QStringLiteral("EPCCert"));
    EPCCert->setFixedSize(320, 250);
    charts->addWidget(EPCEER);
    charts->addWidget(EPCEIR);
    charts->addWidget(EPCCert);
    charts->addStretch(1);
    // The current energy rating is the one chart value printed on the certificate, so this signal
    // alone also redraws it. The redraw stands outside chartChanged and thus takes place during
    // loading too.
    connect(EPCEER, &TVQKEPC::CurrentChange, this, [this] {
        chartChanged(QStringLiteral("EERCurrent"), EPCEER->Current());
        DrawCertificate();
    });
    connect(EPCEER, &TVQKEPC::PotentialChange, this,
            [this] { chartChanged(QStringLiteral("EERPotential"), EPCEER->Potential()); });
    connect(EPCEIR, &TVQKEPC::CurrentChange, this,
            [this] { chartChanged(QStringLiteral("EIRCurrent"), EPCEIR->Current()); });
    connect(EPCEIR, &TVQKEPC::PotentialChange, this,
            [this] { chartChanged(QStringLiteral("EIRPotential"), EPCEIR->Potential()); });
}

// Carries a rating set on a chart into the row. While loading, the value has just come from the
// row, and an archived row must not change, so both cases are ignored.
void THouseEPCForm::chartChanged(const QString& field, int value)
{
    if (LoadingEPC || UseArchive)
        return;
    // The row has to be in edit before a field can be set; an edit already begun through another
    // editor is carried on.
    if (!editing())
        qHouses().Edit();
    qHouses().FieldByName(field).SetAsInteger(value);
    HousesChanged = true;
    updateActions();
}

// Collects the row's address, date and number and the chart's rating, then keeps the picture in
// CertificatePicture, because postRow may store it as one of the graph images.
void THouseEPCForm::DrawCertificate()
{
    const TDataSet& h = qHouses();
    TEPCCertificate cert;
    cert.EERCurrent = EPCEER->Current();
    cert.ValidUntil = h.FieldByName(QStringLiteral("EPCValidUntil")).AsDate();
    cert.CertNo = h.FieldByName(QStringLiteral("EPCCertNo")).AsString();
    cert.IncludeHouseNo = dm().AdminSettings.EPCCertIncHouseNo;
    cert.HouseAddress = h.FieldByName(QStringLiteral("HouseAddress")).AsString();
    cert.Street = h.FieldByName(QStringLiteral("Address_Street")).AsString();
    cert.Line1 = h.FieldByName(QStringLiteral("Address_Line1")).AsString();
    cert.Line2 = h.FieldByName(QStringLiteral("Address_Line2")).AsString();
    cert.Town = h.FieldByName(QStringLiteral("Address_Town")).AsString();
    cert.PostCode = h.FieldByName(QStringLiteral("Address_PostCode")).AsString();
    // The hlm:: prefix is needed: inside the class, the plain name finds this method and not the
    // free function that draws.
    CertificatePicture = hlm::DrawCertificate(cert);
    EPCCert->setPixmap(QPixmap::fromImage(CertificatePicture));
}

// Compares the row's ratings with m_storedRatings and takes the pictures before the row is posted,
// so the callback has nothing left to do but write them. Unchanged ratings leave the stored images
// alone.
bool THouseEPCForm::postRow()
{
    const TEPCRatings after = currentRatings();
    const bool storeGraphs = EPCGraphsToStore(m_storedRatings, after);
    QList<QImage> graphs;
    // The first picture is the energy chart. The second is the certificate for the new style, or
    // the EPCEIR chart for the old one.
    if (storeGraphs)
        graphs = {EPCEER->Picture(), after.NewStyle ? CertificatePicture : EPCEIR->Picture()};
    const QString house = ThisHouseGUID;
    // The images are written through the unit's own connection, which makes them part of the
    // transaction that posts the row.
    return postRowWith([&](db::Unit& unit) {
        if (storeGraphs)
            ReplaceEPCGraphImages(unit.db(), house, graphs);
    });
}

// Sets the charts with LoadingEPC on, so that their signals do not start an edit on the row just
// read. The ratings then become the new basis for postRow, and the window counts as unchanged.
void THouseEPCForm::rowReloaded()
{
    LoadingEPC = true;
    EPCEER->SetCurrent(qHouses().FieldByName(QStringLiteral("EERCurrent")).AsInteger());
    EPCEER->SetPotential(qHouses().FieldByName(QStringLiteral("EERPotential")).AsInteger());
    EPCEIR->SetCurrent(qHouses().FieldByName(QStringLiteral("EIRCurrent")).AsInteger());
    EPCEIR->SetPotential(qHouses().FieldByName(QStringLiteral("EIRPotential")).AsInteger());
    LoadingEPC = false;
    m_storedRatings = currentRatings();
    HousesChanged = false;
}

// Stores the chosen file as the property's document of this kind, replacing an earlier one. It
// does not wait for Save and does not put the row into edit. Cancelling the file dialog gives an
// empty name and changes nothing.
void THouseEPCForm::LoadPDF(int kind)
{
    const QString name = ChooseOpenFileName(this, QString(), QString(), QStringLiteral("PDF files (*.pdf)"));
    if (name.isEmpty())
        return;
    QFile file(name);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Two failures are caught here: a file that did not open, and one that opened but broke off
    // while being read, in which case bytes may hold just a part of it.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        QApplication::beep();
        ShowMessageDlg(this, QStringLiteral("Error loading file: \r\n(%1)").arg(file.errorString()), mtError, {mbOK});
        return;
    }
    TWaitCursor wait;
    // The flag below is set after the document has been stored, since updateActions enables
    // Display and Clear from it without asking the database.
    StorePDFDoc(dm().dbHollowmere(), ThisHouseGUID, kind, bytes);
    (kind == pdEPC ? HasEPC : HasHIP) = true;
    updateActions();
}

// Reads the document afresh each time; a missing or empty one opens no viewer.
void THouseEPCForm::DisplayPDF(int kind)
{
    const QByteArray pdf = ReadPDFDoc(dm().dbHollowmere(), ThisHouseGUID, kind);
    if (!pdf.isEmpty())
        ShowPDFStream(this, pdf, kind == pdEPC ? QStringLiteral("EPC") : QStringLiteral("HIP"), ThisHouseGUID);
}

// Deletes the document at once, not as part of saving the row, and asks no question here.
void THouseEPCForm::ClearPDF(int kind)
{
    ClearPDFDoc(dm().dbHollowmere(), ThisHouseGUID, kind);
    (kind == pdEPC ? HasEPC : HasHIP) = false;
    updateActions();
}

// Save and Cancel need a row in edit, while the document buttons depend on the HasEPC and HasHIP
// flags. An archived property can still display its documents but not load or clear them. Whatever
// changes one of these states has to call this afterwards.
void THouseEPCForm::updateActions()
{
    const bool canEdit = editing() && !UseArchive;
    aSave->setEnabled(canEdit);
    aCancel->setEnabled(canEdit);
    aEPCLoadPDF->setEnabled(!UseArchive);
    aEPCDisplayPDF->setEnabled(HasEPC);
    aEPCClearPDF->setEnabled(HasEPC && !UseArchive);
    aHIPLoadPDF->setEnabled(!UseArchive);
    aHIPDisplayPDF->setEnabled(HasHIP);
    aHIPClearPDF->setEnabled(HasHIP && !UseArchive);
}

} // namespace hlm
