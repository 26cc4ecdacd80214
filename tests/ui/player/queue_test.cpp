/*
 * Tests QueueEditor, which moves and deletes queue rows by position. An edit is applied only when
 * the revision it carries matches the editor's current one and every row and destination lies
 * inside the queue. The fixture plays "now" with s1..s5 queued. setQueue replays "now" with other
 * ids and answers the rig's last resolver request, so the queue can be checked at once. Change
 * counts and a QAbstractItemModelTester in Warning mode check what the SongListModel tells its
 * observers. The static dropPosition and dropDestination functions are tested apart from the
 * player.
 */
#include "QueueEditor.h"

#include "PlayerTestPage.h"
#include "playback/PlayerController.h"
#include "playback/SongListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Counts what observers of the queue are told: one edit must reach them as one change.
struct ChangeCounter {
    // Every connection uses context as its receiver, so destroying the counter disconnects them
    // all, and each loop iteration counts only its own edit.
    explicit ChangeCounter(SongListModel *model)
    {
        const auto count = [this] { ++changes; };
        QObject::connect(model, &QAbstractItemModel::rowsMoved, &context, count);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &context, count);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &context, count);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &context, count);
        QObject::connect(model, &QAbstractItemModel::modelReset, &context, count);
    }
    QObject context;
    int changes = 0;
};

class QueueEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.page->ready();
        // The current song is not in the queue, so no edit may touch it.
        rig.playLoaded(testSong("now"), testSongs(5));   // "now" is not in the list: s1..s5 queued
        editor.setPlayer(rig.player.get());
    }

    SongListModel *queue() { return rig.player->queue(); }
    QStringList queueIds() { return ids(queue()->songs()); }
    void setQueue(const QStringList &songIds)
    {
        QList<Song> songs;
        for (const QString &id : songIds)
            songs.append(testSong(id));
        rig.player->play(testSong("now"), songs);
        rig.resolver.answerLast({"v-now"});
        // The replay must give exactly the requested order before an edit is tried.
        ASSERT_EQ(queueIds(), songIds);
    }

    PlayerRig rig;
    QueueEditor editor;
};

} // namespace

TEST_F(QueueEditTest, MoveTable)
{
    struct Case {
        QList<int> rows;
        int destination;
        QStringList expected;
    };
    // The destination is a position in the original list, and the rows are placed before it. For
    // example, {0} to 3 puts s1 before s4: s2 s3 s1 s4 s5. A destination of 2 or 3 for row 2
    // leaves the list as it is. {0,4} to 2 puts s1 and s5, in their order, before s3.
    const Case cases[] = {
        {{0}, 3, {"s2", "s3", "s1", "s4", "s5"}},   // the first row below the third
        {{3}, 1, {"s1", "s4", "s2", "s3", "s5"}},
        {{1}, 5, {"s1", "s3", "s4", "s5", "s2"}},   // destination equal to the length: the end
        {{2}, 2, {"s1", "s2", "s3", "s4", "s5"}},
        {{2}, 3, {"s1", "s2", "s3", "s4", "s5"}},
        {{0, 2}, 5, {"s2", "s4", "s5", "s1", "s3"}},
        {{1, 3}, 0, {"s2", "s4", "s1", "s3", "s5"}},
        {{0, 4}, 2, {"s2", "s1", "s5", "s3", "s4"}},
        {{4, 0, 4}, 2, {"s2", "s1", "s5", "s3", "s4"}},   // offsets are a set
    };
    for (const Case &c : cases) {
        setQueue({"s1", "s2", "s3", "s4", "s5"});
        QAbstractItemModelTester tester(queue(), QAbstractItemModelTester::FailureReportingMode::Warning);
        ChangeCounter counter(queue());
        const QStringList before = queueIds();

        // The editor's current revision is passed, so only the range rules can refuse the edit.
        EXPECT_TRUE(editor.move(c.rows, c.destination, editor.revision()));
        EXPECT_EQ(queueIds(), c.expected) << "move " << c.rows.size() << " rows to " << c.destination;
        // Several rows reach observers as one move each (the player's list has no single-step
        // block move); one row is one change, and a move to where it stands is none.
        if (QSet<int>(c.rows.begin(), c.rows.end()).size() == 1)
            EXPECT_EQ(counter.changes, c.expected == before ? 0 : 1) << "move to " << c.destination;
        EXPECT_EQ(rig.player->current().id, "now");
    }
}

TEST_F(QueueEditTest, DeleteTable)
{
    struct Case {
        QList<int> rows;
        QStringList expected;
    };
    // The rows may come unordered and may repeat, and removing every row empties the queue. Each
    // case must raise countChanged once.
    const Case cases[] = {
        {{0}, {"s2", "s3", "s4", "s5"}},
        {{4}, {"s1", "s2", "s3", "s4"}},
        {{1, 3}, {"s1", "s3", "s5"}},
        {{3, 1, 3}, {"s1", "s3", "s5"}},
        {{0, 1, 2, 3, 4}, {}},
    };
    for (const Case &c : cases) {
        setQueue({"s1", "s2", "s3", "s4", "s5"});
        QAbstractItemModelTester tester(queue(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy count(queue(), &SongListModel::countChanged);

        EXPECT_TRUE(editor.remove(c.rows, editor.revision()));
        EXPECT_EQ(queueIds(), c.expected);
        EXPECT_EQ(count.size(), 1) << "one change per edit";
        EXPECT_EQ(rig.player->current().id, "now");
    }
}

TEST_F(QueueEditTest, RowsArePositionsSoTheSameSongTwiceIsEditedOnce)
{
    setQueue({"a", "b", "a", "c"});
    // Row 2 removes only the second "a", not every copy of that song.
    EXPECT_TRUE(editor.remove({2}, editor.revision()));
    EXPECT_EQ(queueIds(), (QStringList{"a", "b", "c"}));

    setQueue({"a", "b", "a", "c"});
    EXPECT_TRUE(editor.move({0}, 4, editor.revision()));
    EXPECT_EQ(queueIds(), (QStringList{"b", "a", "c", "a"}));
}

TEST_F(QueueEditTest, EditsOutsideTheQueueOrAgainstAnOlderQueueAreDropped)
{
    const QStringList all = {"s1", "s2", "s3", "s4", "s5"};
    struct Case {
        QList<int> rows;
        int destination;   // -2: a delete
    };
    // Each case has one bad part: a row outside 0..4, a destination outside 0..5, or an empty row
    // list. A single bad row refuses the whole edit, so nothing moves.
    const Case outside[] = {
        {{5}, 0}, {{-1}, 0}, {{0}, 6}, {{0}, -1}, {{}, 0}, {{0, 9}, 2}, {{5}, -2}, {{-1}, -2}, {{1, 7}, -2}, {{}, -2},
    };
    for (const Case &c : outside) {
        const bool applied = c.destination == -2 ? editor.remove(c.rows, editor.revision())
                                                 : editor.move(c.rows, c.destination, editor.revision());
        EXPECT_FALSE(applied);
        EXPECT_EQ(queueIds(), all);
    }

    // The sheet saw s1..s5; then the next song started and left the queue.
    const int seen = editor.revision();
    // Advancing takes s1 out of the queue and changes the revision, so row numbers seen before no
    // longer match.
    rig.player->next(false);
    ASSERT_EQ(queueIds(), (QStringList{"s2", "s3", "s4", "s5"}));
    EXPECT_FALSE(editor.remove({1}, seen));
    EXPECT_FALSE(editor.move({0}, 3, seen));
    EXPECT_EQ(queueIds(), (QStringList{"s2", "s3", "s4", "s5"}));

    // A song added from elsewhere changes the rows too.
    const int before = editor.revision();
    rig.player->addToQueue(testSong("x"));
    // addToQueue changes the revision too. The old revision is refused, and the fresh one is
    // accepted.
    EXPECT_FALSE(editor.remove({0}, before));
    EXPECT_TRUE(editor.remove({0}, editor.revision()));
    EXPECT_EQ(queueIds(), (QStringList{"s3", "s4", "s5", "x"}));
}

TEST_F(QueueEditTest, AddingAQueuedSongChangesNothingAndANewOneGoesToTheEnd)
{
    ChangeCounter counter(queue());
    // A song already queued is not added twice and raises no change.
    editor.add(testSong("s3"));
    EXPECT_EQ(counter.changes, 0);
    EXPECT_EQ(queueIds(), (QStringList{"s1", "s2", "s3", "s4", "s5"}));

    editor.add(testSong("new"));
    editor.add(testSong("new"));
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(queueIds(), (QStringList{"s1", "s2", "s3", "s4", "s5", "new"}));
    EXPECT_EQ(rig.player->current().id, "now");
}

TEST(QueueDrag, DropDestinationFollowsTheDraggedRowsTravel)
{
    const double h = 64;
    struct Case {
        int from;
        double offset;
        int position, destination;
    };
    // The dragged row's position is its start row plus its travel in whole rows, clamped to 0..4.
    // The destination is that position when the row stays or moves up, and one past it when the
    // row moves down, because the row leaves its place above. For example, 0 moved 2h down gives
    // position 2 and destination 3.
    const Case cases[] = {
        {0, 2 * h, 2, 3},          // below the third row
        {0, 2.4 * h, 2, 3},
        {0, 0.4 * h, 0, 0},        // not far enough to pass a row
        {3, -1 * h, 2, 2},
        {4, 10 * h, 4, 4},         // held at the end
        {1, -5 * h, 0, 0},
        {1, 3.6 * h, 4, 5},        // last place: the end
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QueueEditor::dropPosition(c.from, c.offset, h, 5), c.position) << c.from << " by " << c.offset;
        EXPECT_EQ(QueueEditor::dropDestination(c.from, c.offset, h, 5), c.destination) << c.from << " by " << c.offset;
    }
}
