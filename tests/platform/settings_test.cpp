/*
 * Tests SettingsStore, which keeps typed values in an INI file and moves large byte values into
 * files in a sibling "<base>.values" folder, named as in "k@1". The first group covers round trips
 * and two-way compatibility with files QSettings reads and writes. Most of the rest covers
 * durability. FaultGuard makes chosen atomicfile steps fail, restartedCopy snapshots the INI file
 * and its value folder as a new process would find them, and each test checks that the snapshot
 * holds a whole old or a whole new state. The last tests cover damaged files moved aside and
 * partly salvaged, leftovers of crashed writes, file permissions, and SIGKILL of a separate writer
 * process.
 */
#include "platform/settings/SettingsStore.h"
#include "platform/storage/AtomicFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <sys/stat.h>

using namespace sorvane;

TEST(SettingsStore, TypedValuesSurviveAReopen)
{
    const QString path = test::tempRoot() + "/typed.ini";
    {
        // The first store is closed at the end of its scope; the second instance reads only what
        // reached the file.
        SettingsStore s(path);
        s.setBool("sorvane.onboarded", true);
        s.setInt("sorvane.streak", 4);
        s.setDouble("sorvane.volume", 0.5);
        s.setString("sorvane.theme", "OLED");
        s.setBytes("sorvane.small", "[1,2]");
        s.setBytes("sorvane.large", QByteArray(100000, 'x'));
        s.setStringList("sorvane.list", {"a", "b"});
    }
    SettingsStore s(path);
    EXPECT_EQ(s.boolValue("sorvane.onboarded"), true);
    EXPECT_EQ(s.intValue("sorvane.streak"), 4);
    EXPECT_EQ(s.doubleValue("sorvane.volume"), 0.5);
    EXPECT_EQ(s.stringValue("sorvane.theme"), QString("OLED"));
    EXPECT_EQ(s.bytesValue("sorvane.small"), QByteArray("[1,2]"));
    EXPECT_EQ(s.bytesValue("sorvane.large"), QByteArray(100000, 'x'));
    EXPECT_EQ(s.stringListValue("sorvane.list"), QStringList({"a", "b"}));
    // A value read as another type is absent, not converted.
    EXPECT_FALSE(s.intValue("sorvane.theme"));
    EXPECT_FALSE(s.stringValue("sorvane.large"));
}

TEST(SettingsStore, LargeValuesMoveBetweenSideFileAndIniAndRemoveCleanly)
{
    const QString path = test::tempRoot() + "/side.ini";
    SettingsStore s(path);
    s.setBytes("k", QByteArray(20000, 'a'));
    // 20000 bytes already go to a side file: the INI file stays under 1000 bytes.
    EXPECT_LT(QFileInfo(path).size(), 1000);
    // Shrinking a side-file value moves it back inline. Growing it again and removing it must each
    // leave exactly one readable state, checked through fresh instances.
    s.setBytes("k", "small");
    EXPECT_EQ(SettingsStore(path).bytesValue("k"), QByteArray("small"));
    s.setBytes("k", QByteArray(20000, 'b'));
    EXPECT_EQ(SettingsStore(path).bytesValue("k"), QByteArray(20000, 'b'));
    s.remove("k");
    EXPECT_FALSE(s.contains("k"));
    EXPECT_FALSE(SettingsStore(path).bytesValue("k"));
}

// ---- Compatibility with files QSettings wrote, and the other way round ----

namespace {
// One value stored under "<key>/value", with the name of its type stored under "<key>/type", as
// both layouts below use.
struct Sample {
    const char *key;
    const char *type;
    QVariant value;
};

// The values are chosen to test escaping and type tagging. They include separators, quotes,
// backslashes, control characters, characters outside the BMP, a string that looks like QSettings'
// "@ByteArray(" tag, an embedded NUL, an empty string, all 256 byte values, a list with an empty
// element, and an empty list.
QList<Sample> samples()
{
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += char(b);
    return {
        {"plain", "QString", QString("OLED")},
        {"tricky", "QString", QString(" a, b; c=d \"q\" \\ \t\n\u00e9\U0001F525 @x \x01" "7f ")},
        {"at", "QString", QString("@ByteArray(not bytes)")},
        {"nul", "QString", QString::fromUtf16(u"a\u0000b")},
        {"empty", "QString", QString("")},
        {"bytes", "QByteArray", allBytes + "[{\"a\":\"b,c\"}]\\x41"},
        {"list", "QStringList", QStringList{"a", "b, c", "", "\u00e9"}},
        {"none", "QStringList", QStringList{}},
        {"flag", "bool", true},
        {"count", "qlonglong", QVariant::fromValue<qlonglong>(-42)},
        {"ratio", "double", 0.1},
    };
}

// Each sample is read back through the getter that matches its type name.
void expectSampleValues(const SettingsStore &s)
{
    for (const Sample &sample : samples()) {
        SCOPED_TRACE(sample.key);
        const QString type = sample.type;
        if (type == "QString")
            EXPECT_EQ(s.stringValue(sample.key), sample.value.toString());
        else if (type == "QByteArray")
            EXPECT_EQ(s.bytesValue(sample.key), sample.value.toByteArray());
        else if (type == "QStringList")
            EXPECT_EQ(s.stringListValue(sample.key), sample.value.toStringList());
        else if (type == "bool")
            EXPECT_EQ(s.boolValue(sample.key), true);
        else if (type == "qlonglong")
            EXPECT_EQ(s.intValue(sample.key), -42);
        else
            EXPECT_EQ(s.doubleValue(sample.key), 0.1);
    }
}
} // namespace

// Compatibility in both directions. QSettings writes the value and type groups and SettingsStore
// reads them; then SettingsStore writes them and QSettings must find the same type names and
// values.
TEST(SettingsStore, ReadsFilesQSettingsWroteAndWritesFilesItReads)
{
    const QString legacy = test::tempRoot() + "/legacy.ini";
    {
        QSettings q(legacy, QSettings::IniFormat);
        for (const Sample &s : samples()) {
            q.setValue(QString(s.key) + "/value", s.value);
            q.setValue(QString(s.key) + "/type", QString(s.type));
        }
        q.sync();
        ASSERT_EQ(q.status(), QSettings::NoError);
    }
    expectSampleValues(SettingsStore(legacy));

    const QString ours = test::tempRoot() + "/ours.ini";
    {
        SettingsStore s(ours);
        for (const Sample &sample : samples()) {
            const QString type = sample.type;
            if (type == "QString")
                s.setString(sample.key, sample.value.toString());
            else if (type == "QByteArray")
                s.setBytes(sample.key, sample.value.toByteArray());
            else if (type == "QStringList")
                s.setStringList(sample.key, sample.value.toStringList());
            else if (type == "bool")
                s.setBool(sample.key, true);
            else if (type == "qlonglong")
                s.setInt(sample.key, -42);
            else
                s.setDouble(sample.key, 0.1);
        }
    }
    QSettings q(ours, QSettings::IniFormat);
    for (const Sample &s : samples()) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(q.value(QString(s.key) + "/type").toString(), QString(s.type));
        // Apart from lists, values are compared as text, since QSettings may give back a different
        // variant type for the same data.
        const QVariant read = q.value(QString(s.key) + "/value");
        if (QString(s.type) == "QStringList")
            EXPECT_EQ(read.toStringList(), s.value.toStringList());
        else
            EXPECT_EQ(read.toString(), s.value.toString());
    }
}

// ---- Failures, damage and crashes: a restart reads the old or the new value, never less ----

namespace {
using test::FaultGuard;

// 50000 bytes is above the 20000 the earlier test saw go to a side file, so large() values always
// take the side-file path.
QByteArray large(char fill, qsizetype size = 50000) { return QByteArray(size, fill); }

// The files as a new process would find them, while this one still holds the store open.
QString restartedCopy(const QString &path)
{
    // A UUID in each copy's name keeps snapshots of one store apart, and keeps them apart from the
    // live file.
    const QString copy = path + ".restart-" + QUuid::createUuid().toString(QUuid::Id128) + ".ini";
    QFile::copy(path, copy);
    const auto values = [](const QString &ini) {
        // The value folder sits next to the INI file under the base name: ".../fault-X.ini" uses
        // ".../fault-X.values".
        return QFileInfo(ini).absolutePath() + "/" + QFileInfo(ini).completeBaseName() + ".values";
    };
    QDir(values(path)).mkpath(values(copy));
    // Hidden files are copied too, so anything the store keeps in that folder reaches the
    // snapshot.
    for (const QString &name : QDir(values(path)).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(values(path) + "/" + name, values(copy) + "/" + name);
    return copy;
}

QString freshPath(const char *name) { return test::tempRoot() + "/" + name + "-" + QUuid::createUuid().toString(QUuid::Id128) + ".ini"; }
} // namespace

TEST(SettingsStore, AFailedWriteAtAnyStepKeepsTheOldValueOnDiskAndIsRetriedWithTheNextChange)
{
    using atomicfile::Step;
    struct Change {
        const char *name;
        std::optional<QByteArray> before; // nothing: the key is absent
        std::optional<QByteArray> after;
    };
    // The changes cover every move between inline and side-file storage and both kinds of removal.
    // With 6 steps and 2 targets, that makes 84 runs, each failing exactly one step with ENOSPC.
    const Change changes[] = {
        {"small edit", QByteArray("[1]"), QByteArray("[1,2]")},
        {"grows into its own file", QByteArray("[1]"), large('g')},
        {"large edit", large('a'), large('b', 60000)},
        {"shrinks back inline", large('a'), QByteArray("[]")},
        {"first large value", std::nullopt, large('n')},
        {"removed", large('a'), std::nullopt},
        {"small removed", QByteArray("[1]"), std::nullopt},
    };
    const Step steps[] = {Step::Create, Step::Write, Step::Sync, Step::Rename, Step::SyncFolder, Step::Remove};

    for (const Change &change : changes) {
        for (const Step step : steps) {
            // Chooses whether the fault hits the INI file or a value file. Some combinations touch
            // no value file ("small edit"), so no fault fires and failed stays false.
            for (const bool valueFile : {false, true}) {
                SCOPED_TRACE(testing::Message() << change.name << ", step " << int(step)
                                                << (valueFile ? ", value file" : ", INI file"));
                const QString path = freshPath("fault");
                {
                    SettingsStore s(path);
                    // An unrelated key written before the fault must come through every restart
                    // unchanged.
                    s.setString("sorvane.session", "a@b.c");
                    if (change.before)
                        s.setBytes("k", *change.before);
                }
                test::LogRecorder logs;
                {
                    SettingsStore s(path);
                    bool failed = false;
                    {
                        // The hook's return value is the errno to inject at that step; 0 lets the
                        // step go ahead.
                        FaultGuard guard([&](Step at, const QString &target) {
                            const bool isIni = target == path;
                            if (at != step || isIni == valueFile)
                                return 0;
                            failed = true;
                            return ENOSPC;
                        });
                        if (change.after)
                            s.setBytes("k", *change.after);
                        else
                            s.remove("k");
                    }
                    // The app carries on with the new value.
                    EXPECT_EQ(s.bytesValue("k"), change.after);
                    // One line for a failure; none for a clean-up that failed after the new value was safe.
                    // A folder that cannot be flushed is no failed write: each file saved into it says so.
                    EXPECT_LE(logs.lines.size(), failed ? (step == Step::SyncFolder ? 2 : 1) : 0)
                        << logs.lines.join("\n").toStdString();

                    // The snapshot is taken while the store is still open and the change may still
                    // be unwritten; the old value is allowed only if it was reported.
                    SettingsStore restarted(restartedCopy(path));
                    const auto read = restarted.bytesValue("k");
                    EXPECT_TRUE(read == change.before || read == change.after);
                    if (read != change.after)
                        EXPECT_EQ(logs.lines.size(), 1);
                    EXPECT_EQ(restarted.stringValue("sorvane.session"), QString("a@b.c"));

                    // The next change writes the failed one too.
                    s.setBool("sorvane.onboarded", true);
                }
                // Once the guard is gone and the store is closed, the failed change has reached
                // disk together with the later one.
                SettingsStore again(path);
                EXPECT_EQ(again.bytesValue("k"), change.after);
                EXPECT_EQ(again.boolValue("sorvane.onboarded"), true);
            }
        }
    }
}

// Changes held together reach the disk as one commit: with the store stopped after any number
// of its file writes (a crash: nothing more reaches the disk, not even the clean-up of the new
// files), a restart finds every key's old value or every key's new one. The first commit of a
// store, with no INI file yet, too.
TEST(SettingsStore, ChangesHeldTogetherReachTheDiskAllOrNothing)
{
    using Values = QMap<QString, std::optional<QByteArray>>;
    // Six keys, with the later state covering each kind of change: large to larger, small to
    // small, large to small, large to removed, absent to large, and small to large. Starting from
    // "nothing" tests a store's first commit, made before any INI file exists.
    const Values nothing{{"a", std::nullopt}, {"b", std::nullopt}, {"c", std::nullopt},
                         {"d", std::nullopt}, {"e", std::nullopt}, {"f", std::nullopt}};
    const Values earlier{{"a", large('a')}, {"b", QByteArray("b0")}, {"c", large('c')}, {"d", large('d')},
                         {"e", std::nullopt}, {"f", QByteArray("f0")}};
    const Values after{{"a", large('A', 60000)}, {"b", QByteArray("b1")}, {"c", QByteArray("c1")},
                       {"d", std::nullopt}, {"e", large('e')}, {"f", large('f')}};
    auto read = [](const SettingsStore &s) {
        Values out;
        for (const char *key : {"a", "b", "c", "d", "e", "f"})
            out.insert(key, s.bytesValue(key));
        return out;
    };
    for (const Values &before : {earlier, nothing}) {
    bool whole = false;
    // "allowed" is how many file creations and removals may happen before the simulated crash. It
    // grows by one per run until a commit finishes untouched, so every stopping point is tried
    // once; the ASSERT below bounds the loop at 20.
    for (int allowed = 0; !whole; ++allowed) {
        SCOPED_TRACE(testing::Message() << (before == nothing ? "first commit" : "later commit")
                                        << ", stopped after " << allowed << " writes");
        const QString path = freshPath("held");
        {
            SettingsStore s(path);
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                if (*it)
                    s.setBytes(it.key(), **it);
        }
        int writes = 0;
        bool stopped = false;
        {
            test::LogRecorder logs;
            SettingsStore s(path);
            FaultGuard guard([&](atomicfile::Step step, const QString &) {
                if (step == atomicfile::Step::Create || step == atomicfile::Step::Remove)
                    stopped = stopped || ++writes > allowed;
                return stopped ? EIO : 0;
            });
            s.holdChanges();
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                if (*it)
                    s.setBytes(it.key(), **it);
                else
                    s.remove(it.key());
            }
            // commitHeld() reports whether the whole commit reached disk.
            whole = s.commitHeld();
            EXPECT_EQ(read(s), after); // the app carries on with them
            if (!stopped)
                EXPECT_TRUE(whole); // stopped after the commit, only the files it replaced are left
            const Values found = read(SettingsStore(restartedCopy(path)));
            EXPECT_TRUE(found == before || found == after);
            // The restart sees the new state exactly when the commit reported success, and never a
            // mix of the two states.
            EXPECT_EQ(found == after, whole);
        }
        ASSERT_LT(allowed, 20);
    }
    }
}

// A step's record is worth having on disk only when it got there at once: refused, `drop`
// takes it back, so no later write brings it, while `keep` (any other change) goes with the
// next write. A removal still waiting from an earlier failure stays waiting.
TEST(SettingsStore, AHeldChangeRefusedWithDropNeverReachesTheDiskLater)
{
    using IfRefused = SettingsStore::IfRefused;
    // keep and drop are each tried with two kinds of change still waiting from an earlier failed
    // write: a removal, or a value ("left").
    for (const IfRefused ifRefused : {IfRefused::keep, IfRefused::drop}) {
        for (const bool waitingRemoval : {false, true}) {
            SCOPED_TRACE(testing::Message() << (ifRefused == IfRefused::drop ? "drop" : "keep")
                                            << (waitingRemoval ? ", a removal waiting" : ""));
            const QString path = freshPath("refused");
            SettingsStore s(path);
            s.setBytes("step", "old step");
            {
                // Every step fails, so both the earlier change and the held commit are refused.
                FaultGuard full([](atomicfile::Step, const QString &) { return ENOSPC; });
                if (waitingRemoval)
                    s.remove("step");
                else
                    s.setBytes("step", "left");
                s.holdChanges();
                s.setBytes("step", large('s'));
                EXPECT_FALSE(s.commitHeld(ifRefused));
            }
            // drop brings back the value as it stood before the held change, which is the earlier
            // change still waiting ("left" or absent), not "old step", the value on disk.
            const std::optional<QByteArray> before = waitingRemoval ? std::nullopt : std::optional<QByteArray>("left");
            EXPECT_EQ(s.bytesValue("step"), ifRefused == IfRefused::keep ? large('s') : before);
            // This write succeeds and carries any waiting changes with it; a dropped change must
            // not be among them.
            s.setBool("later", true); // a later write that goes through
            EXPECT_EQ(SettingsStore(restartedCopy(path)).bytesValue("step"),
                      ifRefused == IfRefused::keep ? large('s') : before);
        }
    }
}

// A large value's file as an older version named it stays readable, and goes once replaced.
TEST(SettingsStore, AValueFileAnOlderVersionNamedIsReadAndReplaced)
{
    const QString path = freshPath("older");
    // A value file named without the "@1" suffix, with an empty INI value and the type
    // "QByteArray@file", is laid out by hand here.
    const QString values = QFileInfo(path).absolutePath() + "/" + QFileInfo(path).completeBaseName() + ".values";
    {
        QSettings q(path, QSettings::IniFormat);
        q.setValue("sorvane.playlists/value", QString());
        q.setValue("sorvane.playlists/type", "QByteArray@file");
    }
    ASSERT_TRUE(QDir().mkpath(values));
    {
        QFile f(values + "/sorvane.playlists");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(large('o'));
    }
    {
        SettingsStore s(path);
        EXPECT_EQ(s.bytesValue("sorvane.playlists"), large('o'));
        s.setBytes("sorvane.playlists", large('n'));
    }
    EXPECT_EQ(SettingsStore(restartedCopy(path)).bytesValue("sorvane.playlists"), large('n'));
    // After the replacement only the suffixed name is left: the old file was removed once the new
    // one was safe.
    EXPECT_EQ(QDir(values).entryList(QDir::Files), QStringList{"sorvane.playlists@1"});
}

// A value file named in the INI file is only ever the key's own: a name that leads elsewhere is
// neither read nor, when the value is replaced, removed.
TEST(SettingsStore, AValueFilesNameCannotLeadOutOfItsFolder)
{
    const QString path = freshPath("named");
    // The file lies next to the INI file, outside the value folder, so a "../" name in the INI
    // file could reach it.
    const QString outside = QFileInfo(path).absolutePath() + "/outside-" + QFileInfo(path).completeBaseName();
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a setting");
    }
    // The names tried are a path out of the folder, another key's file, and a suffix that is not a
    // number.
    for (const QString &name : {"../" + QFileInfo(outside).fileName(), QString("other@1"), QString("k@x")}) {
        SCOPED_TRACE(name.toStdString());
        {
            QSettings q(path, QSettings::IniFormat);
            q.setValue("k/value", name);
            q.setValue("k/type", "QByteArray@file");
        }
        SettingsStore s(path);
        EXPECT_NE(s.bytesValue("k"), QByteArray("not a setting"));
        s.setBytes("k", large('k'));
        // Replacing the value must not delete the file the bad name pointed to.
        EXPECT_TRUE(QFile::exists(outside));
        EXPECT_EQ(SettingsStore(restartedCopy(path)).bytesValue("k"), large('k'));
    }
}

TEST(SettingsStore, AFailedWriteIsRetriedWithTheNextChangeWithinTheSameRun)
{
    const QString path = freshPath("retry");
    SettingsStore s(path);
    s.setBytes("k", "[1]");
    {
        test::LogRecorder logs;
        // Only the data write fails, and it fails with ENOSPC.
        FaultGuard guard([](atomicfile::Step step, const QString &) { return step == atomicfile::Step::Write ? ENOSPC : 0; });
        s.setBytes("k", large('x'));
        ASSERT_EQ(logs.lines.size(), 1);
        // The log line carries the system's error text for the errno.
        EXPECT_TRUE(logs.lines.first().contains("No space left on device")) << logs.lines.first().toStdString();
    }
    // An unrelated change writes the failed value too, into k's first value file "k@1".
    s.setBool("other", true);
    const QByteArray onDisk = [&] {
        QFile f(QFileInfo(path).absolutePath() + "/" + QFileInfo(path).completeBaseName() + ".values/k@1");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(onDisk, large('x'));
}

TEST(SettingsStore, ADamagedFileIsMovedAsideAndTheValueFilesStayReachable)
{
    // Each kind of damage makes the INI file unreadable as a whole.
    const QByteArray damages[] = {
        QByteArray("\0\0\0\0\0\0\0\0", 8),                  // zeros left by a crash
        QByteArray("[sorvane.playlists]\ntype=QByteArray@file\nvalue=\"@ByteArray(["), // cut off
        QByteArray("\xff\xfe garbage"),
        QByteArray(),                                        // emptied by a full disk or a crash
    };
    for (const QByteArray &damage : damages) {
        const QString path = freshPath("damaged");
        {
            SettingsStore s(path);
            s.setBytes("sorvane.playlists", large('p'));
            s.setBool("sorvane.onboarded", true);
        }
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(damage);
        }
        test::LogRecorder logs;
        {
            SettingsStore s(path);
            // One log line is written, and the damaged bytes are kept unchanged in a
            // "<name>.damaged-*" file next to the store.
            ASSERT_EQ(logs.lines.size(), 1);
            EXPECT_TRUE(logs.lines.first().contains("damaged"));
            const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                          .entryList({QFileInfo(path).fileName() + ".damaged-*"});
            ASSERT_EQ(aside.size(), 1);
            QFile kept(QFileInfo(path).absolutePath() + "/" + aside.first());
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), damage);

            // The INI file's own entries are lost, but the side-file value is still read from the
            // value folder.
            EXPECT_EQ(s.bytesValue("sorvane.playlists"), large('p'));
            EXPECT_FALSE(s.boolValue("sorvane.onboarded"));
            // The next write keeps the value file, so it survives the restart below.
            s.setBytes("sorvane.recentSearches", "[\"x\"]"); // the next change keeps the value file
        }
        SettingsStore restarted(path);
        EXPECT_EQ(restarted.bytesValue("sorvane.playlists"), large('p'));
        EXPECT_EQ(restarted.bytesValue("sorvane.recentSearches"), QByteArray("[\"x\"]"));
    }
}

// Damage that leaves part of the file whole: what was whole is kept, with its exact value (a
// value cut short is never kept as a shorter one), written anew at once, and the damage is
// reported; the damaged file is kept aside as it was.
TEST(SettingsStore, ADamagedFileKeepsTheEntriesThatWereWhole)
{
    // In the file's order (sections are sorted by key).
    const QStringList keys = {"sorvane.genres", "sorvane.listeningStreak", "sorvane.onboarded", "sorvane.session",
                              "sorvane.theme"};
    // Keys are stored in sorted order, so these five appear in the file in the order of keys
    // above, which the damage offsets depend on.
    auto fill = [](SettingsStore &s) {
        s.setBytes("sorvane.genres", "[\"Jazz\",\"Soul\"]");
        s.setInt("sorvane.listeningStreak", 1234);
        s.setBool("sorvane.onboarded", true);
        s.setString("sorvane.session", "ada@example.com");
        s.setString("sorvane.theme", "Light");
    };
    // Tries each typed getter in turn. Since a getter for the wrong type returns nothing, each key
    // gives back its value in its own type.
    auto valueOf = [](const SettingsStore &s, const QString &key) -> QVariant {
        if (const auto b = s.bytesValue(key))
            return *b;
        if (const auto n = s.intValue(key))
            return *n;
        if (const auto f = s.boolValue(key))
            return *f;
        if (const auto t = s.stringValue(key))
            return *t;
        return {};
    };
    // Where a line starts or a text sits in the whole file.
    auto at = [](const QByteArray &whole, const char *text) { return whole.indexOf(text); };
    // A fixed seed makes the noise, and so each damaged file, the same on every run.
    QRandomGenerator random(35);
    auto noise = [&](qsizetype n) {
        QByteArray bytes(n, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        return bytes;
    };

    struct Damage {
        const char *name;
        std::function<QByteArray(const QByteArray &)> apply;
        QStringList kept; // at least these; nothing else may come back with another value
    };
    // "cut mid-value" keeps "=12" of 1234, and that shorter number must not come back. "NULs over
    // the end" starts two bytes into the session address. "a heading lost" leaves the session
    // lines with no section but keeps the theme after them. The middle noise runs from just after
    // "=1" up to the byte before the session heading.
    const Damage damages[] = {
        {"cut mid-value", [&](const QByteArray &w) { return w.left(at(w, "=1234") + 3); },
         {"sorvane.genres"}},
        {"cut between an entry's lines", [&](const QByteArray &w) { return w.left(at(w, "value=true")); },
         {"sorvane.genres", "sorvane.listeningStreak"}},
        {"a NUL tail", [&](const QByteArray &w) { return w + QByteArray(4096, '\0'); }, keys},
        {"NULs over the end", [&](const QByteArray &w) {
             const qsizetype from = at(w, "ada@") + 2;
             return w.left(from) + QByteArray(w.size() - from, '\0');
         },
         {"sorvane.genres", "sorvane.listeningStreak", "sorvane.onboarded"}},
        {"a heading lost", [&](const QByteArray &w) {
             QByteArray d = w;
             const qsizetype from = at(w, "[sorvane.session]");
             return d.replace(from, qstrlen("[sorvane.session]"), "xxxxxxxxxxxxxxxxx");
         },
         {"sorvane.genres", "sorvane.listeningStreak", "sorvane.theme"}},
        {"random bytes over the middle", [&](const QByteArray &w) {
             QByteArray d = w;
             const qsizetype from = at(w, "=1234") + 2;
             return d.replace(from, at(w, "[sorvane.session]") - 1 - from, noise(at(w, "[sorvane.session]") - 1 - from));
         },
         {"sorvane.genres", "sorvane.session", "sorvane.theme"}},
        {"random bytes", [&](const QByteArray &w) { return noise(w.size()); }, {}},
        {"emptied", [](const QByteArray &) { return QByteArray(); }, {}},
    };

    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        const QString path = freshPath("salvage");
        QMap<QString, QVariant> original;
        {
            SettingsStore s(path);
            fill(s);
            for (const QString &key : keys)
                original.insert(key, valueOf(s, key));
        }
        QByteArray damaged;
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            damaged = damage.apply(f.readAll());
            // Truncating before writing makes a damaged file shorter than the original replace it
            // completely, with no old bytes left at the end.
            f.resize(0);
            f.seek(0);
            f.write(damaged);
        }
        test::LogRecorder logs;
        {
            SettingsStore s(path);
            // damage() reports the salvage: keptSome says whether any entry was kept, and movedTo
            // names the file the damaged bytes were moved to.
            ASSERT_TRUE(s.damage());
            EXPECT_EQ(s.damage()->keptSome, !damage.kept.isEmpty());
            ASSERT_EQ(logs.lines.size(), 1) << logs.lines.join("\n").toStdString();
            EXPECT_TRUE(logs.lines.first().contains("damaged")) << logs.lines.first().toStdString();
            QFile aside(s.damage()->movedTo);
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), damaged);
        }
        // The next start reads what was kept from a whole file, and finds nothing damaged.
        SettingsStore restarted(path);
        EXPECT_FALSE(restarted.damage());
        for (const QString &key : keys) {
            const QVariant value = valueOf(restarted, key);
            // A kept key must match exactly; any other key may be missing, but never present with
            // a different value.
            if (damage.kept.contains(key))
                EXPECT_EQ(value, original.value(key)) << key.toStdString();
            else if (value.isValid())
                EXPECT_EQ(value, original.value(key)) << key.toStdString() << " came back changed";
        }
        EXPECT_EQ(logs.lines.size(), 1);
    }
}

TEST(SettingsStore, LeftoversOfACrashedWriteAreSweptAndAnUnflushedFolderIsNotAFailedWrite)
{
    const QString path = freshPath("leftover");
    const QString folder = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    // These names follow the pattern ".tmp-<ini name>.<suffix>"; opening the store removes all
    // such files for this store.
    for (const QString &leftover : {".tmp-" + name + ".a1B2c3", ".tmp-" + name + ".zzzzzz"}) {
        QFile f(folder + "/" + leftover);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a file");
    }
    // A leftover with another file's name must stay, since it may belong to a write still in
    // progress.
    const QString unrelated = folder + "/.tmp-other.ini.a1B2c3";
    QFile(unrelated).open(QIODevice::WriteOnly);
    {
        SettingsStore s(path);
        EXPECT_EQ(QDir(folder).entryList({".tmp-" + name + ".*"}, QDir::Files | QDir::Hidden), QStringList());
        EXPECT_TRUE(QFile::exists(unrelated)) << "another file's write may still be under way";

        test::LogRecorder logs;
        // When only the folder sync fails, the log reports that the folder could not be flushed
        // and does not report a failed save; the value is on disk afterwards.
        FaultGuard guard([](atomicfile::Step step, const QString &) { return step == atomicfile::Step::SyncFolder ? EIO : 0; });
        s.setString("k", "new");
        ASSERT_EQ(logs.lines.size(), 1);
        EXPECT_TRUE(logs.lines.first().contains("folder could not be flushed")) << logs.lines.first().toStdString();
        EXPECT_FALSE(logs.lines.first().contains("Could not save")) << logs.lines.first().toStdString();
    }
    EXPECT_EQ(SettingsStore(path).stringValue("k"), QString("new"));
    QFile::remove(unrelated);
}

// Removing the last key deletes the INI file. Reopening with no file present is a normal empty
// start: nothing is logged and nothing is treated as damage.
TEST(SettingsStore, NoSettingsLeftIsNoFileRatherThanAnEmptyOne)
{
    const QString path = freshPath("emptied");
    {
        SettingsStore s(path);
        s.setBool("only", true);
        s.remove("only");
    }
    EXPECT_FALSE(QFile::exists(path));
    test::LogRecorder logs;
    SettingsStore again(path);
    EXPECT_FALSE(again.contains("only"));
    EXPECT_TRUE(logs.lines.isEmpty()) << logs.lines.join("\n").toStdString();
}

TEST(SettingsStore, FilesAreTheOwnersOnly)
{
    const QString dir = test::tempRoot() + "/private-" + QUuid::createUuid().toString(QUuid::Id128);
    const QString path = dir + "/sorvane.ini";
    SettingsStore s(path);
    s.setBytes("big", large('b'));
    s.setBool("small", true);
    auto mode = [](const QString &p) {
        struct stat st {};
        ::stat(QFile::encodeName(p).constData(), &st);
        // Only the permission bits are kept: 0700 for folders and 0600 for files, both for the INI
        // file and for the value folder and its files.
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(dir), 0700u);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(dir + "/sorvane.values"), 0700u);
    EXPECT_EQ(mode(dir + "/sorvane.values/big@1"), 0600u);
}

// For about 3 seconds, a writer process is started on the same path and killed with SIGKILL after
// a random 20 to 139 ms. After each kill a fresh store must load without moving a damaged file
// aside, and the values checked below must fit one state and never go back.
TEST(SettingsStore, KillNineDuringLargeWritesAlwaysLeavesOneWholeState)
{
    const QString path = freshPath("killed");
    QElapsedTimer running;
    running.start();
    qint64 lastCounter = 0;
    qint64 lastNote = 0;
    int kills = 0;
    while (running.elapsed() < 3000) {
        QProcess writer;
        writer.start(QStringLiteral(SORVANE_SETTINGS_WRITER), {path});
        ASSERT_TRUE(writer.waitForStarted());
        QThread::msleep(20 + QRandomGenerator::global()->bounded(120));
        writer.kill(); // SIGKILL
        ASSERT_TRUE(writer.waitForFinished());
        ++kills;

        SCOPED_TRACE(testing::Message() << "after kill " << kills);
        SettingsStore s(path);
        EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + ".damaged-*"}).isEmpty());
        const qint64 counter = s.intValue("counter").value_or(0);
        EXPECT_GE(counter, lastCounter); // never back to an older state
        lastCounter = counter;
        const auto library = s.bytesValue("library");
        // A kill before the writer's first commit leaves an empty store, which is also a whole
        // state.
        if (counter == 0 && !library)
            continue;
        ASSERT_TRUE(library);
        const QList<QByteArray> parts = library->split(':');
        ASSERT_EQ(parts.size(), 3);
        const qint64 i = parts[0].toLongLong();
        // The library value has the form "i:<letters>:end", with one letter repeated and chosen as
        // 'a' + i % 26. i is either counter or one ahead of it.
        EXPECT_TRUE(i == counter || i == counter + 1) << i << " vs " << counter;
        EXPECT_EQ(parts[1], QByteArray(parts[1].size(), char('a' + i % 26)));
        EXPECT_EQ(parts[2], QByteArray("end"));
        // The note is written after the counter, so it may lag behind but never go back.
        const QString note = s.stringValue("note").value_or(QStringLiteral("n0"));
        ASSERT_TRUE(note.startsWith('n')) << note.toStdString();
        const qint64 noted = note.mid(1).toLongLong();
        EXPECT_LE(noted, counter);
        EXPECT_GE(noted, lastNote);
        lastNote = noted;
    }
    EXPECT_GT(lastCounter, 0);
}

// A 3,000,000-byte value that QSettings stored inline is read as it is. After any write it lives
// in a value file, so the INI file shrinks below 1000 bytes while the value still reads back
// whole.
TEST(SettingsStore, ALargeValueKeptInlineByAnOlderVersionMovesToItsOwnFile)
{
    const QString path = freshPath("inline");
    {
        QSettings q(path, QSettings::IniFormat);
        q.setValue("sorvane.playlists/value", large('l', 3000000));
        q.setValue("sorvane.playlists/type", "QByteArray");
    }
    {
        SettingsStore s(path);
        EXPECT_EQ(s.bytesValue("sorvane.playlists"), large('l', 3000000));
        s.setBool("sorvane.onboarded", true);
    }
    EXPECT_LT(QFileInfo(path).size(), 1000);
    EXPECT_EQ(SettingsStore(path).bytesValue("sorvane.playlists"), large('l', 3000000));
}
