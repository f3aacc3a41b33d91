/*
 * Creates the sound manager, the league's country store and the advertising controller as separate
 * objects, and gives out the country list on request. One constant table feeds both the store and
 * that list, so an index means the same country in both. The sound objects are built from the
 * children up: tracks and templates exist before the manager component is added, and its template
 * fields are filled afterwards. Nothing here looks for controllers that already exist, so each
 * call of the build makes a new set.
 */
#include "scenes/SceneControllers.h"

#include <string>

#include "ads/AdManager.h"
#include "audio/SoundManager.h"
#include "frontend/DatabaseCountry.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"

namespace vex {

namespace {

struct Country {
    const char* name;
    const char* code;   // two letters, lower case; the flag is the sprite "flag/" + code
    const char* label;  // three capitals under the flag in the league rows, where a whole name would not fit
};

// At least fifteen countries are needed to draw a league.
constexpr Country kCountries[] = {
    {"ARGENTINA", "ar", "ARG"}, {"BRAZIL", "br", "BRA"},   {"CANADA", "ca", "CAN"},   {"CHILE", "cl", "CHI"},
    {"EGYPT", "eg", "EGY"},     {"FINLAND", "fi", "FIN"},  {"FRANCE", "fr", "FRA"},   {"GERMANY", "de", "GER"},
    {"GHANA", "gh", "GHA"},     {"GREECE", "gr", "GRE"},   {"INDIA", "in", "IND"},    {"ITALY", "it", "ITA"},
    {"JAPAN", "jp", "JPN"},     {"KENYA", "ke", "KEN"},    {"MEXICO", "mx", "MEX"},   {"NORWAY", "no", "NOR"},
    {"PERU", "pe", "PER"},      {"POLAND", "pl", "POL"},   {"PORTUGAL", "pt", "POR"}, {"SPAIN", "es", "ESP"},
    {"SWEDEN", "se", "SWE"},    {"THAILAND", "th", "THA"}, {"TURKEY", "tr", "TUR"},   {"VIETNAM", "vn", "VIE"},
};

// Makes a template with one clip. Nothing links it to the manager by name, so the caller has to
// store the result in the matching SoundManager field.
GameObject* SoundTemplate(Engine& e, GameObject* parent, const char* name, const char* clip) {
    GameObject* t = e.CreateTemplate(name, parent);
    auto* source = t->AddComponent<AudioSource>();
    source->clip = clip;
    // The manager starts the copy after it has set the copy's mute flag.
    source->playOnAwake = false;
    return t;
}

void BuildSoundManager(Engine& e) {
    GameObject* root = e.CreateObject("SoundManager");
    GameObject* music = e.CreateObject("BackgroundMusic", root);  // must stay the first child
    // Counts from 1 because the number becomes part of the clip name: with kTrackCount at 3 the
    // clips are music1, music2 and music3. A higher count needs a clip of the next name.
    for (int i = 1; i <= SceneControllers::kTrackCount; ++i) {
        GameObject* track = e.CreateObject("Track" + std::to_string(i), music);
        auto* source = track->AddComponent<AudioSource>();
        source->clip = "music" + std::to_string(i);
        source->loop = true;
    }
    Ref<GameObject> gunHit = SoundTemplate(e, root, "SoundGunHit", "gunHit");
    Ref<GameObject> jump = SoundTemplate(e, root, "SoundJump", "jump");
    Ref<GameObject> coin = SoundTemplate(e, root, "SoundCoin", "coin");
    Ref<GameObject> win = SoundTemplate(e, root, "SoundWin", "win");
    Ref<GameObject> merge = SoundTemplate(e, root, "SoundMerge", "merge");
    Ref<GameObject> spawn = SoundTemplate(e, root, "SoundSpawn", "spawn");
    Ref<GameObject> impact = SoundTemplate(e, root, "SoundImpact", "impact");
    Ref<GameObject> whoosh = SoundTemplate(e, root, "SoundWhoosh", "whoosh");
    Ref<GameObject> chooseColor = SoundTemplate(e, root, "SoundChooseColor", "chooseColor");
    Ref<GameObject> flipCard = SoundTemplate(e, root, "SoundFlipCard", "flipCard");
    Ref<GameObject> effectCard = SoundTemplate(e, root, "SoundEffectCard", "effectCard");

    // The source and the children above are in place before SoundManager is added, so a lookup
    // during AddComponent can find them. The template fields are not yet filled at that moment.
    root->AddComponent<AudioSource>();
    auto* sm = root->AddComponent<SoundManager>();
    sm->soundGunHit = gunHit;
    sm->soundJump = jump;
    sm->soundCoin = coin;
    sm->soundWin = win;
    sm->soundMerge = merge;
    sm->soundSpawn = spawn;
    sm->soundImpact = impact;
    sm->soundWhoosh = whoosh;
    sm->soundChooseColor = chooseColor;
    sm->soundFlipCard = flipCard;
    sm->soundEffectCard = effectCard;
}

void BuildDatabaseCountry(Engine& e) {
    GameObject* root = e.CreateObject("DatabaseCountry");
    auto* db = root->AddComponent<DatabaseCountry>();
    // The three lists grow in step, so one index describes one country: index 0 gives ARG, flag/ar
    // and ar. The store receives the short label, not the full name.
    for (const Country& c : kCountries) {
        db->listNameCountry.push_back(c.label);
        db->listIconCountry.push_back(std::string("flag/") + c.code);
        db->listCodeCountry.push_back(c.code);
    }
}

}  // namespace

// Pairs the full name with the flag sprite in table order, so the first pair is ARGENTINA with
// flag/ar.
std::vector<std::pair<std::string, std::string>> SceneControllers::Countries() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Country& c : kCountries) out.emplace_back(c.name, std::string("flag/") + c.code);
    return out;
}

void SceneControllers::Build(Engine& engine) {
    BuildSoundManager(engine);
    BuildDatabaseCountry(engine);
    engine.CreateObject("AdManager")->AddComponent<AdManager>();
}

}  // namespace vex
