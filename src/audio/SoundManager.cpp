/*
 * Drives three kinds of sound: music tracks held as children of one object, clicks on the
 * manager's own source, and copies of sound templates that are destroyed after a set time. Awake
 * finds the source and the music holder before it calls PlayBackgroundMusic, which does nothing
 * without a holder. The number of the current track lives in Preferences, so the next and previous
 * buttons store it first and then let PlayBackgroundMusic read it back.
 */
#include "audio/SoundManager.h"

#include "keys/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/Time.h"

namespace vex {

void SoundManager::Awake() {
    if (!ClaimSingleInstance(Instance, true)) return;  // a later scene's copy: the first one stays
    live_ = true;
    audioSource = GetComponent<AudioSource>();
    GameObject* self = gameObject();
    listBackgroundMusic = self->childCount() > 0 ? self->GetChild(0) : nullptr;
    PlayBackgroundMusic();
}

void SoundManager::Update() {
    timeSoundWhoosh += Time::deltaTime();
    // The timer runs freely and a whoosh does not restart it, so two whooshes can be closer than
    // the gate time: one played 0.14 s into a round can be followed about 0.01 s later.
    if (timeSoundWhoosh >= kWhooshGate) {
        isCanPlaySoundWhoosh = true;
        timeSoundWhoosh = 0;
    }
}

void SoundManager::PlayBackgroundMusic() {
    if (!listBackgroundMusic) return;
    const int id = Preferences::GetInt(StoredKeys::IDBackgroundMusic);
    const auto& tracks = listBackgroundMusic->children();
    for (int i = 0; i < static_cast<int>(tracks.size()); ++i) {
        AudioSource* track = tracks[i]->GetComponent<AudioSource>();
        if (!track) continue;
        // A stored number that matches no child stops every track, and the music is silent.
        if (i == id)
            track->Play();
        else
            track->Stop();
    }
}

void SoundManager::SetVolumnBackgroundMusic(float value) {
    if (!listBackgroundMusic) return;
    for (GameObject* child : listBackgroundMusic->children())
        if (AudioSource* track = child->GetComponent<AudioSource>()) track->SetVolume(value);
}

void SoundManager::ButtonNextBackgroundMusic() {
    if (!listBackgroundMusic) return;
    const int n = listBackgroundMusic->childCount();
    // With 3 tracks, track 2 is followed by track 0.
    Preferences::SetInt(StoredKeys::IDBackgroundMusic,
                        NextTrack(Preferences::GetInt(StoredKeys::IDBackgroundMusic), n));
    PlayBackgroundMusic();
}

void SoundManager::ButtonPreviousBackgroundMusic() {
    if (!listBackgroundMusic) return;
    const int n = listBackgroundMusic->childCount();
    // With 3 tracks, track 0 steps back to track 2.
    Preferences::SetInt(StoredKeys::IDBackgroundMusic,
                        PreviousTrack(Preferences::GetInt(StoredKeys::IDBackgroundMusic), n));
    PlayBackgroundMusic();
}

void SoundManager::PlayClickRight() {
    if (!audioSource) return;
    // Both clicks share this one source, so a new click takes over the clip of the one before.
    audioSource->clip = clickRight;
    audioSource->Play();
}

void SoundManager::PlayClickWrong() {
    if (!audioSource) return;
    audioSource->clip = clickWrong;
    audioSource->Play();
}

void SoundManager::Mute() {
    if (audioSource) audioSource->SetMute(true);
}

void SoundManager::Normal() {
    if (audioSource) audioSource->SetMute(false);
}

void SoundManager::CreateSound(const Ref<GameObject>& templ, float lifetime) {
    if (!templ) return;
    GameObject* copy = engine().Instantiate(templ.get());
    if (!copy) return;
    copy->transform().SetPosition(Vector3{});
    copy->transform().SetRotation(Quaternion::identity());
    // The copy is muted before it starts, so a muted manager makes no sound at all.
    if (AudioSource* source = copy->GetComponent<AudioSource>()) {
        // The mute flag is read once, as the copy is made; Mute and Normal do not reach copies
        // already playing.
        if (audioSource && audioSource->mute()) source->SetMute(true);
        if (!source->isPlaying()) source->Play();
    }
    engine().Destroy(copy, lifetime);
}

void SoundManager::PlaySoundChooseColor() { CreateSound(soundChooseColor, 2.0f); }
void SoundManager::PlaySoundEffectCard() { CreateSound(soundEffectCard, 2.0f); }
void SoundManager::PlaySoundFlipCard() { CreateSound(soundFlipCard, 2.0f); }
void SoundManager::PlaySoundImpact() { CreateSound(soundImpact, 2.0f); }
void SoundManager::PlaySoundSpawn() { CreateSound(soundSpawn, 2.0f); }
void SoundManager::PlaySoundMerge() { CreateSound(soundMerge, 2.0f); }

void SoundManager::PlaySoundWhoosh() {
    if (!isCanPlaySoundWhoosh) return;
    CreateSound(soundWhoosh, 2.0f);
    isCanPlaySoundWhoosh = false;
}

void SoundManager::PlaySoundJump() { CreateSound(soundJump, 1.0f); }
void SoundManager::PlaySoundGunHit() { CreateSound(soundGunHit, 1.0f); }
void SoundManager::PlaySoundCoin() { CreateSound(soundCoin, 1.0f); }
void SoundManager::PlaySoundWin() { CreateSound(soundWin, 1.0f); }

}  // namespace vex
