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
    const char* icon;
};

// At least fifteen countries are needed to draw a league.
constexpr Country kCountries[] = {
    {"ARGENTINA", "flag_argentina"}, {"BRAZIL", "flag_brazil"},     {"CANADA", "flag_canada"},
    {"CHILE", "flag_chile"},         {"EGYPT", "flag_egypt"},       {"FINLAND", "flag_finland"},
    {"FRANCE", "flag_france"},       {"GERMANY", "flag_germany"},   {"GHANA", "flag_ghana"},
    {"GREECE", "flag_greece"},       {"INDIA", "flag_india"},       {"ITALY", "flag_italy"},
    {"JAPAN", "flag_japan"},         {"KENYA", "flag_kenya"},       {"MEXICO", "flag_mexico"},
    {"NORWAY", "flag_norway"},       {"PERU", "flag_peru"},         {"POLAND", "flag_poland"},
    {"PORTUGAL", "flag_portugal"},   {"SPAIN", "flag_spain"},       {"SWEDEN", "flag_sweden"},
    {"THAILAND", "flag_thailand"},   {"TURKEY", "flag_turkey"},     {"VIETNAM", "flag_vietnam"},
};

GameObject* SoundTemplate(Engine& e, GameObject* parent, const char* name, const char* clip)
{
    GameObject* t = e.CreateTemplate(name, parent);
    auto* source = t->AddComponent<AudioSource>();
    source->clip = clip;
    // The manager starts the copy after it has set the copy's mute flag.
    source->playOnAwake = false;
    return t;
}

void BuildSoundManager(Engine& e)
{
    GameObject* root = e.CreateObject("SoundManager");
    GameObject* music = e.CreateObject("BackgroundMusic", root);  // must stay the first child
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

void BuildDatabaseCountry(Engine& e)
{
    GameObject* root = e.CreateObject("DatabaseCountry");
    auto* db = root->AddComponent<DatabaseCountry>();
    for (const Country& c : kCountries) {
        db->listNameCountry.push_back(c.name);
        db->listIconCountry.push_back(c.icon);
    }
}

}  // namespace

void SceneControllers::Build(Engine& engine)
{
    BuildSoundManager(engine);
    BuildDatabaseCountry(engine);
    engine.CreateObject("AdManager")->AddComponent<AdManager>();
}

}  // namespace vex
