/*
 * Prints a mail-shot of chosen houses from a report template held in the program's resources. A
 * caller may first add heading lines or set the device on the public report, then calls
 * GenerateReport. That runs one query, works out two text fields per row and lends the dataset to
 * the report for the length of the print.
 */
#include "reports/RepMailshotFrm.h"

#include "platform/text/HWText.h"
#include "platform/core/Money.h"
#include "platform/db/Sql.h"

#include <QFile>

namespace hlm {

namespace {

report::TReportTemplate mailshotTemplate()
{
    QFile file(QStringLiteral(":/reports/Mailshot.json"));
    file.open(QIODevice::ReadOnly);
    return report::TReportTemplate::fromJsonText(file.readAll());
}

} // namespace

// A Town of blanks counts as empty: "  " with "Leeds" gives "Leeds". A Town that is used comes
// back untrimmed.
QString ReportTown(const QString& town, const QString& addressTown)
{
    return town.trimmed().isEmpty() ? addressTown : town;
}

TReportMailShotForm::TReportMailShotForm(QWidget* owner, bool UseLgImgs)
    : UseLargeImages(UseLgImgs)
    , reportMailshot(mailshotTemplate())
    , m_owner(owner)
{
}

TReportMailShotForm::~TReportMailShotForm()
{
    // Members are destroyed in reverse order, so m_query goes before reportMailshot; detaching
    // first keeps the report from pointing at a freed dataset if printing was left early.
    reportMailshot.SetDataSet(nullptr);
}

void TReportMailShotForm::AddPortfolioHeaderLine(const QString& line)
{
    report::TReportComponent* header = reportMailshot.Template().component(QStringLiteral("ppPortfolioHeader"));
    header->text = header->text.isEmpty() ? line : header->text + QLatin1Char('\n') + line;
    header->visible = true;
}

void TReportMailShotForm::GenerateReport(bool ShowBanner, const QStringList& HouseList)
{
    if (HouseList.isEmpty())
        return;
    // The rows in the order of the list: each GUID's place, bound like the GUIDs.
    QString order = QStringLiteral("CASE H.\"GUID\"");
    // The GUIDs are bound twice, first for the CASE in the select list and then for the IN test,
    // because the placeholders are filled in text order. For A, B the parameters are A, B, A, B,
    // and A gets place 0, B place 1. A GUID listed twice prints once, at its first place.
    QVariantList params;
    for (int i = 0; i < HouseList.size(); ++i) {
        order += QStringLiteral(" WHEN ? THEN %1").arg(i);
        params.append(HouseList[i]);
    }
    order += QStringLiteral(" END");
    for (const QString& g : HouseList)
        params.append(g);
    const QString image = UseLargeImages ? QStringLiteral("LargeImage") : QStringLiteral("SmallImage");
    m_query = std::make_unique<TQuery>(
        m_session.db(),
        QStringLiteral("SELECT H.\"GUID\", H.HouseRef, H.AskPrice, H.Advertisement, H.UserPriceDetails, H.Town, "
                       "H.Address_Town, (SELECT I.%1 FROM NewImages I WHERE I.HouseGUID=H.\"GUID\" AND I.ImageType=0 "
                       "ORDER BY I.\"Order\" LIMIT 1) AS MainImage, "
                       "(SELECT A.AdvertImage FROM Admin A LIMIT 1) AS AdvertImage, %2 AS ListOrder "
                       "FROM Houses H WHERE ")
                .arg(image, order)
            + sql::inList(QStringLiteral("H.\"GUID\""), int(HouseList.size()))
            + QStringLiteral(" ORDER BY ListOrder"));
    m_query->SetParams(params);
    m_query->SetFieldType(QStringLiteral("AskPrice"), ftMoney);
    m_query->AddCalcField(QStringLiteral("TownText"), ftString, 100);
    m_query->AddCalcField(QStringLiteral("PriceText"), ftString, 100);
    m_query->OnCalcFields = [](TDataSet& ds) {
        auto s = [&](const char* n) { return ds.FieldByName(QString::fromLatin1(n)).AsString(); };
        ds.FieldByName(QStringLiteral("TownText")).SetAsString(ReportTown(s("Town"), s("Address_Town")).toUpper());
        ds.FieldByName(QStringLiteral("PriceText"))
            .SetAsString(InsertPriceText(s("UserPriceDetails"), ds.FieldByName(QStringLiteral("AskPrice")).AsMoney()));
    };
    m_query->Open();
    report::TReportComponent* banner = reportMailshot.Template().component(QStringLiteral("ppBanner"));
    banner->visible = ShowBanner;
    // The band also carries the heading, so it must stay when only the heading is wanted. Heading
    // lines therefore have to be added before this call.
    if (report::TReportBand* title = reportMailshot.Template().band(QStringLiteral("Title")))
        title->visible = ShowBanner || reportMailshot.Template().component(QStringLiteral("ppPortfolioHeader"))->visible;
    reportMailshot.SetDataSet(m_query.get());
    reportMailshot.Print(m_owner);
    // Detach before the reset, which frees the dataset.
    reportMailshot.SetDataSet(nullptr);
    m_query.reset();
}

} // namespace hlm
