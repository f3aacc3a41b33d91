#pragma once

#include <string>
#include <vector>

#include "platform/ComponentOf.h"

namespace vex {

class GameObject;

// The skin chooser: steps through the numbered crane and box skins with wrapping arrows. The
// layout below its object is fixed: child 1 holds the crane area (its child 3) and the box area
// (its child 4); in each area the skin image is child 0/0/0 and the caption child 1/4/1.
class ChooseSkinPopup : public ComponentOf<ChooseSkinPopup> {
public:
    std::vector<std::string> listCraneSprite;  // 9 sprites, skins 0..8
    std::vector<std::string> listBoxSprite;    // 18 sprites, skins 0..17

    static constexpr int kCraneSkins = 9;
    static constexpr int kBoxSkins = 18;

    void OnEnable() override;

    void ButtonNextCrane();
    void ButtonPreviousCrane();
    void ButtonNextBox();
    void ButtonPreviousBox();
    void UpdateUI();

private:
    GameObject* Area(int index) const;
    void ShowArea(GameObject* area, const std::vector<std::string>& sprites, int id, const char* caption);
    void AfterArrow();
};

}  // namespace vex
