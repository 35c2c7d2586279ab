#pragma once

#include "schema/UpdateProgress.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace hlm::test {

// Keeps every log line; throws StopHere when the line stopAt is logged, to cut
// a step short at a chosen point.
struct StopHere {};
class LogProgress final : public UpdateProgress {
public:
    void WriteLog(const QString& text) override
    {
        log << text;
        if (text == stopAt)
            throw StopHere{};
    }
    void WriteLogAndPanel(const QString& text) override { WriteLog(text); }
    QString statusText() const override { return {}; }
    void setStatusText(const QString&) override {}
    void setTableProgress(const QString&, int) override {}
    void advanceOverall() override {}
    QStringList log;
    QString stopAt;
};

// Keys and texts of the older database's rows, for the checks of its conversions.
inline const QString kHeadingType = QStringLiteral("{11111111-0000-0000-0000-000000000001}");
inline const QString kHeadingAge = QStringLiteral("{11111111-0000-0000-0000-000000000003}");
inline const QString kProspA = QStringLiteral("{22222222-0000-0000-0000-00000000000A}");
inline const QString kProspB = QStringLiteral("{22222222-0000-0000-0000-00000000000B}");
inline const QString kProspC = QStringLiteral("{22222222-0000-0000-0000-00000000000C}");
inline const QString kHouse1 = QStringLiteral("{33333333-0000-0000-0000-000000000001}");
inline const QString kHouse2 = QStringLiteral("{33333333-0000-0000-0000-000000000002}");
inline const QString kBranchABC = QStringLiteral("{44444444-0000-0000-0000-000000000001}");
inline const QString kBranchDEF = QStringLiteral("{44444444-0000-0000-0000-000000000002}");
inline const QString kNoteEvent = QStringLiteral("{55555555-0000-0000-0000-000000000045}");
inline const QString kAgeValue = QStringLiteral("Post-war 'ex-council' — Zoë's café");
inline const QString kNoteText = QStringLiteral("Chased O'Neill & Co — naïve buyer, £250");

// A value as the same text on both engines: Booleans as 1/0, timestamps in ISO form.
QString valueText(const QVariant& v);
// Every row of the query, its values joined by "|".
QStringList rows(QSqlDatabase& db, const QString& sqlText, const QVariantList& params = {});

// Inserts one row: (column as written in SQL, value) pairs, every value bound.
void insert(QSqlDatabase& db, const QString& table, const QList<QPair<QString, QVariant>>& values);
// Table statements are not prepared: PostgreSQL prepares only statements with data.
void ddl(QSqlDatabase& db, const QString& statement);
// "prefixNAME type, ..." for each name.
QString columns(const QString& prefix, const QStringList& names, const QString& type);
// "01", "02", ... as text of the given width.
QStringList numbered(int from, int to, int width);

// Every table of the current catalogue, as a new database has them.
void makeCurrentDatabase(QSqlDatabase& db);

// The parent tables of an older release, with the per-row columns that the current
// layout no longer has, and a few rows, and the change log of the branch exchange.
// The child tables do not exist yet.
void makeOlderDatabase(QSqlDatabase& db);

// Keys of the rows linked by reference texts.
inline const QString kUserJB = QStringLiteral("{77777777-0000-0000-0000-000000000001}");
inline const QString kUserJBOther = QStringLiteral("{77777777-0000-0000-0000-000000000002}");
inline const QString kUserKD = QStringLiteral("{77777777-0000-0000-0000-000000000003}");
inline const QString kClient1 = QStringLiteral("{88888888-0000-0000-0000-000000000001}");
inline const QString kClient2 = QStringLiteral("{88888888-0000-0000-0000-000000000002}");
inline const QString kSolicitor = QStringLiteral("{88888888-0000-0000-0000-0000000000A1}");
inline const QString kLandlord = QStringLiteral("{88888888-0000-0000-0000-0000000000B1}");

// The older layout that linked rows by reference texts (HouseRef, ProspRef,
// ClientRef, UserRef...): old columns added to the parents of makeOlderDatabase
// (which must come first) and the users, clients, solicitors, landlords, offers,
// letters, telephones and vendors of that release, orphans among them.
void addReferenceLayout(QSqlDatabase& db);

// Adds count events of the older layout (every fiftieth a sales note, type 45),
// keyed {EEEEEEEE-0000-0000-0000-1000000nnnnn}, in one statement.
void addOlderEvents(QSqlDatabase& db, int count);

} // namespace hlm::test
