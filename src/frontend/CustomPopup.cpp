/*
 * Steps a number held only in the preference store, rereading it for the label after each save.
 */
#include "frontend/CustomPopup.h"

#include "audio/SoundManager.h"
#include "keys/StoredKeys.h"
#include "platform/Preferences.h"

namespace vex {

namespace {
void Click() {
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}
}  // namespace

void CustomPopup::OnEnable() { ShowValue(); }

void CustomPopup::ShowValue() {
    if (targetText) targetText->text = std::to_string(Preferences::GetInt(StoredKeys::CustomBox));
}

void CustomPopup::ButtonNext() {
    Preferences::SetInt(StoredKeys::CustomBox, Preferences::GetInt(StoredKeys::CustomBox) + kStep);
    ShowValue();
    Click();
}

void CustomPopup::ButtonPrevious() {
    const int v = Preferences::GetInt(StoredKeys::CustomBox);
    // The result is held at the floor: 12 goes to 7, while 8 would give 3 and becomes 5. A stored
    // 0 also becomes 5.
    Preferences::SetInt(StoredKeys::CustomBox, v - kStep > kLowest ? v - kStep : kLowest);
    ShowValue();
    Click();
}

}  // namespace vex
