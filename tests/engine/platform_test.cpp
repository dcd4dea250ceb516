// Files, the key-value store and the message box: search order, atomic writes that survive a
// killed process, the writable folder's listing, typed keys across a restart, corrupt store files
// and the trace events of each.
#include "engine/files.h"
#include "engine/log.h"
#include "engine/message_box.h"
#include "engine/number_text.h"
#include "engine/process_switches.h"
#include "engine/store.h"
#include "engine/trace.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

using test_support::Event;
using test_support::RecordingSink;

// Reads in binary mode so that the bytes are compared unchanged. A file that cannot be opened
// gives an empty string, so a comparison with expected text fails without an exception.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Plants files directly, without going through FileUtils, and creates the folders on the way. The
// stream closes at the end of the statement, so the content is on disk for the next call.
void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The result only points into the string. Passing a literal works because the temporary string
// lives until the end of the call, but a span kept longer than that would dangle.
std::span<const uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Counts occurrences of the needle, and with a newline as needle that is the number of log lines.
// The search resumes one character later, so overlapping matches count too.
size_t countLines(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// A fresh folder per test with a resource tree and a writable folder, both made current.
class Platform : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = test_support::freshTestFolder("moonpetal_platform");
        m_files.setSearchPaths({(m_dir / "first").string(), (m_dir / "second").string()});
        m_files.setWritablePath((m_dir / "data").string());
        FileUtils::setCurrent(&m_files);
        // The sink is process-wide, so from here on every traced action is recorded in this test's
        // own list.
        setTraceSink(&m_sink);
    }
    void TearDown() override
    {
        // The hook is process-wide, so one left behind would run during the writes of later tests.
        processSwitches().beforeRename = nullptr;
        setTraceSink(nullptr);
        // The current pointers refer to members of this fixture and must be gone before it is.
        FileUtils::setCurrent(nullptr);
        fs::remove_all(m_dir);
    }
    fs::path data(const std::string& name) const { return m_dir / "data" / name; }

    fs::path m_dir;
    FileUtils m_files;
    RecordingSink m_sink;
};

// --- Files -----------------------------------------------------------------------------------

TEST_F(Platform, SearchPathFindsEarlierFoldersFirstAndNamesWithBlanks)
{
    // The same name in both folders with different content shows that the order of the folders
    // decides.
    writeText(m_dir / "first" / "Other button.mp3", "a");
    writeText(m_dir / "second" / "Other button.mp3", "b");
    writeText(m_dir / "second" / "only here.png", "c");
    fs::create_directories(m_dir / "first" / "folder.png");  // a folder is not a resource

    EXPECT_EQ(m_files.fullPathForFilename("Other button.mp3"), (m_dir / "first" / "Other button.mp3").string());
    EXPECT_EQ(m_files.fullPathForFilename("only here.png"), (m_dir / "second" / "only here.png").string());
    EXPECT_EQ(m_files.fullPathForFilename("folder.png"), "");
    EXPECT_EQ(m_files.fullPathForFilename("absent.png"), "");
    EXPECT_EQ(m_files.fullPathForFilename(""), "");
    EXPECT_TRUE(m_files.isFileExist("only here.png"));
    EXPECT_FALSE(m_files.isFileExist("absent.png"));

    // A folder put in front replaces by name; an absolute path is taken as it is.
    writeText(m_dir / "real" / "only here.png", "d");
    // With true the folder goes to the front, so its copy now hides the one in second.
    m_files.addSearchPath((m_dir / "real").string(), true);
    EXPECT_EQ(readText(m_files.fullPathForFilename("only here.png")), "d");
    // The front folder still holds a file of this name, so getting the same path back shows that
    // an absolute path skips the search.
    const std::string absolute = (m_dir / "second" / "only here.png").string();
    EXPECT_EQ(m_files.fullPathForFilename(absolute), absolute);
    EXPECT_EQ(m_files.fullPathForFilename((m_dir / "nowhere.png").string()), "");
}

// Uses the hook that runs between writing the temporary file and renaming it, the one moment at
// which an unfinished replacement could be noticed.
TEST_F(Platform, WritesReplaceWholeFilesAndReadersNeverSeeHalfOfOne)
{
    const fs::path target = data("Image_Save.png");
    ASSERT_TRUE(m_files.writeFileAtomically(target.string(), bytesOf("old contents")));
    EXPECT_EQ(readText(target), "old contents");

    // At the last moment before the rename the target still holds the old file whole.
    static std::string seenAtRename;
    static std::string tempAtRename;
    // Statics keep their value if the test is repeated in the same process, so an old result has
    // to be cleared.
    seenAtRename.clear();
    processSwitches().beforeRename = [](const std::string& temp) {
        tempAtRename = temp;
        // Looks for the target next to the temporary file, which also requires the two to share a
        // folder. A rename inside one file system can replace the old file in a single step.
        seenAtRename = readText(fs::path(temp).parent_path() / "Image_Save.png");
    };
    ASSERT_TRUE(m_files.writeFileAtomically(target.string(), bytesOf("new, longer contents")));
    EXPECT_EQ(seenAtRename, "old contents");
    EXPECT_EQ(readText(target), "new, longer contents");
    // After the rename nothing may remain under the temporary name.
    EXPECT_FALSE(fs::exists(tempAtRename));

    auto read = m_files.readFile(target.string());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::string(read->begin(), read->end()), "new, longer contents");
}

TEST_F(Platform, FailedReadsAndWritesLogAndLeaveNoTrace)
{
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(m_files.readFile((m_dir / "absent").string()).has_value());
    EXPECT_FALSE(m_files.readFile((m_dir / "data").string()).has_value());  // a folder
    EXPECT_FALSE(m_files.writeFileAtomically((m_dir / "no folder" / "x.png").string(), bytesOf("x")));
    EXPECT_FALSE(m_files.writeFileAtomically("", bytesOf("x")));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Each of the four failed calls above must log exactly one line, no more.
    EXPECT_EQ(countLines(log, "\n"), 4u) << log;
    // A write into an absent folder fails and does not create that folder on the way.
    EXPECT_FALSE(fs::exists(m_dir / "no folder"));
}

TEST_F(Platform, KilledWriteLeavesTheOldFileAndItsTempIsClearedAtNextStart)
{
    const fs::path target = data("keep.bin");
    ASSERT_TRUE(m_files.writeFileAtomically(target.string(), bytesOf("version 1")));
    // The statement runs in a child process, so the hook and the sudden exit do not touch this
    // one, while the files it leaves on disk do remain. _Exit skips destructors and cleanup, much
    // as a kill would. The exit code 7 proves that the child got as far as the hook.
    EXPECT_EXIT(
        {
            processSwitches().beforeRename = [](const std::string&) { std::_Exit(7); };
            m_files.writeFileAtomically(target.string(), bytesOf("version 2, never renamed"));
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(readText(target), "version 1");
    ASSERT_EQ(m_files.listWritableFiles().size(), 2u);  // the file and the dead write's temp

    // A second FileUtils on the same folder stands for the next start of the program. Leftover
    // temporary files are gone once it has taken over the folder.
    FileUtils restarted;
    restarted.setWritablePath((m_dir / "data").string());
    const auto files = restarted.listWritableFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "keep.bin");
}

TEST_F(Platform, WritableFolderListsEveryFileWithItsSize)
{
    writeText(data("b.png"), "12345");
    writeText(data("a folder/inner file.png"), "12");
    writeText(data("a.store"), "");
    // The files were written in a different order from the one expected here, so the listing must
    // be sorted by name. A blank sorts before a dot, which puts the subfolder's file ahead of
    // a.store. The subfolder itself is not an entry.
    const auto files = m_files.listWritableFiles();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "a folder/inner file.png");
    EXPECT_EQ(files[0].size, 2u);
    EXPECT_EQ(files[1].name, "a.store");
    EXPECT_EQ(files[1].size, 0u);
    EXPECT_EQ(files[2].name, "b.png");
    EXPECT_EQ(files[2].size, 5u);

    EXPECT_EQ(m_files.relativeToWritable(data("a folder/inner file.png").string()), "a folder/inner file.png");
    EXPECT_EQ(m_files.relativeToWritable((m_dir / "elsewhere.png").string()), std::nullopt);
    // The name data2 begins with data, so comparing the paths as plain text without the separator
    // would wrongly accept it.
    EXPECT_EQ(m_files.relativeToWritable((m_dir / "data2" / "x.png").string()), std::nullopt);
    // Callers can append a file name directly because the path ends in a slash.
    EXPECT_EQ(m_files.getWritablePath().back(), '/');
}

TEST_F(Platform, RelativeWritableFolderIsKeptAbsoluteSoSavedPicturesAreNotSearchedForAsResources)
{
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so it is changed only for the moment in
    // which the relative path is set.
    fs::current_path(m_dir);
    FileUtils files;
    files.setWritablePath("relative data");
    // Going back before the check shows that the path was made absolute when it was set and not
    // when it was read. It also keeps the process from standing in a folder that TearDown deletes.
    fs::current_path(before);
    EXPECT_EQ(files.getWritablePath(), (m_dir / "relative data").string() + "/");
    EXPECT_TRUE(fs::is_directory(m_dir / "relative data"));
}

// --- Key-value store ---------------------------------------------------------------------------

TEST_F(Platform, StoreKeepsTypedKeysAcrossARestart)
{
    KeyValueStore store(&m_files);
    // Keys that were not set give false, zero or empty text, unless the caller passes a default of
    // its own.
    EXPECT_FALSE(store.getBoolForKey("Ad_Gravity_Bottom"));
    EXPECT_EQ(store.getIntegerForKey("SpineResetData"), 0);
    EXPECT_EQ(store.getFloatForKey("Scale_Ratio"), 0.0f);
    EXPECT_EQ(store.getStringForKey("1000"), "");
    EXPECT_EQ(store.getIntegerForKey("absent", 42), 42);

    // Blanks, a line break, a backslash, a tab, a control byte and two-byte UTF-8 characters would
    // each upset a text format that did not escape them.
    const std::string awkward = "two words\nline\\ two\t\x01 \xc3\xa9t\xc3\xa9";
    store.setBoolForKey("Ad_Gravity_Bottom", true);
    // The lowest int is written as a subtraction because 2147483648 by itself does not fit in an
    // int.
    store.setIntegerForKey("SpineResetData", -2147483647 - 1);
    store.setFloatForKey("Scale_Ratio", 0.8125f);
    store.setFloatForKey("tenth", 0.1f);
    store.setStringForKey("1000", awkward);
    store.setStringForKey("key with blanks", "");
    store.setStringForKey("", "empty key");
    ASSERT_TRUE(store.flush());

    // A new store has none of the values in memory, so what it returns must come from the flushed
    // file.
    KeyValueStore restarted(&m_files);
    EXPECT_TRUE(restarted.getBoolForKey("Ad_Gravity_Bottom"));
    EXPECT_EQ(restarted.getIntegerForKey("SpineResetData"), -2147483647 - 1);
    EXPECT_EQ(restarted.getFloatForKey("Scale_Ratio"), 0.8125f);
    EXPECT_EQ(restarted.getFloatForKey("tenth"), 0.1f);
    EXPECT_EQ(restarted.getStringForKey("1000"), awkward);
    // A key holding empty text still exists, although reading it looks the same as reading an
    // absent one.
    EXPECT_TRUE(restarted.hasKey("key with blanks"));
    EXPECT_EQ(restarted.getStringForKey(""), "empty key");

    const nlohmann::json dump = restarted.dump();
    EXPECT_EQ(dump["Scale_Ratio"], nlohmann::json({{"type", "float"}, {"value", 0.8125}}));
    // The float 0.1 widened to a double would show as 0.10000000149, so the dump has to go through
    // the short decimal text.
    EXPECT_EQ(dump["tenth"]["value"], 0.1);
    EXPECT_EQ(dump["Ad_Gravity_Bottom"], nlohmann::json({{"type", "bool"}, {"value", true}}));
    // Seven keys were set. The earlier read of the key absent must not have created an eighth.
    EXPECT_EQ(dump.size(), 7u);
}

// Checks conversions between types in memory, without a flush.
TEST_F(Platform, StoreReadsNumbersAcrossTypesButNotTexts)
{
    KeyValueStore store(&m_files);
    store.setIntegerForKey("int", 3);
    store.setFloatForKey("float", 2.75f);
    store.setBoolForKey("bool", true);
    store.setStringForKey("text", "7");
    store.setIntegerForKey("retyped", 5);
    store.setStringForKey("retyped", "now a text");

    EXPECT_TRUE(store.getBoolForKey("int"));
    EXPECT_EQ(store.getFloatForKey("int"), 3.0f);
    // The fraction is cut off, not rounded, so 2.75 reads as 2.
    EXPECT_EQ(store.getIntegerForKey("float"), 2);
    EXPECT_EQ(store.getIntegerForKey("bool"), 1);
    // The text holds a digit but is not interpreted, so the caller's default comes back. The same
    // goes for reading a number as text below.
    EXPECT_EQ(store.getIntegerForKey("text", -1), -1);
    EXPECT_EQ(store.getStringForKey("int", "default"), "default");
    // The second write replaced both the value and its type, so the integer 5 can no longer be
    // read.
    EXPECT_EQ(store.getStringForKey("retyped"), "now a text");
    EXPECT_EQ(store.getIntegerForKey("retyped"), 0);
}

TEST_F(Platform, StoreWritesAreTraced)
{
    KeyValueStore store(&m_files);
    store.setBoolForKey("isAdColonyAdAvailable", true);
    store.setFloatForKey("Scale_Ratio", 0.1f);
    store.setStringForKey("1000", "Hair_Bun");
    store.flush();
    // Three writes and one flush, in the order they were made.
    ASSERT_EQ(m_sink.events.size(), 4u);
    for (const Event& event : m_sink.events) EXPECT_EQ(event.ev, "store");
    EXPECT_EQ(m_sink.events[0].fields,
              nlohmann::json({{"op", "set"}, {"key", "isAdColonyAdAvailable"}, {"type", "bool"}, {"value", true}}));
    EXPECT_EQ(m_sink.events[1].fields["value"], 0.1);
    EXPECT_EQ(m_sink.events[2].fields["type"], "string");
    EXPECT_EQ(m_sink.events[3].fields, nlohmann::json({{"op", "flush"}}));
}

// Damages a good store file in several ways and expects the same outcome for each: empty reads,
// one log line, the damaged bytes set aside and a store that can be written again.
TEST_F(Platform, CorruptStoreFilesReadAsEmptyWithOneLogLine)
{
    // A good file to damage in every way that matters.
    std::string good;
    {
        KeyValueStore store(&m_files);
        store.setIntegerForKey("SpineResetData", 1003);
        store.setStringForKey("1000", "Hair_Bun");
        store.setBoolForKey("Ad_Gravity_Bottom", true);
        ASSERT_TRUE(store.flush());
        good = readText(data(KeyValueStore::kDefaultFileName));
    }
    std::string flipped = good;
    // Turns 1003 into 1004, which is still a perfectly formed number, so only a check over the
    // file's content can notice the change.
    flipped[flipped.find("1003") + 3] = '4';
    std::string badTag = good;
    // The match starts at the letter in front of the key, so only the type tag changes.
    badTag[badTag.find("i SpineResetData")] = 'q';
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"trailer cut short", good.substr(0, good.size() - 3)},
        {"one digit changed", flipped},
        {"unknown type tag", badTag},
        {"header only", "moonpetal-store 1\n"},
        {"another format", "<?xml version=\"1.0\"?><plist><dict/></plist>"},
        {"binary noise", std::string("\x00\xff\x13\n\n\x7f", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the copy set aside by the previous case, so the comparison further down can only
        // see the one made in this round.
        fs::remove(data(std::string(KeyValueStore::kDefaultFileName) + ".corrupt"));
        writeText(data(KeyValueStore::kDefaultFileName), c.bytes);
        KeyValueStore store(&m_files);
        ::testing::internal::CaptureStderr();
        // The capture starts after the store was constructed, so the log line has to come from
        // this first read, which means that the file is loaded on demand. The later reads must not
        // log again.
        EXPECT_EQ(store.getIntegerForKey("SpineResetData"), 0);
        EXPECT_EQ(store.getStringForKey("1000"), "");
        EXPECT_TRUE(store.dump().empty());
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(countLines(log, "\n"), 1u) << log;
        // The damaged file is kept aside, and the next flush writes a good store.
        EXPECT_EQ(readText(data(std::string(KeyValueStore::kDefaultFileName) + ".corrupt")), c.bytes);
        store.setIntegerForKey("SpineResetData", 1000);
        ASSERT_TRUE(store.flush());
        KeyValueStore restarted(&m_files);
        EXPECT_EQ(restarted.getIntegerForKey("SpineResetData"), 1000);
    }
}

TEST_F(Platform, StoreSurvivesAFlushKilledBeforeItsRename)
{
    {
        KeyValueStore store(&m_files);
        store.setIntegerForKey("SpineResetData", 1001);
        ASSERT_TRUE(store.flush());
    }
    // The child changes the values and ends inside its flush, just before the rename. Its changes
    // exist only in its own memory and in the temporary file.
    EXPECT_EXIT(
        {
            KeyValueStore store(&m_files);
            store.setIntegerForKey("SpineResetData", 1002);
            store.setStringForKey("1001", "half written");
            processSwitches().beforeRename = [](const std::string&) { std::_Exit(9); };
            store.flush();
        },
        ::testing::ExitedWithCode(9), "");
    // A new FileUtils takes over the folder as at a restart, and the single file counted at the
    // end shows that the temporary one was cleared.
    FileUtils restartedFiles;
    restartedFiles.setWritablePath((m_dir / "data").string());
    KeyValueStore restarted(&restartedFiles);
    EXPECT_EQ(restarted.getIntegerForKey("SpineResetData"), 1001);
    EXPECT_FALSE(restarted.hasKey("1001"));
    EXPECT_EQ(restartedFiles.listWritableFiles().size(), 1u);
}

TEST_F(Platform, StoreWithoutAWritableFolderKeepsValuesInMemory)
{
    // No writable path is set on this one, so the store has nowhere to save.
    FileUtils noFolder;
    KeyValueStore store(&noFolder);
    store.setIntegerForKey("music", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(countLines(::testing::internal::GetCapturedStderr(), "\n"), 1u);
    // A failed flush must leave the values usable for the rest of the run.
    EXPECT_EQ(store.getIntegerForKey("music"), 1);
}

// --- Message box -------------------------------------------------------------------------------

TEST_F(Platform, MessageBoxGoesToTheTraceAndTheHostHandler)
{
    std::vector<std::pair<std::string, std::string>> shown;
    // The handler refers to a local variable, so it has to be removed before the test returns.
    setMessageBoxHandler([&](const std::string& text, const std::string& title) { shown.emplace_back(text, title); });
    messageBox("AdColony Video Compelte", "a title");
    setMessageBoxHandler(nullptr);
    messageBox("after the handler left", "t");

    // The second message came after the handler was removed, so it reaches only the trace, which
    // holds both.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "AdColony Video Compelte");
    EXPECT_EQ(shown[0].second, "a title");
    ASSERT_EQ(m_sink.events.size(), 2u);
    EXPECT_EQ(m_sink.events[0].ev, "message_box");
    EXPECT_EQ(m_sink.events[0].fields, nlohmann::json({{"title", "a title"}, {"text", "AdColony Video Compelte"}}));

    // Without handler and trace the text still reaches the log.
    setTraceSink(nullptr);
    ::testing::internal::CaptureStderr();
    messageBox("nobody listens", "t");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("nobody listens"), std::string::npos);
}

}  // namespace

// The store's float text and the readers behind it: shortest text that reads back exactly, and a
// reader that takes plain decimals only.
TEST(NumberText, FloatsGetTheShortestTextThatReadsBackAndReadersTakePlainDecimalsOnly)
{
    // The list includes the largest float and the smallest normal one, where a text with too few
    // digits would read back as a different number.
    for (float value : {0.1f, 1.0f, -2.5f, 1e10f, 3.4028235e38f, 1.17549435e-38f, 0.3333333f, 768.0f, 0.0f}) {
        const std::string text = engine::shortestFloatText(value);
        ASSERT_EQ(engine::parseFloat(text), value) << text;
    }
    // The shortest text for a float is 0.1, although the stored value is slightly larger than
    // that.
    EXPECT_EQ(engine::shortestFloatText(0.1f), "0.1");
    EXPECT_EQ(engine::shortestFloatText(1.0f), "1");
    EXPECT_EQ(engine::shortestFloatText(-2.5f), "-2.5");

    EXPECT_EQ(engine::parseDouble("12.5e-1"), 1.25);
    EXPECT_EQ(engine::parseDouble(".5"), 0.5);
    EXPECT_EQ(engine::parseDouble("-7"), -7.0);
    // The standard strtod would take several of these, among them the leading blank, the plus
    // sign, the hexadecimal number and infinity. The last entry is well formed but too large for a
    // double, and it must be refused instead of becoming infinite.
    for (const char* bad : {"", " 1", "+1", "1 ", "0x10", "1e", "e5", ".", "-", "1.2.3", "infinity", "1e999"}) {
        EXPECT_FALSE(engine::parseDouble(bad)) << '"' << bad << '"';
    }
}
