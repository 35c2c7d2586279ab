#pragma once

#include "platform/db/TDBWithSession.h"
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "ShellFixture.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace hlm::test {

// A full database with one branch (HOL, "Hollowmere Central"), a logged-in
// user (initials "jqp"), the data module and a clock fixed at 15/06/2026 12:00;
// properties, applicants and offers written straight into the tables.
class OfferFixture {
public:
    // In initTestCase / cleanupTestCase.
    bool start();
    void stop();
    // In init: empties the tables of offers, properties, applicants and their logs.
    void begin();
    // In cleanup.
    void end();

    QSqlDatabase& db() { return m_session->db(); }
    THWDataModule& dm() { return *m_dm; }
    FixedClock& clock() { return *m_clock; }
    const ScratchDb& testDb() const { return *m_tdb; }

    // A property for sale with its vendor client; extra columns of Houses.
    QString addProperty(const QString& address, const QVariantMap& extra = {});
    // An applicant with a client "Mrs Jane <surname>".
    QString addApplicant(const QString& surname, const QVariantMap& extra = {});
    QString clientOfApplicant(const QString& prosp);
    QString vendorClientOf(const QString& house);
    // An offer row and, when price is above 0, one entry of it.
    QString addOffer(const QString& house, const QString& prosp, const QVariantMap& extra = {});
    QString addEntry(const QString& house, const QString& prosp, qint64 pounds, int status, const QDate& date,
                     const QTime& time = QTime(10, 0));

    // Runs run while every INSERT or UPDATE (event) on the table fails with
    // "injected fault", on either engine; true when run threw.
    bool failsUnderFault(const QString& event, const QString& table, const std::function<void()>& run);

    int count(const QString& sql, const QVariantList& params = {});
    QVariant value(const QString& sql, const QVariantList& params = {});

private:
    std::unique_ptr<TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
};

} // namespace hlm::test
