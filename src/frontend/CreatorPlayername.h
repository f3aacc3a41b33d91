#pragma once

#include <string>
#include <string_view>

#include "platform/ComponentOf.h"
#include "platform/InputField.h"
#include "platform/Ref.h"

namespace vex {

// The player-name panel: a new player types a name of 3 to 12 characters, or cancels and gets a
// generated "PLAYER#" name. Lives on the panel object, beside its UIPanel.
class CreatorPlayername : public ComponentOf<CreatorPlayername> {
public:
    Ref<InputField> inputField;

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
