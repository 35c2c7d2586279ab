/*
 * Works out whom an e-mail may go to and builds the message. MailCandidates goes from a house,
 * applicant or client to the related clients, and BuildMailRecipients reads their e-mail entries
 * to make the offers and the starting To value. BuildMailMessage turns the body into plain text
 * and HTML, writes the pictures held in it to files and lists the attachments. Address fields are
 * ";"-separated strings that SplitMailAddresses takes apart. The message refers to its files by
 * path, so the picture files must stay on disk until it has been sent; removing them is left to
 * the caller.
 */
#include "letters/MailEditor.h"

#include "platform/db/Sql.h"
#include "shell/data/ClientNames.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFragment>
#include <QUrl>
#include <QUuid>
#include <memory>

namespace hlm::letters {

namespace {

// An empty GUID gives an empty client without a query. Such candidates still enter the list, and
// BuildMailRecipients passes over them.
QString clientOf(QSqlDatabase& db, char party, const QString& guid)
{
    return guid.isEmpty() ? QString() : GetPartyClientGUID(db, party, guid);
}

// The solicitor (S) and the estate agent (E) of a client, as their own clients.
void addAdvisers(QSqlDatabase& db, const QString& client, QList<TMailCandidate>& list)
{
    if (client.isEmpty())
        return;
    const QSqlRecord r = sql::firstRow(db, QStringLiteral("SELECT SolicitorGUID, EstateAgentGUID FROM Clients "
                                                          "WHERE \"GUID\" = ?"),
                                       {client});
    if (r.isEmpty())
        return;
    list.append({'S', clientOf(db, 'S', r.value(0).toString())});
    list.append({'E', clientOf(db, 'E', r.value(1).toString())});
}

// Gives the addresses as stored: unlike the query in BuildMailRecipients, this neither trims them
// nor asks for an "@".
QStringList addressesOf(QSqlDatabase& db, const QString& client)
{
    if (client.isEmpty())
        return {};
    return sql::firstColumn(db, QStringLiteral("SELECT \"Address\" FROM Telephones WHERE ClientGUID = ? AND DeviceType = 4"),
                            {client});
}

// Compares whole addresses after splitting, so a short address that is the tail of a longer one is
// not taken for it.
bool containsAddress(const QString& value, const QString& address)
{
    for (const QString& a : SplitMailAddresses(value))
        if (a.compare(address, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Does not look for duplicates; the caller has to check before adding.
void appendAddress(QString& value, const QString& address)
{
    if (!value.isEmpty())
        value += QLatin1Char(';');
    value += address;
}

} // namespace

// The list may hold empty clients and the same client more than once; both are sorted out in
// BuildMailRecipients.
QList<TMailCandidate> MailCandidates(QSqlDatabase& db, const TMailParties& p, bool* addressedToVendor)
{
    QList<TMailCandidate> list;
    bool toVendor = false;
    const QString& house = p.HouseGUID;
    const QString& prosp = p.ProspGUID;
    // House and applicant take precedence: ClientGUID is looked at only when both are empty.
    if (!house.isEmpty() || !prosp.isEmpty()) {
        const QString applicantClient = clientOf(db, 'P', prosp);
        // For an applicant without a house, the vendors of the houses that name this applicant are
        // offered first.
        if (!prosp.isEmpty() && house.isEmpty()) {
            for (const QString& h : sql::firstColumn(db, QStringLiteral("SELECT \"GUID\" FROM Houses WHERE ProspGUID = ?"),
                                                     {prosp}))
                list.append({'V', clientOf(db, 'V', h)});
        }
        addAdvisers(db, applicantClient, list);
        if (!house.isEmpty()) {
            const QString vendorClient = clientOf(db, 'V', house);
            const QStringList addVendors = sql::firstColumn(
                db, QStringLiteral("SELECT ClientGUID FROM AddVendors WHERE HouseGUID = ? ORDER BY AmendDateTime"), {house});
            // IsTo must equal a stored address in full, apart from case. The vendor is tried
            // first, then the additional vendors until one matches, which saves the remaining
            // queries.
            if (!p.IsTo.isEmpty()) {
                auto holds = [&](const QString& client) {
                    return addressesOf(db, client).contains(p.IsTo, Qt::CaseInsensitive);
                };
                toVendor = holds(vendorClient);
                for (int i = 0; !toVendor && i < addVendors.size(); ++i)
                    toVendor = holds(addVendors[i]);
            }
            const QSqlRecord h = sql::firstRow(db, QStringLiteral("SELECT ProspGUID, LandlordGUID FROM Houses WHERE \"GUID\" = ?"),
                                               {house});
            // A house that is not found gives an empty purchaser, which yields empty candidates
            // instead of an error.
            const QString purchaser = h.isEmpty() ? QString() : h.value(0).toString();
            const QString purchaserClient = clientOf(db, 'P', purchaser);
            addAdvisers(db, purchaserClient, list);
            if (!h.isEmpty() && !h.value(1).isNull())
                list.append({'L', clientOf(db, 'L', h.value(1).toString())});
            list.append({'P', purchaserClient});
            // The left join keeps a vendor row that has no matching client, so the vendor's own
            // solicitor is still offered.
            QSqlQuery vendors = sql::exec(db, QStringLiteral("SELECT v.SolicitorGUID, c.SolicitorGUID, c.EstateAgentGUID "
                                                             "FROM Vendors v LEFT JOIN Clients c ON c.\"GUID\" = v.ClientGUID "
                                                             "WHERE v.HouseGUID = ?"),
                                          {house});
            while (vendors.next()) {
                // The solicitor on the vendor row wins; the one on the client is used when that is
                // empty.
                const QString solicitor = vendors.value(0).toString().isEmpty() ? vendors.value(1).toString()
                                                                                : vendors.value(0).toString();
                list.append({'S', clientOf(db, 'S', solicitor)});
                list.append({'E', clientOf(db, 'E', vendors.value(2).toString())});
            }
            list.append({'V', vendorClient});
            for (const QString& c : addVendors)
                list.append({'v', c});
        }
        // With both a house and an applicant given, this may be the purchaser already listed
        // above. The repeat disappears later because its display text is the same.
        if (!prosp.isEmpty()) {
            list.append({'P', applicantClient});
            for (const QString& c : sql::firstColumn(
                     db, QStringLiteral("SELECT ClientGUID FROM AddProspects WHERE ProspGUID = ? ORDER BY AmendDateTime"), {prosp}))
                list.append({'p', c});
        }
    } else if (!p.ClientGUID.isEmpty()) {
        list.append({'C', p.ClientGUID});
        addAdvisers(db, p.ClientGUID, list);
    }
    // The caller may pass null when it does not need the answer.
    if (addressedToVendor)
        *addressedToVendor = toVendor;
    return list;
}

QString MailKindLabel(char kind)
{
    switch (kind) {
    case 'V':
    case 'v':
        return QStringLiteral("Vendor:");
    case 'P':
    case 'p':
        return QStringLiteral("Applicant:");
    case 'S':
        return QStringLiteral("Solicitor:");
    case 'E':
        return QStringLiteral("Estate Agent:");
    case 'L':
        return QStringLiteral("Landlord ");
    // Covers 'C' and any kind without a label of its own.
    default:
        return QStringLiteral("client:");
    }
}

TMailRecipients BuildMailRecipients(QSqlDatabase& db, const TMailParties& parties)
{
    TMailRecipients r;
    bool toVendor = false;
    const QList<TMailCandidate> candidates = MailCandidates(db, parties, &toVendor);
    // Keyed by the whole display text: a client met twice under the same label is offered once,
    // while the same address under another label or name is offered again.
    QSet<QString> shown;
    bool isToPut = false;
    for (const TMailCandidate& c : candidates) {
        if (c.ClientGUID.isEmpty())
            continue;
        // The LIKE pattern leaves out entries without an "@". Sorting by address also settles the
        // order in which one client's addresses reach To.
        QSqlQuery q = sql::exec(db,
                                QStringLiteral("SELECT DISTINCT c.Surname, c.FirstNames, c.Initials, t.\"Address\", t.Detail "
                                               "FROM Telephones t JOIN Clients c ON c.\"GUID\" = t.ClientGUID "
                                               "WHERE t.ClientGUID = ? AND t.DeviceType = 4 AND t.\"Address\" LIKE ? "
                                               "ORDER BY t.\"Address\""),
                                {c.ClientGUID, QStringLiteral("%@%")});
        while (q.next()) {
            const QString address = q.value(3).toString().trimmed();
            QString who = q.value(4).toString().trimmed();
            // The entry's own Detail is preferred as the name; failing that, first names or else
            // initials are put before the surname.
            if (who.isEmpty()) {
                QString first = q.value(1).toString().trimmed();
                if (first.isEmpty())
                    first = q.value(2).toString().trimmed();
                who = first + QLatin1Char(' ') + q.value(0).toString().trimmed();
            }
            // The parts are joined without blanks: kind V with Detail "Office" shows as
            // "Vendor:Office<address>".
            const QString display = MailKindLabel(c.Kind) + who + QLatin1Char('<') + address + QLatin1Char('>');
            // Skipping a repeat takes nothing from To, since the same label and address have
            // already been through the tests below.
            if (shown.contains(display))
                continue;
            shown.insert(display);
            r.Offers.append({c.Kind, display, address});
            // Tested before the vendor rule, so that IsTo goes in once and containsAddress then
            // stops that rule from adding it again.
            if (!isToPut && !parties.IsTo.isEmpty() && address.compare(parties.IsTo, Qt::CaseInsensitive) == 0) {
                appendAddress(r.To, address);
                isToPut = true;
            }
            // If IsTo is address a of a vendor who has a and b, and an additional vendor has c, To
            // becomes "a;b;c". The order is that of the offers, so with IsTo being b the result is
            // the same.
            if (toVendor && (c.Kind == 'V' || c.Kind == 'v') && !containsAddress(r.To, address))
                appendAddress(r.To, address);
        }
    }
    // An address that no candidate holds is still used as the caller gave it.
    if (r.To.isEmpty() && !parties.IsTo.isEmpty())
        r.To = parties.IsTo;
    return r;
}

QStringList SplitMailAddresses(const QString& value)
{
    QStringList list;
    // " a ; ;b;" gives "a" and "b".
    for (const QString& part : value.split(QLatin1Char(';'))) {
        const QString a = part.trimmed();
        if (!a.isEmpty())
            list.append(a);
    }
    return list;
}

// A field without addresses also returns empty, so this result does not show that there is anyone
// to send to.
QString FirstUnsendableAddress(const QString& value)
{
    for (const QString& a : SplitMailAddresses(value))
        if (!IsSendableMailAddress(a))
            return a;
    return {};
}

bool IsLinkedPicture(const QString& source)
{
    return source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

namespace {

QList<MailAddress> mailboxes(const QString& value)
{
    QList<MailAddress> list;
    for (const QString& a : SplitMailAddresses(value))
        list.append({QString(), a});
    return list;
}

QImage pictureOf(const QTextDocument& doc, const QString& name)
{
    // The resource may be held as an image, a pixmap or encoded bytes, and each needs its own
    // conversion.
    const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(name));
    if (v.canConvert<QImage>() && v.typeId() == QMetaType::QImage)
        return v.value<QImage>();
    if (v.typeId() == QMetaType::QPixmap)
        return v.value<QPixmap>().toImage();
    if (v.typeId() == QMetaType::QByteArray)
        return QImage::fromData(v.toByteArray());
    // As a last resort the name is tried as a file path. The image is null if that fails too,
    // which the caller must test.
    QImage image(name);
    return image;
}

QString plainTextOf(const QTextDocument& doc)
{
    QString text = doc.toPlainText();
    // Each picture leaves this placeholder character in the plain text, where it would show as a
    // stray sign.
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

} // namespace

MailMessage BuildMailMessage(const QTextDocument& body, const TMailOptions& options, const QString& tempFolder,
                             QStringList* pictureFiles)
{
    MailMessage m;
    m.from.address = options.From.trimmed();
    m.to = mailboxes(options.To);
    m.cc = mailboxes(options.CC);
    m.bcc = mailboxes(options.BCC);
    m.subject = options.Subject;
    m.priority = options.Priority;
    m.requestReceipt = options.ReturnReceipt;
    m.plainBody = plainTextOf(body);

    // Every picture held in the letter becomes a file of its own sent inline;
    // a picture given by a web address stays a link.
    std::unique_ptr<QTextDocument> copy(body.clone());
    // Filled only after a successful save, so a picture used several times is written and sent
    // once, and later uses share its name. One that failed is tried again at its next use.
    QHash<QString, QString> written; // source -> file name
    struct Change {
        int position, length;
        QTextImageFormat format;
    };
    // Collected during the walk and applied afterwards, because changing formats while going
    // through the fragments could upset the iterators.
    QList<Change> changes;
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = f.charFormat().toImageFormat();
            const QString source = image.name();
            if (source.isEmpty() || IsLinkedPicture(source))
                continue;
            if (!written.contains(source)) {
                // Read from body and not from the copy: clone gives a plain QTextDocument, so
                // pictures supplied by an overridden loadResource are found only through the
                // original.
                const QImage picture = pictureOf(body, source);
                // A picture that cannot be read keeps its source in the HTML and gets no inline
                // file.
                if (picture.isNull())
                    continue;
                // Id128 gives 32 hex digits without braces or dashes. The name serves as file
                // name, content id and the text searched for in the HTML below.
                const QString name = QUuid::createUuid().toString(QUuid::Id128).toUpper() + QStringLiteral(".jpg");
                const QString path = QDir(tempFolder).filePath(name);
                // JPEG has no transparency, so the picture is first brought to a format without an
                // alpha channel.
                if (!picture.convertToFormat(QImage::Format_RGB32).save(path, "JPG"))
                    continue;
                written.insert(source, name);
                if (pictureFiles)
                    pictureFiles->append(path);
                MailFile file;
                file.fileName = name;
                file.filePath = path;
                file.mimeType = "image/jpeg";
                file.contentId = name;
                m.inlinePictures.append(file);
            }
            image.setName(written.value(source));
            // The stored positions stay right because the later changes touch formats and not the
            // length of the text.
            changes.append({f.position(), f.length(), image});
        }
    }
    for (const Change& c : changes) {
        QTextCursor cursor(copy.get());
        cursor.setPosition(c.position);
        cursor.setPosition(c.position + c.length, QTextCursor::KeepAnchor);
        // The format was copied from the fragment with just the name changed, so the picture's
        // size and other settings survive.
        cursor.setCharFormat(c.format);
    }
    QString html = copy->toHtml();
    // The quotes are part of the search, so the name is matched as a complete src value:
    // src="NAME.jpg" becomes src="cid:NAME.jpg".
    for (const QString& name : std::as_const(written))
        html.replace(QStringLiteral("src=\"") + name + QLatin1Char('"'), QStringLiteral("src=\"cid:") + name + QLatin1Char('"'));
    html.replace(QStringLiteral("\u00A3"), QStringLiteral("&pound;"));
    m.htmlBody = html;

    for (const QString& path : options.Attachments) {
        MailFile file;
        file.filePath = path;
        // A path without an entry gives an empty name, which leads to the file's own name below.
        // Whether the file exists is not tested here.
        file.fileName = ShownAttachmentName(options.AttachmentNames.value(path));
        if (file.fileName.isEmpty())
            file.fileName = QFileInfo(path).fileName();
        m.attachments.append(file);
    }
    return m;
}

QString ShownAttachmentName(const QString& name)
{
    // Backslashes become slashes first, so one cut serves both kinds: "docs\plan.pdf" and
    // "docs/plan.pdf" give "plan.pdf", while "docs/" gives nothing.
    QString n = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1).trimmed();
    return n == QLatin1String("..") || n == QLatin1String(".") ? QString() : n;
}

bool IsInsideFolder(const QString& path, const QString& folder)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString dir = QFileInfo(folder).canonicalFilePath();
    if (file.isEmpty() || dir.isEmpty())
        return false;
    // The added slash keeps out neighbours with the same beginning: for the folder /data/tmp, a
    // file in /data/tmp2 is refused, and so is the folder itself.
    return file.startsWith(dir + QLatin1Char('/'));
}

} // namespace hlm::letters
