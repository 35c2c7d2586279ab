#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace hlm {

// The money-laundering risk assessment: one row of AMLRisk per party (an
// applicant, or a property for its vendor). Six scored questions; the score of
// an answer is its value, a blank answer scores 0.

struct TAMLQuestion {
    QString answerColumn; // the score column is this name followed by "Score"
    QString caption;
    QList<QPair<QString, int>> answers; // text and value, blank left out
};

// The seven questions in the order shown. Ownership (for vendors) and funding
// (for applicants and purchasers) share one column; one of them is hidden.
const QList<TAMLQuestion>& AMLQuestions();
constexpr int kAMLOwnershipQuestion = 4;
constexpr int kAMLFundingQuestion = 5;
// Whether a question is asked of the party.
bool AMLQuestionAsked(int index, bool isVendor);

// The six answer columns that are scored, in the order of the total.
const QStringList& AMLAnswerColumns();
QString AMLScoreColumn(const QString& answerColumn);

// The total of six scores and whether it calls for the AML officer (9 or more).
int AMLTotal(const QList<int>& scores);
bool AMLHighRisk(int total);
QString AMLVerdict(int total);

// A vendor's referral, newly ticked at this save, goes into the activity log
// once; an applicant's never does.
bool AMLReferralActivityDue(bool isVendor, bool referred, bool referredBefore);

} // namespace hlm
