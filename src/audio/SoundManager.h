#pragma once

#include <string>

#include "platform/AudioSource.h"
#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/EngineRef.h"
#include "platform/Ref.h"

namespace vex {

// Plays the background music and every sound of the game. One manager lives for the whole run:
// the first one made becomes Instance and survives scene loads; a later scene's copy removes
// itself at once. Every other part asks for a sound by name through Instance.
//
// Scene content (see SceneControllers): the manager's first child is the music holder, whose
// children each hold one looping AudioSource; the sound templates hold an AudioSource that does
// not play when made: the manager mutes a copy first when it is muted, then starts it.
class SoundManager : public ComponentOf<SoundManager> {
public:
    static inline EngineRef<SoundManager> Instance;

    // Sound object templates, one per game sound.
    Ref<GameObject> soundGunHit, soundJump, soundCoin, soundWin, soundMerge, soundSpawn, soundImpact, soundWhoosh,
        soundChooseColor, soundFlipCard, soundEffectCard;
    // The manager's own source (interface clicks); its mute flag is the manager's mute state.
    Ref<AudioSource> audioSource;
    std::string clickRight = "clickRight";
    std::string clickWrong = "clickWrong";
    // The music holder: the manager's first child.
    Ref<GameObject> listBackgroundMusic;
    bool isCanPlaySoundWhoosh = true;
    float timeSoundWhoosh = 0;

    // Seconds between two openings of the whoosh gate.
    static constexpr float kWhooshGate = 0.15f;

    void Awake() override;
    void Update() override;

    void PlayBackgroundMusic();
    void SetVolumnBackgroundMusic(float value);
    void ButtonNextBackgroundMusic();
    void ButtonPreviousBackgroundMusic();

    void PlayClickRight();
    void PlayClickWrong();
    void Mute();
    void Normal();

    // Lifetime 2 s.
    void PlaySoundChooseColor();
    void PlaySoundEffectCard();
    void PlaySoundFlipCard();
    void PlaySoundImpact();
    void PlaySoundSpawn();
    void PlaySoundMerge();
    // Only through an open gate, which it closes; lifetime 2 s.
    void PlaySoundWhoosh();
    // Lifetime 1 s.
    void PlaySoundJump();
    void PlaySoundGunHit();
    void PlaySoundCoin();
    void PlaySoundWin();

    // Track stepping with n tracks from index i (wrapping at both ends).
    static int NextTrack(int i, int n) { return i + 1 > n - 1 ? 0 : i + 1; }
    static int PreviousTrack(int i, int n) { return i - 1 < 0 ? n - 1 : i - 1; }

private:
    void CreateSound(const Ref<GameObject>& templ, float lifetime);
    bool live_ = false;  // false on a second copy that removed itself
};

}  // namespace vex
