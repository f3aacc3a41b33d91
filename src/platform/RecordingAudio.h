#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/AudioBackend.h"

namespace vex {

class Clock;

// Audio backend that plays nothing and records what was asked, with the game time of each
// request (the headless host's audio; the engine's default).
class RecordingAudio : public AudioBackend {
public:
    enum class Kind { Play, OneShot, Stop, Volume };
    struct Event {
        Kind kind;
        uint32_t source;
        std::string clip;
        float volume;
        bool loop;
        bool muted;
        double time;  // game seconds
    };

    explicit RecordingAudio(const Clock* clock = nullptr) : clock_(clock) {}
    void SetClock(const Clock* clock) { clock_ = clock; }

    void Play(uint32_t source, std::string_view clip, float volume, bool loop, bool muted) override;
    void PlayOneShot(uint32_t source, std::string_view clip, float volume, bool muted) override;
    void Stop(uint32_t source) override;
    void SetSourceVolume(uint32_t source, float volume, bool muted) override;
    void SetMasterVolume(float volume) override { masterVolume_ = volume; }
    float ClipLength(std::string_view clip) override;

    // Clip lengths for isPlaying (default 1 s).
    void SetClipLength(const std::string& clip, float seconds) { lengths_[clip] = seconds; }
    float defaultClipLength = 1.0f;

    const std::vector<Event>& events() const { return events_; }
    // Play and one-shot events of this clip.
    std::vector<Event> Played(std::string_view clip) const;
    int CountPlayed(std::string_view clip) const;
    float masterVolume() const { return masterVolume_; }
    void Clear() { events_.clear(); }

private:
    double Now() const;
    const Clock* clock_;
    std::vector<Event> events_;
    std::map<std::string, float, std::less<>> lengths_;
    float masterVolume_ = 1.0f;
};

}  // namespace vex
