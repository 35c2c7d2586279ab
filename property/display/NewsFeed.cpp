/*
 * Turns a news feed, given as a web address or a local file name, into a short list of plain-text
 * lines without blocking the caller. fetch() starts a detached thread that runs Read(), which
 * loads the bytes, hands them to ParseNewsFeed() and tidies each entry. The outcome travels back
 * as a queued call on the fetcher's own thread, and only there are the entries and the error text
 * replaced. The worker has its own copies of the address and the limits and reaches the fetcher
 * solely through the mutex-guarded Link.
 */
#include "property/display/NewsFeed.h"

#include "platform/text/SimpleHTML.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>
#include <mutex>
#include <thread>

namespace hlm {

namespace {

QString cleanEntry(const QString& text, int maxLength)
{
    // Descriptions often carry markup: only their text is shown.
    QString plain = HtmlPlainText(text).simplified();
    // The ellipsis counts towards the limit: with a maxLength of 1000, a text of 1200 characters
    // becomes its first 999 plus the ellipsis, while one of exactly 1000 stays whole.
    if (plain.size() > maxLength)
        plain = plain.left(maxLength - 1) + QChar(0x2026);
    return plain;
}

} // namespace

std::optional<QStringList> ParseNewsFeed(const QByteArray& document)
{
    QXmlStreamReader xml(document);
    QStringList entries;
    bool isFeed = false;
    // Inside an item (RSS) or entry (Atom): its description, or summary and title.
    bool inEntry = false;
    QString description;
    QString title;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            // The first start element is the root, so a document of another kind is refused before
            // its content is looked at.
            if (!isFeed) {
                if (name != QLatin1String("rss") && name != QLatin1String("feed") && name != QLatin1String("RDF"))
                    return std::nullopt;
                isFeed = true;
            } else if (name == QLatin1String("item") || name == QLatin1String("entry")) {
                inEntry = true;
                description.clear();
                title.clear();
            } else if (inEntry && (name == QLatin1String("description") || name == QLatin1String("summary"))) {
                // Reads up to the matching end tag, so the loop does not meet that tag again.
                // Child elements add their text; without the flag they would raise an error and
                // cost the whole feed.
                description = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (inEntry && name == QLatin1String("title")) {
                title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && inEntry
            && (xml.name() == QLatin1String("item") || xml.name() == QLatin1String("entry"))) {
            inEntry = false;
            // An RSS item without a description still adds an empty string, which Read() drops
            // later; the title stands in for Atom entries alone.
            entries << (description.isEmpty() && xml.name() == QLatin1String("entry") ? title : description);
        }
    }
    // The loop also stops at a syntax error or a truncated end, so entries gathered up to that
    // point are thrown away here.
    if (xml.hasError() || !isFeed)
        return std::nullopt;
    return entries;
}

// What a worker reports back through: the fetcher, cleared when it goes, so a
// worker still waiting for a stalled feed never holds up closing the window.
struct NewsFeedFetcher::Link {
    // Held while a worker checks the owner and posts to it, and while the destructor clears it, so
    // the fetcher cannot go between the check and the post.
    std::mutex mutex;
    NewsFeedFetcher* owner = nullptr;
};

NewsFeedFetcher::NewsFeedFetcher(QObject* parent) : QObject(parent), m_link(std::make_shared<Link>())
{
    m_link->owner = this;
}

NewsFeedFetcher::~NewsFeedFetcher()
{
    std::lock_guard lock(m_link->mutex);
    m_link->owner = nullptr;
}

void NewsFeedFetcher::setTransport(std::shared_ptr<HttpTransport> transport)
{
    m_transport = std::move(transport);
}

std::optional<QStringList> NewsFeedFetcher::Read(const QString& feed, HttpTransport& transport,
    const NewsFeedLimits& limits, QString* error)
{
    const auto fail = [&](const QString& why) -> std::optional<QStringList> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QByteArray document;
    const QUrl url(feed.trimmed(), QUrl::StrictMode);
    if (isAllowedWebUrl(url)) {
        HttpRequest request;
        request.url = url;
        request.connectTimeoutMs = limits.connectTimeoutMs;
        request.totalTimeoutMs = limits.totalTimeoutMs;
        const HttpResponse response = transport.send(request);
        if (!response.succeeded())
            return fail(response.error.isEmpty() ? QStringLiteral("The feed answered %1").arg(response.status)
                                                 : response.error);
        if (response.body.size() > limits.maxBytes)
            return fail(QStringLiteral("The feed is too long"));
        document = response.body;
    } else {
        const QFileInfo info(feed.trimmed());
        if (feed.trimmed().isEmpty() || !info.isFile())
            return fail(QStringLiteral("The feed is neither a web address nor a file"));
        if (info.size() > limits.maxBytes)
            return fail(QStringLiteral("The feed is too long"));
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return fail(file.errorString());
        // Asks for one byte more than allowed, so a file that grew after the size check is refused
        // rather than cut short: at the default limit of 4194304 bytes, reading 4194305 is a
        // failure.
        document = file.read(limits.maxBytes + 1);
        if (document.size() > limits.maxBytes)
            return fail(QStringLiteral("The feed is too long"));
    }
    std::optional<QStringList> parsed = ParseNewsFeed(document);
    if (!parsed)
        return fail(QStringLiteral("The feed is not a news document"));
    QStringList entries;
    for (const QString& entry : *parsed) {
        // The cap counts the entries kept, so empty ones use up no place.
        if (entries.size() >= limits.maxEntries)
            break;
        const QString clean = cleanEntry(entry, limits.maxEntryLength);
        if (!clean.isEmpty())
            entries << clean;
    }
    return entries;
}

bool NewsFeedFetcher::fetch(const QString& feed)
{
    if (m_busy)
        return false;
    m_busy = true;
    std::shared_ptr<HttpTransport> transport = m_transport;
    if (!transport) {
        HttpClientOptions options;
        options.followRedirects = true;
        options.maxResponseBytes = m_limits.maxBytes;
        transport = std::make_shared<HttpClient>(options);
    }
    const NewsFeedLimits limits = m_limits;
    std::thread([link = m_link, transport, limits, feed] {
        QString error;
        std::optional<QStringList> entries = Read(feed, *transport, limits, &error);
        // Back on the thread that owns the fetcher; nothing when it is gone
        // (an event posted to it before it goes is dropped with it).
        std::lock_guard lock(link->mutex);
        if (!link->owner)
            return;
        NewsFeedFetcher* owner = link->owner;
        QMetaObject::invokeMethod(
            owner,
            [owner, entries, error] {
                // Cleared before the signal goes out, so a slot on finished() may start the next
                // fetch at once.
                owner->m_busy = false;
                owner->m_error = error;
                if (entries)
                    owner->m_items = *entries;
                emit owner->finished(entries.has_value());
            },
            Qt::QueuedConnection);
    }).detach();
    return true;
}

} // namespace hlm
