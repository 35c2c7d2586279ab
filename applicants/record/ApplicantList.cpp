#include "applicants/record/ApplicantList.h"

#include "platform/db/Database.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"
#include "shell/data/Settings.h"
#include "shell/data/SqlFragments.h"

namespace hlm {

QList<SqlFragment> ApplicantListStatements(bool archive, const TClassifications& classes)
{
    const Dialect& d = Database::dialect();
    QList<SqlFragment> statements;
    // A connection kept in a pool may still hold the tables of an earlier load.
    for (const QString& t : {TempProspectsSC, TempProspects})
        statements << SqlFragment{QStringLiteral("DROP TABLE IF EXISTS %1").arg(t), {}};
    // The last review date is worked out here, into a column typed as a date,
    // so the list holds dates whatever the engine makes of the expression.
    statements << SqlFragment{
        d.createTempTable(TempProspects, QStringLiteral("\"GUID\" VARCHAR(38), LastReviewDate DATE")), {}};
    statements << SqlFragment{
        QStringLiteral("INSERT INTO %1 (\"GUID\", LastReviewDate) SELECT P.\"GUID\", %2 FROM Prospects P "
                       "LEFT JOIN Clients C ON C.\"GUID\" = P.ClientGUID%3")
            .arg(TempProspects,
                 d.dateMinusDaysExpr(QStringLiteral("C.NextReviewDate"), QStringLiteral("COALESCE(C.ReviewFreq, 0)")),
                 archive ? QString() : QStringLiteral(" WHERE P.Archived = FALSE")),
        {}};
    AddProspectClassPivotSQL(statements, classes);

    QString select = QStringLiteral(
        "SELECT P.\"GUID\", P.ProspRef, P.ClientGUID, P.Archived, P.MaxPrice, P.MinPrice, P.NegotiatorGUID, "
        "P.OwnStatusInt, P.RegistrationDate, P.ManagingMnem, P.SaleTypeInt, P.NumBeds, P.NumBaths, P.NumRecept, "
        "P.NumGarage, P.ProspVal01, P.ProspVal02, P.ProspVal03, P.ProspVal04, P.ProspVal05, C.Address_County, "
        "C.NameAndAddressString, C.Address_PostCode, C.Address_Town, C.Surname, C.FirstNames, C.Initials, "
        "C.Salutation, C.\"Address\", C.Company, C.DPA, C.DPADate, T.LastReviewDate");
    for (int cls = 1; cls <= 10; ++cls) {
        if (!classes.ClassHasName(cls))
            continue;
        for (int sub : classes.SubIDsOf(cls))
            select += QStringLiteral(", SC.") + ClassValColumnName(cls, sub);
    }
    // A blank applicant (no client yet) is listed too, so that it can be deleted.
    select += QStringLiteral(" FROM %1 T JOIN Prospects P ON P.\"GUID\" = T.\"GUID\" "
                             "JOIN %2 SC ON SC.ProspGUID = T.\"GUID\" "
                             "LEFT JOIN Clients C ON C.\"GUID\" = P.ClientGUID "
                             "ORDER BY C.NameAndAddressString, P.ProspRef")
                  .arg(TempProspects, TempProspectsSC);
    statements << SqlFragment{select, {}};
    return statements;
}

void LoadApplicantList(TMemTable& list, QSqlDatabase& db, bool archive, const TClassifications& classes)
{
    QList<SqlFragment> statements = ApplicantListStatements(archive, classes);
    const SqlFragment query = statements.takeLast();
    ExecSqlFragments(db, statements);
    TQuery q(db, query.text);
    q.SetParams(query.params);
    q.Open();
    q.FetchAll();
    list.Close();
    // The classifications may have changed since the last load: the columns follow.
    list.ClearFields();
    list.LoadFromDataSet(q);
    q.Close();
    // The connection may go back to a pool: its temporary tables go now.
    ExecSqlFragments(db, {SqlFragment{QStringLiteral("DROP TABLE IF EXISTS %1").arg(TempProspectsSC), {}},
                          SqlFragment{QStringLiteral("DROP TABLE IF EXISTS %1").arg(TempProspects), {}}});
}

TApplicantListKeying ApplicantListKeying(TApplicantListKey key)
{
    using namespace applist;
    switch (key) {
    case TApplicantListKey::FullName:
        return {{Surname, FirstNames}, {NameAndAddress, Ref}, Surname, {Surname, FirstNames}};
    case TApplicantListKey::Ref:
        return {{Ref}, {NameAndAddress, Surname, FirstNames}, Ref, {Ref}};
    case TApplicantListKey::NameAndAddress:
        break;
    }
    return {{NameAndAddress}, {Surname, FirstNames, Ref}, NameAndAddress, {NameAndAddress}};
}

} // namespace hlm
