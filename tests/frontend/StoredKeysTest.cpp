/*
 * Checks the stored preference keys through a HeadlessHost and its PreferenceStore: key names,
 * value kinds, defaults, flag tests and first-run guards. The tests that need a store build their
 * own host and expect it to start empty. RunFirstRun is given just a guard key and no store, so
 * those tests make the host's engine current first and then read the results back through prefs. A
 * guard runs while its own string is empty, writes its starting values and leaves "OK" behind,
 * which turns the next call into a no-op that returns false.
 */
#include <gtest/gtest.h>

#include "frontend/StoredKeys.h"
#include "hosts/headless/HeadlessHost.h"
#include "platform/Preferences.h"

using namespace vex;
using K = StoredKeys;

TEST(StoredKeys, NeverWrittenKeysReadTheDefaultOfTheirKind) {
    HeadlessHost host;
    PreferenceStore& prefs = host.preferences();
    for (const K::KeyInfo& k : K::Catalogue()) {
        std::string key = k.name;
        // A composed entry is a stem that needs digits before it names a stored value, so round 3
        // stands in: "IsWinRound" would become "IsWinRound3". CountryInRound needs a position as
        // well, so its key is replaced afterwards by "CountryInRound3Pos0".
        if (k.composed) key += "3";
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
        // ASSERT rather than EXPECT, since an unknown key has to end the test before k is
        // dereferenced below.
        ASSERT_NE(k, nullptr) << c.key;
        EXPECT_EQ(k->kind, c.kind) << c.key;
    }
}

TEST(StoredKeys, ComposedKeysAreStemAndDigitsWithoutSeparators) {
    EXPECT_EQ(K::IsCompleteRound(0), "IsCompleteRound0");
    EXPECT_EQ(K::IsWinRound(4), "IsWinRound4");
    // The round comes first and the position second, with "Pos" between them, so (3, 0) and (0, 3)
    // give different keys.
    EXPECT_EQ(K::CountryInRound(3, 0), "CountryInRound3Pos0");
    EXPECT_EQ(K::CountryInRound(0, 2), "CountryInRound0Pos2");
    EXPECT_EQ(K::CountryInRound(4, 3), "CountryInRound4Pos3");
}

TEST(StoredKeys, FlagTests) {
    struct Case {
        const char* value;
        bool set;
        bool empty;
    };
    const Case cases[] = {
        {"OK", true, false}, {"", false, true}, {"ok", false, false}, {"OK ", false, false}, {"x", false, false}};
    // The match with "OK" is exact in case and length. Values such as "ok" or "OK " are neither
    // set nor empty, a third state that the first-run guards treat as done.
    for (const Case& c : cases) {
        EXPECT_EQ(K::IsSet(c.value), c.set) << '"' << c.value << '"';
        EXPECT_EQ(K::IsEmpty(c.value), c.empty) << '"' << c.value << '"';
    }
}

TEST(StoredKeys, FirstRunGuardsWriteTheirValuesOnceAndTheGuardLast) {
    HeadlessHost host;
    PreferenceStore& prefs = host.preferences();
    host.engine().MakeCurrent();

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

    // This guard sets the league flag, which was still empty after FirstElo ran above.
    EXPECT_TRUE(K::RunFirstRun(K::FirstTimeDatabaseCountry));
    EXPECT_EQ(prefs.GetString(K::IsCreateNewLeague), "OK");

    struct SettingCase {
        const char* guard;
        const char* key;
        float value;
    };
    // The expected render scale goes with Quality 0, which the first row stores: 11/18, about
    // 0.61. The last test gets 15/18, about 0.83, from Quality 2.
    const SettingCase settings[] = {{"FirstQuality", "Quality", 0},
                                    {"FirstRenderScale", "RenderScale", 11.0f / 18.0f},
                                    {"FirstSoundSlider", "SoundSlider", 1.0f},
                                    {"FirstMusicSlider", "MusicSlider", 0.4f}};
    for (const SettingCase& c : settings) {
        EXPECT_TRUE(K::RunFirstRun(c.guard));
        // Quality is stored as an int and the other three as floats, so the getter has to follow
        // the kind of the key.
        const float stored = std::string_view(c.key) == "Quality" ? float(prefs.GetInt(c.key)) : prefs.GetFloat(c.key);
        EXPECT_FLOAT_EQ(stored, c.value) << c.key;
        EXPECT_EQ(prefs.GetString(c.guard), "OK");
    }
    EXPECT_TRUE(K::RunFirstRun(K::FirstSound));
    EXPECT_EQ(prefs.GetString(K::Sound), "OK");
}

TEST(StoredKeys, AnyNonEmptyGuardCountsAsDone) {
    HeadlessHost host;
    PreferenceStore& prefs = host.preferences();
    host.engine().MakeCurrent();
    // Neither value is "OK", yet both block their guard. Energy therefore stays at the unwritten 0
    // instead of 15, and Quality keeps 2 instead of going to 0.
    prefs.SetString(K::FirstElo, "done");
    prefs.SetString(K::FirstQuality, "ok");
    prefs.SetInt(K::Quality, 2);
    EXPECT_FALSE(K::RunFirstRun(K::FirstElo));
    EXPECT_FALSE(K::RunFirstRun(K::FirstQuality));
    EXPECT_EQ(prefs.GetInt(K::Energy), 0);
    EXPECT_EQ(prefs.GetInt(K::Quality), 2);
    // The render scale follows the stored quality.
    EXPECT_TRUE(K::RunFirstRun(K::FirstRenderScale));
    EXPECT_FLOAT_EQ(prefs.GetFloat(K::RenderScale), 15.0f / 18.0f);
}
