#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vex {

// The names and encodings of every value the game keeps in the preference store.
// These names are the player's saved progress: renaming one loses it.
class StoredKeys {
public:
    // String flags hold this when set and the empty string when cleared.
    static constexpr std::string_view kOK = "OK";

    // Two different tests are applied to string flags; each key says which one its readers use.
    // "set": exactly "OK" (any other text, "ok" included, is not set).
    static bool IsSet(std::string_view value) { return value == kOK; }
    // "empty": exactly the empty string (any non-empty text counts as done).
    static bool IsEmpty(std::string_view value) { return value.empty(); }

    // Progress and economy.
    static constexpr const char* FirstElo = "FirstElo";            // string, test "empty"; guard
    static constexpr const char* Energy = "Energy";                // int, first run 15
    static constexpr const char* Elo = "Elo";                      // int, first run 1000
    static constexpr const char* CountRateGame = "CountRateGame";  // int
    static constexpr const char* RateGame = "RateGame";            // string, test "empty"
    // int: the energy the match entry under way spent and may still get back (0 or 1). The menu
    // writes it with the spend; the match scene takes it when it starts.
    static constexpr const char* EnergyOfEntry = "EnergyOfEntry";

    // Match setup.
    static constexpr const char* TypeGame = "TypeGame";                        // int 0..3 (see TypeGameValue)
    static constexpr const char* ModeGame = "ModeGame";                        // string "Offline"/"Online"
    static constexpr const char* MaxPlayer = "MaxPlayer";                      // int 2..4, first run 4
    static constexpr const char* SizeRoom = "SizeRoom";                        // int
    static constexpr const char* ModeGame2 = "ModeGame2";                      // string, matchmaking key
    static constexpr const char* PasswordPrivateRoom = "PasswordPrivateRoom";  // string

    // League.
    static constexpr const char* FirstTimeDatabaseCountry = "FirstTimeDatabaseCountry";  // string, test "empty"; guard
    static constexpr const char* IsCreateNewLeague = "IsCreateNewLeague";                // string, test "set"
    static constexpr const char* CurRoundLeague = "CurRoundLeague";                      // int 0..4
    static constexpr const char* IsCompleteRoundStem = "IsCompleteRound";                // + r; string, test "set"
    static constexpr const char* IsWinRoundStem = "IsWinRound";                          // + r; string, test "set"
    static constexpr const char* CountryInRoundStem = "CountryInRound";                  // + r + "Pos" + p; int
    static constexpr const char* Trophy = "Trophy";                                      // int

    // Player identity and cosmetics.
    static constexpr const char* FirstPlayername = "FirstPlayername";  // string flag (no guard)
    static constexpr const char* NamePlayer = "NamePlayer";            // string
    static constexpr const char* CurrentIDCrane = "CurrentIDCrane";    // int 0..8
    static constexpr const char* CurrentIDBox = "CurrentIDBox";        // int 0..17
    static constexpr const char* CustomBox = "CustomBox";              // int

    // Advertising and side popups.
    static constexpr const char* VideoAdRewarded = "VideoAdRewarded";          // int 0 energy, 2 continue
    static constexpr const char* RequestRewardAds = "RequestRewardAds";        // string, test "set"
    static constexpr const char* FirstIDGamePopupAds = "FirstIDGamePopupAds";  // string, test "empty"; guard
    static constexpr const char* IDGamePopupAds = "IDGamePopupAds";            // int

    // Settings and audio.
    static constexpr const char* FirstQuality = "FirstQuality";            // guard of Quality
    static constexpr const char* Quality = "Quality";                      // int 0..2, first run 0
    static constexpr const char* FirstRenderScale = "FirstRenderScale";    // guard of RenderScale
    static constexpr const char* RenderScale = "RenderScale";              // float
    static constexpr const char* FirstSound = "FirstSound";                // guard of Sound
    static constexpr const char* Sound = "Sound";                          // string, test "set", first run "OK"
    static constexpr const char* FirstSoundSlider = "FirstSoundSlider";    // guard of SoundSlider
    static constexpr const char* SoundSlider = "SoundSlider";              // float, first run 1.0
    static constexpr const char* FirstMusicSlider = "FirstMusicSlider";    // guard of MusicSlider
    static constexpr const char* MusicSlider = "MusicSlider";              // float, first run 0.4
    static constexpr const char* IDBackgroundMusic = "IDBackgroundMusic";  // int
    static constexpr const char* ColourSymbols = "ColourSymbols";          // string, test "set"; off when never written

    // Values of "TypeGame".
    enum TypeGameValue : int { League = 0, QuickMatch = 1, OnlineRandom = 2, OnlinePrivate = 3 };
    // Values of "VideoAdRewarded".
    enum VideoAdRewardedValue : int { RewardEnergy = 0, RewardContinue = 2 };
    // "CountryInRound" value of the player's own seat.
    static constexpr int kOwnSeat = -1;

    // The catalogue: every fixed key with its kind and, for the keys a first-run guard covers,
    // the guard and the value written on the first run. Composed keys are listed by stem.
    enum class Kind { Int, Float, String };
    struct KeyInfo {
        const char* name;
        Kind kind;
        const char* guard;        // null when no first-run guard covers the key (or it is a guard)
        int firstInt;             // first-run value of an int key
        float firstFloat;         // first-run value of a float key
        const char* firstString;  // first-run value of a string key
        bool composed;            // a stem followed by numbers
    };
    static const std::vector<KeyInfo>& Catalogue();
    static const KeyInfo* Find(std::string_view name);

    // The first-run step of one guard: while the guard reads empty, write the values it covers
    // in catalogue order, then "OK" to the guard. Returns whether it wrote anything.
    // "RenderScale" follows the stored "Quality"; "IDGamePopupAds" depends on the popup's content
    // and is written by its owner, so that guard is not handled here.
    static bool RunFirstRun(std::string_view guard);
    // Render scale of a quality level: 11/18, 13/18, 15/18 for 0, 1, 2; 1 for any other value.
    static float RenderScaleForQuality(int quality);

    // Composed keys: the stem followed by the plain decimal digits (no separators, no padding).
    static std::string IsCompleteRound(int round) { return IsCompleteRoundStem + std::to_string(round); }
    static std::string IsWinRound(int round) { return IsWinRoundStem + std::to_string(round); }
    static std::string CountryInRound(int round, int pos) {
        return CountryInRoundStem + std::to_string(round) + "Pos" + std::to_string(pos);
    }
};

}  // namespace vex
