#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/SqliteReader.h"
#include "platform/db/TDBWithSession.h"
#include "ScratchDb.h"

#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

using namespace hlm;

// A program that ends with a list's reader still pooled, its statement kept
// prepared, as the main program does. QtSql closes the reader's connection in its
// own clean-up after main() returns; SQLite refuses to close a connection that
// still has statements, and the connection would then stay allocated for good.
// This program checks, after every clean-up, that the reader was closed with no
// statement left on it.

namespace {

// The statements on the reader as its connection closed; -1 until it closes.
int g_outstandingAtClose = -1;

int countStatementsAtClose(unsigned type, void*, void* handle, void*)
{
    if (type == SQLITE_TRACE_CLOSE) {
        int n = 0;
        for (sqlite3_stmt* st = sqlite3_next_stmt(static_cast<sqlite3*>(handle), nullptr); st;
             st = sqlite3_next_stmt(static_cast<sqlite3*>(handle), st))
            ++n;
        g_outstandingAtClose = n;
    }
    return 0;
}

// Registered before QtSql's globals exist, so it runs after their clean-up.
void checkAtExit()
{
    if (g_outstandingAtClose == 0)
        return;
    if (g_outstandingAtClose < 0)
        std::fprintf(stderr, "FAIL: the pooled reader was never closed\n");
    else
        std::fprintf(stderr, "FAIL: the pooled reader closed with %d statements outstanding\n", g_outstandingAtClose);
    std::_Exit(1);
}

} // namespace

class TestReaderExit : public QObject {
    Q_OBJECT

private slots:
    void programEndsWithAPooledReader();
};

void TestReaderExit::programEndsWithAPooledReader()
{
    static ScratchDb db(Engine::SQLite);
    QVERIFY(db.available());
    db.activate();
    TDBWithSession session;
    sql::execBatch(session.db(), {QStringLiteral("CREATE TABLE Houses (\"GUID\" VARCHAR(38), HouseRef VARCHAR(10))"),
                                  QStringLiteral("INSERT INTO Houses VALUES ('{A}', 'ONE'), ('{B}', 'TWO')")});
    // A list longer than its first page goes on on a reader, opened again from
    // the start on the same reader; both leave it in the pool.
    for (int i = 0; i < 2; ++i) {
        TTable list(session.db(), QStringLiteral("Houses"));
        list.SetPageSize(1);
        list.Open();
        int rows = 0;
        for (list.First(); !list.Eof(); list.Next())
            ++rows;
        QCOMPARE(rows, 2);
    }
    auto reader = SqliteReader::takeIdle(session.db());
    QVERIFY(reader);
    QVERIFY(sqlite3_next_stmt(reader->handle(), nullptr)); // the list's statement, kept
    sqlite3_trace_v2(reader->handle(), SQLITE_TRACE_CLOSE, countStatementsAtClose, nullptr);
}

int main(int argc, char** argv)
{
    std::atexit(checkAtExit);
    QCoreApplication app(argc, argv);
    TestReaderExit t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_readerexit.moc"
