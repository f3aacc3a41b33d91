#include "settings/Setting.h"

#include "audio/SoundManager.h"
#include "keys/StoredKeys.h"
#include "platform/Audio.h"
#include "platform/Mathf.h"
#include "platform/Preferences.h"

namespace vex {

void Setting::Start() {
    using K = StoredKeys;
    K::RunFirstRun(K::FirstQuality);
    K::RunFirstRun(K::FirstRenderScale);
    K::RunFirstRun(K::FirstSound);
    K::RunFirstRun(K::FirstSoundSlider);
    K::RunFirstRun(K::FirstMusicSlider);
    const bool soundOn = K::IsSet(Preferences::GetString(K::Sound));
    Audio::SetMasterVolume(soundOn ? Mathf::Clamp01(Preferences::GetFloat(K::SoundSlider)) : 0.0f);
    if (SoundManager::Instance)
        SoundManager::Instance->SetVolumnBackgroundMusic(soundOn ? Mathf::Clamp01(Preferences::GetFloat(K::MusicSlider))
                                                                 : 0.0f);
}

}  // namespace vex
