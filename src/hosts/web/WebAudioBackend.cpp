/*
 * Forwards each sound request straight to the page and keeps no state here; sources are known only
 * by the caller's number.
 */
#include "hosts/web/WebAudioBackend.h"

#include "hosts/web/WebImports.h"

namespace vex {

void WebAudioBackend::Play(uint32_t source, std::string_view clip, float volume, bool loop, bool muted) {
    // The clip name crosses as pointer and length, since a string_view need not end in a null;
    // flags become 1 or 0.
    vex_host_audio_play(source, clip.data(), clip.size(), volume, loop ? 1 : 0, muted ? 1 : 0);
}

void WebAudioBackend::PlayOneShot(uint32_t source, std::string_view clip, float volume, bool muted) {
    vex_host_audio_one_shot(source, clip.data(), clip.size(), volume, muted ? 1 : 0);
}

void WebAudioBackend::Stop(uint32_t source) { vex_host_audio_stop(source); }

void WebAudioBackend::SetSourceVolume(uint32_t source, float volume, bool muted) {
    vex_host_audio_source_volume(source, volume, muted ? 1 : 0);
}

void WebAudioBackend::SetMasterVolume(float volume) { vex_host_audio_master_volume(volume); }

float WebAudioBackend::ClipLength(std::string_view clip) {
    return vex_host_audio_clip_length(clip.data(), clip.size());
}

}  // namespace vex
