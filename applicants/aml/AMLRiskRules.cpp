/*
 * Holds the money-laundering questionnaire as a fixed table, with the arithmetic on its answers,
 * and touches neither database nor window. A caller picks the questions for its party by position,
 * derives a score's column from the answer's column, adds up the scores and turns the total into a
 * verdict. The verdict text goes through the same threshold test that callers can ask, so the two
 * cannot disagree. Both tables are built on first use and shared from then on.
 */
#include "applicants/aml/AMLRiskRules.h"

#include <QStringList>

namespace hlm {

const QList<TAMLQuestion>& AMLQuestions()
{
    // Positions matter here: entries 4 and 5 must stay ownership and funding, because the header's
    // constants address them by index. The two plain yes/no questions skip the value 2, so a "Yes"
    // there weighs 3.
    static const QList<TAMLQuestion> questions = {
        {QStringLiteral("HaveMet"),
         QStringLiteral("Have you met the individual?"),
         {{QStringLiteral("In the home"), 1}, {QStringLiteral("In the office"), 2}, {QStringLiteral("No"), 3}}},
        {QStringLiteral("WhereResident"),
         QStringLiteral("Where is the individual resident?"),
         {{QStringLiteral("UK National in UK"), 1},
          {QStringLiteral("Foreign National in UK/UK National outside UK"), 2},
          {QStringLiteral("Foreign National outside UK"), 3}}},
        {QStringLiteral("TransactionSize"),
         QStringLiteral("Is the transaction unusually large (e.g. £1m+)?"),
         {{QStringLiteral("No"), 1}, {QStringLiteral("Yes"), 3}}},
        {QStringLiteral("ThirdParty"),
         QStringLiteral("Is the transaction being conducted through a third party?"),
         {{QStringLiteral("No"), 1}, {QStringLiteral("Yes"), 3}}},
        {QStringLiteral("OwnershipOrPurchase"),
         QStringLiteral("Have you verified property ownership?"),
         {{QStringLiteral("Owner(s) verified via Land Registry check"), 1},
          {QStringLiteral("Satisfied with visual inspection/Owned by third party (Trust/Company/Probate)"), 2},
          {QStringLiteral("No"), 3}}},
        {QStringLiteral("OwnershipOrPurchase"),
         QStringLiteral("How is the purchase being funded?"),
         {{QStringLiteral("Sale of existing property/FTB"), 1},
          {QStringLiteral("Another source of funds (inheritance etc.)"), 2},
          {QStringLiteral("Unknown"), 3}}},
        {QStringLiteral("OtherConcerns"),
         QStringLiteral("Are there any other concerns/complications in the transaction?"),
         {{QStringLiteral("No"), 1}, {QStringLiteral("Some concern"), 2},
          {QStringLiteral("Further investigation required"), 3}}},
    };
    return questions;
}

bool AMLQuestionAsked(int index, bool isVendor)
{
    // Exactly one of entries 4 and 5 is asked, so either party answers six questions and the
    // shared column gets one score.
    if (index == kAMLOwnershipQuestion)
        return isVendor;
    if (index == kAMLFundingQuestion)
        return !isVendor;
    // An index outside the table counts as not asked.
    return index >= 0 && index < AMLQuestions().size();
}

const QStringList& AMLAnswerColumns()
{
    // OwnershipOrPurchase stands here once although two questions use it; a second entry would
    // count its score twice.
    static const QStringList columns{QStringLiteral("HaveMet"),         QStringLiteral("WhereResident"),
                                     QStringLiteral("TransactionSize"), QStringLiteral("ThirdParty"),
                                     QStringLiteral("OwnershipOrPurchase"), QStringLiteral("OtherConcerns")};
    return columns;
}

QString AMLScoreColumn(const QString& answerColumn)
{
    return answerColumn + QStringLiteral("Score");
}

int AMLTotal(const QList<int>& scores)
{
    int total = 0;
    // A complete assessment totals between 6 (six answers of 1) and 18 (six of 3); an empty list
    // gives 0.
    for (int s : scores)
        total += s;
    return total;
}

bool AMLHighRisk(int total)
{
    // One answer of 3 among 1s gives 8 and stays normal; one 3 and one 2 with four 1s give 9 and
    // are high.
    return total >= 9;
}

QString AMLVerdict(int total)
{
    return AMLHighRisk(total) ? QStringLiteral("High Risk - Refer to AML Officer ")
                              : QStringLiteral("Normal Risk - Proceed with sale/rent");
}

bool AMLReferralActivityDue(bool isVendor, bool referred, bool referredBefore)
{
    return isVendor && referred && !referredBefore;
}

} // namespace hlm
