// Preference stores: kinds and defaults, restart, a kill right after a write, damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/HeadlessHost.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/native/SqlitePreferenceStore.h"

using namespace vex;

namespace {
// Gives a path that is free to use: the process id keeps parallel runs apart, and an old file of
// that name is removed. SQLite's "-wal" and "-shm" companions have to go too, or a leftover log
// could be taken as part of the new database.
std::string TempPath(const char* name) {
    std::string p = testing::TempDir() + "vex-prefs-" + std::to_string(getpid()) + "-" + name;
    std::remove(p.c_str());
    std::remove((p + "-wal").c_str());
    std::remove((p + "-shm").c_str());
    return p;
}
// Reads in binary so that two results can be compared byte for byte. A file that cannot be opened
// gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
}  // namespace

TEST(Preferences, KindsAndNeverWrittenDefaultsInEveryStore) {
    std::string path = TempPath("kinds.sqlite");
    // Holds factories rather than stores, so a store is opened when its turn comes and closed at
    // the end of that turn. The path is captured by value.
    std::vector<std::pair<const char*, std::function<std::unique_ptr<PreferenceStore>()>>> stores = {
        {"memory", [] { return std::make_unique<MemoryPreferenceStore>(); }},
        {"sqlite", [path] { return std::make_unique<SqlitePreferenceStore>(path); }},
    };
    for (auto& [name, make] : stores) {
        auto s = make();
        SCOPED_TRACE(name);
        EXPECT_EQ(s->GetInt("Energy"), 0);
        EXPECT_EQ(s->GetFloat("SoundSlider"), 0.0f);
        EXPECT_EQ(s->GetString("Playername"), "");
        // The caller's default is handed back but not saved: HasKey on the next line still finds
        // nothing.
        EXPECT_EQ(s->GetInt("Energy", 15), 15);
        EXPECT_FALSE(s->HasKey("Energy"));
        s->SetInt("Energy", -7);
        s->SetFloat("MusicSlider", 0.4f);
        s->SetString("Sound", "OK");
        // The quotes and the SQL text would break a statement built by joining strings, and "ë"
        // takes more than one byte. The value has to come back unchanged, with the table still
        // working after it.
        s->SetString("Name", "Zoë \"quoted\"'); DROP TABLE preferences;--");
        EXPECT_EQ(s->GetInt("Energy"), -7);
        EXPECT_EQ(s->GetFloat("MusicSlider"), 0.4f);
        EXPECT_EQ(s->GetString("Sound"), "OK");
        EXPECT_EQ(s->GetString("Name"), "Zoë \"quoted\"'); DROP TABLE preferences;--");
        EXPECT_EQ(s->GetString("Energy"), "");  // one kind per key
        EXPECT_EQ(s->GetFloat("Energy"), 0.0f);
        s->SetFloat("Energy", 2.5f);  // a new kind replaces the value
        EXPECT_EQ(s->GetInt("Energy"), 0);
        EXPECT_EQ(s->GetFloat("Energy"), 2.5f);
        s->DeleteKey("Energy");
        EXPECT_FALSE(s->HasKey("Energy"));
        EXPECT_TRUE(s->HasKey("Sound"));
        s->DeleteAll();
        EXPECT_FALSE(s->HasKey("Sound"));
    }
}

TEST(Preferences, SqliteValuesSurviveARestart) {
    std::string path = TempPath("restart.sqlite");
    {
        // The inner block closes this store before the second one opens the same file, so the
        // values read below must come from disk.
        SqlitePreferenceStore s(path);
        ASSERT_TRUE(s.usable());
        s.SetInt("Elo", 1015);
        // 13/18 has no exact binary form, and the check below compares without tolerance, so a
        // store that rounded the float on its way to disk would fail.
        s.SetFloat("RenderScale", 13.0f / 18.0f);
        s.SetString("FirstQuality", "OK");
        s.SetString("Empty", "");
    }
    SqlitePreferenceStore again(path);
    EXPECT_EQ(again.GetInt("Elo"), 1015);
    EXPECT_EQ(again.GetFloat("RenderScale"), 13.0f / 18.0f);
    EXPECT_EQ(again.GetString("FirstQuality"), "OK");
    // GetString gives "" for a missing key as well, so HasKey is what tells a saved empty string
    // from one that was never written.
    EXPECT_TRUE(again.HasKey("Empty"));
}

TEST(Preferences, AWriteJustBeforeAKillIsKept) {
    std::string path = TempPath("kill.sqlite");
    // The child sends one byte through this pipe once both writes have returned, so the kill
    // cannot come before them.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // Opened after the fork, in the child alone, because an SQLite connection must not be
        // carried across a fork.
        SqlitePreferenceStore s(path);
        s.SetInt("Energy", 14);
        s.SetString("Playername", "Ada");
        char ok = 'k';
        (void)!write(ready[1], &ok, 1);
        for (;;) pause();  // killed here, with the store still open
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read
    // return 0 and fail the test instead of blocking it.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    // SIGKILL cannot be caught, so the child's store gets no destructor and no orderly close.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, and its file locks with it, before the same file is
    // opened here.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    SqlitePreferenceStore s(path);
    EXPECT_EQ(s.GetInt("Energy"), 14);
    EXPECT_EQ(s.GetString("Playername"), "Ada");
}

namespace {
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}
// The files beside `path` whose names start with "<name of path>.damaged-".
std::vector<std::string> SetAsideFiles(const std::string& path) {
    std::vector<std::string> out;
    // For "/tmp/a.sqlite" this gives the directory "/tmp/" and the prefix "a.sqlite.damaged-". The
    // slash stays on the directory so that a found name can simply be appended to it.
    std::string dir = path.substr(0, path.rfind('/') + 1), prefix = path.substr(dir.size()) + ".damaged-";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(dir + e->d_name);
        closedir(d);
    }
    return out;
}
// A real store's file with one data page of its table overwritten: the rows before that page
// read back, then reading fails.
std::string FileWithADamagedDataPage(const std::string& path) {
    {
        SqlitePreferenceStore s(path);
        // Counting from 1000 keeps the keys equally long, key-1000 to key-1399, so their text
        // order is also the order of insertion. With 60 letters a row this makes about 27 KB,
        // enough for several pages of a few KB.
        for (int i = 0; i < 400; ++i) s.SetString("key-" + std::to_string(1000 + i), std::string(60, 'a' + i % 26));
    }
    std::string bytes = ReadAll(path);  // closing checkpointed the log into the file
    // SQLite keeps its page size in the header as two bytes, high byte first: 0x10 0x00 gives
    // 4096. The casts stop a byte of 0x80 or more from turning negative before the shift.
    size_t page = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    size_t pages = bytes.size() / page, leaf = 0;
    // Starts in the middle of the file so that earlier rows stay readable: with 10 pages it looks
    // at page 5 first. A leaf of 0 means none found yet, which works because page 0 holds the file
    // header.
    for (size_t i = pages / 2; i < pages && !leaf; ++i)
        if (bytes[i * page] == 0x0D) leaf = i;  // a leaf page of a table
    EXPECT_GT(leaf, 1u);
    // Overwrites the whole page, its type byte included, while the header and the file's length
    // stay as they were. The file therefore still looks like a database until this page is read.
    for (size_t j = 0; j < page; ++j) bytes[leaf * page + j] = 'x';
    WriteAll(path, bytes);
    return bytes;
}
}  // namespace

TEST(Preferences, ADamagedFileIsKeptAsideWholeAndAFreshOneIsStarted) {
    struct Case {
        const char* name;
        // Leaves a damaged file at the given path and returns its exact bytes, which the test
        // later compares with the file that was set aside.
        std::function<std::string(const std::string&)> damage;
    };
    const Case cases[] = {
        {"not a database at all",
         [](const std::string& path) {
             WriteAll(path, std::string(8192, 'x'));
             return ReadAll(path);
         }},
        {"a damaged data page", FileWithADamagedDataPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = TempPath("damaged.sqlite");
        // TempPath removes the database and its log files but not those set aside. Both cases use
        // the same path, so without this the second would find two files where it expects one.
        for (const std::string& f : SetAsideFiles(path)) std::remove(f.c_str());
        const std::string damaged = c.damage(path);
        {
            HeadlessHost host;
            EXPECT_TRUE(host.UseSqlitePreferences(path)) << "a fresh file takes the saves";
            // In the second case the rows before the bad page can still be read, so this loop
            // would catch a store that copied them into the fresh file.
            for (int i = 0; i < 400; ++i)
                ASSERT_FALSE(host.preferences().HasKey("key-" + std::to_string(1000 + i))) << "no part of it is loaded";
            std::vector<std::string> aside = SetAsideFiles(path);
            ASSERT_EQ(aside.size(), 1u) << "nothing else is left beside it";
            EXPECT_TRUE(ReadAll(aside[0]) == damaged) << "the damaged file is kept as it was";
            EXPECT_TRUE(host.LogContains("is damaged"));
            EXPECT_TRUE(host.LogContains(aside[0])) << "the log says where it went";
            host.preferences().SetInt("Energy", 3);
        }
        // Opened after the host is gone. A second start on the fresh file must set nothing more
        // aside, so the count stays at one.
        SqlitePreferenceStore again(path);
        EXPECT_TRUE(again.usable());
        EXPECT_EQ(again.GetInt("Energy"), 3);
        EXPECT_EQ(again.setAsidePath(), "") << "the fresh file is sound";
        ASSERT_EQ(SetAsideFiles(path).size(), 1u);
        EXPECT_TRUE(ReadAll(SetAsideFiles(path)[0]) == damaged);
    }
}

TEST(Preferences, AFileThatCannotBeWrittenIsStillRead) {
    std::string ro = TempPath("readonly.sqlite");
    {
        SqlitePreferenceStore s(ro);
        s.SetInt("Elo", 990);
    }
    {
        SqlitePreferenceStore reopen(ro);  // checkpoint the log into the main file
    }
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file modes";
    // Owner may read, nobody may write. This comes after the log was folded into the main file, so
    // that reading does not depend on a companion file.
    chmod(ro.c_str(), 0400);
    HeadlessHost other;
    // False does not mean an empty store here: the host goes on with the file's values, and Elo
    // still reads 990.
    EXPECT_FALSE(other.UseSqlitePreferences(ro));
    EXPECT_EQ(other.preferences().GetInt("Elo"), 990);
    EXPECT_TRUE(SetAsideFiles(ro).empty()) << "a sound file is never moved";
    chmod(ro.c_str(), 0600);
}

TEST(Preferences, TheHostTakesAFileFromItsOptions) {
    std::string path = TempPath("host.sqlite");
    {
        // The first host lives in its own block so that its store is closed before the second host
        // opens the same file.
        HeadlessHost::Options o;
        o.preferencesFile = path;
        HeadlessHost host(o);
        host.preferences().SetInt("TypeGame", 3);
    }
    HeadlessHost::Options o;
    o.preferencesFile = path;
    HeadlessHost host(o);
    EXPECT_EQ(host.preferences().GetInt("TypeGame"), 3);
}
