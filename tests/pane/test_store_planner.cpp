// The store planner's own reckoning, apart from any editor: where a large text's insertion steps
// end, and what the peak of a store counts.
#include "pane/store_planner.h"

#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <memory>

using trindle::platform::StorePlanner;

namespace {

constexpr std::int64_t kAlign = static_cast<std::int64_t>(StorePlanner::kStepAlign);

struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
};

} // namespace

class TestStorePlanner : public QObject {
    Q_OBJECT

private slots:
    // Over 40 MB of three-byte characters, aligned to a huge page, with a CR LF across one huge page
    // boundary: the first step is about a huge page, the others a step, and every step ends at the
    // first character start just past a huge page boundary, never between a CR and its LF; the last
    // ends at the text's end.
    void stepsEndAtCharactersPastHugePages() {
        const std::int64_t size = 40 << 20;
        const std::unique_ptr<char[], FreeBytes> bytes(
            static_cast<char*>(std::aligned_alloc(std::size_t(kAlign), std::size_t(size))));
        QVERIFY(bytes);
        char* const b = bytes.get();
        for (std::int64_t at = 0; at + 3 <= size; at += 3) {
            b[at] = '\xE3';
            b[at + 1] = '\x81';
            b[at + 2] = '\x82';
        }
        for (std::int64_t at = size / 3 * 3; at < size; ++at)
            b[at] = 'a';
        // The second step ends past the huge page boundary at or after its start plus a step: 20 MB.
        const std::int64_t crlfBoundary = 10 * kAlign;
        b[crlfBoundary - 1] = '\r';
        b[crlfBoundary] = '\n';
        b[crlfBoundary + 1] = '\xE3';
        b[crlfBoundary + 2] = '\x81';
        const std::vector<std::int64_t> ends = StorePlanner::StepEnds(b, size);
        QVERIFY(ends.size() >= 3);
        QCOMPARE(ends.back(), size);
        QVERIFY2(ends.front() >= kAlign && ends.front() < kAlign + 3,
                 qPrintable(QString::number(ends.front())));
        QVERIFY2(ends[1] > crlfBoundary && ends[1] < crlfBoundary + 6, qPrintable(QString::number(ends[1])));
        for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
            const std::int64_t end = ends[k];
            QVERIFY(k == 0 || end - ends[k - 1] >= StorePlanner::kInsertStep);
            QVERIFY2((static_cast<unsigned char>(b[end]) & 0xC0) != 0x80, qPrintable(QString::number(end)));
            QVERIFY(!(b[end - 1] == '\r' && b[end] == '\n'));
            QVERIFY(end % kAlign < 4);
        }
    }

    // The peak counts the longest line only where there is more than one (a text without a line end
    // makes no copy of it), and, with undo, a copy of the old and of the new text.
    void peakCountsWhatTheStoreMakes() {
        const std::int64_t size = 8 << 20;
        const std::size_t oneLine = StorePlanner::PeakBytes(size, 1, size, 0, false);
        QCOMPARE(oneLine, StorePlanner::PeakBytes(size, 1, 0, 0, false));
        QVERIFY(StorePlanner::PeakBytes(size, 2, size / 2, 0, false) >= oneLine + 3 * std::size_t(size) / 2);
        QVERIFY(StorePlanner::PeakBytes(size, 1, 0, 1 << 20, true) >=
                oneLine + std::size_t(size) + (1 << 20));
    }
};

QTEST_MAIN(TestStorePlanner)
#include "test_store_planner.moc"
