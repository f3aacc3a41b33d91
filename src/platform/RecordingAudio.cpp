/*
 * Turns each audio request into a timestamped event in one list, in call order. Played and
 * CountPlayed filter that list by clip, while clip lengths come from a separate table.
 */
#include "platform/RecordingAudio.h"

#include "platform/Clock.h"

namespace vex {

// Without a clock, events are stamped 0.
double RecordingAudio::Now() const { return clock_ ? clock_->time() : 0.0; }

void RecordingAudio::Play(uint32_t source, std::string_view clip, float volume, bool loop, bool muted) {
    // Muted requests are recorded like others, so Played and CountPlayed include them.
    events_.push_back({Kind::Play, source, std::string(clip), volume, loop, muted, Now()});
}

void RecordingAudio::PlayOneShot(uint32_t source, std::string_view clip, float volume, bool muted) {
    events_.push_back({Kind::OneShot, source, std::string(clip), volume, false, muted, Now()});
}

void RecordingAudio::Stop(uint32_t source) { events_.push_back({Kind::Stop, source, {}, 0, false, false, Now()}); }

void RecordingAudio::SetSourceVolume(uint32_t source, float volume, bool muted) {
    events_.push_back({Kind::Volume, source, {}, volume, false, muted, Now()});
}

float RecordingAudio::ClipLength(std::string_view clip) {
    // A clip with no length set gets the current defaultClipLength.
    auto it = lengths_.find(clip);
    return it == lengths_.end() ? defaultClipLength : it->second;
}

std::vector<RecordingAudio::Event> RecordingAudio::Played(std::string_view clip) const {
    std::vector<Event> out;
    // Stop and volume events carry an empty clip name; the kind check keeps them out even if the
    // clip asked for is empty.
    for (auto& e : events_)
        if ((e.kind == Kind::Play || e.kind == Kind::OneShot) && e.clip == clip) out.push_back(e);
    return out;
}

int RecordingAudio::CountPlayed(std::string_view clip) const { return static_cast<int>(Played(clip).size()); }

}  // namespace vex
