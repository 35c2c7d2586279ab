#include "platform/system/CrashReporter.h"
#include "platform/system/ThrowTrace.h"

#include <QtTest>
#include <dlfcn.h>
#include <stdexcept>

using namespace hlm;

// A program without the throw hook (everything but HLM): throws go straight to
// the C++ runtime, and the crash reporter still writes its reports, only
// without the stack where the exception was thrown.
class TestThrowHook : public QObject {
    Q_OBJECT

private slots:
    void throwsGoToTheRuntime()
    {
        // The runtime is the C++ library's, or a sanitizer's that stands in front of it;
        // in any case not a hook of the program's own.
        Dl_info where{};
        QVERIFY(dladdr(dlsym(RTLD_DEFAULT, "__cxa_throw"), &where) != 0);
        Dl_info program{};
        QVERIFY(dladdr(reinterpret_cast<void*>(&SetThrowTracing), &program) != 0);
        QVERIFY2(where.dli_fbase != program.dli_fbase, where.dli_fname);
        QVERIFY2(QByteArray(where.dli_fname).contains("libstdc++") || QByteArray(where.dli_fname).contains("libasan"),
                 where.dli_fname);
    }

    void reportWithoutThrowSite()
    {
        SetThrowTracing(true);
        QString text;
        try {
            throw std::runtime_error("no hook here");
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            ThrowTrace trace;
            QVERIFY(!FindThrowTrace(nullptr, trace));
            text = CrashReporter::reportText(DescribeFailure(failure), QStringLiteral("test"));
        }
        SetThrowTracing(false);
        QVERIFY(text.contains(QStringLiteral("Message: no hook here")));
        QVERIFY(!text.contains(QStringLiteral("Stack where it was thrown:")));
        QVERIFY(text.contains(QStringLiteral("Stack where it was reported:")));
    }
};

QTEST_GUILESS_MAIN(TestThrowHook)
#include "tst_throwhook.moc"
