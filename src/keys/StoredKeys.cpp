/*
 * Keeps one table of the fixed preference keys and drives the first-run writes from it. Each entry
 * may name a guard, itself a stored string key, and carries the value to write while that guard is
 * still empty. The first-run step walks the table in order, writes the entries of the guard it was
 * given, then marks the guard as done. Name lookups scan the same table.
 */
#include "keys/StoredKeys.h"

#include "platform/Log.h"
#include "platform/Preferences.h"

namespace vex {

namespace {
using K = StoredKeys;
using Kind = StoredKeys::Kind;

K::KeyInfo Int(const char* n, const char* guard = nullptr, int first = 0) {
    return {n, Kind::Int, guard, first, 0, "", false};
}
K::KeyInfo Flt(const char* n, const char* guard = nullptr, float first = 0) {
    return {n, Kind::Float, guard, 0, first, "", false};
}
K::KeyInfo Str(const char* n, const char* guard = nullptr, const char* first = "") {
    return {n, Kind::String, guard, 0, 0, first, false};
}
// Works on its own copy of the entry, so it can wrap the result of Str or Int inside the table.
K::KeyInfo Composed(K::KeyInfo k) {
    k.composed = true;
    return k;
}
}  // namespace

// Built on the first call and kept for the whole run, so pointers handed out by Find stay valid.
const std::vector<StoredKeys::KeyInfo>& StoredKeys::Catalogue() {
    // The order inside one guard is the order of its first-run writes.
    static const std::vector<KeyInfo> keys = {
        Str(FirstElo),
        Int(MaxPlayer, FirstElo, 4),
        Str(ModeGame, FirstElo, "Offline"),
        Int(Energy, FirstElo, 15),
        Int(Elo, FirstElo, 1000),
        Int(CountRateGame),
        Str(RateGame),
        Int(EnergyOfEntry),
        Int(TypeGame),
        Int(SizeRoom),
        Str(ModeGame2),
        Str(PasswordPrivateRoom),
        Str(FirstTimeDatabaseCountry),
        Str(IsCreateNewLeague, FirstTimeDatabaseCountry, "OK"),
        Int(CurRoundLeague),
        Composed(Str(IsCompleteRoundStem)),
        Composed(Str(IsWinRoundStem)),
        Composed(Int(CountryInRoundStem)),
        Int(Trophy),
        Str(FirstPlayername),
        Str(NamePlayer),
        Int(CurrentIDCrane),
        Int(CurrentIDBox),
        Int(CustomBox),
        Int(VideoAdRewarded),
        Str(RequestRewardAds),
        Str(FirstIDGamePopupAds),
        Int(IDGamePopupAds),
        Str(FirstQuality),
        Int(Quality, FirstQuality, 0),
        Str(FirstRenderScale),
        Flt(RenderScale, FirstRenderScale, 11.0f / 18.0f),
        Str(FirstSound),
        Str(Sound, FirstSound, "OK"),
        Str(FirstSoundSlider),
        Flt(SoundSlider, FirstSoundSlider, 1.0f),
        Str(FirstMusicSlider),
        Flt(MusicSlider, FirstMusicSlider, 0.4f),
        Int(IDBackgroundMusic),
        Str(ColourSymbols),
    };
    return keys;
}

const StoredKeys::KeyInfo* StoredKeys::Find(std::string_view name) {
    // Compares whole names: "IsWinRound" is found, "IsWinRound3" is not.
    for (const KeyInfo& k : Catalogue())
        if (name == k.name) return &k;
    return nullptr;
}

float StoredKeys::RenderScaleForQuality(int quality) {
    switch (quality) {
        case 0: return 11.0f / 18.0f;
        case 1: return 13.0f / 18.0f;
        case 2: return 15.0f / 18.0f;
        default: return 1.0f;
    }
}

bool StoredKeys::RunFirstRun(std::string_view guard) {
    if (guard == FirstIDGamePopupAds) {
        LogWarning("The cross-promotion guard is written by the popup itself.");
        return false;
    }
    // Any non-empty text ends the step here. Past this point covered keys are overwritten without
    // a look at what they hold.
    if (!IsEmpty(Preferences::GetString(guard))) return false;
    for (const KeyInfo& k : Catalogue()) {
        // The null test must come first, since the comparison reads guard as a C string.
        if (!k.guard || guard != k.guard) continue;
        switch (k.kind) {
            case Kind::Int: Preferences::SetInt(k.name, k.firstInt); break;
            case Kind::Float:
                // The table's 11/18 is not used for this key: a stored Quality of 1 gives 13/18,
                // so Quality has to be settled before this guard runs.
                Preferences::SetFloat(k.name, std::string_view(k.name) == RenderScale
                                                  ? RenderScaleForQuality(Preferences::GetInt(Quality))
                                                  : k.firstFloat);
                break;
            case Kind::String: Preferences::SetString(k.name, k.firstString); break;
        }
    }
    // Written last, so a run cut short before it leaves the guard empty and the next call writes
    // the values again.
    Preferences::SetString(guard, kOK);
    return true;
}

}  // namespace vex
