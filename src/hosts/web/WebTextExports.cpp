// The phone's text entry: the page lays an HTML input over the engine's input field (a canvas
// cannot open a phone's keyboard or take a paste) and hands what is typed to the field.
// The page asks which field a tap reaches inside its touch event, where a phone lets it open
// the keyboard; the text it hands back only queues, like pointer input.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "hosts/web/WebHost.h"
#include "platform/GameObject.h"
#include "platform/InputField.h"
#include "platform/Text.h"
#include "platform/Transform.h"

#define VEX_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

std::string g_info;
std::string g_buffer;

uint32_t IdOf(const vex::InputField* f) { return f ? f->gameObject()->instanceId() : 0; }

// The field of this object if it takes input now.
vex::InputField* FieldById(vex::Engine& engine, uint32_t id) {
    for (vex::InputField* f : engine.FindObjectsOfType<vex::InputField>())
        if (IdOf(f) == id && f->interactable) return f;
    return nullptr;
}

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    out += '"';
}

}  // namespace

// The object id of the input field a tap at this screen point (device pixels) would focus, 0 for none.
VEX_EXPORT("vex_input_field_at") uint32_t vex_input_field_at(float x, float y) {
    vex::WebHost* host = vex::ActiveWebHost();
    if (!host) return 0;
    host->engine().MakeCurrent();
    return IdOf(host->engine().InputFieldAt(x, y));
}

// The object id of the field the player tapped last, 0 for none.
VEX_EXPORT("vex_input_field_focused") uint32_t vex_input_field_focused() {
    vex::WebHost* host = vex::ActiveWebHost();
    if (!host) return 0;
    host->engine().MakeCurrent();
    vex::InputField* f = host->engine().focusedInputField();
    return f && f->interactable ? IdOf(f) : 0;
}

// Where the field lies and what it holds, as JSON (stage units, the draw list's quad:
// {"id":…,"quad":[a,b,c,d,e,f],"text":"…","limit":N,"fontSize":F}); returns its length, 0 when
// the field no longer takes input (gone, hidden or not interactable). Read it at vex_input_field_json.
VEX_EXPORT("vex_input_field_info") uint32_t vex_input_field_info(uint32_t id) {
    vex::WebHost* host = vex::ActiveWebHost();
    g_info.clear();
    if (!host) return 0;
    vex::Engine& engine = host->engine();
    engine.MakeCurrent();
    vex::InputField* f = FieldById(engine, id);
    if (!f) return 0;
    const vex::Transform& t = f->gameObject()->transform();
    vex::Matrix4x4 world = t.localToWorldMatrix();
    vex::Vector2 centre = vex::Engine::WorldToStage(world.translation());
    vex::Vector3 u = world.MultiplyVector({t.sizeDelta.x, 0, 0});
    vex::Vector3 v = world.MultiplyVector({0, t.sizeDelta.y, 0});
    float fontSize = 0;
    if (const vex::Text* label = f->textComponent.get()) {
        const vex::Transform& lt = label->gameObject()->transform();
        float h = lt.sizeDelta.y, worldH = lt.localToWorldMatrix().MultiplyVector({0, h, 0}).magnitude();
        fontSize = h > 0 ? label->fontSize * worldH / h : label->fontSize;
    }
    char nums[200];
    std::snprintf(nums, sizeof nums,
                  "{\"id\":%u,\"quad\":[%.2f,%.2f,%.2f,%.2f,%.2f,%.2f],\"limit\":%d,\"fontSize\":%.2f,\"text\":", id,
                  u.x, -u.y, -v.x, v.y, centre.x, centre.y, f->characterLimit, fontSize);
    g_info = nums;
    AppendJsonString(g_info, f->text());
    g_info += '}';
    return static_cast<uint32_t>(g_info.size());
}

VEX_EXPORT("vex_input_field_json") uintptr_t vex_input_field_json() {
    return reinterpret_cast<uintptr_t>(g_info.data());
}

// Bytes the page writes typed text into before vex_text_input; valid until the next call.
VEX_EXPORT("vex_text_buffer") uintptr_t vex_text_buffer(uint32_t size) {
    g_buffer.assign(size, '\0');
    return reinterpret_cast<uintptr_t>(g_buffer.data());
}

// The text now in the page's input for the field of this object (UTF-8); submit 1 ends the edit.
// It only queues: the next frame hands it to the field first.
VEX_EXPORT("vex_text_input") void vex_text_input(uint32_t id, const char* text, uint32_t length, int32_t submit) {
    vex::WebHost* host = vex::ActiveWebHost();
    if (!host) return;
    host->engine().MakeCurrent();
    host->engine().QueueText(id, std::string(text, length), submit != 0);
}
