#pragma once
#include <string>
#include <string_view>

#include "platform/ComponentOf.h"
#include "platform/Event.h"
#include "platform/Ref.h"

namespace vex {

class Text;

// A text entry. Tapping it makes it the engine's focused field; the host collects the text and
// ends the edit with Engine::SubmitText (tests call Submit directly). The label child (child
// "Text" if textComponent is not set) shows the text.
class InputField : public ComponentOf<InputField> {
public:
    int characterLimit = 0;  // 0 = no limit
    bool interactable = true;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Ref<Text> textComponent;

    const std::string& text() const { return text_; }
    // Applies the character limit; runs onValueChanged when it changes.
    void SetText(std::string_view text);
    // The player typed this and finished: SetText, then onEndEdit.
    void Submit(std::string_view text);

    void Awake() override;

private:
    void Show();
    std::string text_;
};

}  // namespace vex
