// The row keeper's own reckoning, apart from any editor: how pending rows move with a change, and
// how far a window's plan holds against the breaks as they stand.
#include "pane/row_keeper.h"

#include <QTest>

#include <cstdint>
#include <vector>

using trindle::platform::RowKeeper;

using Offsets = std::vector<std::int64_t>;

class TestRowKeeper : public QObject {
    Q_OBJECT

private slots:
    // Positions after a change move with it, positions inside a removal go to its start, and a
    // position at an insertion stays before it.
    void pendingRowsMoveWithChanges_data() {
        QTest::addColumn<std::int64_t>("at");
        QTest::addColumn<std::int64_t>("removed");
        QTest::addColumn<std::int64_t>("added");
        QTest::addColumn<std::int64_t>("from");
        QTest::addColumn<std::int64_t>("until");
        // Pending rows {10, 20} in every case.
        QTest::newRow("insertion before both")
            << std::int64_t(5) << std::int64_t(0) << std::int64_t(3) << std::int64_t(13) << std::int64_t(23);
        QTest::newRow("insertion between")
            << std::int64_t(15) << std::int64_t(0) << std::int64_t(3) << std::int64_t(10) << std::int64_t(23);
        QTest::newRow("insertion at the end stays after it")
            << std::int64_t(20) << std::int64_t(0) << std::int64_t(3) << std::int64_t(10) << std::int64_t(20);
        QTest::newRow("removal holding the end") << std::int64_t(15) << std::int64_t(10) << std::int64_t(0)
                                                 << std::int64_t(10) << std::int64_t(15);
        QTest::newRow("removal starting at the start")
            << std::int64_t(10) << std::int64_t(4) << std::int64_t(0) << std::int64_t(10) << std::int64_t(16);
        // The end of a replacement is the end of what it put in.
        QTest::newRow("replacement ending at the end")
            << std::int64_t(12) << std::int64_t(8) << std::int64_t(3) << std::int64_t(10) << std::int64_t(15);
        QTest::newRow("replacement holding the start")
            << std::int64_t(8) << std::int64_t(4) << std::int64_t(1) << std::int64_t(8) << std::int64_t(17);
    }
    void pendingRowsMoveWithChanges() {
        QFETCH(std::int64_t, at);
        QFETCH(std::int64_t, removed);
        QFETCH(std::int64_t, added);
        QFETCH(std::int64_t, from);
        QFETCH(std::int64_t, until);
        const RowKeeper::PendingRows moved = RowKeeper::Moved({10, 20}, at, removed, added);
        QCOMPARE(moved.from, from);
        QCOMPARE(moved.until, until);
    }

    // A plan holds up to the first of its breaks but the last that meets a break as it stands, from
    // `meetFrom` on; where none meets, up to its last break but one, and the rows after are pending.
    void planHoldsUpToWhereItMeetsTheRows_data() {
        QTest::addColumn<Offsets>("planned");
        QTest::addColumn<Offsets>("existing");
        QTest::addColumn<std::int64_t>("meetFrom");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<std::int64_t>("limit");
        QTest::addColumn<bool>("met");
        const Offsets planned{100, 200, 300};
        QTest::newRow("the line ends in the window")
            << planned << Offsets{} << std::int64_t(0) << false << std::int64_t(400) << true;
        QTest::newRow("one planned break")
            << Offsets{100} << Offsets{100} << std::int64_t(0) << true << std::int64_t(400) << false;
        QTest::newRow("meets at its first break")
            << planned << Offsets{100, 200} << std::int64_t(0) << true << std::int64_t(100) << true;
        QTest::newRow("meets where meeting may start")
            << planned << Offsets{100, 200} << std::int64_t(200) << true << std::int64_t(200) << true;
        QTest::newRow("its last break meets nothing")
            << planned << Offsets{300} << std::int64_t(0) << true << std::int64_t(200) << false;
        QTest::newRow("meets only before meeting may start")
            << planned << Offsets{100} << std::int64_t(101) << true << std::int64_t(200) << false;
    }
    void planHoldsUpToWhereItMeetsTheRows() {
        QFETCH(Offsets, planned);
        QFETCH(Offsets, existing);
        QFETCH(std::int64_t, meetFrom);
        QFETCH(bool, goesOn);
        QFETCH(std::int64_t, limit);
        QFETCH(bool, met);
        const RowKeeper::Reach reach = RowKeeper::ReachOf(planned, existing, 400, meetFrom, goesOn);
        QCOMPARE(reach.limit, limit);
        QCOMPARE(reach.met, met);
    }
};

QTEST_MAIN(TestRowKeeper)
#include "test_row_keeper.moc"
