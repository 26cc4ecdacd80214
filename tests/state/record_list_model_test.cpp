/*
 * Checks that a record list model fed successive lists through assign keeps its rows and item role
 * equal to the list and sends the fewest insert, remove and change signals. It also checks that
 * role names map to record properties.
 */
#include "state/RecordListModel.h"

#include "model/Records.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace sorvane;

namespace {
ArtistItem artist(qint64 id, const QString &name = "A")
{
    ArtistItem a;
    a.id = id;
    a.name = name;
    return a;
}

QList<ArtistItem> artists(std::initializer_list<qint64> ids)
{
    QList<ArtistItem> out;
    for (qint64 id : ids)
        out.append(artist(id));
    return out;
}
} // namespace

// Each assignment reports only what differs, and the rows always match the list; the tester
// aborts on any inconsistent signal.
TEST(RecordListModel, AssignmentsReportConsistentMinimalChanges)
{
    RecordList<ArtistItem> model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy count(&model, &RecordListModel::countChanged);

    struct Step { QList<ArtistItem> next; int inserts; int removes; int changes; };
    // Each step gives the signals expected for one assign. Replacing 2,3 with 4,5,6 expects a
    // single insert and a single remove, so contiguous rows are reported as one range.
    const Step steps[] = {
        {artists({1}), 1, 0, 0},
        {artists({2, 1}), 1, 0, 0},                 // at the front
        {artists({2, 1, 3}), 1, 0, 0},              // at the end
        {artists({2, 3}), 0, 1, 0},                 // from the middle
        {{artist(2), artist(3, "renamed")}, 0, 0, 1},
        {{artist(2), artist(3, "renamed")}, 0, 0, 0}, // the same list
        {artists({4, 5, 6}), 1, 1, 0},
        {{}, 0, 1, 0},
    };
    for (const Step &step : steps) {
        // The three spies are cleared per step so their counts are per assign; the count spy is
        // not cleared and totals the whole run.
        inserted.clear();
        removed.clear();
        changed.clear();
        model.assign(step.next);
        EXPECT_EQ(model.items(), step.next);
        ASSERT_EQ(model.rowCount(), step.next.size());
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.data(model.index(row), RecordListModel::ItemRole).value<ArtistItem>(), step.next.at(row));
        EXPECT_EQ(inserted.count(), step.inserts);
        EXPECT_EQ(removed.count(), step.removes);
        EXPECT_EQ(changed.count(), step.changes);
    }
    // Sizes run 0→1→2→3→2→2→2→3→0, and the count changes at six of the eight steps; the two
    // same-size steps leave it alone.
    EXPECT_EQ(count.count(), 6);
}

TEST(RecordListModel, RolesFollowTheRecordsProperties)
{
    RecordList<ArtistItem> model;
    model.assign({artist(9, "Nina")});
    const QHash<int, QByteArray> roles = model.roleNames();
    EXPECT_EQ(model.data(model.index(0), roles.key("name")).toString(), "Nina");
    EXPECT_EQ(model.data(model.index(0), roles.key("id")).toLongLong(), 9);
    // Row 1 is past the single row, so any role there reads as an invalid variant.
    EXPECT_FALSE(model.data(model.index(1), roles.key("name")).isValid());
    EXPECT_EQ(model.get(0).value<ArtistItem>().name, "Nina");
    EXPECT_EQ(model.property("count").toInt(), 1);
}
