#pragma once

#include "ShellFixture.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <memory>

class QWidget;

namespace hlm {
class TProspPurchaserForm;
}

namespace hlm::test {

// The classifications the applicant tests work with: property classes Type
// (House, Flat, Bungalow) and Style (Modern, Period), applicant statuses
// (First Time Buyer 1, Cash Buyer 4) and the applicant classification Budget
// (class -11); two sales and one lettings search area. Loaded into the data
// module. The areas' numbers come back in sales[0..1], lettings[0].
struct ApplicantClasses {
    QList<int> sales;
    QList<int> lettings;
};
ApplicantClasses AddApplicantClasses(QSqlDatabase& db, THWDataModule& dm, bool budget = false);

// A client with a telephone entry, and an applicant of it (ClientGUID, a
// status, a price range and the columns given).
QString AddApplicantClient(QSqlDatabase& db, const QString& surname, const QString& town = QStringLiteral("Hollowmere"));
QString AddApplicant(QSqlDatabase& db, const QString& client, const QVariantMap& extra = {});

// The applicant window over owner, at 1024 x 740, shown and positioned on the
// applicant (or the first), as a user finds it.
std::unique_ptr<TProspPurchaserForm> OpenApplicantWindow(QWidget* owner, const QString& guid = {}, bool archive = false);

} // namespace hlm::test
