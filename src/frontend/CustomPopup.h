#pragma once

#include "platform/ComponentOf.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace vex {

// The custom value panel: steps the stored "CustomBox" up by five without limit and down by
// five to no less than five.
class CustomPopup : public ComponentOf<CustomPopup> {
public:
    Ref<Text> targetText;

    static constexpr int kStep = 5;
    static constexpr int kLowest = 5;

    void OnEnable() override;
    void ButtonNext();
    void ButtonPrevious();

private:
    void ShowValue();
};

}  // namespace vex
