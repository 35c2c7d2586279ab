#pragma once

#include "platform/report/Report.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/TDBWithSession.h"

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace hlm {

// The mini-details mail-shot of a list of properties, one picture each: per
// property its main picture, advertising text, reference, town and price line;
// at its head the agency's banner and, when a caller asks, a heading of its
// own. Printed through the report engine to its device (the preview unless
// the caller chooses a PDF file or the printer first).
class TReportMailShotForm {
public:
    // UseLgImgs: the large main picture of each property, else its thumbnail.
    TReportMailShotForm(QWidget* owner, bool UseLgImgs);
    ~TReportMailShotForm();

    bool UseLargeImages = false;
    report::TReport reportMailshot;

    // Adds a line to the heading under the banner and shows it.
    void AddPortfolioHeaderLine(const QString& line);
    // Prints the properties in the order given; ShowBanner prints the
    // administrator's banner picture at the head.
    void GenerateReport(bool ShowBanner, const QStringList& HouseList);

private:
    QWidget* m_owner = nullptr;
    TDBWithSession m_session;
    std::unique_ptr<TQuery> m_query;
};

// A property's town on reports: Town, else Address_Town.
QString ReportTown(const QString& town, const QString& addressTown);

} // namespace hlm
