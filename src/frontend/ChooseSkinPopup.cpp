/*
 * Keeps the chosen crane and box skins as zero-based numbers in the preference store and redraws
 * from there. An arrow reads the stored number, steps it with wrapping, saves it and then
 * refreshes both this popup and the main menu. Nothing is cached here, so the save must come
 * before the refresh.
 */
#include "frontend/ChooseSkinPopup.h"

#include "frontend/MainMenu.h"
#include "keys/StoredKeys.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Preferences.h"
#include "platform/Text.h"

namespace vex {

namespace {
using K = StoredKeys;

// Returns null when a level of the path is missing, which lets ShowArea skip that part of the
// layout.
GameObject* ChildAt(GameObject* g, std::initializer_list<int> path) {
    for (int i : path) {
        if (!g || i >= g->childCount()) return nullptr;
        g = g->GetChild(i);
    }
    return g;
}

// Does nothing when no main menu exists.
void UpdateMenu() {
    if (MainMenu* menu = MainMenu::Instance.get()) menu->UpdateMainMenuUI();
}
}  // namespace

void ChooseSkinPopup::OnEnable() { UpdateUI(); }

GameObject* ChooseSkinPopup::Area(int index) const { return ChildAt(gameObject(), {1, index}); }

void ChooseSkinPopup::ShowArea(GameObject* area, const std::vector<std::string>& sprites, int id, const char* caption) {
    // An id outside the sprite list keeps the previous picture, though the caption below still
    // changes. Captions count from one, so id 0 reads "CRANE #1".
    if (Image* img = ChildAt(area, {0, 0, 0}) ? ChildAt(area, {0, 0, 0})->GetComponent<Image>() : nullptr)
        if (id >= 0 && id < static_cast<int>(sprites.size())) img->sprite = sprites[static_cast<size_t>(id)];
    if (Text* label = ChildAt(area, {1, 4, 1}) ? ChildAt(area, {1, 4, 1})->GetComponent<Text>() : nullptr)
        label->text = caption + std::to_string(id + 1);
}

void ChooseSkinPopup::UpdateUI() {
    const int c = Preferences::GetInt(K::CurrentIDCrane);
    const int b = Preferences::GetInt(K::CurrentIDBox);
    ShowArea(Area(3), listCraneSprite, c, "CRANE #");
    ShowArea(Area(4), listBoxSprite, b, "BOX #");
    UpdateMenu();
}

void ChooseSkinPopup::AfterArrow() {
    UpdateUI();
    UpdateMenu();
}

void ChooseSkinPopup::ButtonNextCrane() {
    const int c = Preferences::GetInt(K::CurrentIDCrane);
    // Wraps at the top: 7 goes to 8, and 8 goes to 0.
    Preferences::SetInt(K::CurrentIDCrane, c + 1 > kCraneSkins - 1 ? 0 : c + 1);
    AfterArrow();
}

void ChooseSkinPopup::ButtonPreviousCrane() {
    const int c = Preferences::GetInt(K::CurrentIDCrane);
    // Wraps at the bottom: 0 goes to 8.
    Preferences::SetInt(K::CurrentIDCrane, c - 1 < 0 ? kCraneSkins - 1 : c - 1);
    AfterArrow();
}

void ChooseSkinPopup::ButtonNextBox() {
    const int b = Preferences::GetInt(K::CurrentIDBox);
    Preferences::SetInt(K::CurrentIDBox, b + 1 > kBoxSkins - 1 ? 0 : b + 1);
    AfterArrow();
}

void ChooseSkinPopup::ButtonPreviousBox() {
    const int b = Preferences::GetInt(K::CurrentIDBox);
    Preferences::SetInt(K::CurrentIDBox, b - 1 < 0 ? kBoxSkins - 1 : b - 1);
    AfterArrow();
}

}  // namespace vex
