/*
 * Decides whether the name panel shows and stores the name it yields. Awake hides the panel once
 * the first-name mark is set; both OnSubmit and OnCancel set that mark, store a name if one is
 * due, update the menu label and close the panel.
 */
#include "frontend/CreatorPlayername.h"

#include "audio/SoundManager.h"
#include "frontend/MainMenu.h"
#include "frontend/UIPanel.h"
#include "keys/StoredKeys.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/Random.h"

namespace vex {

namespace {
using K = StoredKeys;
}

int CreatorPlayername::Utf16Length(std::string_view utf8) {
    int units = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length, and a stray or cut-off one counts as a single
        // byte. A two-byte "é" adds one unit, a four-byte emoji adds two.
        size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        if (i + len > utf8.size()) len = 1;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

// Checked when the panel is made, not on its first showing: a panel that the menu hides before
// it ever started would otherwise hide itself again the first time the player opens it.
void CreatorPlayername::Awake() { gameObject()->SetActive(!K::IsSet(Preferences::GetString(K::FirstPlayername))); }

void CreatorPlayername::ShowName() {
    if (MainMenu* menu = MainMenu::Instance.get())
        if (menu->namePlayerText) menu->namePlayerText->text = Preferences::GetString(K::NamePlayer);
}

void CreatorPlayername::Close() {
    if (UIPanel* panel = GetComponent<UIPanel>()) panel->ClosePanel();
}

void CreatorPlayername::OnSubmit() {
    // A missing input field reads as an empty name and is refused by the length rule.
    const std::string typed = inputField ? inputField->text() : std::string();
    const int length = Utf16Length(typed);
    if (length < kMinLength || length > kMaxLength) {
        if (SoundManager::Instance) SoundManager::Instance->PlayClickWrong();
        if (ruleText) ruleText->color = kRefusedColor;
        // A refusal stores nothing and leaves the panel open for another try.
        return;
    }
    Preferences::SetString(K::FirstPlayername, std::string(K::kOK));
    Close();
    Preferences::SetString(K::NamePlayer, typed);
    ShowName();
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

void CreatorPlayername::OnCancel() {
    // A name is generated only while the mark is empty, so cancelling later keeps the name already
    // chosen.
    if (K::IsEmpty(Preferences::GetString(K::FirstPlayername))) {
        Preferences::SetString(K::NamePlayer, "PLAYER#" + std::to_string(Random::Range(0, kGeneratedNumbers)));
        ShowName();
        Preferences::SetString(K::FirstPlayername, std::string(K::kOK));
    }
    Close();
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

}  // namespace vex
