#pragma once

#include "platform/net/HttpClient.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace hlm {

// The entries of a news document: the "description" of each RSS "item" (the
// "summary", else "title", of each Atom "entry"), as plain text. Nothing when
// the text is not such a document or is broken anywhere: a feed is either
// read whole or not at all.
std::optional<QStringList> ParseNewsFeed(const QByteArray& document);

// How long and how much a feed may take.
struct NewsFeedLimits {
    int connectTimeoutMs = 5000;
    int totalTimeoutMs = 15000;
    qint64 maxBytes = 4ll << 20;
    int maxEntries = 100;
    int maxEntryLength = 1000;
};

// Fetches a news feed (an http or https address, or the name of a local file)
// on a thread of its own, so a stalled or huge feed never holds up the window.
// A feed read whole replaces the entries; any failure leaves the last good ones.
class NewsFeedFetcher : public QObject {
    Q_OBJECT
public:
    explicit NewsFeedFetcher(QObject* parent = nullptr);
    ~NewsFeedFetcher() override;

    // The transport for web addresses (nullptr: the real one).
    void setTransport(std::shared_ptr<HttpTransport> transport);
    void setLimits(const NewsFeedLimits& limits) { m_limits = limits; }

    // Starts a fetch unless one is still running; false when it did not start.
    bool fetch(const QString& feed);
    bool busy() const { return m_busy; }
    QStringList lastGoodItems() const { return m_items; }
    QString lastError() const { return m_error; }

    // The whole exchange, as run on the worker: the entries, or nothing with
    // the reason in error.
    static std::optional<QStringList> Read(const QString& feed, HttpTransport& transport,
        const NewsFeedLimits& limits, QString* error);

signals:
    // After every fetch; ok tells whether the entries were replaced.
    void finished(bool ok);

private:
    struct Link;
    std::shared_ptr<HttpTransport> m_transport;
    NewsFeedLimits m_limits;
    std::shared_ptr<Link> m_link;
    bool m_busy = false;
    QStringList m_items;
    QString m_error;
};

} // namespace hlm
