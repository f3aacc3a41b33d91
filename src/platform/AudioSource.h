#pragma once
#include <string>
#include <string_view>

#include "platform/ComponentOf.h"

namespace vex {

// Plays named clips through the host's audio backend (the web host synthesises them).
class AudioSource : public ComponentOf<AudioSource> {
public:
    std::string clip;
    bool loop = false;
    bool playOnAwake = false;

    float volume() const { return volume_; }
    void SetVolume(float v);
    bool mute() const { return mute_; }
    void SetMute(bool m);

    void Play();
    void PlayOneShot(std::string_view clip, float volumeScale = 1.0f);
    void Stop();
    // Playing its clip: looping until stopped, otherwise for the clip's length (unknown
    // lengths count as playing until stopped).
    bool isPlaying() const;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    float volume_ = 1.0f;
    bool mute_ = false;
    bool playing_ = false;
    double startedAt_ = 0;  // real seconds
    float length_ = 0;
};

}  // namespace vex
