#pragma once

#include "applicants/matching/MatchCriteria.h"
#include "platform/core/Money.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace hlm {

// One row of the match list: a property and an applicant that suit each other.
struct TMatchRow {
    bool include = true; // "Inc"
    bool sent = false;   // something went to the applicant for this row
    QString houseGUID;
    QString prospGUID;
    bool allowMatchingText = false;
    Money appMaxPrice; // as the applicant entered it
    QString appEmail;  // the applicant client's preferred e-mail address
    QString appMobile; // ... and mobile number
    Money propAskPrice;
    QString vendFullName;
    double latitude = 0;
    double longtitude = 0;
    QString clientGUID; // the applicant's client
    int vendorType = 0;
    // What the list shows for the two: the property's address in lower case,
    // the applicant client's name and address.
    QString propertyText;
    QString applicantText;
};

enum class TMatchGrouping { None, ByApplicant, ByProperty };

// What a run found and how the list is to be shown.
struct TMatchList {
    QList<TMatchRow> rows;
    TMatchGrouping grouping = TMatchGrouping::None;
    bool showAskPrice = false; // "Ask Price", else "Max Price"
    bool groupFooters = true;
    bool singleApplicant = false; // one applicant was matched: its own report layout
    int counted = 0;              // the applicants or properties matched
};

// The three ways of matching, chosen by the arguments: properties for the listed
// applicants; applicants for the listed properties; or every listed property with
// every fixed applicant, untested. Reads only; one statement does the matching
// of a run whatever the number of records listed. Database errors reach the caller.
TMatchList FindMatches(QSqlDatabase& db, const TMatchArgs& args, const TMatchSettings& settings);

// FindMatches on a session of its own, then, when the run stores matches and they
// are not kept for when the letter goes, records every row (RecordMatches).
TMatchList RunMatching(const TMatchArgs& args, const TMatchSettings& settings);

// The matches of the rows recorded in the history with the screen code, all in
// one transaction: at most one a property, applicant and day.
void RecordMatches(const QList<TMatchRow>& rows, THLMScreenType fromScreen);
// Every match event of each row's property and applicant, of any date, removed
// in one transaction.
void ForgetMatches(const QList<TMatchRow>& rows);

// The Telephones entry of a client kind kind (4 e-mail, 2 mobile) to use: the
// default one, else the first; as an SQL expression over the client key clientExpr.
QString PreferredContactExpr(const QString& clientExpr, int kind);

} // namespace hlm
