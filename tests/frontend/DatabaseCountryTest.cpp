/*
 * Tests the league store on a headless host: it does its first-run step once, stays a single
 * instance across scene loads, and keeps its values in the preferences. The scene registered here
 * creates a store object on every load, so loading it twice shows what becomes of a second one.
 * The first-run guard must be in the preferences before LoadScene, because it is looked at when
 * the scene starts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "frontend/DatabaseCountry.h"
#include "keys/StoredKeys.h"
#include "hosts/headless/HeadlessHost.h"

using namespace vex;
using K = StoredKeys;

namespace {
// The builder does not run here but on each LoadScene of this name. A country's name and its flag
// share the same index in the two lists.
void RegisterLeagueScene(HeadlessHost& host, const char* name) {
    host.engine().RegisterScene(name, [](Engine& e) {
        GameObject* g = e.CreateObject("DatabaseCountry");
        auto* db = g->AddComponent<DatabaseCountry>();
        db->listNameCountry = {"A", "B"};
        db->listIconCountry = {"flag_a", "flag_b"};
    });
}
}  // namespace

TEST(DatabaseCountry, FirstRunDrawsANewLeagueOnce) {
    HeadlessHost host;
    RegisterLeagueScene(host, "S");
    host.LoadScene("S");
    PreferenceStore& prefs = host.preferences();
    EXPECT_EQ(prefs.GetString(K::IsCreateNewLeague), "OK");
    EXPECT_EQ(prefs.GetString(K::FirstTimeDatabaseCountry), "OK");

    // After a league was drawn, a later start does not ask for a new one again.
    DatabaseCountry::Instance->SetIsCreateNewLeague("");
    host.LoadScene("S");
    EXPECT_EQ(prefs.GetString(K::IsCreateNewLeague), "");
}

TEST(DatabaseCountry, ANonEmptyGuardIsDone) {
    HeadlessHost host;
    host.preferences().SetString(K::FirstTimeDatabaseCountry, "x");
    RegisterLeagueScene(host, "S");
    host.LoadScene("S");
    EXPECT_EQ(host.preferences().GetString(K::IsCreateNewLeague), "");
}

TEST(DatabaseCountry, SingleStoreSurvivesSceneLoads) {
    HeadlessHost host;
    RegisterLeagueScene(host, "S");
    host.LoadScene("S");
    DatabaseCountry* first = DatabaseCountry::Instance;
    ASSERT_NE(first, nullptr);
    host.LoadScene("S");
    // The frame after the load gives the surplus store time to go before the objects are counted.
    host.RunFrame();
    EXPECT_EQ(DatabaseCountry::Instance.get(), first);
    EXPECT_EQ(host.FindObjectsOfType<DatabaseCountry>().size(), 1u);
    EXPECT_EQ(first->CountryCount(), 2);
}

TEST(DatabaseCountry, EachAccessorReadsAndWritesItsOwnKey) {
    HeadlessHost host;
    RegisterLeagueScene(host, "S");
    host.LoadScene("S");
    DatabaseCountry& db = *DatabaseCountry::Instance;
    PreferenceStore& prefs = host.preferences();

    struct IntCase {
        std::function<void(int)> set;
        std::function<int()> get;
        std::string key;
    };
    // Each accessor is tested both ways: what it sets must appear under the literal key, and what
    // is put under the key must come back through it. The pairs (3, 0) and (0, 2) have different
    // numbers for round and position, so swapped arguments would miss the key.
    const IntCase ints[] = {
        {[&](int v) { db.SetCurRoundLeague(v); }, [&] { return db.GetCurRoundLeague(); }, "CurRoundLeague"},
        {[&](int v) { db.SetTrophy(v); }, [&] { return db.GetTrophy(); }, "Trophy"},
        {[&](int v) { db.SetCountryInRound(3, 0, v); }, [&] { return db.GetCountryInRound(3, 0); },
         "CountryInRound3Pos0"},
        {[&](int v) { db.SetCountryInRound(0, 2, v); }, [&] { return db.GetCountryInRound(0, 2); },
         "CountryInRound0Pos2"},
    };
    for (const IntCase& c : ints) {
        c.set(7);
        EXPECT_EQ(prefs.GetInt(c.key), 7) << c.key;
        prefs.SetInt(c.key, -1);
        EXPECT_EQ(c.get(), -1) << c.key;  // no caching: the store is read each time
    }

    struct StrCase {
        std::function<void(const std::string&)> set;
        std::function<std::string()> get;
        std::string key;
    };
    const StrCase strs[] = {
        {[&](const std::string& v) { db.SetIsCompleteRound(2, v); }, [&] { return db.GetIsCompleteRound(2); },
         "IsCompleteRound2"},
        {[&](const std::string& v) { db.SetIsWinRound(4, v); }, [&] { return db.GetIsWinRound(4); }, "IsWinRound4"},
        {[&](const std::string& v) { db.SetIsCreateNewLeague(v); }, [&] { return db.GetIsCreateNewLeague(); },
         "IsCreateNewLeague"},
    };
    for (const StrCase& c : strs) {
        c.set("OK");
        EXPECT_EQ(prefs.GetString(c.key), "OK") << c.key;
        prefs.SetString(c.key, "");
        EXPECT_EQ(c.get(), "") << c.key;
    }
    // Rounds never written read as not played.
    EXPECT_EQ(db.GetIsCompleteRound(0), "");
    EXPECT_EQ(db.GetCountryInRound(4, 3), 0);
}
