#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace hlm {

struct TAdminSettings;

// One match due for review, as the matches review lists it.
struct TMatchReviewRow {
    QString guid; // the Matches row
    QString prospGUID;
    QString houseGUID;
    QDate matchDate;
    QDate reviewDate;
    QString prospName;     // the applicant's client's name and address
    QString negotiatorGUID;
    QString branch;        // the applicant's managing branch
    bool purchase = false; // the applicant buys (else rents)
    int fromScreen = 0;
    QString addressString; // house number, street, town of the property
    bool purchasing = false; // some property names the applicant as its buyer
    int ownStatus = 0;
};

// The matches not reviewed whose review date is on or before asOf, of live
// properties and applicants: of the property when houseGUID is given, of the
// applicant when prospGUID is given, else of the applicants this branch manages.
// Each match once, by applicant name and address.
QList<TMatchReviewRow> LoadMatchesForReview(QSqlDatabase& db, const QDate& asOf, const QString& houseGUID,
                                            const QString& prospGUID, const QString& thisBranchRef);

// "Unknown", "Other", "Prop", "App", "Rep Apps", "Rep Props" or "Manual".
QString FromScreenText(int fromScreen);

enum class TPutOff { Tomorrow, Week, Month };
// The review date a preset puts a match off to, counted from the As Of date.
QDate PutOffDate(const QDate& asOf, TPutOff preset);

// Puts the match off to the date, and moves the applicant client's next review
// as the administrator's automatic reviews allow; one transaction.
void PutOffMatch(const QString& matchGUID, const QString& prospGUID, const QDate& date, const TAdminSettings& admin,
                 const QDate& today);
// The match is reviewed: it is never listed again.
void MarkMatchReviewed(const QString& matchGUID, const QDate& today);
// Deletes the match and the match events of its property and applicant dated
// the day it was matched; one transaction.
void DeleteReviewedMatch(const QString& matchGUID);

} // namespace hlm
