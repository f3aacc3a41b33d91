#pragma once
#include "platform/AudioBackend.h"

namespace vex {

// Sound through the page's Web Audio host, which synthesises every named clip.
class WebAudioBackend : public AudioBackend {
public:
    void Play(uint32_t source, std::string_view clip, float volume, bool loop, bool muted) override;
    void PlayOneShot(uint32_t source, std::string_view clip, float volume, bool muted) override;
    void Stop(uint32_t source) override;
    void SetSourceVolume(uint32_t source, float volume, bool muted) override;
    void SetMasterVolume(float volume) override;
    float ClipLength(std::string_view clip) override;
};

}  // namespace vex
