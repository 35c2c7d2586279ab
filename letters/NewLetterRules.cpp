/*
 * Decides, from the form that opened the window, who receives a letter, which letters and
 * documents are offered, and under which client, house or prospect the result is filed. CallerOf
 * turns the request into a TLetterCaller, and nearly every later step switches on its calling form
 * and caption. ReadRecipients and ReadLetters run the SQL built by RecipientsSql and LettersSql,
 * and the resulting rows feed the merge context, the filing and the e-mail party. RunOverIncluded
 * is the sending loop; it knows nothing of windows or printers and works through the callbacks it
 * is given. The functions keep no state between calls, so a new calling form has to be considered
 * in each switch.
 */
#include "letters/NewLetterRules.h"

#include "letters/MailEditor.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "shell/data/ClientNames.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace hlm::letters {

namespace {

using CF = TCallingForm;

// Compared with the caller's caption exactly, including case. Any other caption counts as neither
// of the two and takes the other branch of each test.
const QString Vendor = QStringLiteral("Vendor");
const QString Applicant = QStringLiteral("Applicant");

// Cleans a key list while keeping the order of first appearance, which later decides the order of
// the recipients. Blank keys are dropped, and two spellings that normalise to the same GUID become
// one entry.
QStringList normalised(const QStringList& keys)
{
    QStringList out;
    for (const QString& key : keys) {
        const QString g = NormaliseGuid(key.trimmed());
        if (!g.isEmpty() && !out.contains(g))
            out << g;
    }
    return out;
}

// An empty GUID gives an empty client without a query, so callers can pass optional keys
// unchecked.
QString party(QSqlDatabase& db, char kind, const QString& guid)
{
    return guid.isEmpty() ? QString() : GetPartyClientGUID(db, kind, guid);
}

} // namespace

// Normalises the GUIDs once here, which is what allows ReadRecipients to find its rows again by
// comparing text. ClientList does not always hold client keys: depending on the form and caption
// they are prospect or house keys, see RecipientsSql.
TLetterCaller CallerOf(const TNewLetterRequest& request)
{
    TLetterCaller c;
    c.CallingForm = request.callingForm;
    c.ClientList = normalised(request.recipients);
    c.HouseGUID = NormaliseGuid(request.houseGUID);
    c.ProspGUID = NormaliseGuid(request.prospGUID);
    c.OfferOrViewingGUID = NormaliseGuid(request.offerOrViewingGUID);
    c.CaptToUse = request.recipientsCaption;
    return c;
}

TNewLetterRequest AsNewLetterRequest(const TPropertyLetterRequest& request)
{
    TNewLetterRequest r;
    r.owner = request.owner;
    // The presence of an offer alone decides the form, and with it the letters offered: with an
    // offer GUID the "Offer" letters, without one the house details letters.
    r.callingForm = request.offerGUID.isEmpty() ? CF::cfHouseDetailsForm : CF::cfOfferForm;
    r.recipients = request.recipients;
    r.houseGUID = request.houseGUID;
    r.prospGUID = request.prospGUID;
    r.offerOrViewingGUID = request.offerGUID;
    r.recipientsCaption = request.recipientsCaption;
    return r;
}

// Builds one of three queries, depending on which table the listed keys belong to. All three
// return the same seven columns in the same order, because ReadRecipients reads them by position:
// listed key, name, client, e-mail, mobile, house, prospect.
SqlFragment RecipientsSql(const TLetterCaller& caller)
{
    const int n = int(caller.ClientList.size());
    // The client's first e-mail address and mobile number, the default entry first.
    const auto contact = [](int deviceType) {
        return QStringLiteral("(SELECT T.\"Address\" FROM Telephones T WHERE T.ClientGUID = C.\"GUID\" AND T.DeviceType = %1 "
                              "ORDER BY T.\"Default\" DESC LIMIT 1)")
            .arg(deviceType);
    };
    const QString columns = QStringLiteral("C.NameAndAddressString, C.\"GUID\" AS ClientGUID, ") + contact(4) +
                            QStringLiteral(" AS EmailAddress, ") + contact(2) + QStringLiteral(" AS MobileTel, ");
    SqlFragment f;
    const bool report = caller.CallingForm == CF::cfReportForm;
    // The keys are prospects for house details with the "Applicant" caption and for reports with
    // any caption but "Vendor". The inner join drops a prospect whose client does not exist.
    if ((caller.CallingForm == CF::cfHouseDetailsForm && caller.CaptToUse == Applicant) ||
        (report && caller.CaptToUse != Vendor)) {
        f.text = QStringLiteral("SELECT P.\"GUID\" AS ListedKey, ") + columns +
                 QStringLiteral("NULL AS RowHouseGUID, P.\"GUID\" AS RowProspGUID "
                                "FROM Prospects P JOIN Clients C ON C.\"GUID\" = P.ClientGUID WHERE ") +
                 sql::inList(QStringLiteral("P.\"GUID\""), n);
    } else if (report) {
        // The keys are houses here, and each vendor of a house gives a row: a house with two
        // vendors yields two recipients with the same listed key.
        f.text = QStringLiteral("SELECT H.\"GUID\" AS ListedKey, ") + columns +
                 QStringLiteral("H.\"GUID\" AS RowHouseGUID, H.ProspGUID AS RowProspGUID "
                                "FROM Houses H JOIN Vendors V ON V.HouseGUID = H.\"GUID\" "
                                "JOIN Clients C ON C.\"GUID\" = V.ClientGUID WHERE ") +
                 sql::inList(QStringLiteral("H.\"GUID\""), n);
    } else {
        f.text = QStringLiteral("SELECT C.\"GUID\" AS ListedKey, ") + columns +
                 QStringLiteral("NULL AS RowHouseGUID, NULL AS RowProspGUID FROM Clients C WHERE ") +
                 sql::inList(QStringLiteral("C.\"GUID\""), n);
    }
    // One parameter per key, matching the n placeholders that inList was asked for.
    for (const QString& key : caller.ClientList)
        f.params << key;
    return f;
}

QList<TRecipient> ReadRecipients(QSqlDatabase& db, const TLetterCaller& caller)
{
    const SqlFragment f = RecipientsSql(caller);
    QSqlQuery q = sql::exec(db, f.text, f.params);
    // True when the listed keys are not client keys, so the prospect comes from the row instead of
    // the caller. It must follow the same conditions as the branches in RecipientsSql, where the
    // other query returns NULL in those columns.
    const bool ownKeys = caller.CallingForm == CF::cfReportForm ||
                         (caller.CallingForm == CF::cfHouseDetailsForm && caller.CaptToUse == Applicant);
    QList<std::pair<int, TRecipient>> read;
    while (q.next()) {
        TRecipient r;
        r.ClientGUID = q.value(2).toString();
        r.NameAndAddressString = q.value(1).toString();
        r.EmailAddress = q.value(3).toString().trimmed();
        r.Mobile = q.value(4).toString().trimmed();
        // Report rows each carry their own house and prospect. For other forms the house is the
        // caller's, the same for every row.
        if (caller.CallingForm == CF::cfReportForm) {
            r.HouseGUID = q.value(5).toString();
            r.ProspGUID = q.value(6).toString();
        } else {
            r.HouseGUID = caller.HouseGUID;
            r.ProspGUID = ownKeys ? q.value(6).toString() : caller.ProspGUID;
        }
        // The position of the listed key in the caller's list is the sort key. The database value
        // is normalised first, as the list was, or the texts might not match.
        read.append({int(caller.ClientList.indexOf(NormaliseGuid(q.value(0).toString()))), r});
    }
    // The engine returns the rows in no order: keep the caller's, so the main
    // party comes first and is the "Primary" row.
    std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<TRecipient> out;
    for (auto& [index, r] : read) {
        // The first row gets type 0 and the others 1, so this must come after the sort.
        r.Type = out.isEmpty() ? 0 : 1;
        out.append(r);
    }
    return out;
}

// Chooses the customer type, a condition on the description, and whether the listing is sorted and
// grouped. A calling form without a case keeps the starting values: type "B", no condition,
// grouped and sorted. Only the type is a bound parameter; the conditions are fixed texts.
TLetterListing LettersSql(const TLetterCaller& caller)
{
    // Conditions on "Desc" as stored are case-sensitive on both engines.
    const QString storedNotOffer = QStringLiteral(" AND SUBSTR(\"Desc\", 1, 5) <> 'Offer'");
    // Differs from the stored test in how it treats case: a letter called "offer accepted" passes
    // the stored test, as "offer" is not "Offer", but is excluded here. "Offer accepted" is
    // excluded by both.
    const QString upperNotOffer = QStringLiteral(" AND UPPER(\"Desc\") NOT LIKE 'OFFER%'");
    const QString upperOffer = QStringLiteral(" AND UPPER(\"Desc\") LIKE 'OFFER%'");
    const QString upperViewing = QStringLiteral(" AND UPPER(\"Desc\") LIKE 'VIEWING%'");
    const bool vendor = caller.CaptToUse == Vendor;
    QString type = QStringLiteral("B");
    QString condition;
    bool grouped = true;
    bool ordered = true;
    switch (caller.CallingForm) {
    case CF::cfHouseDetailsForm:
        type = caller.CaptToUse == Applicant ? QStringLiteral("B") : QStringLiteral("V");
        grouped = caller.CaptToUse != Applicant;
        condition = storedNotOffer;
        break;
    case CF::cfPurchaserForm:
        type = QStringLiteral("V");
        condition = QStringLiteral(" AND UPPER(\"Desc\") LIKE '%MEMORANDUM%'");
        break;
    case CF::cfPropertyReviewForm:
        type = QStringLiteral("V");
        condition = storedNotOffer;
        break;
    case CF::cfViewingDetailsForm:
        type = vendor ? QStringLiteral("V") : QStringLiteral("B");
        condition = upperViewing;
        break;
    case CF::cfLandlordForm:
    case CF::cfClientForm:
        // No condition and no ORDER BY, so the letters come in whatever order the engine returns
        // them.
        type = QStringLiteral("M");
        grouped = false;
        ordered = false;
        break;
    case CF::cfClientReviewForm:
        type = vendor ? QStringLiteral("V") : QStringLiteral("B");
        condition = upperNotOffer;
        break;
    case CF::cfMatchesReviewForm:
    case CF::cfProspPurchaserForm:
        condition = storedNotOffer;
        break;
    case CF::cfReportForm:
        type = vendor ? QStringLiteral("V") : QStringLiteral("B");
        condition = upperNotOffer;
        grouped = false;
        break;
    case CF::cfOfferForm:
        type = vendor ? QStringLiteral("V") : QStringLiteral("B");
        condition = upperOffer;
        break;
    }
    TLetterListing l;
    // ReadLetters takes these four columns by position, so their order must not change on one side
    // alone.
    l.Sql.text = QStringLiteral("SELECT \"GUID\", \"Desc\", Letter, LetterMode FROM StandardLetters WHERE CustomerType = ?") +
                 condition + (ordered ? QStringLiteral(" ORDER BY \"Desc\"") : QString());
    l.Sql.params = {type};
    l.Grouped = grouped;
    return l;
}

QList<TStandardLetter> ReadLetters(QSqlDatabase& db, const TLetterCaller& caller)
{
    const TLetterListing l = LettersSql(caller);
    QSqlQuery q = sql::exec(db, l.Sql.text, l.Sql.params);
    QList<TStandardLetter> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toByteArray(), q.value(3).toInt()});
    return out;
}

// Names the same two forms for which LettersSql picks type "M"; the two need to stay in step.
bool UsesContactFamily(TCallingForm form)
{
    return form == CF::cfLandlordForm || form == CF::cfClientForm;
}

// Gathers the keys from which merge fields are resolved for one recipient. The house and prospect
// come from the row, which ReadRecipients has already filled from the caller where the row has
// none of its own.
TMergeContext MergeContextFor(QSqlDatabase& db, const TLetterCaller& caller, const TRecipient& row,
                              const QString& branchMnem)
{
    TMergeContext c;
    c.HouseGUID = row.HouseGUID;
    c.ProspGUID = row.ProspGUID;
    c.BranchMnem = branchMnem;
    switch (caller.CallingForm) {
    case CF::cfHouseDetailsForm:
        c.VendorClientGUID = row.ClientGUID;
        c.ApplicantClientGUID = party(db, 'P', row.ProspGUID);
        break;
    // Both parties are looked up from the row's house and prospect, whoever the recipient is. The
    // caller's one offer or viewing key then goes into the offer field for the offer form and into
    // the viewing field for the other, leaving the second field empty.
    case CF::cfViewingDetailsForm:
    case CF::cfOfferForm:
        c.VendorClientGUID = party(db, 'V', row.HouseGUID);
        c.ApplicantClientGUID = party(db, 'P', row.ProspGUID);
        (caller.CallingForm == CF::cfOfferForm ? c.OfferGUID : c.ViewingGUID) = caller.OfferOrViewingGUID;
        break;
    case CF::cfProspPurchaserForm:
        c.VendorClientGUID = party(db, 'V', row.HouseGUID);
        // The recipient is the applicant here, so only the vendor needs a lookup.
        c.ApplicantClientGUID = row.ClientGUID;
        break;
    case CF::cfLandlordForm:
    case CF::cfClientForm:
        c.VendorClientGUID = row.ClientGUID;
        break;
    default:
        c.VendorClientGUID = party(db, 'V', row.HouseGUID);
        c.ApplicantClientGUID = party(db, 'P', row.ProspGUID);
        break;
    }
    return c;
}

// Decides the client, house and prospect an item is stored under. Some review forms file a draft
// under the property or applicant being worked on, but a sent item under the recipient alone.
// House and prospect are taken from the caller, not from the row.
TFiling ItemFiling(QSqlDatabase& db, const TLetterCaller& caller, const TRecipient& row, bool draft)
{
    // Lambdas, so that the party lookup runs only for the case chosen; the recipient's own entry
    // needs no query and is built at once.
    const auto vendorProperty = [&] { return TFiling{party(db, 'V', caller.HouseGUID), caller.HouseGUID, {}}; };
    const auto applicant = [&] { return TFiling{party(db, 'P', caller.ProspGUID), {}, caller.ProspGUID}; };
    const TFiling rowClient{row.ClientGUID, {}, {}};
    switch (caller.CallingForm) {
    case CF::cfHouseDetailsForm:
    case CF::cfPurchaserForm:
        return vendorProperty();
    case CF::cfPropertyReviewForm:
        return draft ? vendorProperty() : rowClient;
    case CF::cfClientReviewForm:
        // For a sent item the caption does not matter. For a draft "Vendor" files under the
        // property and any other caption under the applicant.
        if (!draft)
            return rowClient;
        return caller.CaptToUse == Vendor ? vendorProperty() : applicant();
    case CF::cfMatchesReviewForm:
        return draft ? applicant() : rowClient;
    case CF::cfProspPurchaserForm:
        return applicant();
    default:
        return rowClient;
    }
}

// Gives the same client as ItemFiling does for an item that is not a draft, form by form. A change
// to one of the two switches needs the same change in the other, or e-mails and the other letters
// of one form would name different clients.
QString EmailPartyClient(QSqlDatabase& db, const TLetterCaller& caller, const TRecipient& row)
{
    switch (caller.CallingForm) {
    case CF::cfHouseDetailsForm:
    case CF::cfPurchaserForm:
        return party(db, 'V', caller.HouseGUID);
    case CF::cfProspPurchaserForm:
        return party(db, 'P', caller.ProspGUID);
    default:
        return row.ClientGUID;
    }
}

// Lists what may be attached without loading the contents. Each entry holds its kind, the caption
// shown and the bare name; FetchLetterDocument later uses kind and name to find the bytes, so the
// name must stay as stored.
QList<TLetterDoc> ReadLetterDocuments(QSqlDatabase& db, const TLetterCaller& caller)
{
    QList<TLetterDoc> docs;
    const auto addNamed = [&](int kind, const QString& word, const QString& sql, const QString& key) {
        for (const QString& name : sql::firstColumn(db, sql, {key}))
            docs.append({kind, word + QStringLiteral(": ") + name, name});
    };
    if (!caller.HouseGUID.isEmpty())
        addNamed(dkStoredDoc, QStringLiteral("Stored Doc"),
                 QStringLiteral("SELECT StoredName FROM StoredDocs WHERE HouseGUID = ? AND IsPDF = TRUE ORDER BY StoredName"),
                 caller.HouseGUID);
    if (caller.CallingForm == CF::cfHouseDetailsForm && !caller.HouseGUID.isEmpty()) {
        // PDFType 0 is the EPC and -2 the HIP. The descending order puts the EPC first.
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT PDFType FROM PDFDocs WHERE HouseGUID = ? AND PDFType IN (0, -2) "
                                                   "ORDER BY PDFType DESC"),
                                {caller.HouseGUID});
        while (q.next()) {
            const bool epc = q.value(0).toInt() == 0;
            docs.append({epc ? dkEpcPdf : dkHipPdf, epc ? QStringLiteral("Stored EPC PDF") : QStringLiteral("Stored HIP PDF"),
                         epc ? QStringLiteral("EPC") : QStringLiteral("HIP")});
        }
        // Vendor and applicant documents share the letter attachment table, with the house or
        // prospect GUID standing in its LetterGUID column.
        addNamed(dkVendorDoc, QStringLiteral("Vendor Doc"),
                 QStringLiteral("SELECT Filename FROM CustomerLettersAtt WHERE LetterGUID = ? ORDER BY Filename"),
                 caller.HouseGUID);
    }
    if (caller.CallingForm == CF::cfProspPurchaserForm && !caller.ProspGUID.isEmpty())
        addNamed(dkApplicantDoc, QStringLiteral("Applicant Doc"),
                 QStringLiteral("SELECT Filename FROM CustomerLettersAtt WHERE LetterGUID = ? ORDER BY Filename"),
                 caller.ProspGUID);
    return docs;
}

// Loads one document by the kind and name that ReadLetterDocuments gave it, using the same caller
// keys. A kind without a case leaves the variant invalid and so returns an empty array, which
// fetchDocuments passes over.
QByteArray FetchLetterDocument(QSqlDatabase& db, const TLetterCaller& caller, const TLetterDoc& doc)
{
    QVariant v;
    switch (doc.Kind) {
    case dkStoredDoc:
        v = sql::scalar(db, QStringLiteral("SELECT StoredDoc FROM StoredDocs WHERE HouseGUID = ? AND StoredName = ? LIMIT 1"),
                        {caller.HouseGUID, doc.Name});
        break;
    case dkApplicantDoc:
    case dkVendorDoc:
        v = sql::scalar(db, QStringLiteral("SELECT Attachment FROM CustomerLettersAtt WHERE LetterGUID = ? AND Filename = ? "
                                           "LIMIT 1"),
                        {doc.Kind == dkApplicantDoc ? caller.ProspGUID : caller.HouseGUID, doc.Name});
        break;
    case dkEpcPdf:
    case dkHipPdf:
        v = sql::scalar(db, QStringLiteral("SELECT PDFDoc FROM PDFDocs WHERE HouseGUID = ? AND PDFType = ? LIMIT 1"),
                        {caller.HouseGUID, doc.Kind == dkEpcPdf ? 0 : -2});
        break;
    default:
        break;
    }
    return v.toByteArray();
}

// Vendor and applicant files keep their own extension. The other kinds are PDFs whose stored name
// may lack one: "EPC" becomes "EPC.pdf", while a name ending in ".PDF" is left alone because the
// test ignores case.
QString LetterDocFileName(const TLetterDoc& doc)
{
    const QString name = ShownAttachmentName(doc.Name);
    if (doc.Kind == dkApplicantDoc || doc.Kind == dkVendorDoc)
        return name;
    return name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".pdf");
}

namespace {

// Empty when nothing was skipped, so it can be appended to the run text unconditionally.
QString skippedTail(int skipped)
{
    return skipped > 0 ? QStringLiteral(". %1  were skipped as the letter would have been sent to the same underlying "
                                        "client more than once!")
                             .arg(skipped)
                       : QString();
}

} // namespace

QString EmailRunText(int sent, int tried, int skipped)
{
    return QStringLiteral("Sent %1 emails out of a total of %2").arg(sent).arg(tried) + skippedTail(skipped);
}

QString TextRunText(int sent, int tried, int skipped)
{
    if (skipped > 0)
        return EmailRunText(sent, tried, skipped);
    return QStringLiteral("Sent %1 out of a total of %2").arg(sent).arg(tried);
}

// Walks the rows once in order and lets Produce handle those included, not yet sent and accepted
// by the optional test. For rows A, A, B, all included, with noDupes set and every send
// succeeding, the tally is Tried 2, Sent 2, Skipped 1: the second A is marked with the first and
// never tried.
TRunTally RunOverIncluded(QList<TRecipient>& rows, bool noDupes, const TRunSteps& steps)
{
    TRunTally tally;
    const int n = int(rows.size());
    const auto mark = [&](int i) {
        rows[i].Sent = true;
        if (steps.Marked)
            steps.Marked(i);
    };
    for (int i = 0; i < n; ++i) {
        TRecipient& row = rows[i];
        if (row.Include && !row.Sent && (!steps.Qualifies || steps.Qualifies(row))) {
            ++tally.Tried;
            QString failure;
            const TRowResult result = steps.Produce(i, &failure);
            const bool produced = result == TRowResult::Produced || result == TRowResult::ProducedStop;
            if (produced) {
                ++tally.Sent;
                mark(i);
                // Only a successful send blocks the client's later rows, so after a failure the
                // next row of the same client still gets its try. Rows not included are marked
                // too, though not counted as skipped, so that including them later does not send
                // to the client again.
                if (noDupes) {
                    for (int j = i + 1; j < n; ++j) {
                        if (rows[j].Sent || rows[j].ClientGUID != row.ClientGUID)
                            continue;
                        if (rows[j].Include)
                            ++tally.Skipped;
                        mark(j);
                    }
                }
            }
            // Independent of the result: a row that was sent but not filed counts in Sent and is
            // listed among the failures as well.
            if (!failure.isEmpty())
                tally.Failures << failure;
            // Leaves the loop before the progress call, so the bar stays at the previous row's
            // value.
            if (result == TRowResult::Stop || result == TRowResult::ProducedStop) {
                tally.Stopped = true;
                break;
            }
        }
        if (steps.Progress)
            steps.Progress(int(std::lround((i + 1) * 100.0 / n)));
    }
    return tally;
}

// Recognises the failure by the start of its text, case included. If the mail code words these
// messages differently, the run no longer stops at the first one but tries every remaining
// recipient.
bool IsMailServerUnreachable(const QString& failure)
{
    return failure.startsWith(QLatin1String("Failed to connect to SMTP Host")) ||
           failure.startsWith(QLatin1String("Failed to authenticate SMTP Host"));
}

} // namespace hlm::letters
