// The program's operator new, linked into this binary as into the program: large blocks are
// mappings of their own with huge pages asked for, which go back to the system when deleted; every
// other block, and every failure, behaves as the library's operator new does.
#include "platform/huge_page_blocks.h"

#include <QFile>
#include <QTest>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

using trindle::platform::IsHugePageBlock;
using trindle::platform::kHugePageBlockFrom;

namespace {

// One field of the mapping that holds `p` in /proc/self/smaps ("VmFlags:", "Rss:"), or an empty
// string when no mapping holds it.
QByteArray MappingField(const void* p, const QByteArray& field) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // A mapping's first line begins with its range, "from-to" in hexadecimal.
        const QByteArray first = line.left(line.indexOf(' '));
        const qsizetype dash = first.indexOf('-');
        bool fromOk = false;
        bool toOk = false;
        const std::uintptr_t from = first.left(dash).toULongLong(&fromOk, 16);
        const std::uintptr_t to = first.mid(dash + 1).toULongLong(&toOk, 16);
        if (dash > 0 && fromOk && toOk) {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.startsWith(field))
            return line.mid(field.size()).simplified();
    }
    return {};
}

bool HugePagesOffered() {
    return QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
}

int newHandlerCalls = 0;

void NewHandlerOnce() {
    ++newHandlerCalls;
    std::set_new_handler(nullptr);
}

} // namespace

class TestHugePageBlocks : public QObject {
    Q_OBJECT

private slots:
    void init() {
        if (!trindle::platform::kHugePageNewBuilt)
            QSKIP("the address sanitizer keeps its own operator new");
    }

    // Large blocks by every form of new: writable to their last byte, aligned, advised, and gone from
    // the address space once deleted; a block just under the limit is the allocator's.
    void largeBlocksAreMappingsOfTheirOwn() {
        const std::size_t large = kHugePageBlockFrom + 12345;
        std::vector<char*> blocks = {static_cast<char*>(::operator new(large)), new char[large],
                                     new (std::nothrow) char[large],
                                     static_cast<char*>(::operator new(large, std::nothrow))};
        for (char* block : blocks) {
            QVERIFY(block != nullptr);
            QVERIFY(IsHugePageBlock(block));
            QCOMPARE(reinterpret_cast<std::uintptr_t>(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
            // Nothing is touched until the caller writes: a check for room costs no memory.
            QCOMPARE(MappingField(block, "Rss:"), QByteArray("0 kB"));
            if (HugePagesOffered())
                QVERIFY2(MappingField(block, "VmFlags:").contains("hg"),
                         MappingField(block, "VmFlags:").constData());
            std::memset(block, 0x5A, large);
            QCOMPARE(block[large - 1], '\x5A');
        }
        ::operator delete(blocks[0]);
        delete[] blocks[1];
        delete[] blocks[2];
        ::operator delete(blocks[3], large);
        for (char* block : blocks) {
            QVERIFY(!IsHugePageBlock(block));
            QVERIFY(!MappingField(block + large / 2, "VmFlags:").contains("hg"));
        }

        auto small = std::make_unique<char[]>(kHugePageBlockFrom - 1);
        QVERIFY(!IsHugePageBlock(small.get()));
        std::vector<char> grown(kHugePageBlockFrom);
        QVERIFY(IsHugePageBlock(grown.data()));
    }

    // More large blocks alive than there are places to keep them: the rest come from malloc, and
    // deleting them in any order frees each the way it came.
    void moreLargeBlocksThanSlots() {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 80; ++i) {
            blocks.push_back(std::unique_ptr<char[]>(new char[kHugePageBlockFrom]));
            blocks.back()[0] = char(i);
            blocks.back()[kHugePageBlockFrom - 1] = char(i);
        }
        int mapped = 0;
        for (const auto& block : blocks)
            mapped += IsHugePageBlock(block.get()) ? 1 : 0;
        QVERIFY(mapped >= 32 && mapped < 80);
        for (std::size_t i = 0; i < blocks.size(); i += 2)
            blocks[i].reset();
        blocks.push_back(std::unique_ptr<char[]>(new char[kHugePageBlockFrom]));
        QVERIFY(IsHugePageBlock(blocks.back().get()));
        for (std::size_t i = 1; i < 80; i += 2)
            QCOMPARE(blocks[i][kHugePageBlockFrom - 1], char(i));
    }

    // Running out: the new-handler is called between tries, then bad_alloc, or nullptr from the
    // non-throwing form; a size whose header would overflow is refused the same way.
    void failuresAreTheLibrarys() {
        const std::size_t tooMuch = std::size_t(1) << 46; // more than this machine's memory
        newHandlerCalls = 0;
        std::set_new_handler(NewHandlerOnce);
        bool threw = false;
        try {
            void* p = ::operator new(tooMuch);
            ::operator delete(p);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(newHandlerCalls, 1);
        QCOMPARE(::operator new(tooMuch, std::nothrow), nullptr);
        QCOMPARE(::operator new(SIZE_MAX - 16, std::nothrow), nullptr);
        QCOMPARE(::operator new[](SIZE_MAX, std::nothrow), nullptr);
    }

    // Blocks made and deleted on several threads at once, each also deleted on a thread other than
    // its own.
    void threadsShareTheSlots() {
        constexpr int kThreads = 8;
        std::vector<std::atomic<char*>> handoff(kThreads);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 40; ++round) {
                    char* mine = new char[kHugePageBlockFrom];
                    mine[0] = char(t);
                    mine[kHugePageBlockFrom - 1] = char(t);
                    char* other = handoff[std::size_t(t)].exchange(mine);
                    delete[] other;
                    char* next = handoff[std::size_t((t + 1) % kThreads)].exchange(nullptr);
                    if (next != nullptr && next[0] != next[kHugePageBlockFrom - 1])
                        ++wrong;
                    delete[] next;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (auto& left : handoff)
            delete[] left.exchange(nullptr);
        QCOMPARE(wrong.load(), 0);
        char* probe = new char[kHugePageBlockFrom];
        QVERIFY(IsHugePageBlock(probe));
        delete[] probe;
    }
};

QTEST_MAIN(TestHugePageBlocks)
#include "test_huge_page_blocks.moc"
