/*
 * Judges whether the current property can be uploaded and shows the verdict as the picture of a
 * command and, on request, as a message. Both paths copy the open row of m_tblHouses into plain
 * facts with uploadFacts and hand them to CheckUploadable, so picture and message follow the same
 * rules. DiagnosticsState and WebDiagnosticsOk hold the last verdict between calls, which spares
 * repeated checks and redrawing.
 */
#include "property/record/HouseDet.h"

#include "shell/data/DataModule.h"
#include "property/record/HouseReadiness.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>

namespace hlm {

namespace {

// The command's picture per state: a green, red or amber disc.
QIcon stateIcon(int state)
{
    const QColor colour = state == usReady ? QColor(0x2e, 0x9d, 0x3c)
                          : state == usWarnings ? QColor(0xe8, 0xa3, 0x17)
                                                : QColor(0xc6, 0x28, 0x28);
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(QPen(Qt::white, 3));
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter,
               state == usReady ? QStringLiteral("✓") : state == usWarnings ? QStringLiteral("!") : QStringLiteral("✗"));
    return QIcon(pix);
}

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Needs an open dataset standing on a row. The facts are gathered into a struct of their own, so
// the check and the message work without touching the dataset.
TUploadFacts uploadFacts(const TDataSet& h, const THWDataModule& dm)
{
    auto field = [&h](const QString& name) -> const TField& { return h.FieldByName(name); };
    TUploadFacts f;
    f.uploadToWeb = field(QStringLiteral("UploadToWeb")).AsBoolean();
    f.postcode = field(QStringLiteral("Address_PostCode")).AsString();
    f.archived = field(QStringLiteral("Archived")).AsBoolean();
    f.saleType = field(QStringLiteral("SaleTypeInt")).AsInteger();
    f.askPounds = field(QStringLiteral("AskPrice")).AsMoney().units() / Money::Scale;
    f.rmClass = field(QStringLiteral("RMClass")).AsInteger();
    // The fields count from 1 and the arrays from 0: for i = 3, two(3) gives "03", so ClassVal03
    // goes into classVal[2]. The name is matched by ClassID, not by position in the table; without
    // a match className keeps its initial value.
    for (int i = 1; i <= 10; ++i) {
        f.classVal[i - 1] = field(QStringLiteral("ClassVal") + two(i)).AsInteger();
        for (const TClassRow& r : dm.Classifications.memTblClasses) {
            if (r.ClassID == i)
                f.className[i - 1] = r.ClassName;
        }
    }
    f.saleStatus = field(QStringLiteral("SaleStatusInt")).AsInteger();
    f.summary = SummaryPlainText(QString::fromUtf8(field(QStringLiteral("Overview")).AsBytes()));
    f.advert = field(QStringLiteral("Advertisement")).AsString();
    f.availOnWeb = field(QStringLiteral("AvailOnWeb")).AsBoolean();
    f.showAdvertWarning = dm.AdminSettings.ShowAdvertWarning;
    return f;
}

} // namespace

void THouseDetailsForm::updateDiagnostics()
{
    const bool hasRow = m_memTblHouses->Active() && m_memTblHouses->RecNo() > 0;
    aDiagnostics->setEnabled(!UseArchive && hasRow);
    // A passed verdict is kept while nobody is editing. A property that failed, or one being
    // edited, is checked again on each call.
    if (!aDiagnostics->isEnabled() || (WebDiagnosticsOk && !IsEditing()))
        return;
    if (!m_tblHouses->Active() || m_tblHouses->RecNo() <= 0)
        return;
    try {
        const TUploadCheck c = CheckUploadable(uploadFacts(*m_tblHouses, m_dm));
        // The disc is drawn afresh only when the state differs from the one shown, since this may
        // run often with the same result.
        if (c.state != DiagnosticsState) {
            DiagnosticsState = c.state;
            aDiagnostics->setIcon(stateIcon(c.state));
        }
        WebDiagnosticsOk = c.ready;
    } catch (const std::exception&) {
        // The picture stays as it was; the next change of state tries again.
    }
}

void THouseDetailsForm::aDiagnosticsExecute()
{
    if (!aDiagnostics->isEnabled() || m_tblHouses->RecNo() <= 0)
        return;
    // The facts are kept in a variable because the message is built from both them and the
    // verdict.
    const TUploadFacts f = uploadFacts(*m_tblHouses, m_dm);
    const TUploadCheck c = CheckUploadable(f);
    ShowMessageDlg(this, UploadableMessage(f, c), mtInformation, {mbOK});
}

} // namespace hlm
