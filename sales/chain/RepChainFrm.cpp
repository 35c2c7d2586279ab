/*
 * Prints the chain of one sale: pictures of the trees at the top, then each node with its parties
 * and their contact entries. The caller sets the title and the two pictures first, then calls
 * GenerateReport. OpenReport fits the layout to the pictures present, hooks the print events, and
 * builds and opens the query. The handlers run later, while the report prints, and read the
 * pictures and the current query row at that moment.
 */
#include "sales/chain/RepChainFrm.h"

#include "shell/common/ImageLists.h"
#include "shell/data/ClientNames.h"
#include "shell/data/GuidParam.h"

#include <QPainter>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one: the function it
// declares would be looked for in the wrong scope.
static void initChainTemplates()
{
    Q_INIT_RESOURCE(chain_templates);
}

namespace hlm {

namespace {

report::TReportTemplate chainTemplate()
{
    // A static local, so the resource is registered once, on the first call, and before the
    // template is read from it.
    static const bool loaded = (initChainTemplates(), true);
    Q_UNUSED(loaded);
    return ReportTemplateResource(QStringLiteral(":/sales/templates/Chain.json"));
}

} // namespace

// A box of 190.5 by 127 mm is 720 by 480 pixels. A picture of 300 by 200 is drawn on a white
// canvas of that size and so is not blown up; one of 800 by 200 is returned as it is. A null
// picture comes back null.
QImage FittedPicture(const QImage& picture, const QSizeF& boxMM)
{
    // Screen pixels at 96 to the inch: a tree that fits keeps its own size,
    // top left, on white; a larger one is left for the engine to shrink.
    const QSize box(qRound(boxMM.width() / 25.4 * 96), qRound(boxMM.height() / 25.4 * 96));
    if (picture.isNull() || picture.width() > box.width() || picture.height() > box.height())
        return picture;
    QImage canvas(box, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.drawImage(QPoint(0, 0), picture);
    return canvas;
}

TRepChainForm::TRepChainForm(QWidget* owner) : TRecordReportForm(owner, chainTemplate()) {}

void TRepChainForm::SetTitle(const QString& title)
{
    // A label that the template does not have is passed over.
    for (const QString& name : {QStringLiteral("lblTitle"), QStringLiteral("lblPageTitle")})
        if (auto* c = ppReport.Template().component(name))
            c->text = title;
}

// The pictures must be set before this call, as a null picture decides which parts of the layout
// are hidden. The query is opened last, when its parameters, calculated fields and handler are in
// place.
void TRepChainForm::OpenReport(const QString& houseGUID, const QString& prospGUID)
{
    report::TReportTemplate& layout = ppReport.Template();
    const bool down = !DownImage.isNull(), up = !UpImage.isNull();
    if (!down && !up) {
        // Only the title stays in the pictures' band.
        if (auto* band = layout.band(QStringLiteral("Title"))) {
            // The band is cut to the title's height, so every other component in it is hidden as
            // well.
            band->height = 14;
            for (auto& c : band->components)
                c.visible = c.name == QLatin1String("lblTitle") || c.name == QLatin1String("TitleRule");
        }
    } else if (down != up) {
        // The one tree shown takes the page's width.
        const QString shown = down ? QStringLiteral("Down") : QStringLiteral("Up");
        const QString hidden = down ? QStringLiteral("Up") : QStringLiteral("Down");
        const double width = layout.printableMM().width();
        // Label and picture are found by prefix and side, as in "lblChainDown" and "imgDown", so
        // the template must keep these names. With both trees present neither is moved.
        for (const QString& prefix : {QStringLiteral("lblChain"), QStringLiteral("img")}) {
            if (auto* c = layout.component(prefix + hidden))
                c->visible = false;
            if (auto* c = layout.component(prefix + shown)) {
                c->rect.moveLeft(0);
                c->rect.setWidth(width);
            }
        }
    }
    // The box is taken from the component as it is printed, so a picture widened above is fitted
    // to the page's width and not to its first size.
    ppReport.BeforePrintComponent[QStringLiteral("imgDown")] = [this](report::TComponentPrintEvent& e) {
        e.picture = FittedPicture(DownImage, e.component.rect.size());
    };
    ppReport.BeforePrintComponent[QStringLiteral("imgUp")] = [this](report::TComponentPrintEvent& e) {
        e.picture = FittedPicture(UpImage, e.component.rect.size());
    };
    ppReport.BeforePrintComponent[QStringLiteral("DeviceImage")] = [this](report::TComponentPrintEvent& e) {
        // Contact kinds count from 1 and icons from 0, so kind 1 shows icon 0. A row without a
        // contact has a null kind and gets no icon.
        const TField& kind = qRep->FieldByName(QStringLiteral("DeviceType"));
        if (!kind.IsNull())
            e.picture = ImageList().Icon(kind.AsInteger() - 1).pixmap(32).toImage();
        // Hides the image when there is no kind or its icon came out empty.
        e.visible = !e.picture.isNull();
    };
    // A node without contact entries still prints its header, with no line.
    ppReport.BeforePrintBand[QStringLiteral("Detail")] = [this](report::TBandPrintEvent& e) {
        // ContactType is NULL exactly when the join found no contact entry, so it tells the empty
        // row from a real one.
        e.visible = !qRep->FieldByName(QStringLiteral("ContactType")).AsString().isEmpty();
    };

    // Every node with its client, the client's solicitor and estate agent, and
    // one row per contact entry of any of the three (one row without when none).
    qRep = std::make_unique<TQuery>(
        m_session.db(),
        QStringLiteral(
            "SELECT C.\"GUID\" AS ChainGUID, C.StaticDownUp, C.ParentField, C.OrderNo, C.Notes, "
            "CASE WHEN C.OrigHouseGUID IS NOT NULL AND C.OrigHouseGUID <> '' THEN H.HouseAddress "
            "ELSE CL.\"Address\" END AS ChainAddress, "
            "%1, %2, %3, "
            "CASE WHEN T.ClientGUID IS NULL THEN NULL WHEN T.ClientGUID = CL.\"GUID\" THEN 'Vendor' "
            "WHEN T.ClientGUID = EC.\"GUID\" THEN 'Estate Agent' ELSE 'Solicitor' END AS ContactType, "
            "T.DeviceType, T.\"Address\" AS ContactAddress, T.Detail AS ContactDetail "
            "FROM Chain C "
            "LEFT JOIN Clients CL ON CL.\"GUID\" = C.ClientGUID "
            "LEFT JOIN Houses H ON H.\"GUID\" = C.OrigHouseGUID "
            "LEFT JOIN Solicitors S ON S.\"GUID\" = CL.SolicitorGUID "
            "LEFT JOIN Clients SC ON SC.\"GUID\" = S.ClientGUID "
            "LEFT JOIN EstateAgents E ON E.\"GUID\" = CL.EstateAgentGUID "
            "LEFT JOIN Clients EC ON EC.\"GUID\" = E.ClientGUID "
            "LEFT JOIN Telephones T ON T.ClientGUID IN (CL.\"GUID\", SC.\"GUID\", EC.\"GUID\") "
            "WHERE C.HouseGUID = :HouseGUID AND C.ProspGUID = :ProspGUID "
            "ORDER BY C.StaticDownUp, CASE WHEN C.ParentField IS NULL THEN 0 ELSE 1 END, C.ParentField, "
            "C.OrderNo, C.KeyField, C.\"GUID\", "
            "CASE WHEN T.ClientGUID = CL.\"GUID\" THEN 0 WHEN T.ClientGUID = EC.\"GUID\" THEN 1 ELSE 2 END, "
            "T.DeviceType, T.\"Address\"")
            .arg(ClientReportColumns(QStringLiteral("CL"), QStringLiteral("Vend")),
                 ClientReportColumns(QStringLiteral("SC"), QStringLiteral("Sol")),
                 ClientReportColumns(QStringLiteral("EC"), QStringLiteral("Agent"))));
    // The query is limited to one sale by both GUIDs, since a property can have chain rows for
    // more than one applicant.
    qRep->SetParam(QStringLiteral("HouseGUID"), GuidParam(houseGUID));
    qRep->SetParam(QStringLiteral("ProspGUID"), GuidParam(prospGUID));
    // The calculated fields are declared before the handler below fills them by name; a name has
    // to be changed in both places.
    for (const char* name : {"ChainType", "FullName", "VendorAddress", "EstateAgentFullName", "EstateAgentCompany",
                             "EstateAgentAddress", "SolicitorFullName", "SolicitorCompany", "SolicitorAddress",
                             "DeviceText"})
        qRep->AddCalcField(QLatin1String(name), ftString, 4000);
    // Works only from the data set it is given and copies the aliased columns (Vend, Agent, Sol)
    // to the calculated names. The prefixes must match those passed to ClientReportColumns in the
    // query.
    qRep->OnCalcFields = [](TDataSet& ds) {
        const auto set = [&](const char* n, const QString& v) { ds.FieldByName(QLatin1String(n)).SetAsString(v); };
        const auto get = [&](const char* n) { return ds.FieldByName(QLatin1String(n)).AsString(); };
        // 0 is the home node, 1 the chain down, and any other value is shown as the chain up.
        const int side = ds.FieldByName(QStringLiteral("StaticDownUp")).AsInteger();
        set("ChainType", side == 0   ? QStringLiteral("Base Property")
                         : side == 1 ? QStringLiteral("Chain Down")
                                     : QStringLiteral("Chain Up"));
        set("FullName", ClientReportName(ds, QStringLiteral("Vend")));
        set("VendorAddress", get("VendAddress"));
        set("EstateAgentFullName", ClientReportName(ds, QStringLiteral("Agent")));
        set("EstateAgentCompany", get("AgentCompany"));
        set("EstateAgentAddress", get("AgentAddress"));
        set("SolicitorFullName", ClientReportName(ds, QStringLiteral("Sol")));
        set("SolicitorCompany", get("SolCompany"));
        set("SolicitorAddress", get("SolAddress"));
        // Null is tested first, so a node without contacts gets empty text and not the name of
        // some kind.
        const TField& kind = ds.FieldByName(QStringLiteral("DeviceType"));
        set("DeviceText", kind.IsNull() ? QString() : ContactKindName(kind.AsInteger()));
    };
    OpenQuery();
}

// Call SetTitle and set the pictures beforehand; the report goes to the screen, and PrintAndClose
// ends the run.
void TRepChainForm::GenerateReport(const QString& houseGUID, const QString& prospGUID)
{
    OpenReport(houseGUID, prospGUID);
    ppReport.DeviceType = report::TDeviceType::Screen;
    PrintAndClose();
}

} // namespace hlm
