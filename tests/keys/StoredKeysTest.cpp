/*
 * Holds the preference store to its format: the name, kind, default and first-run value of the
 * stored keys, and the league accessors that read and write them. Expected names are mostly
 * written out as literals, so changing a constant in the code makes a test fail instead of
 * changing both sides together. The first-run steps take no store as an argument, so a test that
 * runs them first makes its host's engine the current one. Tests that touch the store build their
 * own host and start from an empty store.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "frontend/DatabaseCountry.h"
#include "hosts/headless/HeadlessHost.h"
#include "keys/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"

using namespace vex;
using K = StoredKeys;

// Goes through the whole catalogue, so a key added there is covered without a change here.
TEST(StoredKeys, NeverWrittenKeysReadTheDefaultOfTheirKind) {
    HeadlessHost host;
    PreferenceStore& prefs = host.preferences();
    for (const K::KeyInfo& k : K::Catalogue()) {
        std::string key = k.name;
        // A composed entry holds only the stem, so a number is added to get a key of the form the
        // game stores.
        if (k.composed) key += "3";
        // This stem needs a round and a seat, so its key comes from the function that builds it
        // and replaces the one made above.
        if (std::string_view(k.name) == K::CountryInRoundStem) key = K::CountryInRound(3, 0);
        switch (k.kind) {
            case K::Kind::Int: EXPECT_EQ(prefs.GetInt(key), 0) << key; break;
            case K::Kind::Float: EXPECT_EQ(prefs.GetFloat(key), 0.0f) << key; break;
            case K::Kind::String: EXPECT_EQ(prefs.GetString(key), "") << key; break;
        }
    }
    // A new installation is in the league mode with no mode text yet.
    EXPECT_EQ(prefs.GetInt(K::TypeGame), K::League);
    EXPECT_EQ(prefs.GetString(K::ModeGame), "");
}

// Composed keys are looked up here by their stem alone, as with CountryInRound and IsWinRound.
TEST(StoredKeys, KindsOfTheCatalogue) {
    struct Case {
        const char* key;
        K::Kind kind;
    };
    const Case cases[] = {
        {"Energy", K::Kind::Int},          {"Elo", K::Kind::Int},
        {"TypeGame", K::Kind::Int},        {"ModeGame", K::Kind::String},
        {"MaxPlayer", K::Kind::Int},       {"SizeRoom", K::Kind::Int},
        {"CurRoundLeague", K::Kind::Int},  {"IsCreateNewLeague", K::Kind::String},
        {"Trophy", K::Kind::Int},          {"NamePlayer", K::Kind::String},
        {"VideoAdRewarded", K::Kind::Int}, {"RenderScale", K::Kind::Float},
        {"Sound", K::Kind::String},        {"SoundSlider", K::Kind::Float},
        {"MusicSlider", K::Kind::Float},   {"IDBackgroundMusic", K::Kind::Int},
        {"Quality", K::Kind::Int},         {"CountryInRound", K::Kind::Int},
        {"IsWinRound", K::Kind::String},   {"FirstElo", K::Kind::String},
    };
    for (const Case& c : cases) {
        const K::KeyInfo* k = K::Find(c.key);
        // Find gives null for a name it does not know, so the test stops here before the pointer
        // is used.
        ASSERT_NE(k, nullptr) << c.key;
        EXPECT_EQ(k->kind, c.kind) << c.key;
    }
}

// The round comes first and the seat second. Swapping the arguments of (3, 0) would give
// CountryInRound0Pos3, a valid key that belongs to another value, so nothing but a check like this
// would show it.
TEST(StoredKeys, ComposedKeysAreStemAndDigitsWithoutSeparators) {
    EXPECT_EQ(K::IsCompleteRound(0), "IsCompleteRound0");
    EXPECT_EQ(K::IsWinRound(4), "IsWinRound4");
    EXPECT_EQ(K::CountryInRound(3, 0), "CountryInRound3Pos0");
    EXPECT_EQ(K::CountryInRound(0, 2), "CountryInRound0Pos2");
    EXPECT_EQ(K::CountryInRound(4, 3), "CountryInRound4Pos3");
}

// IsSet accepts exactly "OK", with case and spaces counting, and IsEmpty accepts only the empty
// string. They are not opposites: "ok" and "x" are neither set nor empty, so one test cannot stand
// in for the negation of the other.
TEST(StoredKeys, FlagTests) {
    struct Case {
        const char* value;
        bool set;
        bool empty;
    };
    const Case cases[] = {
        {"OK", true, false}, {"", false, true}, {"ok", false, false}, {"OK ", false, false}, {"x", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(K::IsSet(c.value), c.set) << '"' << c.value << '"';
        EXPECT_EQ(K::IsEmpty(c.value), c.empty) << '"' << c.value << '"';
    }
}

TEST(StoredKeys, FirstRunGuardsWriteTheirValuesOnceAndTheGuardLast) {
    HeadlessHost host;
    PreferenceStore& prefs = host.preferences();
    // RunFirstRun is given only a guard name and finds its store through the current engine. The
    // values checked below would not reach this host without this call.
    host.engine().MakeCurrent();

    // The result is true when the step ran and false when its guard was already there. This one
    // guard covers four values: player count, mode, energy and rating.
    EXPECT_TRUE(K::RunFirstRun(K::FirstElo));
    EXPECT_EQ(prefs.GetInt(K::MaxPlayer), 4);
    EXPECT_EQ(prefs.GetString(K::ModeGame), "Offline");
    EXPECT_EQ(prefs.GetInt(K::Energy), 15);
    EXPECT_EQ(prefs.GetInt(K::Elo), 1000);
    EXPECT_EQ(prefs.GetString(K::FirstElo), "OK");
    // Other guards are independent.
    EXPECT_EQ(prefs.GetString(K::FirstQuality), "");
    EXPECT_EQ(prefs.GetString(K::IsCreateNewLeague), "");

    // Once done, the values are never written again: energy above 15 stays.
    prefs.SetInt(K::Energy, 21);
    EXPECT_FALSE(K::RunFirstRun(K::FirstElo));
    EXPECT_EQ(prefs.GetInt(K::Energy), 21);

    EXPECT_TRUE(K::RunFirstRun(K::FirstTimeDatabaseCountry));
    EXPECT_EQ(prefs.GetString(K::IsCreateNewLeague), "OK");

    // The expected value is a float for all rows, including Quality, which is stored as an Int.
    struct SettingCase {
        const char* guard;
        const char* key;
        float value;
    };
    // The order matters: the render scale is derived from the stored quality, so FirstQuality runs
    // before it. Quality 0 gives 11/18, about 0.61.
    const SettingCase settings[] = {{"FirstQuality", "Quality", 0},
                                    {"FirstRenderScale", "RenderScale", 11.0f / 18.0f},
                                    {"FirstSoundSlider", "SoundSlider", 1.0f},
                                    {"FirstMusicSlider", "MusicSlider", 0.4f}};
    for (const SettingCase& c : settings) {
        EXPECT_TRUE(K::RunFirstRun(c.guard));
        // Quality has to be read with the getter of its own kind and is then converted for the
        // common comparison.
        const float stored = std::string_view(c.key) == "Quality" ? float(prefs.GetInt(c.key)) : prefs.GetFloat(c.key);
        EXPECT_FLOAT_EQ(stored, c.value) << c.key;
        EXPECT_EQ(prefs.GetString(c.guard), "OK");
    }
    // Sound is a text flag and not a number, so it does not fit the table above.
    EXPECT_TRUE(K::RunFirstRun(K::FirstSound));
    EXPECT_EQ(prefs.GetString(K::Sound), "OK");
}

// A first-run step asks whether its guard is empty, not whether it is "OK". Both "done" and "ok"
// therefore block it, although IsSet is false for them. Changing that question would write the
// starting values over a player's progress.
TEST(StoredKeys, AnyNonEmptyGuardCountsAsDone) {
    HeadlessHost host;
    PreferenceStore& prefs = host.preferences();
    host.engine().MakeCurrent();
    prefs.SetString(K::FirstElo, "done");
    prefs.SetString(K::FirstQuality, "ok");
    prefs.SetInt(K::Quality, 2);
    EXPECT_FALSE(K::RunFirstRun(K::FirstElo));
    EXPECT_FALSE(K::RunFirstRun(K::FirstQuality));
    // Still the default and not 15, which shows that the blocked step wrote none of its values.
    EXPECT_EQ(prefs.GetInt(K::Energy), 0);
    EXPECT_EQ(prefs.GetInt(K::Quality), 2);
    // The render scale follows the stored quality.
    EXPECT_TRUE(K::RunFirstRun(K::FirstRenderScale));
    // Quality 2 was stored above and its own step was blocked, so the scale is 15/18, where
    // quality 0 would give 11/18.
    EXPECT_FLOAT_EQ(prefs.GetFloat(K::RenderScale), 15.0f / 18.0f);
}

namespace {
// The saved progress of every player lies under these exact names: a change here is a change of
// the store's format and loses what players have saved.
struct Pinned {
    const char* constant;  // the name the code uses
    const char* name;      // the name in the store
    K::Kind kind;
    const char* guard;  // the first-run guard writing it, or null
    const char* first;  // the value after every first-run step, as text; null: never written by one
};
// Short names that keep each row of the table below on one line.
constexpr K::Kind I = K::Kind::Int, F = K::Kind::Float, S = K::Kind::String;
// A row with no guard but with "OK" as its first value is a guard itself, which its own step sets.
// A row with null for both is left alone by the first-run steps and must still read as its default
// afterwards.
const Pinned kPinned[] = {
    {K::FirstElo, "FirstElo", S, nullptr, "OK"},
    {K::MaxPlayer, "MaxPlayer", I, "FirstElo", "4"},
    {K::ModeGame, "ModeGame", S, "FirstElo", "Offline"},
    {K::Energy, "Energy", I, "FirstElo", "15"},
    {K::Elo, "Elo", I, "FirstElo", "1000"},
    {K::CountRateGame, "CountRateGame", I, nullptr, nullptr},
    {K::RateGame, "RateGame", S, nullptr, nullptr},
    {K::EnergyOfEntry, "EnergyOfEntry", I, nullptr, nullptr},
    {K::TypeGame, "TypeGame", I, nullptr, nullptr},
    {K::SizeRoom, "SizeRoom", I, nullptr, nullptr},
    {K::ModeGame2, "ModeGame2", S, nullptr, nullptr},
    {K::PasswordPrivateRoom, "PasswordPrivateRoom", S, nullptr, nullptr},
    {K::FirstTimeDatabaseCountry, "FirstTimeDatabaseCountry", S, nullptr, "OK"},
    {K::IsCreateNewLeague, "IsCreateNewLeague", S, "FirstTimeDatabaseCountry", "OK"},
    {K::CurRoundLeague, "CurRoundLeague", I, nullptr, nullptr},
    {K::IsCompleteRoundStem, "IsCompleteRound", S, nullptr, nullptr},
    {K::IsWinRoundStem, "IsWinRound", S, nullptr, nullptr},
    {K::CountryInRoundStem, "CountryInRound", I, nullptr, nullptr},
    {K::Trophy, "Trophy", I, nullptr, nullptr},
    {K::FirstPlayername, "FirstPlayername", S, nullptr, nullptr},
    {K::NamePlayer, "NamePlayer", S, nullptr, nullptr},
    {K::CurrentIDCrane, "CurrentIDCrane", I, nullptr, nullptr},
    {K::CurrentIDBox, "CurrentIDBox", I, nullptr, nullptr},
    {K::CustomBox, "CustomBox", I, nullptr, nullptr},
    {K::VideoAdRewarded, "VideoAdRewarded", I, nullptr, nullptr},
    {K::RequestRewardAds, "RequestRewardAds", S, nullptr, nullptr},
    // The cross-promotion popup writes its own first-run value (it depends on the popup's covers).
    {K::FirstIDGamePopupAds, "FirstIDGamePopupAds", S, nullptr, nullptr},
    {K::IDGamePopupAds, "IDGamePopupAds", I, nullptr, nullptr},
    {K::FirstQuality, "FirstQuality", S, nullptr, "OK"},
    {K::Quality, "Quality", I, "FirstQuality", "0"},
    {K::FirstRenderScale, "FirstRenderScale", S, nullptr, "OK"},
    {K::RenderScale, "RenderScale", F, "FirstRenderScale", "0.611111"},  // 11/18, from quality 0
    {K::FirstSound, "FirstSound", S, nullptr, "OK"},
    {K::Sound, "Sound", S, "FirstSound", "OK"},
    {K::FirstSoundSlider, "FirstSoundSlider", S, nullptr, "OK"},
    {K::SoundSlider, "SoundSlider", F, "FirstSoundSlider", "1"},
    {K::FirstMusicSlider, "FirstMusicSlider", S, nullptr, "OK"},
    {K::MusicSlider, "MusicSlider", F, "FirstMusicSlider", "0.4"},
    {K::IDBackgroundMusic, "IDBackgroundMusic", I, nullptr, nullptr},
    // Off until the player turns the colour symbols on.
    {K::ColourSymbols, "ColourSymbols", S, nullptr, nullptr},
};
// The steps run in this order, and FirstQuality must stay ahead of FirstRenderScale, which reads
// the quality. FirstPlayername and FirstIDGamePopupAds are absent, since the table expects them to
// be still empty after these steps.
const char* const kGuards[] = {"FirstElo",   "FirstTimeDatabaseCountry", "FirstQuality",    "FirstRenderScale",
                               "FirstSound", "FirstSoundSlider",         "FirstMusicSlider"};
}  // namespace

TEST(StoredKeys, EveryKeyKeepsItsNameKindAndFirstRunValue) {
    HeadlessHost host;
    PreferenceStore& prefs = host.preferences();
    host.engine().MakeCurrent();
    // Brings the store to the state after all these steps, which is what the last column of the
    // table describes.
    for (const char* guard : kGuards) EXPECT_TRUE(K::RunFirstRun(guard)) << guard;

    // Collects the names of the table for the check in the other direction at the end: the loop
    // proves that each row is in the catalogue, the last line that each catalogue entry has a row.
    std::set<std::string> pinned;
    for (const Pinned& p : kPinned) {
        pinned.insert(p.name);
        EXPECT_STREQ(p.constant, p.name);
        const K::KeyInfo* k = K::Find(p.name);
        ASSERT_NE(k, nullptr) << p.name;
        EXPECT_EQ(k->kind, p.kind) << p.name;
        // A null guard is replaced by a text on both sides, so a guard on one side only shows up
        // as a readable mismatch.
        EXPECT_STREQ(k->guard ? k->guard : "(none)", p.guard ? p.guard : "(none)") << p.name;
        // The stem of a composed key is not itself a key with a value, so there is nothing to read
        // back.
        if (k->composed) continue;
        // Read back from the store by the pinned name, not through the code's constant.
        switch (p.kind) {
            case K::Kind::Int: EXPECT_EQ(prefs.GetInt(p.name), p.first ? std::stoi(p.first) : 0) << p.name; break;
            case K::Kind::Float:
                // The table gives 11/18 as 0.611111, which is off by about 1e-7, so the comparison
                // allows a small difference.
                EXPECT_NEAR(prefs.GetFloat(p.name), p.first ? std::stof(p.first) : 0.0f, 1e-5f) << p.name;
                break;
            case K::Kind::String: EXPECT_EQ(prefs.GetString(p.name), p.first ? p.first : "") << p.name; break;
        }
    }
    // A key the code keeps but this table does not pin is not protected: pin it above.
    for (const K::KeyInfo& k : K::Catalogue()) EXPECT_EQ(pinned.count(k.name), 1u) << k.name << " is not pinned";
}

// Writes through the store and reads through the accessors, then does the reverse. A test that
// used the accessors for both would miss a getter and a setter sharing the same wrong key.
TEST(StoredKeys, EveryLeagueAccessorUsesItsOwnKey) {
    HeadlessHost host;
    // A scene with nothing but this component is enough. Instance may be read only after
    // LoadScene, which runs the callback that creates the component.
    host.engine().RegisterScene("S",
                                [](Engine& e) { e.CreateObject("DatabaseCountry")->AddComponent<DatabaseCountry>(); });
    host.LoadScene("S");
    DatabaseCountry& db = *DatabaseCountry::Instance;
    PreferenceStore& prefs = host.preferences();

    // Every key holds a value of its own, unlike any default, so a getter on the wrong key or the
    // wrong round or seat reads something else.
    prefs.SetInt("CurRoundLeague", 3);
    prefs.SetInt("Trophy", 9);
    prefs.SetString("IsCreateNewLeague", "new");
    for (int r = 0; r < 5; ++r) {
        prefs.SetString("IsCompleteRound" + std::to_string(r), "complete" + std::to_string(r));
        prefs.SetString("IsWinRound" + std::to_string(r), "win" + std::to_string(r));
        // The number encodes its place: round 3, seat 2 holds 100 + 30 + 2 = 132. With seats below
        // 10 no two places share a value.
        for (int p = 0; p < 4; ++p)
            prefs.SetInt("CountryInRound" + std::to_string(r) + "Pos" + std::to_string(p), 100 + 10 * r + p);
    }
    EXPECT_EQ(db.GetCurRoundLeague(), 3);
    EXPECT_EQ(db.GetTrophy(), 9);
    EXPECT_EQ(db.GetIsCreateNewLeague(), "new");
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(db.GetIsCompleteRound(r), "complete" + std::to_string(r));
        EXPECT_EQ(db.GetIsWinRound(r), "win" + std::to_string(r));
        for (int p = 0; p < 4; ++p) EXPECT_EQ(db.GetCountryInRound(r, p), 100 + 10 * r + p) << r << " " << p;
    }

    // The new values all differ from those written above, with seats now from 200 to 243, so a
    // setter that does nothing or hits another key leaves an old value behind and fails below.
    db.SetCurRoundLeague(4);
    db.SetTrophy(12);
    db.SetIsCreateNewLeague("again");
    for (int r = 0; r < 5; ++r) {
        db.SetIsCompleteRound(r, "c" + std::to_string(r));
        db.SetIsWinRound(r, "w" + std::to_string(r));
        for (int p = 0; p < 4; ++p) db.SetCountryInRound(r, p, 200 + 10 * r + p);
    }
    // Read by literal name, so the stored format is checked and not only that the accessors agree
    // with each other.
    EXPECT_EQ(prefs.GetInt("CurRoundLeague"), 4);
    EXPECT_EQ(prefs.GetInt("Trophy"), 12);
    EXPECT_EQ(prefs.GetString("IsCreateNewLeague"), "again");
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(prefs.GetString("IsCompleteRound" + std::to_string(r)), "c" + std::to_string(r));
        EXPECT_EQ(prefs.GetString("IsWinRound" + std::to_string(r)), "w" + std::to_string(r));
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(prefs.GetInt("CountryInRound" + std::to_string(r) + "Pos" + std::to_string(p)), 200 + 10 * r + p);
    }
}
