/*
 * Holds the checks and small queries behind branch editing. The Check functions return an empty
 * string to accept a value and otherwise the message to show, so a caller can run them in turn and
 * stop at the first refusal. The queries run on the connection passed in, so they can be part of
 * the caller's transaction.
 */
#include "EdBranchRules.h"

#include "Sql.h"

#include <cmath>

namespace hlm {

namespace {

// Narrower than QChar::isLetter, which would also accept letters such as É.
bool asciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// The number a value holds, from a typed text or a stored number.
bool numberOf(const QVariant& value, double& number)
{
    if (!value.isValid() || value.isNull())
        return false;
    bool ok = false;
    // A typed text may carry a percent sign, thousands commas and a leading pound sign: "£1,250"
    // gives 1250 and "2.5%" gives 2.5.
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString().trimmed();
        if (text.endsWith(QLatin1Char('%')))
            text.chop(1);
        text.remove(QLatin1Char(','));
        if (text.startsWith(QChar(0x00A3)))
            text.remove(0, 1);
        number = text.toDouble(&ok);
    } else {
        number = value.toDouble(&ok);
    }
    return ok && std::isfinite(number);
}

} // namespace

bool IsAlphabeticMnemonic(const QString& mnem)
{
    // Exactly three: the column holds three, and every part of the program reads three.
    if (mnem.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!asciiLetter(mnem.at(i)))
            return false;
    return true;
}

QString CheckBranchRow(const QString& mnem, const QString& branchName)
{
    if (!IsAlphabeticMnemonic(mnem) || branchName.size() < 3)
        return MsgBranchInvalid;
    // at(0) needs a name that is not empty, which the length check above ensures.
    if (!branchName.at(0).isLetterOrNumber())
        return MsgBranchNameStart;
    return {};
}

bool BranchExists(QSqlDatabase& db, const QString& mnem, const QString& branchName)
{
    return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Branches WHERE Mnem = ? OR BranchName = ?"),
                       {mnem.left(3).toUpper(), branchName})
               .toInt()
        > 0;
}

bool MnemonicInUse(QSqlDatabase& db, const QString& mnem)
{
    // An empty mnemonic would make the pattern "%", which matches every reference.
    if (mnem.isEmpty())
        return false;
    const QString pattern = mnem + QLatin1Char('%');
    if (sql::scalar(db, QStringLiteral("SELECT 1 FROM Prospects WHERE ProspRef LIKE ? LIMIT 1"), {pattern}).isValid())
        return true;
    return sql::scalar(db, QStringLiteral("SELECT 1 FROM Houses WHERE HouseRef LIKE ? LIMIT 1"), {pattern}).isValid();
}

int NextSyncID(QSqlDatabase& db)
{
    // With no branches MAX is null and reads as 0, so the first number is 1.
    return sql::scalar(db, QStringLiteral("SELECT MAX(SyncID) FROM Branches")).toInt() + 1;
}

void KeepOneThisBranch(QSqlDatabase& db, const QString& thisBranchGUID)
{
    sql::exec(db, QStringLiteral("UPDATE Branches SET ThisBranch = ? WHERE ThisBranch = ? AND \"GUID\" <> ?"),
              {false, true, thisBranchGUID});
}

QString CheckPercentage(const QString& caption, const QVariant& value)
{
    double n = 0;
    // A blank rate is allowed; 0 and 100 are both still accepted.
    if (!value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
        return {};
    if (!numberOf(value, n) || n < 0 || n > 100)
        return QStringLiteral("%1 must be a percentage from 0 to 100!").arg(caption);
    return {};
}

QString CheckCommissionBand(const QVariant& priceAbove, const QVariant& commission)
{
    double price = 0, rate = 0;
    const bool hasPrice = numberOf(priceAbove, price);
    const bool hasRate = numberOf(commission, rate);
    // Tested before the numbers, so a blank gets the request to enter both, while "abc" gets the
    // message about its own column.
    if ((!priceAbove.isValid() || priceAbove.isNull() || priceAbove.toString().trimmed().isEmpty())
        || (!commission.isValid() || commission.isNull() || commission.toString().trimmed().isEmpty()))
        return MsgCommBandEmpty;
    if (!hasPrice || price < 0)
        return QStringLiteral("Price Above must be an amount of 0 or more!");
    if (!hasRate || rate < 0 || rate > 100)
        return QStringLiteral("Commission must be a percentage from 0 to 100!");
    return {};
}

} // namespace hlm

#include "Geocode.h"

namespace hlm {

bool BranchNeedsGeocode(const QString& oldPostcode, const QString& newPostcode, double latitude, double longitude)
{
    // A coordinate of 0 counts as not set.
    return oldPostcode != newPostcode || latitude == 0 || longitude == 0;
}

} // namespace hlm
