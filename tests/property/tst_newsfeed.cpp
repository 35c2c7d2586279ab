/*
 * Checks the news feed in two parts: ParseNewsFeed on documents held in memory, and
 * NewsFeedFetcher on a script serving feeds on loopback and on a local file. The stub is started
 * once, before the other tests, because its port goes into every address they build from it. The
 * fetch test loads a good feed first and then a failing one through the same fetcher, since what
 * it checks is that the earlier items survive. Short limits keep the failing cases quick.
 */
#include "LoopbackStub.h"
#include "property/display/NewsFeed.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace hlm;

namespace {

// tests/fixtures/feed_stub.py on loopback: a good feed, one that stalls, one of
// 50 MB and one that breaks off.
class FeedStub : public test::LoopbackStub {
public:
    // HLM_TEST_FIXTURES must be a string literal, because it is joined to the file name at compile
    // time.
    bool start() { return startScript(QStringLiteral(HLM_TEST_FIXTURES "/feed_stub.py"), {}); }
    // Needs a started stub, as the port is read anew on every call.
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(path); }
};

// The 1 << 20 bytes are 1 MiB, far below the 50 MB feed, and two seconds in all cut off the
// stalled one. Both limits lie well within the 15 seconds the test waits for the signal.
NewsFeedLimits quickLimits()
{
    NewsFeedLimits limits;
    limits.connectTimeoutMs = 2000;
    limits.totalTimeoutMs = 2000;
    limits.maxBytes = 1 << 20;
    return limits;
}

} // namespace

class TestNewsFeed : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parsesFeeds_data();
    void parsesFeeds();
    void failingFeedsKeepLastGoodItems_data();
    void failingFeedsKeepLastGoodItems();
    void localFileFeed();

private:
    FeedStub m_stub;
};

void TestNewsFeed::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, so none of them runs against a stub
    // that is not there.
    QVERIFY2(m_stub.start(), qPrintable(m_stub.errorString()));
}

void TestNewsFeed::parsesFeeds_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("entries");
    // The second item has both a title and a description, and the description wins.
    QTest::newRow("rss") << QByteArray("<rss><channel><title>t</title><item><description>One</description></item>"
                                       "<item><title>x</title><description>Two</description></item></channel></rss>")
                         << true << QStringList{"One", "Two"};
    // An Atom entry gives its summary, and its title where there is no summary, so the second
    // entry reads T2.
    QTest::newRow("atom") << QByteArray("<feed xmlns='http://www.w3.org/2005/Atom'><entry><title>T1</title>"
                                        "<summary>S1</summary></entry><entry><title>T2</title></entry></feed>")
                          << true << QStringList{"S1", "T2"};
    // A feed without items is a success with an empty list. The rows below it must give no value
    // at all, which the fetcher needs to tell an empty feed from a bad one.
    QTest::newRow("no items") << QByteArray("<rss><channel/></rss>") << true << QStringList{};
    QTest::newRow("broken") << QByteArray("<rss><channel><item><description>One</descr") << false << QStringList{};
    QTest::newRow("not a feed") << QByteArray("<html><body>hello</body></html>") << false << QStringList{};
    QTest::newRow("not xml") << QByteArray("{\"json\": true}") << false << QStringList{};
    // Each entity repeats the one before ten times. With ten characters in a0, a7 would grow to 10
    // * 10^7 = 100,000,000 characters from a document of well under a kilobyte.
    QByteArray bomb("<!DOCTYPE r [<!ENTITY a0 \"xxxxxxxxxx\">");
    for (int i = 1; i < 8; ++i)
        bomb += QStringLiteral("<!ENTITY a%1 \"%2\">").arg(i).arg(QStringLiteral("&a%1;").arg(i - 1).repeated(10)).toUtf8();
    bomb += "]><rss><channel><item><description>&a7;</description></item></channel></rss>";
    QTest::newRow("entity bomb refused") << bomb << false << QStringList{};
}

void TestNewsFeed::parsesFeeds()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, ok);
    QFETCH(QStringList, entries);
    const std::optional<QStringList> parsed = ParseNewsFeed(document);
    // A mismatch ends the test here, so the list below is dereferenced only when it exists.
    QCOMPARE(parsed.has_value(), ok);
    if (ok)
        QCOMPARE(*parsed, entries);
}

void TestNewsFeed::failingFeedsKeepLastGoodItems_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("stalls") << "stall";
    QTest::newRow("50 MB") << "huge";
    QTest::newRow("invalid XML") << "invalid";
    QTest::newRow("missing") << "nothing-here";
}

void TestNewsFeed::failingFeedsKeepLastGoodItems()
{
    QFETCH(QString, path);
    NewsFeedFetcher fetcher;
    fetcher.setLimits(quickLimits());
    QSignalSpy done(&fetcher, &NewsFeedFetcher::finished);
    QVERIFY(fetcher.fetch(m_stub.url(QStringLiteral("good"))));
    QVERIFY(done.wait(10000));
    // takeFirst also empties the spy, so the next result is again the first entry.
    QCOMPARE(done.takeFirst().at(0).toBool(), true);
    const QStringList good{QStringLiteral("Prices rise in Hollowmere"), QStringLiteral("New station opens today")};
    QCOMPARE(fetcher.lastGoodItems(), good);

    // The window's thread stays free while the feed misbehaves.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(fetcher.fetch(m_stub.url(path)));
    // The stalled feed may take up to two seconds, so returning within 500 ms shows that fetch()
    // does not wait for the answer.
    QVERIFY(clock.elapsed() < 500);
    QVERIFY(fetcher.busy());
    QVERIFY(!fetcher.fetch(m_stub.url(QStringLiteral("good")))); // one at a time
    // Runs the event loop until the signal arrives; the limits set above make the stalled and
    // oversized feeds end long before this wait does.
    QVERIFY(done.wait(15000));
    QCOMPARE(done.takeFirst().at(0).toBool(), false);
    QVERIFY(!fetcher.lastError().isEmpty());
    QCOMPARE(fetcher.lastGoodItems(), good);
}

void TestNewsFeed::localFileFeed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("feed.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<rss><channel><item><description>Local &amp; <b>bold</b></description></item></channel></rss>");
    // Closing writes the buffered text out before Read opens the same file by name.
    file.close();
    HttpClient unused;
    QString error;
    const std::optional<QStringList> items = NewsFeedFetcher::Read(file.fileName(), unused, quickLimits(), &error);
    QVERIFY2(items.has_value(), qPrintable(error));
    // The entity is decoded, and the b element gives up its text but not its tags.
    QCOMPARE(*items, QStringList{QStringLiteral("Local & bold")});
    // Neither an address of another kind nor a missing file is read.
    QVERIFY(!NewsFeedFetcher::Read(QStringLiteral("ftp://127.0.0.1/feed.xml"), unused, quickLimits(), &error));
    QVERIFY(!NewsFeedFetcher::Read(dir.filePath(QStringLiteral("none.xml")), unused, quickLimits(), &error));
}

QTEST_MAIN(TestNewsFeed)
#include "tst_newsfeed.moc"
