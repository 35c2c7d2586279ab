/*
 * Keeps the match list in an in-memory table that a grid can edit, and ties the Include ticks to
 * the match history. A tick posted by hand passes through beforePost, which writes to the history
 * when storing is on. Ticks set by code go through setBool, which raises m_bulk so that beforePost
 * stays out; setIncluded does its own history write for the whole batch. Rows are added at the end
 * and not removed, so a row's index, its RecIndex and its place agree. A query for the applicant
 * letters stands beside the table.
 */
#include "applicants/matching/MatchListTable.h"

#include "platform/db/Sql.h"

#include <QScopeGuard>
#include <QSqlQuery>

namespace hlm {

TMatchListTable::TMatchListTable()
{
    m_table.AddField(QStringLiteral("RecIndex"), ftInteger);
    m_table.AddField(QStringLiteral("Include"), ftBoolean);
    m_table.AddField(QStringLiteral("Sent"), ftBoolean);
    m_table.AddField(QStringLiteral("HouseGUID"), ftString, 38);
    m_table.AddField(QStringLiteral("ProspGUID"), ftString, 38);
    m_table.AddField(QStringLiteral("Property"), ftString, 200);
    m_table.AddField(QStringLiteral("Applicant"), ftString, 150);
    m_table.AddField(QStringLiteral("AllowMatchingText"), ftBoolean);
    m_table.AddField(QStringLiteral("AppMaxPrice"), ftMoney);
    m_table.AddField(QStringLiteral("AppEmailAddress"), ftString, 60);
    m_table.AddField(QStringLiteral("AppMobile"), ftString, 60);
    m_table.AddField(QStringLiteral("PropAskPrice"), ftMoney);
    m_table.AddField(QStringLiteral("VendFullName"), ftString, 80);
    m_table.AddField(QStringLiteral("Latitude"), ftFloat);
    m_table.AddField(QStringLiteral("Longtitude"), ftFloat);
    m_table.AddField(QStringLiteral("ClientGUID"), ftString, 38);
    m_table.AddField(QStringLiteral("VendorType"), ftInteger);
    m_table.CreateDataSet();
    // The handler captures this, so the object must stay at one address for as long as its table
    // is used.
    m_table.BeforePost = [this](TDataSet& ds) { beforePost(ds); };
}

void TMatchListTable::setStoring(bool store, THLMScreenType fromScreen)
{
    m_store = store;
    m_fromScreen = fromScreen;
}

void TMatchListTable::beforePost(TDataSet& ds)
{
    // Appended rows are not in dsEdit, so filling the list writes no history; neither do the
    // table's own changes, marked by m_bulk.
    if (m_bulk || !m_store || ds.State() != dsEdit)
        return;
    TField& inc = ds.FieldByName(QStringLiteral("Include"));
    const bool now = inc.AsBoolean();
    // An edit that leaves Include as it was, or puts it back before posting, needs no history
    // write.
    if (now == inc.OldValue().toBool())
        return;
    // The record carries just the two GUIDs; its other fields keep their defaults.
    TMatchRow r;
    r.houseGUID = ds.FieldByName(QStringLiteral("HouseGUID")).AsString();
    r.prospGUID = ds.FieldByName(QStringLiteral("ProspGUID")).AsString();
    if (now)
        RecordMatches({r}, m_fromScreen);
    else
        ForgetMatches({r});
}

void TMatchListTable::append(const QList<TMatchRow>& rows)
{
    for (const TMatchRow& r : rows) {
        m_table.Append();
        // RecIndex is taken from the running count, so a second append carries on: after three
        // rows numbered 0 to 2 the next gets 3.
        m_table.FieldByName(QStringLiteral("RecIndex")).SetAsInteger(m_rows++);
        m_table.FieldByName(QStringLiteral("Include")).SetAsBoolean(true);
        m_table.FieldByName(QStringLiteral("Sent")).SetAsBoolean(false);
        m_table.FieldByName(QStringLiteral("HouseGUID")).SetAsString(r.houseGUID);
        m_table.FieldByName(QStringLiteral("ProspGUID")).SetAsString(r.prospGUID);
        m_table.FieldByName(QStringLiteral("Property")).SetAsString(r.propertyText);
        m_table.FieldByName(QStringLiteral("Applicant")).SetAsString(r.applicantText);
        m_table.FieldByName(QStringLiteral("AllowMatchingText")).SetAsBoolean(r.allowMatchingText);
        m_table.FieldByName(QStringLiteral("AppMaxPrice")).SetAsMoney(r.appMaxPrice);
        m_table.FieldByName(QStringLiteral("AppEmailAddress")).SetAsString(r.appEmail);
        m_table.FieldByName(QStringLiteral("AppMobile")).SetAsString(r.appMobile);
        m_table.FieldByName(QStringLiteral("PropAskPrice")).SetAsMoney(r.propAskPrice);
        m_table.FieldByName(QStringLiteral("VendFullName")).SetAsString(r.vendFullName);
        m_table.FieldByName(QStringLiteral("Latitude")).SetAsFloat(r.latitude);
        m_table.FieldByName(QStringLiteral("Longtitude")).SetAsFloat(r.longtitude);
        m_table.FieldByName(QStringLiteral("ClientGUID")).SetAsString(r.clientGUID);
        m_table.FieldByName(QStringLiteral("VendorType")).SetAsInteger(r.vendorType);
        m_table.Post();
    }
}

void TMatchListTable::copyFrom(const TMatchListTable& other)
{
    QList<TMatchRow> rows;
    for (int i = 0; i < other.count(); ++i)
        rows << other.row(i);
    append(rows);
    // append ticks Include and clears Sent, so just the differing ticks are put right. The index
    // counts from the start of the block just added: with 5 rows in the table, 3 of them copied
    // now, i = 0 gives row 2.
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).include)
            setBool(m_rows - rows.size() + i, "Include", false);
        if (rows.at(i).sent)
            setBool(m_rows - rows.size() + i, "Sent", true);
    }
}

TMatchRow TMatchListTable::row(int index) const
{
    TMatchRow r;
    // An index out of range gives a default row, whose include is true but whose GUIDs are empty,
    // so setIncluded tells it by the GUIDs.
    if (index < 0 || index >= m_rows)
        return r;
    // Read in place: the table's current row (the list's focus) stays where it is.
    // Rows are never removed or re-ordered in the table: a row's index is its place.
    auto& t = const_cast<TMemTable&>(m_table);
    auto value = [&](const char* f) { return t.VariantAt(index, t.FieldIndex(QLatin1String(f))); };
    auto text = [&](const char* f) { return value(f).toString(); };
    r.include = value("Include").toBool();
    r.sent = value("Sent").toBool();
    r.houseGUID = text("HouseGUID");
    r.prospGUID = text("ProspGUID");
    r.propertyText = text("Property");
    r.applicantText = text("Applicant");
    r.allowMatchingText = value("AllowMatchingText").toBool();
    r.appMaxPrice = Money::fromVariant(value("AppMaxPrice"));
    r.appEmail = text("AppEmailAddress");
    r.appMobile = text("AppMobile");
    r.propAskPrice = Money::fromVariant(value("PropAskPrice"));
    r.vendFullName = text("VendFullName");
    r.latitude = value("Latitude").toDouble();
    r.longtitude = value("Longtitude").toDouble();
    r.clientGUID = text("ClientGUID");
    return r;
}

int TMatchListTable::included() const
{
    int n = 0;
    for (int i = 0; i < m_rows; ++i)
        n += row(i).include ? 1 : 0;
    return n;
}

int TMatchListTable::sent() const
{
    int n = 0;
    for (int i = 0; i < m_rows; ++i)
        n += row(i).sent ? 1 : 0;
    return n;
}

void TMatchListTable::setBool(int index, const char* field, bool value)
{
    if (index < 0 || index >= m_rows)
        return;
    // Record numbers start at 1. This moves the table's current row, so setIncluded, setSent and
    // clearSent save RecNo first and put it back.
    m_table.SetRecNo(index + 1);
    m_table.Edit();
    m_table.FieldByName(QLatin1String(field)).SetAsBoolean(value);
    // Raised just for the post, when beforePost runs; the guard lowers it even if Post throws, or
    // later ticks by hand would go unrecorded.
    m_bulk = true;
    const auto done = qScopeGuard([this] { m_bulk = false; });
    m_table.Post();
}

void TMatchListTable::setIncluded(const QList<int>& rows, bool include, bool store, THLMScreenType fromScreen)
{
    // Just the rows whose tick really changes go to the history, and they are read before the
    // ticks are altered.
    QList<TMatchRow> changed;
    for (int i : rows) {
        const TMatchRow r = row(i);
        if (r.houseGUID.isEmpty() && r.prospGUID.isEmpty())
            continue;
        if (r.include != include)
            changed << r;
    }
    // The history first: a refused write leaves the ticks as they were.
    if (store) {
        if (include)
            RecordMatches(changed, fromScreen);
        else
            ForgetMatches(changed);
    }
    const int keep = m_table.RecNo();
    for (int i : rows)
        setBool(i, "Include", include);
    if (keep > 0)
        m_table.SetRecNo(keep);
}

void TMatchListTable::toggleAll(bool store, THLMScreenType fromScreen)
{
    if (m_rows == 0)
        return;
    QList<int> all;
    for (int i = 0; i < m_rows; ++i)
        all << i;
    // With ticks on, off, off the first row decides: all go off and, when storing, the history
    // forgets just the one match that was on.
    setIncluded(all, !row(0).include, store, fromScreen);
}

void TMatchListTable::setSent(int index, bool sent)
{
    const int keep = m_table.RecNo();
    setBool(index, "Sent", sent);
    if (keep > 0)
        m_table.SetRecNo(keep);
}

void TMatchListTable::clearSent()
{
    const int keep = m_table.RecNo();
    for (int i = 0; i < m_rows; ++i)
        setBool(i, "Sent", false);
    if (keep > 0)
        m_table.SetRecNo(keep);
}

QList<TMatchLetter> LoadMatchLetters(QSqlDatabase& db)
{
    QList<TMatchLetter> out;
    // Desc is quoted because it is an SQL keyword. A letter with a null description is left out,
    // as NOT LIKE is not true for null.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"Desc\", Letter, LetterMode FROM StandardLetters "
                                               "WHERE CustomerType = ? AND \"Desc\" NOT LIKE ? ORDER BY \"Desc\""),
                            {QStringLiteral("B"), QStringLiteral("Offer%")});
    while (q.next())
        out << TMatchLetter{q.value(0).toString(), q.value(1).toByteArray(), q.value(2).toInt()};
    return out;
}

} // namespace hlm
