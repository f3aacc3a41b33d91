// Screen placement and pointer input: the host queues, the frame hands the queue out.
#include <algorithm>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/InputField.h"
#include "platform/InputRecording.h"
#include "platform/Slider.h"

namespace vex {

void Engine::Resize(int width, int height, float devicePixelRatio) {
    screenWidth_ = width > 0 ? width : 1;
    screenHeight_ = height > 0 ? height : 1;
    dpr_ = devicePixelRatio > 0 ? devicePixelRatio : 1.0f;
    if (recording_ && (screenWidth_ != recording_->width || screenHeight_ != recording_->height ||
                       dpr_ != recording_->devicePixelRatio))
        Write(LogLevel::Warning, "Input recording: the screen is now " + std::to_string(screenWidth_) + " x " +
                                     std::to_string(screenHeight_) +
                                     "; a recording keeps one screen size, so a replay will not follow this change");
}

float Engine::stageScale() const { return std::min(screenWidth_ / kStageWidth, screenHeight_ / kStageHeight); }

Vector2 Engine::ScreenToStage(float x, float y) const {
    float s = stageScale();
    float ox = (screenWidth_ - kStageWidth * s) / 2, oy = (screenHeight_ - kStageHeight * s) / 2;
    return {(x - ox) / s, (y - oy) / s};
}

Vector2 Engine::StageToScreen(Vector2 stage) const {
    float s = stageScale();
    float ox = (screenWidth_ - kStageWidth * s) / 2, oy = (screenHeight_ - kStageHeight * s) / 2;
    return {stage.x * s + ox, stage.y * s + oy};
}

Component* Engine::HitTest(float x, float y) {
    return hitTester_.At(roots_, StageToWorld(ScreenToStage(x, y))).control;
}

void Engine::QueuePointer(PointerInput input) { inputQueue_.push_back(input); }

void Engine::SetInputRecording(InputRecording* recording) { recording_ = recording; }

void Engine::HandText(const TextInput& in) {
    InputField* field = nullptr;
    for (InputField* f : FindObjectsOfType<InputField>())
        if (f->gameObject()->instanceId() == in.fieldObjectId && f->isActiveAndEnabled()) field = f;
    if (!field || !field->interactable) {
        Write(LogLevel::Warning, "Typed text (" + std::to_string(in.text.size()) +
                                     " bytes) was dropped: its input field is gone, hidden or not taking input");
        return;
    }
    if (in.submit) {
        if (focused_.get() == field) focused_ = nullptr;
        field->Submit(in.text);
    } else {
        field->SetText(in.text);
    }
}

void Engine::HandleQueuedInput() {
    if (inputQueue_.empty() && textQueue_.empty()) return;
    inputBatch_.clear();
    inputBatch_.swap(inputQueue_);  // what game code queues now waits for the next frame
    textBatch_.clear();
    textBatch_.swap(textQueue_);
    if (recording_ && !textBatch_.empty())
        Write(LogLevel::Warning, "Input recording: typed text is not recorded, so a replay will not repeat it");
    size_t nextText = 0;
    bool lastDownHolds = false;  // the previous event was a press whose hit still holds
    PointerInput lastDown{};
    for (size_t i = 0; i <= inputBatch_.size(); ++i) {
        // Typed text goes in the order it came among the taps: text committed as a finger came
        // down is in place for that press, and a tap that focused a field comes before its text.
        for (; nextText < textBatch_.size() && textBatch_[nextText].beforePointer <= i; ++nextText) {
            HandText(textBatch_[nextText]);
            lastDownHolds = false;
        }
        if (i == inputBatch_.size()) break;
        const PointerInput& in = inputBatch_[i];
        if (recording_) recording_->inputs.push_back({static_cast<uint32_t>(recording_->frameSeconds.size()), in});
        switch (in.phase) {
            case PointerPhase::Down:
                lastDownHolds = PointerPressed(in.x, in.y);
                lastDown = in;
                break;
            case PointerPhase::Move:
                PointerMoved(in.x, in.y);
                lastDownHolds = false;
                break;
            case PointerPhase::Up:
                // A release right after its press at the same point: no game code ran between,
                // so the press's hit test stands for both (the click rule compares the two).
                PointerReleased(in.x, in.y, lastDownHolds && lastDown.x == in.x && lastDown.y == in.y);
                lastDownHolds = false;
                break;
        }
    }
    inputBatch_.clear();
    textBatch_.clear();
}

bool Engine::PointerPressed(float x, float y) {
    HitTester::Hit hit = hitTester_.At(roots_, StageToWorld(ScreenToStage(x, y)));
    pressed_ = hit.control;
    dragging_ = nullptr;
    if (hit.control != focused_.get()) focused_ = nullptr;
    if (auto* s = dynamic_cast<Slider*>(hit.control)) {
        dragging_ = s;
        s->PointerAt(hit.local.x);  // game code (value listeners) ran: the hit may be stale
        return false;
    }
    return true;
}

void Engine::PointerMoved(float x, float y) {
    auto* s = dynamic_cast<Slider*>(dragging_.get());
    if (!s || !s->isActiveAndEnabled()) return;
    Vector2 l;
    if (HitTester::OntoPlane(s->gameObject()->transform().localToWorldMatrix(), StageToWorld(ScreenToStage(x, y)), l))
        s->PointerAt(l.x);
}

void Engine::PointerReleased(float x, float y, bool pressHitHolds) {
    Component* down = pressed_.get();
    pressed_ = nullptr;
    dragging_ = nullptr;
    // Only buttons and input fields act on a release.
    auto* button = dynamic_cast<Button*>(down);
    auto* field = dynamic_cast<InputField*>(down);
    if (!button && !field) return;
    // The release must hit the control the press hit.
    if (!pressHitHolds && HitTest(x, y) != down) return;
    releasePoint_ = {x, y};
    if (button)
        button->Press();
    else
        focused_ = field;
}

InputField* Engine::focusedInputField() const {
    InputField* f = focused_.get();
    return f && f->isActiveAndEnabled() ? f : nullptr;
}

InputField* Engine::InputFieldAt(float x, float y) {
    auto* field = dynamic_cast<InputField*>(HitTest(x, y));
    return field && field->interactable ? field : nullptr;
}

void Engine::QueueText(uint32_t fieldObjectId, std::string text, bool submit) {
    textQueue_.push_back({fieldObjectId, std::move(text), submit, inputQueue_.size()});
}

void Engine::SubmitText(std::string_view text) {
    if (InputField* f = focusedInputField()) QueueText(f->gameObject()->instanceId(), std::string(text), true);
}

}  // namespace vex
