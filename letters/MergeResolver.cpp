/*
 * Resolves a merge field's name against the records of a letter's context. A phrase is looked up
 * directly; any other name is matched to its catalogue entry, tested against the context, and read
 * by the method for its source, whose rows InsertMergeFieldValue turns into a value. No value at
 * all means the field is unknown or the context lacks what it needs, while a look-up that finds
 * nothing gives the empty text. The resolver keeps its statements between fields, so one resolver
 * should serve a whole merge. Contact fields and the lists of names work without it.
 */
#include "letters/api/MergeFields.h"

#include "letters/LetterCodes.h"
#include "letters/LetterFormat.h"
#include "letters/MergeCatalogue.h"
#include "letters/MergeInsert.h"
#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/db/SqliteStatement.h"
#include "platform/system/Clock.h"
#include "shell/data/ClientNames.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <map>
#include <memory>

namespace hlm::letters {

namespace {

// Picks the one settings row of Admin, both for catalogue statements that bind it and for
// adminValue.
const QString AdminKey = QStringLiteral("OPTIONS");
// Used when no options are stored. It is 8191, the sum of the bits in VendorReportTypes, less 8
// and 32, so the report leaves out the notes and the types of bit 32.
constexpr int DefaultVendorReportOptions = 8151;

// A name that contains "Applicants Who Viewed" takes its period from its end.
int viewerPeriod(const QString& name)
{
    // The endings must match exactly, colon and spaces included. A name with another ending, or
    // with none, lists the viewings of the whole time.
    if (name.endsWith(QLatin1String(": 1 Week")))
        return PeriodWeek;
    if (name.endsWith(QLatin1String(": 2 Weeks")))
        return PeriodTwoWeeks;
    if (name.endsWith(QLatin1String(": 1 Month")))
        return PeriodMonth;
    return PeriodAll;
}

// The earliest date not listed for a period (rows must be dated after it).
QDate periodLimit(int period)
{
    // On 15 June a week gives 8 June, and since the queries ask for later dates the list starts on
    // 9 June. A month back from 31 March lands on the last day of February. The whole period gives
    // an invalid date, which callers test in order to leave the condition out.
    const QDate today = ServerDate();
    switch (period) {
    case PeriodWeek:
        return today.addDays(-7);
    case PeriodTwoWeeks:
        return today.addDays(-14);
    case PeriodMonth:
        return today.addMonths(-1);
    default:
        return {};
    }
}

// "main, first, second and third": the additional names as they follow the main one.
QString additionalNames(const QStringList& names)
{
    // The result is appended to the main name, so it brings its own separator: B gives " and B", B
    // and C give ", B and C", and B, C and D give ", B, C and D". Without names nothing is added.
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return QStringLiteral(" and ") + names.first();
    return QStringLiteral(", ") + names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
           + names.last();
}

// Phrases have no entry of their own to look up, so they share this definition, built on first
// use. Its display rule stays plain text and its bind list stays empty, because resolve passes the
// phrase's name itself.
const MergeFieldDef& phraseDef()
{
    static const MergeFieldDef d = [] {
        MergeFieldDef p;
        p.name = QLatin1String(PhrasePrefix);
        p.source = MergeSource::Phrase;
        p.sql = QStringLiteral("SELECT Phrase FROM Phrases WHERE PhraseName = ? LIMIT 1");
        return p;
    }();
    return d;
}

} // namespace

// The constructor fills the first three members by position, so their order must stay as it is.
// The connection is held by reference and must outlive the resolver.
struct TMergeResolver::Impl {
    QSqlDatabase& db;
    TMergeUser user;
    // In percent, as percentOf expects it; added to the invoice rows as their last column.
    double vatRate = 0.0;
    // On SQLite the merge's statements are kept on the connection's own handle
    // and stepped there: the QtSql driver's copies of every value cost more
    // than the look-ups themselves. Elsewhere the kept statements of the SQL
    // helpers serve.
    sqlite3* lite = sqliteHandle(db);
    // Keyed by the full SQL text, so a query that differs in its period or in the number of listed
    // values gets a statement of its own. Entries stay for the life of the resolver.
    std::map<QString, std::unique_ptr<SqliteStatement>> kept;

    // The resolver's look-ups pass through here. Whichever branch runs, the rows are copied out in
    // full before it returns, so a caller may start another look-up while going through them.
    MergeRows readRows(const QString& sql, const QVariantList& params)
    {
        MergeRows rows;
        if (lite) {
            // The reference is to the map's own slot, which is empty the first time a text is
            // seen. If making the statement throws, the slot stays empty and the next call with
            // that text tries again.
            std::unique_ptr<SqliteStatement>& st = kept[sql];
            if (st)
                st->rebind(params);
            else
                st = std::make_unique<SqliteStatement>(lite, sql, params);
            try {
                while (st->step()) {
                    QVariantList row;
                    row.reserve(st->columnCount());
                    for (int i = 0; i < st->columnCount(); ++i)
                        row.append(st->value(i));
                    rows.append(row);
                }
            } catch (...) {
                // A statement that fails midway is kept for later use, so it is reset before the
                // error goes on, just as after a full read. Left unreset it would stay in the
                // middle of its read.
                st->reset();
                throw;
            }
            st->reset();
            return rows;
        }
        // High precision brings numbers as text and not as doubles, which is why the display code
        // accepts both forms.
        QSqlQuery q = sql::keptSelect(db, sql, params, QSql::HighPrecision);
        int n = -1;
        while (q.next()) {
            // The column count is taken once, from the first row, as it is the same for the whole
            // result. With no rows it is not needed.
            if (n < 0)
                n = q.record().count();
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row.append(q.value(i));
            rows.append(row);
        }
        // Ends the read so that the kept statement holds no open result until its next use.
        q.finish();
        return rows;
    }

    // No row, a null column and an empty text all come back as the empty text, so the look-ups
    // built on this treat the three alike, as a party that is not set.
    QString firstText(const QString& sql, const QVariantList& params)
    {
        const MergeRows rows = readRows(sql, params);
        return rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first().toString();
    }

    // Three forms of "no user" are ruled out: the default name, an empty identifier, and the
    // identifier that stands in for a missing party.
    bool realUser() const
    {
        return user.LoginUserName != QLatin1String("Default") && !user.LoginGUID.isEmpty()
               && user.LoginGUID != QLatin1String(NoPartyGUID);
    }

    bool holds(const MergeFieldDef& d, const TMergeContext& c) const
    {
        // The stage asks for its own record first, then the needs are tested in addition. A field
        // of the Property stage without a HouseGUID fails here whatever its needs say.
        switch (d.stage) {
        case MergeStage::Branch:
            if (c.BranchMnem.isEmpty())
                return false;
            break;
        case MergeStage::Property:
            if (c.HouseGUID.isEmpty())
                return false;
            break;
        case MergeStage::Applicant:
            if (c.ProspGUID.isEmpty())
                return false;
            break;
        case MergeStage::NoRecord:
            break;
        }
        // The needs are bits, so a field may carry several: 33 asks for both a house and an offer.
        // Each term is true when a need is set but not met, and one such term refuses the field.
        const unsigned n = d.needs;
        return !((n & NeedHouse && c.HouseGUID.isEmpty()) || (n & NeedProsp && c.ProspGUID.isEmpty())
                 || (n & NeedHouseOrProsp && c.HouseGUID.isEmpty() && c.ProspGUID.isEmpty())
                 || (n & NeedVendorClient && c.VendorClientGUID.isEmpty())
                 || (n & NeedApplicantClient && c.ApplicantClientGUID.isEmpty())
                 || (n & NeedOffer && c.OfferGUID.isEmpty()) || (n & NeedViewing && c.ViewingGUID.isEmpty())
                 || (n & NeedUser && !realUser()));
    }

    // GetPartyClientGUID's look-up, on the merge's statements.
    QString party(char letter, const QString& guid)
    {
        // The letter chooses the statement and the identifier is its single bind: 'V' takes the
        // property's, 'P' the applicant's, and 'S' and 'E' that of a solicitor or an estate agent.
        // A letter without a statement, or an empty identifier, gives the empty text without a
        // query.
        const char* sql = PartyClientSql(letter);
        return guid.isEmpty() || !sql ? QString() : firstText(QString::fromLatin1(sql), {guid});
    }

    // A client named in the context goes before the property's main vendor, so a letter to one of
    // several vendors shows that vendor.
    QString vendorClient(const TMergeContext& c)
    {
        return c.VendorClientGUID.isEmpty() ? party('V', c.HouseGUID) : c.VendorClientGUID;
    }
    QString applicantClient(const TMergeContext& c)
    {
        return c.ApplicantClientGUID.isEmpty() ? party('P', c.ProspGUID) : c.ApplicantClientGUID;
    }

    // A client's solicitor or estate agent (a Clients column naming the professional).
    QString professionalOf(const QString& clientGUID, bool agent)
    {
        // Returning early saves a query when an earlier step found no client. The column cannot be
        // bound as a value, so each one has its own fixed statement.
        if (clientGUID.isEmpty())
            return {};
        return firstText(
                         agent ? QStringLiteral("SELECT EstateAgentGUID FROM Clients WHERE \"GUID\" = ? LIMIT 1")
                               : QStringLiteral("SELECT SolicitorGUID FROM Clients WHERE \"GUID\" = ? LIMIT 1"),
                         {clientGUID});
    }

    // Works out a party that the context does not name outright, often in two steps: first the
    // professional's identifier, then the client behind it. An empty result at one step passes
    // through the next, and bindValue replaces it at the end.
    QString derived(MergeArg a, const TMergeContext& c)
    {
        switch (a) {
        case MergeArg::VendorClient:
            return vendorClient(c);
        case MergeArg::MainVendorClient:
            return party('V', c.HouseGUID);
        case MergeArg::ApplicantClient:
            return applicantClient(c);
        case MergeArg::MainApplicantClient:
            return party('P', c.ProspGUID);
        case MergeArg::LandlordClient:
            return firstText(
                             QStringLiteral("SELECT l.ClientGUID FROM Houses h JOIN Landlord l ON l.\"GUID\" = h.LandlordGUID "
                                            "WHERE h.\"GUID\" = ? LIMIT 1"),
                             {c.HouseGUID});
        case MergeArg::VendorSolicitorClient:
            // Of the property's vendors, one with a solicitor of its own first.
            return party('S', firstText(
                                        QStringLiteral("SELECT COALESCE(v.SolicitorGUID, c.SolicitorGUID) FROM Vendors v "
                                                       "LEFT JOIN Clients c ON c.\"GUID\" = v.ClientGUID WHERE v.HouseGUID = ? "
                                                       "ORDER BY CASE WHEN v.SolicitorGUID IS NULL THEN 1 ELSE 0 END, "
                                                       "v.SolicitorGUID DESC LIMIT 1"),
                                        {c.HouseGUID}));
        case MergeArg::VendorClientSolicitorClient:
            // The Vendors row of that client, this property's first.
            return party('S', firstText(
                                        QStringLiteral("SELECT COALESCE(v.SolicitorGUID, c.SolicitorGUID) FROM Vendors v "
                                                       "LEFT JOIN Clients c ON c.\"GUID\" = v.ClientGUID WHERE v.ClientGUID = ? "
                                                       "ORDER BY CASE WHEN v.HouseGUID = ? THEN 0 ELSE 1 END LIMIT 1"),
                                        {c.VendorClientGUID, c.HouseGUID}));
        case MergeArg::VendorClientAgentClient:
            return party('E', professionalOf(vendorClient(c), true));
        case MergeArg::ApplicantSolicitorClient:
            // A client named in the context is asked for its own solicitor, and the Prospects row
            // is not consulted. Without one, the solicitor on that row comes first and the one of
            // its client second.
            if (!c.ApplicantClientGUID.isEmpty())
                return party('S', professionalOf(c.ApplicantClientGUID, false));
            return party('S', firstText(
                                        QStringLiteral("SELECT COALESCE(p.SolicitorGUID, c.SolicitorGUID) FROM Prospects p "
                                                       "LEFT JOIN Clients c ON c.\"GUID\" = p.ClientGUID WHERE p.\"GUID\" = ? LIMIT 1"),
                                        {c.ProspGUID}));
        case MergeArg::ApplicantAgentClient:
            return party('E', professionalOf(applicantClient(c), true));
        default:
            return {};
        }
    }

    // Plain context values are bound as they are. The other arguments cost one or more look-ups
    // each time, because the outcome is not kept: a statement that binds the same party twice
    // looks it up twice.
    QVariant bindValue(const MergeBind& b, const TMergeContext& c)
    {
        switch (b.arg) {
        case MergeArg::Const:
            return b.value;
        case MergeArg::House:
            return c.HouseGUID;
        case MergeArg::Prosp:
            return c.ProspGUID;
        case MergeArg::Branch:
            return c.BranchMnem;
        case MergeArg::Offer:
            return c.OfferGUID;
        case MergeArg::Viewing:
            return c.ViewingGUID;
        case MergeArg::User:
            return user.LoginGUID;
        case MergeArg::AdminOptions:
            return AdminKey;
        default: {
            // A party that is not set finds no row.
            const QString guid = derived(b.arg, c);
            return guid.isEmpty() ? QString::fromLatin1(NoPartyGUID) : guid;
        }
        }
    }

    // Values are bound by position, so the order of the definition's binds must be the order of
    // the question marks in its statement.
    QVariantList binds(const MergeFieldDef& d, const TMergeContext& c)
    {
        QVariantList params;
        for (const MergeBind& b : d.binds)
            params.append(bindValue(b, c));
        return params;
    }

    // The column's name becomes part of the SQL text, so it must be a fixed name from the code and
    // never a value from data. A missing settings row and a null column both come back as null.
    QVariant adminValue(const char* column)
    {
        const MergeRows rows = readRows(QStringLiteral("SELECT %1 FROM Admin WHERE Options = ? LIMIT 1").arg(QLatin1String(column)),
                                        {AdminKey});
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }

    MergeRows viewings(const MergeFieldDef& d, const TMergeContext& c)
    {
        if (d.source == MergeSource::PropertiesViewed) {
            // The applicant in the context takes precedence, and only without one are the
            // property's viewings listed. The choice is between two fixed column names, while the
            // identifier itself is bound.
            const bool byApplicant = !c.ProspGUID.isEmpty();
            return readRows(
                            QStringLiteral("SELECT v.\"Date\", v.\"Time\", h.HouseAddress FROM Viewings v "
                                           "LEFT JOIN Houses h ON h.\"GUID\" = v.HouseGUID WHERE %1 = ? "
                                           "ORDER BY v.\"Date\", v.\"Time\", v.\"GUID\"")
                                .arg(byApplicant ? QLatin1String("v.ProspGUID") : QLatin1String("v.HouseGUID")),
                            {byApplicant ? c.ProspGUID : c.HouseGUID});
        }
        const QDate limit = periodLimit(d.extra);
        // The four columns are in the order viewerTable reads. The outer joins keep a viewing
        // whose applicant or client record is gone, which then shows with an empty name.
        QString sql = QStringLiteral("SELECT v.\"Date\", v.\"Time\", c.NameAndAddressString, v.Comments FROM Viewings v "
                                     "LEFT JOIN Prospects p ON p.\"GUID\" = v.ProspGUID "
                                     "LEFT JOIN Clients c ON c.\"GUID\" = p.ClientGUID WHERE v.HouseGUID = ?");
        QVariantList params{c.HouseGUID};
        // The condition and its value are added together, after the property, so that binds and
        // question marks stay in step.
        if (limit.isValid()) {
            sql += QStringLiteral(" AND v.\"Date\" > ?");
            params << limit;
        }
        // The identifier comes last in the ordering so that viewings at the same date and time
        // keep the same order from one merge to the next.
        sql += QStringLiteral(" ORDER BY v.\"Date\", v.\"Time\", v.\"GUID\"");
        return readRows(sql, params);
    }

    MergeRows vendorReport(const MergeFieldDef& d, const TMergeContext& c)
    {
        const QVariant stored = adminValue("VendorReportOptions");
        // Null and zero differ here: no stored options means the default set, while a stored 0
        // gives an empty list of types and so a report of every type.
        const QList<int> types = VendorReportTypes(stored.isNull() ? DefaultVendorReportOptions : stored.toInt());
        // Events whose comment, newspaper and name are all null or empty are left out, since they
        // would give a row with no detail.
        QString sql = QStringLiteral("SELECT \"Date\", EventType, ProspName, Comments, Newspaper FROM Events "
                                     "WHERE HouseGUID = ? AND EventType > 0 AND (COALESCE(Comments, '') <> '' "
                                     "OR COALESCE(Newspaper, '') <> '' OR COALESCE(ProspName, '') <> '')");
        QVariantList params{c.HouseGUID};
        const QDate limit = periodLimit(d.extra);
        if (limit.isValid()) {
            sql += QStringLiteral(" AND \"Date\" > ?");
            params << limit;
        }
        if (!types.isEmpty()) {
            // The list gets one question mark for each type. The types are bound last because
            // their condition stands last, after the property and the optional date.
            sql += QStringLiteral(" AND ") + sql::inList(QStringLiteral("EventType"), int(types.size()));
            for (int t : types)
                params << t;
        }
        sql += QStringLiteral(" ORDER BY \"Date\", \"Time\", \"GUID\"");
        MergeRows out;
        for (const QVariantList& r : readRows(sql, params)) {
            const int type = r.value(1).toInt();
            // Five columns become the three that the report's table reads: the date, the group's
            // name and the detail text. The type's number is used up here and does not reach the
            // letter.
            out.append({r.value(0), VendorReportGroup(type),
                        VendorReportDetail(type, r.value(2).toString(), r.value(3).toString(), r.value(4).toString())});
        }
        return out;
    }

    // nullopt: the field gets no value (no property to read matches for).
    std::optional<MergeRows> matching(const MergeFieldDef& d, const TMergeContext& c, bool& fromCaller)
    {
        // The prefix of the web links is read before the source of the rows is known, because both
        // ways below may need it.
        const QVariant webLinkValue = adminValue("WebPropLink");
        const QString webLink = webLinkValue.toString();
        const bool webLinkNull = webLinkValue.isNull();
        // Also tells the display code which column order to expect, as the two queries below
        // differ. It depends on the list being present, not on whether the list has rows.
        fromCaller = c.CallerRows != nullptr;
        if (fromCaller) {
            QVariantList guids;
            for (const TMatchRow& r : c.CallerRows->matchRows())
                if (r.ProspGUID == c.ProspGUID && !r.HouseGUID.isEmpty() && r.Include)
                    guids << r.HouseGUID;
            if (guids.isEmpty())
                guids << QString::fromLatin1(NoPartyGUID);
            const int webClass = adminValue("WebPropClass").toInt();
            // The link is the fourth column in each case, with NULL holding its place so that the
            // picture and the text after it do not move. A web link comes from the database's own
            // function only when WebPropClass is not zero.
            const char* link = d.extra == MatchingBrochureLink                   ? "BrochureLink"
                               : d.extra == MatchingWebLink && webClass != 0 ? "GetHyperLink(HouseRef)"
                                                                             : "NULL";
            MergeRows rows = readRows(
                                      QStringLiteral("SELECT COALESCE(Town, AddressStringLower), UploadToWeb, FilledUserPriceDetails, "
                                                     "%1, Thumbnail, Advertisement, HouseRef FROM Houses WHERE %2 "
                                                     "ORDER BY AskPrice, \"GUID\"")
                                          .arg(QLatin1String(link), sql::inList(QStringLiteral("\"GUID\""), int(guids.size()))),
                                      guids);
            // The NULL is now replaced by the prefix and the property's reference: prefix P and
            // reference R12 give PR12. Without a stored prefix the link stays null and does not
            // become the bare reference.
            if (d.extra == MatchingWebLink && webClass == 0)
                for (QVariantList& r : rows)
                    r[3] = webLinkNull ? QVariant() : QVariant(webLink + r.value(6).toString());
            return rows;
        }
        // Recorded matches are read for one property and one applicant, so without a property
        // there is no value at all. That differs from a property without matches, which gives an
        // empty text.
        if (c.HouseGUID.isEmpty())
            return std::nullopt;
        // Event type 8 is the one the vendor report groups as "Match". The seventh column, which
        // matchedTable takes as the link, starts as the brochure link.
        MergeRows rows = readRows(
                                  QStringLiteral("SELECT e.\"Date\", e.\"Time\", h.FilledUserPriceDetails, h.AskPrice, "
                                                 "h.AddressStringLower, h.UploadToWeb, h.BrochureLink, h.HouseRef FROM Events e "
                                                 "JOIN Houses h ON h.\"GUID\" = e.HouseGUID WHERE e.EventType = 8 "
                                                 "AND e.HouseGUID = ? AND e.ProspGUID = ? ORDER BY e.\"Date\", e.\"Time\", e.\"GUID\""),
                                  {c.HouseGUID, c.ProspGUID});
        // For web links the brochure link is overwritten in place by the prefix and the reference
        // in the eighth column. A field that shows no link leaves it there, and the table then
        // ignores it.
        if (d.extra == MatchingWebLink)
            for (QVariantList& r : rows)
                r[6] = webLinkNull ? QVariant() : QVariant(webLink + r.value(7).toString());
        return rows;
    }

    MergeRows primaryAndAdditional(const MergeFieldDef& d, const TMergeContext& c)
    {
        // For this source the definition's extra number chooses the side: 1 is the applicant,
        // other values the vendor.
        const bool applicant = d.extra == 1;
        MergeRows rows = readRows(QStringLiteral("SELECT %1 FROM Clients c WHERE c.\"GUID\" = ? LIMIT 1").arg(ClientFullNameSql("c")),
                                  {bindValue(applicant ? MergeArg::MainApplicantClient : MergeArg::MainVendorClient, c)});
        // Without a main party the field stays empty, even if additional parties are recorded.
        if (rows.isEmpty())
            return rows;
        QStringList names;
        const QString adds = applicant ? QStringLiteral("SELECT %1 FROM AddProspects a JOIN Clients c ON c.\"GUID\" = a.ClientGUID "
                                                        "WHERE a.ProspGUID = ? ORDER BY a.\"GUID\"")
                                       : QStringLiteral("SELECT %1 FROM AddVendors a JOIN Clients c ON c.\"GUID\" = a.ClientGUID "
                                                        "WHERE a.HouseGUID = ? ORDER BY a.\"GUID\"");
        for (const QVariantList& r : readRows(adds.arg(ClientFullNameSql("c")), {applicant ? c.ProspGUID : c.HouseGUID}))
            names << r.value(0).toString().trimmed();
        // With the main name A and the further names B and C, the one column now holds "A, B and
        // C".
        rows[0][0] = rows[0][0].toString() + additionalNames(names);
        return rows;
    }

    std::optional<MergeValue> resolve(const QString& name, const TMergeContext& c)
    {
        // Phrases are tested first, so they need no catalogue entry and no record in the context.
        if (name.startsWith(QLatin1String(PhrasePrefix))) {
            // What follows the prefix is the phrase's name, cut to 99 characters before the
            // look-up: "Phrase - Opening" looks for "Opening".
            const QString phrase = name.mid(int(qstrlen(PhrasePrefix))).left(99);
            return InsertMergeFieldValue(phraseDef(), name, readRows(phraseDef().sql, {phrase}));
        }
        const MergeFieldDef* def = FindMergeField(name);
        // Declared out here because def may point to it until the end of the method; inside the
        // block below it would be gone before it is used.
        MergeFieldDef viewers;
        if (name.contains(QLatin1String(ApplicantsWhoViewed))) {
            // The general entry is copied and the copy changed, since the catalogue is shared. The
            // catalogue must hold an entry of exactly this name, because the pointer is followed
            // directly. The full name is kept for the table, which reads its layout from it.
            viewers = *FindMergeField(QLatin1String(ApplicantsWhoViewed));
            viewers.name = name;
            viewers.extra = viewerPeriod(name);
            def = &viewers;
        }
        // Tested before a query is run, so the methods below can count on the record of the
        // field's stage being present.
        if (!def || !holds(*def, c))
            return std::nullopt;
        bool fromCaller = false;
        MergeRows rows;
        switch (def->source) {
        case MergeSource::Query:
            rows = readRows(def->sql, binds(*def, c));
            break;
        case MergeSource::Invoice:
            rows = readRows(def->sql, binds(*def, c));
            // invoiceValue reads the rate as the fourth column, so an invoice statement must give
            // exactly three of its own.
            for (QVariantList& r : rows)
                r << vatRate;
            break;
        case MergeSource::Phrase:
            break;
        case MergeSource::Today:
            // The clock's date is put in the form of a single row, so that it takes the same
            // display rules as a date from a table. An extra of 14 gives the date two weeks from
            // today.
            rows = {{ServerDate().addDays(def->extra)}};
            break;
        case MergeSource::ContactDetails:
            rows = readRows(def->sql, binds(*def, c));
            break;
        case MergeSource::PropertiesViewed:
        case MergeSource::ApplicantsWhoViewed:
            rows = viewings(*def, c);
            break;
        case MergeSource::VendorReport:
            rows = vendorReport(*def, c);
            break;
        case MergeSource::MatchingProperties: {
            std::optional<MergeRows> found = matching(*def, c, fromCaller);
            // Passed on as no value, so the caller can tell this case from a field that is merely
            // empty.
            if (!found)
                return std::nullopt;
            rows = *found;
            break;
        }
        case MergeSource::PrimaryAndAdditional:
            rows = primaryAndAdditional(*def, c);
            break;
        }
        return InsertMergeFieldValue(*def, name, rows, fromCaller);
    }
};

// The rate is in percent, 20 for twenty percent, and holds for the life of the resolver.
TMergeResolver::TMergeResolver(QSqlDatabase& db, TMergeUser user, double vatRate) : d(new Impl{db, std::move(user), vatRate}) {}

TMergeResolver::~TMergeResolver() = default;

std::optional<MergeValue> TMergeResolver::ResolveMergeField(const QString& fieldName, const TMergeContext& context)
{
    return d->resolve(fieldName, context);
}

MergeHandler TMergeResolver::handler(const TMergeContext& context)
{
    // The context is copied into the handler, so later changes to the caller's own do not reach
    // it. The resolver is not copied and must outlive the handler. A field without a value becomes
    // the empty text here, so the distinction is lost to the merge.
    return [this, context](const QString& name) { return ResolveMergeField(name, context).value_or(MergeValue::plain(QString())); };
}

// Serves letters addressed to a client alone, without a resolver or a context. No value is
// returned only for a name it does not know; a known field without data gives the empty text.
std::optional<MergeValue> ResolveContactField(QSqlDatabase& db, const QString& fieldName, const QString& clientGUID)
{
    if (fieldName == QLatin1String("Todays Date"))
        return MergeValue::plain(LetterDate(ServerDate()));
    if (fieldName == QLatin1String("Todays Date In Full"))
        return MergeValue::fragment(FormatDateOrdinalRTF(ServerDate()));
    if (fieldName == QLatin1String("Contact - Full Name"))
        return MergeValue::plain(clientGUID.isEmpty() ? QString() : GetClientAddressBlock(clientGUID, false, false, false, false));
    // Pairs each field with its column of Clients. The column is put into the SQL from this table
    // and never from the field's name, so an entry must be a valid column, quoted where the name
    // needs it.
    static const QList<QPair<const char*, const char*>> columns = {
        {"Contact - Company Name", "Company"},         {"Contact - First Name", "FirstNames"},
        {"Contact - Initials", "Initials"},            {"Contact - Job Position", "Job_Position"},
        {"Contact - Title", "Salutation"},             {"Contact - Surname", "Surname"},
        {"Contact Address - Block", "\"Address\""},    {"Contact Address - Country", "Address_Country"},
        {"Contact Address - County", "Address_County"}, {"Contact Address - Postcode", "Address_PostCode"},
        {"Contact Address - Town", "Address_Town"},    {"Contact - Greeting", "Greeting"}};
    for (const auto& [name, column] : columns)
        if (fieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return MergeValue::plain(
                sql::scalar(db, QStringLiteral("SELECT %1 FROM Clients WHERE \"GUID\" = ? LIMIT 1").arg(QLatin1String(column)), {clientGUID})
                    .toString());
    // The numbers are the DeviceType codes that DeviceName puts into words.
    static const QList<QPair<const char*, int>> kinds = {
        {"Contact - Tel", 1}, {"Contact - Fax", 3}, {"Contact - DX", 6}, {"Contact - Mobile", 2}, {"Contact - Email", 4}};
    for (const auto& [name, kind] : kinds)
        if (fieldName == QLatin1String(name))
            return MergeValue::plain(sql::scalar(db,
                                               QStringLiteral("SELECT \"Address\" FROM Telephones WHERE ClientGUID = ? AND DeviceType = ? "
                                                              "ORDER BY COALESCE(\"Default\", FALSE) DESC, \"GUID\" LIMIT 1"),
                                               {clientGUID, kind})
                                         .toString());
    return std::nullopt;
}

QStringList MergeFieldNames()
{
    QStringList names;
    for (const MergeFieldDef& d : MergeCatalogue())
        if (d.name != QLatin1String("This Branch"))
            names << d.name;
    return names;
}

QStringList PickerFieldNames(char letterKind, const QList<int>& classIDs, const QStringList& phraseNames)
{
    // Beginnings of names, not whole names, so "Todays Date" also covers "Todays Date In Full".
    static const QStringList general = {"Todays Date", "User - ", "Company - ", "Branch - "};
    static const QStringList neverOffered = {"This Branch", "Vendor - Date Registered", "Vendor Solicitor - Mobile",
                                             "Applicant Solicitor - Mobile"};
    // An e-mail header or footer belongs to no single record, so only the general fields are
    // offered for it.
    const bool recordFields = letterKind != LetterKind::EmailHeader && letterKind != LetterKind::EmailFooter;
    QStringList names;
    for (const MergeFieldDef& d : MergeCatalogue()) {
        if (neverOffered.contains(d.name))
            continue;
        bool isGeneral = false;
        for (const QString& prefix : general)
            isGeneral = isGeneral || d.name.startsWith(prefix);
        if (!isGeneral && !recordFields)
            continue;
        if (d.name == QLatin1String("Advertising - Advertised in...") && letterKind != LetterKind::Vendor)
            continue;
        // The numbered classifications carry their number last.
        const int number = d.name.right(2).toInt();
        // The first three property classifications are offered regardless, and the others only if
        // their number is among the classes in use.
        if (d.name.startsWith(QLatin1String("Property Classification - ")) && number >= 4 && !classIDs.contains(number))
            continue;
        // Vendor classes are listed as negative numbers shifted by 20, so the field numbered 3 is
        // offered only when -23 is in the list. None of them is offered without that test.
        if (d.name.startsWith(QLatin1String("Vendor Classification - ")) && !classIDs.contains(-(number + 20)))
            continue;
        names << d.name;
    }
    // Phrases need no record, so they are offered for every kind of letter, headers and footers
    // included. Each name gets the prefix by which resolve recognises it.
    for (const QString& phrase : phraseNames)
        names << QLatin1String(PhrasePrefix) + phrase;
    if (letterKind == LetterKind::Marketing)
        names += ContactFieldNames();
    return names;
}

// The picker offers these in this order. Each name must be one that ResolveContactField answers,
// so a name added here needs its column or code there as well.
QStringList ContactFieldNames()
{
    return {QStringLiteral("Contact - Surname"),        QStringLiteral("Contact - Greeting"),
            QStringLiteral("Contact - Title"),          QStringLiteral("Contact - Initials"),
            QStringLiteral("Contact - First Name"),     QStringLiteral("Contact - Company Name"),
            QStringLiteral("Contact - Job Position"),   QStringLiteral("Contact Address - Block"),
            QStringLiteral("Contact Address - Town"),   QStringLiteral("Contact Address - County"),
            QStringLiteral("Contact Address - Postcode"), QStringLiteral("Contact Address - Country"),
            QStringLiteral("Contact - Full Name"),      QStringLiteral("Contact - Tel"),
            QStringLiteral("Contact - Mobile"),         QStringLiteral("Contact - Fax"),
            QStringLiteral("Contact - DX"),             QStringLiteral("Contact - Email")};
}

} // namespace hlm::letters
