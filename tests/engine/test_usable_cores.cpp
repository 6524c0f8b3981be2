// The cores that the pieces follow: the affinity mask as a process sees it under taskset, and the
// CPU quotas of the cgroups that hold it, in either version of the hierarchy.
#include "engine/parallel_pieces.h"
#include "engine/usable_cores.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

using namespace trindle::engine;

// Functions ending in _data fill the rows for the test they are named after. The quota tests work
// on made-up text and folders, while the last two tests ask the running system: one moves a forked
// child into a real group, the other narrows the process's own affinity mask and must put it back.
class TestUsableCores : public QObject {
    Q_OBJECT
private slots:
    void quota_data();
    void quota();
    void quotaV1_data();
    void quotaV1();
    void quotaFolders_data();
    void quotaFolders();
    void tightestQuotaOfEitherVersion();
    void followsAVersion1Quota();
    void followsAffinity();
};

// An expected 0 means that no quota applies, which is also the answer for text that cannot be read
// as two numbers. Otherwise the expectation is quota divided by period, rounded up: 800000 /
// 100000 gives 8.
void TestUsableCores::quota_data() {
    QTest::addColumn<QString>("cpuMax");
    QTest::addColumn<int>("cores");
    QTest::newRow("no quota") << u"max 100000\n"_qs << 0;
    QTest::newRow("two cores") << u"200000 100000\n"_qs << 2;
    QTest::newRow("without a line end") << u"800000 100000"_qs << 8;
    QTest::newRow("a core and a half counts two") << u"150000 100000\n"_qs << 2;
    // 50000 / 100000 is 0.5. Rounding down would give 0, which is the answer for no quota at all,
    // so a small quota would read as an unlimited one.
    QTest::newRow("half a core counts one") << u"50000 100000\n"_qs << 1;
    QTest::newRow("period of its own") << u"30000 10000\n"_qs << 3;
    QTest::newRow("empty file") << u""_qs << 0;
    QTest::newRow("quota alone") << u"200000"_qs << 0;
    // A zero period has to be caught before the division.
    QTest::newRow("zero period") << u"200000 0\n"_qs << 0;
    QTest::newRow("negative quota") << u"-1 100000\n"_qs << 0;
    QTest::newRow("text after the numbers") << u"200000 100000 x\n"_qs << 0;
    QTest::newRow("two spaces") << u"200000  100000\n"_qs << 0;
    // The quota is the largest signed 64-bit number, so rounding up by first adding period - 1
    // would overflow. The quotient, about 9.2e13, does not fit an int either; the expected result
    // is the cap, 1 << 20 = 1048576.
    QTest::newRow("quota near the largest number") << u"9223372036854775807 100000\n"_qs << (1 << 20);
    // With a period of 1 the quotient is the quota itself, the largest value the cap has to hold
    // back.
    QTest::newRow("largest quota of a period of 1") << u"9223372036854775807 1\n"_qs << (1 << 20);
}

void TestUsableCores::quota() {
    QFETCH(QString, cpuMax);
    QFETCH(int, cores);
    // The string_view below only points into these bytes, so they need a name that lives through
    // the call.
    const QByteArray bytes = cpuMax.toUtf8();
    QCOMPARE(detail::CoresOfQuota(std::string_view(bytes.constData(), std::size_t(bytes.size()))), cores);
}

// Version 1 keeps quota and period in two files, so each arrives as a text of its own. An empty
// text stands for a file that is not there, and either one missing gives 0. Here "no quota" is
// written -1, not "max".
void TestUsableCores::quotaV1_data() {
    QTest::addColumn<QString>("quotaUs");  // cpu.cfs_quota_us
    QTest::addColumn<QString>("periodUs"); // cpu.cfs_period_us
    QTest::addColumn<int>("cores");
    QTest::newRow("no quota") << u"-1\n"_qs << u"100000\n"_qs << 0;
    QTest::newRow("two cores") << u"200000\n"_qs << u"100000\n"_qs << 2;
    QTest::newRow("a core and a half counts two") << u"150000\n"_qs << u"100000\n"_qs << 2;
    QTest::newRow("near the largest number") << u"9223372036854775807\n"_qs << u"1000\n"_qs << (1 << 20);
    QTest::newRow("no quota file") << u""_qs << u"100000\n"_qs << 0;
    QTest::newRow("no period file") << u"200000\n"_qs << u""_qs << 0;
    QTest::newRow("zero period") << u"200000\n"_qs << u"0\n"_qs << 0;
    QTest::newRow("text after the number") << u"200000 x\n"_qs << u"100000\n"_qs << 0;
}

void TestUsableCores::quotaV1() {
    QFETCH(QString, quotaUs);
    QFETCH(QString, periodUs);
    QFETCH(int, cores);
    const std::string quota = quotaUs.toStdString();
    const std::string period = periodUs.toStdString();
    QCOMPARE(detail::CoresOfQuotaV1(quota, period), cores);
}

namespace {

// A folder as "v1 PATH" or "v2 PATH".
QStringList Described(const std::vector<detail::QuotaFolder>& folders) {
    // Plain strings let a failed comparison print the paths. The order is kept, so the comparison
    // checks the order of the folders too.
    QStringList out;
    for (const detail::QuotaFolder& folder : folders)
        out << (folder.v1 ? u"v1 "_qs : u"v2 "_qs) + QString::fromStdString(folder.path);
    return out;
}

} // namespace

// The expected folders run from the process's own group up to the mount point, because a limit on
// a parent group binds its children as well. The hybrid row also has a line for cpuacct alone: its
// group must not be taken for that of the cpu controller, so controller names have to be compared
// whole.
void TestUsableCores::quotaFolders_data() {
    // Each line reads ID:controllers:path. The version 2 line has ID 0 and an empty list of
    // controllers.
    QTest::addColumn<QString>("membership"); // /proc/self/cgroup
    // The fourth field is the folder of the hierarchy that the mount shows as its root, the fifth
    // is the mount point. A space in a path is written \040. A group path maps to a folder by
    // taking the root off its front: /docker/abc under the root /docker/abc leaves the mount point
    // itself.
    QTest::addColumn<QString>("mounts");     // /proc/self/mountinfo
    QTest::addColumn<QStringList>("folders");
    // Version 2 alone, as systemd mounts it.
    QTest::newRow("version 2")
        << u"0::/user.slice/app.scope\n"_qs
        << u"30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n"_qs
        << QStringList{u"v2 /sys/fs/cgroup/user.slice/app.scope"_qs, u"v2 /sys/fs/cgroup/user.slice"_qs,
                       u"v2 /sys/fs/cgroup"_qs};
    // Both, the CPU controller in version 1 (a hybrid host); the version 2 hierarchy holds no CPU
    // controller there, and its folders simply have no cpu.max.
    QTest::newRow("hybrid, CPU in version 1")
        << u"4:memory:/job\n2:cpuacct:/\n1:cpu,cpuacct:/build/step\n0::/\n"_qs
        << u"36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
           u"37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
           u"40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
           u"46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"_qs
        << QStringList{u"v1 /sys/fs/cgroup/cpu,cpuacct/build/step"_qs,
                       u"v1 /sys/fs/cgroup/cpu,cpuacct/build"_qs, u"v1 /sys/fs/cgroup/cpu,cpuacct"_qs,
                       u"v2 /sys/fs/cgroup/unified"_qs};
    // A container whose mount shows its own group as the root, under a path with a space.
    QTest::newRow("container's own group as the mount's root")
        << u"3:cpu:/docker/abc\n"_qs
        << u"50 40 0:33 /docker/abc /sys/fs/cgroup/cpu\\040x ro - cgroup cgroup rw,cpu\n"_qs
        << QStringList{u"v1 /sys/fs/cgroup/cpu x"_qs};
    // /other does not lie below the mount's root /docker/abc, so no folder of this mount shows the
    // group, and the list stays empty.
    QTest::newRow("group outside the mount's root")
        << u"3:cpu:/other\n"_qs << u"50 40 0:33 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n"_qs
        << QStringList{};
    // The membership names a cpu group, but only the memory controller is mounted, so there is no
    // place to read a quota from.
    QTest::newRow("no CPU controller mounted")
        << u"3:cpu:/a\n"_qs << u"40 36 0:36 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"_qs
        << QStringList{};
    QTest::newRow("nothing to read") << u""_qs << u""_qs << QStringList{};
}

void TestUsableCores::quotaFolders() {
    QFETCH(QString, membership);
    QFETCH(QString, mounts);
    QFETCH(QStringList, folders);
    QCOMPARE(Described(detail::QuotaFolders(membership.toStdString(), mounts.toStdString())), folders);
}

// The quotas are read from the folders, the tightest one of either version counting.
void TestUsableCores::tightestQuotaOfEitherVersion() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Makes the parent folders as needed. QVERIFY returns from the lambda alone: a failed write
    // marks the test as failed, but the test function runs on.
    const auto write = [&](const QString& path, const QByteArray& bytes) {
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(path)).path()));
        QFile file(dir.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    };
    // In both trees the top folder has no quota and the job below it has one: 300000 / 100000 = 3
    // cores in version 1, 500000 / 100000 = 5 in version 2.
    write(u"v1/cpu.cfs_quota_us"_qs, "-1\n");
    write(u"v1/cpu.cfs_period_us"_qs, "100000\n");
    write(u"v1/job/cpu.cfs_quota_us"_qs, "300000\n");
    write(u"v1/job/cpu.cfs_period_us"_qs, "100000\n");
    write(u"v2/cpu.max"_qs, "max 100000\n");
    write(u"v2/job/cpu.max"_qs, "500000 100000\n");
    const std::string root = dir.path().toStdString();
    using detail::QuotaFolder;
    const QuotaFolder v1{root + "/v1/job", true}, v1Root{root + "/v1", true};
    const QuotaFolder v2{root + "/v2/job", false}, v2Root{root + "/v2", false};
    // The parent's "no quota" must be passed over. Taken as the number 0 it would win as the
    // smallest.
    QCOMPARE(detail::TightestQuota({v1, v1Root}), 3);
    QCOMPARE(detail::TightestQuota({v2, v2Root}), 5);
    QCOMPARE(detail::TightestQuota({v1, v1Root, v2, v2Root}), 3);
    // With no quota in any of the folders the answer is 0, and a folder that does not exist, as in
    // the next check, gives the same.
    QCOMPARE(detail::TightestQuota({v1Root, v2Root}), 0);
    QCOMPARE(detail::TightestQuota({{root + "/missing", true}}), 0);
}

// A real group of the version 1 CPU controller with a quota of two cores, and a child process in
// it: the child may use two cores, whatever the machine has. Needs that controller mounted and the
// right to make a group in it (root on such a host); the group is removed after.
void TestUsableCores::followsAVersion1Quota() {
    QFile membership(u"/proc/self/cgroup"_qs), mounts(u"/proc/self/mountinfo"_qs);
    QVERIFY(membership.open(QIODevice::ReadOnly) && mounts.open(QIODevice::ReadOnly));
    const std::vector<detail::QuotaFolder> folders =
        detail::QuotaFolders(membership.readAll().toStdString(), mounts.readAll().toStdString());
    // The list starts at the innermost group, so the first version 1 entry is the group this
    // process is in.
    const auto own = std::find_if(folders.begin(), folders.end(), [](const auto& f) { return f.v1; });
    if (own == folders.end())
        QSKIP("no version 1 CPU controller mounted");
    // The process ID in the name keeps two runs at the same time from using one group.
    const QString group = QString::fromStdString(own->path) + u"/trindle-test-"_qs +
                          QString::number(QCoreApplication::applicationPid());
    if (!QDir().mkdir(group))
        QSKIP("no right to make a group of the CPU controller");
    // Set only once mkdir has succeeded, so it removes no group but the one made here, and it also
    // runs when a check below returns early. The kernel removes a group only when no process is
    // left in it.
    const auto removeGroup = qScopeGuard([&] { QDir().rmdir(group); });
    // QFile buffers what it writes, so a value the kernel refuses may show only at the flush.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    };
    QVERIFY(write(group + u"/cpu.cfs_period_us"_qs, "100000"));
    QVERIFY(write(group + u"/cpu.cfs_quota_us"_qs, "200000"));
    // Taken in the parent, which stays outside the new group. The mask or an outer quota may
    // already allow fewer than two cores: with 8 outside the child should see 2, with 1 it should
    // see 1.
    const int outside = UsableCores();
    const QByteArray procs = QFile::encodeName(group + u"/cgroup.procs"_qs);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(procs.constData(), O_WRONLY | O_CLOEXEC);
        // Writing 0 to cgroup.procs moves the writing process itself. The answer travels back as
        // the exit status, held to 100 so that it fits and cannot be mistaken for 101, the sign
        // that the move failed. _exit leaves without running the scope guard, which belongs to the
        // parent.
        const bool moved = fd >= 0 && ::write(fd, "0", 1) == 1 && ::close(fd) == 0;
        ::_exit(moved ? std::min(UsableCores(), 100) : 101);
    }
    QVERIFY(child > 0);
    int status = 0;
    // Waiting also reaps the child, which empties the group so that the guard can remove it.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QVERIFY2(WEXITSTATUS(status) != 101, "the child could not join the group");
    QCOMPARE(WEXITSTATUS(status), std::min(outside, 2));
}

// Under a mask of one processor, then two, as taskset -c sets it; the mask is given back after.
void TestUsableCores::followsAffinity() {
    cpu_set_t original;
    CPU_ZERO(&original);
    QCOMPARE(sched_getaffinity(0, sizeof original, &original), 0);
    QList<std::size_t> allowed;
    // The allowed processors need not start at 0 or be adjacent: under taskset -c 2,5 the list
    // holds 2 and 5.
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &original))
            allowed.append(cpu);
    }
    // Picks from the processors allowed at the start, so the new mask stays within the original
    // one. The count must not exceed the size of that list.
    const auto restrictTo = [&](int count) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int k = 0; k < count; ++k)
            CPU_SET(allowed[k], &set);
        return sched_setaffinity(0, sizeof set, &set) == 0;
    };
    // 2^40 is large enough that the number of cores, not the amount of work, decides the number of
    // pieces.
    const std::int64_t huge = std::int64_t{1} << 40;

    // The values are only collected while the mask is narrowed and are compared after it is
    // restored, since a failed comparison returns at once and would leave the process on fewer
    // processors.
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
    // The skip comes after the checks for one processor, so those count on any machine.
    if (allowed.size() < 2)
        QSKIP("only one processor to run on");
    // A CPU quota of a single core would hold it to one.
    QVERIFY(onTwo == 2 || onTwo == 1);
    QCOMPARE(piecesOnTwo, onTwo);
    // Even with the full mask back, huge work is split into at most 8 pieces, while 4 << 20 =
    // 4194304 stays in one piece however many cores there are.
    QVERIFY(PiecesFor(huge) <= 8);
    QCOMPARE(PiecesFor(std::int64_t{4} << 20), 1);
}

// This main creates no application object. The test gets by without one because applicationPid()
// is static.
QTEST_APPLESS_MAIN(TestUsableCores)
#include "test_usable_cores.moc"
