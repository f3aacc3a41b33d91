#pragma once
#include <cstdint>

// Functions the JavaScript host gives the module (import module "vex_host"). Strings cross as
// pointer and byte length into the module's memory.
#define VEX_HOST_IMPORT(name) __attribute__((import_module("vex_host"), import_name(name)))

extern "C" {
VEX_HOST_IMPORT("log") void vex_host_log(int level, const char* text, uint32_t length);

VEX_HOST_IMPORT("pref_get_int") int32_t vex_host_pref_get_int(const char* key, uint32_t keyLength, int32_t fallback);
VEX_HOST_IMPORT("pref_get_float") float vex_host_pref_get_float(const char* key, uint32_t keyLength, float fallback);
// Copies up to capacity bytes and returns the value's full length, or -1 when the key holds no string.
VEX_HOST_IMPORT("pref_get_string")
int32_t vex_host_pref_get_string(const char* key, uint32_t keyLength, char* out, uint32_t capacity);
VEX_HOST_IMPORT("pref_set_int") void vex_host_pref_set_int(const char* key, uint32_t keyLength, int32_t value);
VEX_HOST_IMPORT("pref_set_float") void vex_host_pref_set_float(const char* key, uint32_t keyLength, float value);
VEX_HOST_IMPORT("pref_set_string")
void vex_host_pref_set_string(const char* key, uint32_t keyLength, const char* value, uint32_t valueLength);
VEX_HOST_IMPORT("pref_has") int32_t vex_host_pref_has(const char* key, uint32_t keyLength);
VEX_HOST_IMPORT("pref_delete") void vex_host_pref_delete(const char* key, uint32_t keyLength);
VEX_HOST_IMPORT("pref_delete_all") void vex_host_pref_delete_all();

VEX_HOST_IMPORT("audio_play")
void vex_host_audio_play(uint32_t source, const char* clip, uint32_t clipLength, float volume, int32_t loop,
                         int32_t muted);
VEX_HOST_IMPORT("audio_one_shot")
void vex_host_audio_one_shot(uint32_t source, const char* clip, uint32_t clipLength, float volume, int32_t muted);
VEX_HOST_IMPORT("audio_stop") void vex_host_audio_stop(uint32_t source);
VEX_HOST_IMPORT("audio_source_volume") void vex_host_audio_source_volume(uint32_t source, float volume, int32_t muted);
VEX_HOST_IMPORT("audio_master_volume") void vex_host_audio_master_volume(float volume);
VEX_HOST_IMPORT("audio_clip_length") float vex_host_audio_clip_length(const char* clip, uint32_t clipLength);

// Graphics options (WebRendererSettings); the page applies each at its next paint.
VEX_HOST_IMPORT("renderer_quality") void vex_host_renderer_quality(int32_t level);
VEX_HOST_IMPORT("renderer_effect") void vex_host_renderer_effect(const char* name, uint32_t length, int32_t enabled);
VEX_HOST_IMPORT("renderer_render_scale") void vex_host_renderer_render_scale(float scale);
VEX_HOST_IMPORT("renderer_upscaler_preset") void vex_host_renderer_upscaler_preset(int32_t preset);
VEX_HOST_IMPORT("renderer_sharpness") void vex_host_renderer_sharpness(float sharpness);
VEX_HOST_IMPORT("renderer_upscale_factor") void vex_host_renderer_upscale_factor(float factor);
VEX_HOST_IMPORT("renderer_colour_symbols") void vex_host_renderer_colour_symbols(int32_t on);
// 1 when the page shows the table through its plain canvas upscale (no colour effects).
VEX_HOST_IMPORT("renderer_plain") int32_t vex_host_renderer_plain();

VEX_HOST_IMPORT("open_url") void vex_host_open_url(const char* url, uint32_t length);
VEX_HOST_IMPORT("copy_text") void vex_host_copy_text(const char* text, uint32_t length);

// The page's WebSocket to the room server (js/socket.js). `socket` numbers the connection: the page
// tags what it hands back with it, so that nothing of a closed one is taken for the next.
VEX_HOST_IMPORT("ws_open") void vex_host_ws_open(uint32_t socket);
// Opens a socket to another server (a move in a cluster); the page opens only ws:// and wss://.
VEX_HOST_IMPORT("ws_open_url") void vex_host_ws_open_url(uint32_t socket, const char* url, uint32_t length);
VEX_HOST_IMPORT("ws_send") void vex_host_ws_send(uint32_t socket, const char* bytes, uint32_t length);
VEX_HOST_IMPORT("ws_close") void vex_host_ws_close(uint32_t socket);
// The page's house-advertising client; answers come back through vex_ads_loaded and vex_ads_event.
VEX_HOST_IMPORT("ads_init") void vex_host_ads_init();
VEX_HOST_IMPORT("ads_load") void vex_host_ads_load(uint32_t request, const char* unit, uint32_t unitLength);
VEX_HOST_IMPORT("ads_can_show") int32_t vex_host_ads_can_show(uint32_t ad);
// rewarded 0: the showing grants nothing (no reward callback), and the page says none.
VEX_HOST_IMPORT("ads_show") void vex_host_ads_show(uint32_t ad, int32_t rewarded);
VEX_HOST_IMPORT("ads_destroy") void vex_host_ads_destroy(uint32_t ad);
}

#undef VEX_HOST_IMPORT
