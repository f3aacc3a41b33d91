#pragma once
#include <cstdint>
#include <string_view>

namespace vex {

// The host's sound output. Sources are numbered by the AudioSource component's instance id.
// A muted source still "plays" (silently), so unmuting it later is heard.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts (or restarts) the source's clip.
    virtual void Play(uint32_t source, std::string_view clip, float volume, bool loop, bool muted) = 0;
    // Plays a clip over whatever the source plays; not stopped by Stop.
    virtual void PlayOneShot(uint32_t source, std::string_view clip, float volume, bool muted) = 0;
    virtual void Stop(uint32_t source) = 0;
    virtual void SetSourceVolume(uint32_t source, float volume, bool muted) = 0;
    virtual void SetMasterVolume(float volume) = 0;
    // Seconds, or 0 when unknown (the source then counts as playing until stopped).
    virtual float ClipLength(std::string_view clip) = 0;
};

}  // namespace vex
