// The generated stubs against a small library of our own: arguments reach it unchanged on
// the first (resolving) call and on later ones, and a library that cannot be opened is
// reported by name.
#include "platform/lazy/lazy_library.h"
#include "tests/platform/lazy/lazy_probe.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <functional>
#include <thread>

#ifdef QUORBEL_LAZY_PROBE

// The loader's record for the probe library; C linkage keeps the symbol name unmangled so that it
// links.
extern "C" QuorbelLazyLibrary quorbel_lazy_probe;

namespace {

// Points the probe's stubs at a file and forgets any earlier opening; undone at the end.
class ProbeAt {
public:
    // Forgetting first matters: a library opened by an earlier test would otherwise keep answering
    // whatever the new name.
    explicit ProbeAt(const char *fileName)
    {
        LazyLibraries::forget(quorbel_lazy_probe);
        LazyLibraries::setFileName(quorbel_lazy_probe, fileName);
    }
    // Leaves the probe closed and without a name override for the next test.
    ~ProbeAt()
    {
        LazyLibraries::forget(quorbel_lazy_probe);
        LazyLibraries::setFileName(quorbel_lazy_probe, nullptr);
    }
};

} // namespace

TEST(LazyLibraries, ArgumentsPassThroughTheStubOnFirstAndLaterCalls)
{
    struct Row {
        const char *name;
        std::function<double()> call;
        double expected;
    };
    // On x86-64 the first six integers and eight doubles travel in registers, so the rows are
    // sized to spill. Eight ints put two on the stack, ten doubles put x9 and x10 there, and nine
    // variadic doubles one. The weighted sums expose a swap: 1*1 + 2*2 up to 8*8 is 204, and the
    // mixed row comes to 509.5.
    const Row rows[] = {
        {"eight ints", [] { return double(probe_sum8(1, 2, 3, 4, 5, 6, 7, 8)); }, 204},
        {"negative ints", [] { return double(probe_sum8(-1, 0, 0, 0, 0, 0, 0, -1)); }, -9},
        {"ints and ten doubles, some on the stack",
         [] { return probe_mixed(1, 0.5, 2, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 3, 9.5); },
         1 + 2 * 0.5 + 3 * 2 + 4 * 1.5 + 5 * 2.5 + 6 * 3.5 + 7 * 4.5 + 8 * 5.5 + 9 * 6.5 + 10 * 7.5 + 11 * 8.5 +
             12 * 3 + 13 * 9.5},
        {"variadic, no doubles", [] { return probe_vsum(0); }, 0},
        {"variadic, three doubles", [] { return probe_vsum(3, 1.0, 2.0, 4.0); }, 1 + 4 + 12},
        {"variadic, nine doubles",
         [] { return probe_vsum(9, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0); }, 45},
    };
    ProbeAt probe(QUORBEL_LAZY_PROBE);
    for (const Row &row : rows) {
        // Forgetting before each row makes its first call the resolving one, so every signature
        // goes through that path and not just the first row's.
        LazyLibraries::forget(quorbel_lazy_probe);
        ASSERT_FALSE(LazyLibraries::isOpen(quorbel_lazy_probe)) << row.name;
        EXPECT_DOUBLE_EQ(row.call(), row.expected) << row.name << " (first call)";
        EXPECT_TRUE(LazyLibraries::isOpen(quorbel_lazy_probe)) << row.name;
        EXPECT_DOUBLE_EQ(row.call(), row.expected) << row.name << " (later call)";
    }
}

// All threads may arrive while the library is still unopened. Each writes only its own slot of the
// presized vector, so the results need no lock.
TEST(LazyLibraries, ConcurrentFirstCallsReachOneLibrary)
{
    ProbeAt probe(QUORBEL_LAZY_PROBE);
    constexpr int kThreads = 8;
    std::vector<int> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&seen, i] { seen[size_t(i)] = probe_count(); });
    for (std::thread &t : threads)
        t.join();
    std::sort(seen.begin(), seen.end());
    // One counter counted every call: the threads did not each get their own copy.
    const int first = seen.front();
    // The counter returns its new value atomically, so eight calls give eight consecutive numbers,
    // such as 1 to 8. Counting from the smallest keeps the test independent of earlier calls. A
    // second copy of the library would show as a repeated number.
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(seen[size_t(i)], first + i);
}

TEST(LazyLibraries, UnloadableLibraryIsReportedByName)
{
    const QString notElf = TestEnv::root() + QStringLiteral("/libnot-a-library.so");
    {
        QFile f(notElf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is text, not a shared object\n");
    }
    // Must outlive the rows, which hold a bare pointer into it.
    const QByteArray notElfName = QFile::encodeName(notElf);
    struct Row {
        const char *name;
        const char *fileName;
        QString mentioned;
    };
    // A bare name is looked for on the search path, as the real SONAMEs are.
    const Row rows[] = {
        {"not on the search path", "libquorbel_lazy_absent.so.1", QStringLiteral("libquorbel_lazy_absent.so.1")},
        {"missing file", "/nonexistent/libquorbel-missing.so.1", QStringLiteral("/nonexistent/libquorbel-missing.so.1")},
        {"not a shared object", notElfName.constData(), notElf},
    };
    for (const Row &row : rows) {
        ProbeAt probe(row.fileName);
        QString error;
        EXPECT_FALSE(LazyLibraries::open(quorbel_lazy_probe, &error)) << row.name;
        EXPECT_TRUE(error.startsWith(QStringLiteral("无法载入播放库 "))) << row.name << ": " << qPrintable(error);
        EXPECT_TRUE(error.contains(row.mentioned)) << row.name << ": " << qPrintable(error);
        // A failed open must not leave the record marked as open.
        EXPECT_FALSE(LazyLibraries::isOpen(quorbel_lazy_probe)) << row.name;
    }
}

TEST(LazyLibrariesDeathTest, CallIntoAnUnloadableLibraryEndsWithItsName)
{
    // The threadsafe style runs the test afresh in a new process instead of continuing in a fork,
    // which matters because this program starts threads elsewhere.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Set before the death statement, so the child process runs it too and its stub fails on this
    // name.
    ProbeAt probe("/nonexistent/libquorbel-missing.so.1");
    EXPECT_DEATH(probe_count(), "libquorbel-missing\\.so\\.1");
}

#endif
