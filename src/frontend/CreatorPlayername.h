#pragma once

#include <string>
#include <string_view>

#include "platform/ComponentOf.h"
#include "platform/InputField.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace vex {

// The player-name panel: a new player types a name of 3 to 12 characters, or cancels and gets a
// generated "PLAYER#" name. Lives on the panel object, beside its UIPanel.
class CreatorPlayername : public ComponentOf<CreatorPlayername> {
public:
    Ref<InputField> inputField;
    // The panel's line that states the length rule; it turns red when a name is refused, for a
    // player who does not hear the refusal.
    Ref<Text> ruleText;
    static constexpr Color kRefusedColor{1, 0.36f, 0.42f, 1};

    static constexpr int kMinLength = 3;
    static constexpr int kMaxLength = 12;
    static constexpr int kGeneratedNumbers = 100000;  // "PLAYER#0" .. "PLAYER#99999"

    void Awake() override;
    void OnSubmit();
    void OnCancel();

    // Length in UTF-16 code units of UTF-8 text, as the name rule counts (a character outside
    // the basic plane counts two; a malformed byte counts one).
    static int Utf16Length(std::string_view utf8);

private:
    void ShowName();
    void Close();
};

}  // namespace vex
