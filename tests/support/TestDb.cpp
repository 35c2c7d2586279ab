#include "TestDb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace hlm::test {

namespace {

// Read before main() too, so only the C library's environment is used.
bool envSet(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

bool envOn(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0 && strcasecmp(v, "false") != 0;
}

} // namespace

bool postgresRequired()
{
    if (scratchServerProvided())
        return true;
    if (envSet("HLM_TEST_PG_REQUIRED"))
        return envOn("HLM_TEST_PG_REQUIRED");
    return envOn("CI");
}

Engine requestedEngine()
{
    const char* e = std::getenv("HLM_TEST_ENGINE");
    return e && strcasecmp(e, "postgresql") == 0 ? Engine::PostgreSQL : Engine::SQLite;
}

QString engineName(Engine e)
{
    return e == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
}

TestDb::TestDb() : ScratchDb(requestedEngine())
{
    if (!available() && requestedEngine() == Engine::PostgreSQL && !scratchServerProvided() && postgresRequired())
        setSkipReason(QStringLiteral("this run asks for PostgreSQL (HLM_TEST_PG_REQUIRED or CI is set) but names "
                                     "no server: HLM_TEST_PG_HOST is not set"));
}

namespace {

// A PostgreSQL test program in a run that does not ask for PostgreSQL stops
// here, before main(): nothing has started yet that could leave anything
// behind, and CTest reads the line as a skip, never a pass.
[[maybe_unused]] const bool g_skipWithoutServer = [] {
    if (requestedEngine() != Engine::PostgreSQL || postgresRequired())
        return false;
    std::printf("%s: no PostgreSQL server for this run (set HLM_TEST_PG_HOST, as scripts/test.sh does, "
                "or HLM_TEST_PG_REQUIRED=1 to make a missing server fail the run)\n",
                PostgresSkipMarker);
    std::fflush(stdout);
    std::_Exit(0);
}();

} // namespace

} // namespace hlm::test
