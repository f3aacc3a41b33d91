/*
 * Keeps an entry's text within its character limit and mirrors it to the label before listeners
 * run.
 */
#include "platform/InputField.h"

#include "platform/GameObject.h"
#include "platform/Text.h"

namespace vex {

namespace {
// Cuts at a character boundary so that a limit never splits a UTF-8 sequence.
std::string Limit(std::string_view s, int limit) {
    if (limit <= 0) return std::string(s);
    size_t i = 0;
    int chars = 0;
    while (i < s.size() && chars < limit) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte counts as one character.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + len > s.size()) break;
        i += len;
        ++chars;
    }
    return std::string(s.substr(0, i));
}
}  // namespace

void InputField::SetText(std::string_view text) {
    std::string t = Limit(text, characterLimit);
    // Compares after the cut: with limit 3, "abcd" over "abc" changes nothing and raises no event.
    if (t == text_) return;
    text_ = std::move(t);
    Show();
    onValueChanged.Invoke(text_);
}

void InputField::Submit(std::string_view text) {
    SetText(text);
    onEndEdit.Invoke(text_);
}

void InputField::Awake() {
    if (!textComponent)
        if (GameObject* t = gameObject()->Find("Text")) textComponent = t->GetComponent<Text>();
    Show();
}

void InputField::Show() {
    if (textComponent) textComponent->text = text_;
}

}  // namespace vex
