/*
 * Database access and wording for board changes, with two look-ups that find a client from an
 * email address or a letter. The functions keep no state and work on the connection they are
 * given. For the mail, addresses are refreshed before the changes are loaded, the loaded list is
 * turned into text, and a list of sent changes is then deleted by GUID.
 */
#include "MainQueries.h"

#include "Sql.h"
#include "Unit.h"

#include <QStringList>

namespace hlm {

namespace {

// Stands for no board at a property; the comparison is exact, including case.
const QString None = QStringLiteral("None");
constexpr int EmailDevice = 4;

// From None to Sold gives "Erect Sold board", the reverse "Remove Sold board", and For Sale to
// Sold "Change For Sale To Sold board". Equal types are not sorted out here; BoardChangesMailText
// skips them beforehand.
QString instruction(const QString& fromType, const QString& toType, const QString& toWord)
{
    QStringList words;
    if (fromType != None && toType != None)
        words << QStringLiteral("Change") << fromType << toWord << toType;
    else if (toType == None)
        words << QStringLiteral("Remove") << fromType;
    else
        words << QStringLiteral("Erect") << toType;
    words << QStringLiteral("board");
    return words.join(QLatin1Char(' '));
}

} // namespace

// Upper and lower case do not matter in the address. If several clients share it, the one with the
// lowest Category wins; nullopt means no client has it.
std::optional<TEmailOwner> FindClientByEmail(QSqlDatabase& db, const QString& address)
{
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT T.ClientGUID, T.Detail, C.Category FROM Telephones T"
                                           " JOIN Clients C ON C.\"GUID\" = T.ClientGUID"
                                           " WHERE T.DeviceType = ? AND UPPER(T.\"Address\") = UPPER(?)"
                                           " ORDER BY C.Category LIMIT 1"),
                            {EmailDevice, address});
    if (!q.next())
        return std::nullopt;
    return TEmailOwner{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()};
}

void RefreshBoardChangeAddresses(QSqlDatabase& db)
{
    // Copies at most the first 100 characters. The EXISTS test spares changes whose house is gone;
    // without it their address would be overwritten with NULL.
    sql::exec(db, QStringLiteral("UPDATE BoardChanges SET \"Address\" ="
                                 " (SELECT SUBSTR(H.AddressStringLower, 1, 100) FROM Houses H"
                                 "  WHERE H.\"GUID\" = BoardChanges.HouseGUID)"
                                 " WHERE EXISTS (SELECT 1 FROM Houses H WHERE H.\"GUID\" = BoardChanges.HouseGUID)"));
}

QList<TBoardChange> LoadBoardChanges(QSqlDatabase& db)
{
    QList<TBoardChange> out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\", HouseGUID, \"Address\", FromType, ToType, Comments"
                                               " FROM BoardChanges ORDER BY \"Address\""));
    while (q.next()) {
        // Filled by position, so the order of the selected columns must match the order of
        // TBoardChange's fields.
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString(), q.value(5).toString()});
    }
    return out;
}

QString LetterClientGUID(QSqlDatabase& db, const QString& letterGUID)
{
    if (letterGUID.isEmpty())
        return {};
    return sql::scalar(db, QStringLiteral("SELECT ClientGUID FROM CustomerLetters WHERE \"GUID\" = ?"), {letterGUID})
        .toString();
}

QString BoardChangeInstruction(const QString& fromType, const QString& toType)
{
    return instruction(fromType, toType, QStringLiteral("To"));
}

QString BoardChangeEventComment(const QString& fromType, const QString& toType)
{
    return instruction(fromType, toType, QStringLiteral("to"));
}

// Changes without an address or with equal types are left out. If none remain, the text is just
// the opening line.
QString BoardChangesMailText(const QList<TBoardChange>& changes)
{
    QString text = QStringLiteral("Please make the following changes") + QStringLiteral(":\n\n");
    for (const TBoardChange& c : changes) {
        if (c.Address.isEmpty() || c.FromType == c.ToType)
            continue;
        text += c.Address + QStringLiteral(":\n");
        text += QStringLiteral("  ") + BoardChangeInstruction(c.FromType, c.ToType) + QLatin1Char('\n');
        if (!c.Comments.isEmpty())
            text += c.Comments + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text;
}

// Deletes only the rows handed in, so changes added since the list was loaded stay for the next
// mail.
void DeleteBoardChanges(QSqlDatabase& db, const QList<TBoardChange>& sent)
{
    if (sent.isEmpty())
        return;
    QVariantList guids;
    for (const TBoardChange& c : sent)
        guids.append(c.GUID);
    hlm::db::Unit unit(db);
    // The list is built for as many values as there are GUIDs, so both must come from the same
    // list.
    sql::exec(db, QStringLiteral("DELETE FROM BoardChanges WHERE ") + sql::inList(QStringLiteral("\"GUID\""), int(guids.size())),
              guids);
    unit.commit();
}

} // namespace hlm
