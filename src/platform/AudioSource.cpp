/*
 * Keeps volume, mute and playing state on the component and passes changes to the host backend
 * under the component's instance id. The backend is not asked whether a clip has ended; isPlaying
 * works that out from the start time and clip length.
 */
#include "platform/AudioSource.h"

#include "platform/Engine.h"
#include "platform/Mathf.h"

namespace vex {

void AudioSource::SetVolume(float v) {
    volume_ = Mathf::Clamp01(v);
    // Before the component is attached the value is only stored; Play hands it over later.
    if (gameObject()) engine().audio().SetSourceVolume(instanceId(), volume_, mute_);
}

void AudioSource::SetMute(bool m) {
    mute_ = m;
    if (gameObject()) engine().audio().SetSourceVolume(instanceId(), volume_, mute_);
}

void AudioSource::Play() {
    if (clip.empty() || !gameObject()) return;
    engine().audio().Play(instanceId(), clip, volume_, loop, mute_);
    playing_ = true;
    // Real time, so a time scale of 0 does not stretch the clip's reckoned end.
    startedAt_ = engine().clock().unscaledTime();
    length_ = engine().audio().ClipLength(clip);
}

void AudioSource::PlayOneShot(std::string_view c, float volumeScale) {
    if (c.empty() || !gameObject()) return;
    engine().audio().PlayOneShot(instanceId(), c, Mathf::Clamp01(volume_ * volumeScale), mute_);
}

void AudioSource::Stop() {
    if (!playing_ || !gameObject()) return;
    playing_ = false;
    engine().audio().Stop(instanceId());
}

bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    if (loop || length_ <= 0) return true;
    return engine().clock().unscaledTime() - startedAt_ < length_;
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace vex
