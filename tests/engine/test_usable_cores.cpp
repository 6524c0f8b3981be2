// The cores that the pieces follow: the affinity mask as a process sees it under taskset, and the
// contents of a cgroup's cpu.max.
#include "engine/parallel_pieces.h"
#include "engine/usable_cores.h"

#include <QTest>

#include <sched.h>

using namespace trindle::engine;

class TestUsableCores : public QObject {
    Q_OBJECT
private slots:
    void quota_data();
    void quota();
    void followsAffinity();
};

void TestUsableCores::quota_data() {
    QTest::addColumn<QString>("cpuMax");
    QTest::addColumn<int>("cores");
    QTest::newRow("no quota") << u"max 100000\n"_qs << 0;
    QTest::newRow("two cores") << u"200000 100000\n"_qs << 2;
    QTest::newRow("without a line end") << u"800000 100000"_qs << 8;
    QTest::newRow("a core and a half counts two") << u"150000 100000\n"_qs << 2;
    QTest::newRow("half a core counts one") << u"50000 100000\n"_qs << 1;
    QTest::newRow("period of its own") << u"30000 10000\n"_qs << 3;
    QTest::newRow("empty file") << u""_qs << 0;
    QTest::newRow("quota alone") << u"200000"_qs << 0;
    QTest::newRow("zero period") << u"200000 0\n"_qs << 0;
    QTest::newRow("negative quota") << u"-1 100000\n"_qs << 0;
    QTest::newRow("text after the numbers") << u"200000 100000 x\n"_qs << 0;
    QTest::newRow("two spaces") << u"200000  100000\n"_qs << 0;
}

void TestUsableCores::quota() {
    QFETCH(QString, cpuMax);
    QFETCH(int, cores);
    const QByteArray bytes = cpuMax.toUtf8();
    QCOMPARE(detail::CoresOfQuota(std::string_view(bytes.constData(), std::size_t(bytes.size()))), cores);
}

// Under a mask of one processor, then two, as taskset -c sets it; the mask is given back after.
void TestUsableCores::followsAffinity() {
    cpu_set_t original;
    CPU_ZERO(&original);
    QCOMPARE(sched_getaffinity(0, sizeof original, &original), 0);
    QList<std::size_t> allowed;
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &original))
            allowed.append(cpu);
    const auto restrictTo = [&](int count) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int k = 0; k < count; ++k)
            CPU_SET(allowed[k], &set);
        return sched_setaffinity(0, sizeof set, &set) == 0;
    };
    const std::int64_t huge = std::int64_t{1} << 40;

    QVERIFY(restrictTo(1));
    const int onOne = UsableCores();
    const int piecesOnOne = PiecesFor(huge);
    int onTwo = 0;
    int piecesOnTwo = 0;
    if (allowed.size() >= 2 && restrictTo(2)) {
        onTwo = UsableCores();
        piecesOnTwo = PiecesFor(huge);
    }
    QCOMPARE(sched_setaffinity(0, sizeof original, &original), 0);

    QCOMPARE(onOne, 1);
    QCOMPARE(piecesOnOne, 1);
    if (allowed.size() < 2)
        QSKIP("only one processor to run on");
    // A CPU quota of a single core would hold it to one.
    QVERIFY(onTwo == 2 || onTwo == 1);
    QCOMPARE(piecesOnTwo, onTwo);
    QVERIFY(PiecesFor(huge) <= 8);
    QCOMPARE(PiecesFor(std::int64_t{4} << 20), 1);
}

QTEST_APPLESS_MAIN(TestUsableCores)
#include "test_usable_cores.moc"
