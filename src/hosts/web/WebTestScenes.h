#pragma once

namespace vex {

class Engine;

// Scenes that only the browser tests open (?test=1&scene=…): registered after the game's own,
// so the game's build indexes stay as they are.
class WebTestScenes {
public:
    static void Register(Engine& engine);
    // A small panel with one input field, a confirm button that copies the field's text into a
    // label, and a second field: what the phone's text entry is tested on.
    static constexpr const char* kTextEntry = "TestTextEntry";
    // Every league flag with its country's name, and the nine crane and eighteen box skins with
    // their sprite names, at the sizes the panels show them.
    static constexpr const char* kArtSheet = "TestArtSheet";
    // The main menu's store pieces (StorePanels): the more-games panel shown, and buttons that
    // show the cross-promotion popup and the rating prompt.
    static constexpr const char* kStorePanels = "TestStorePanels";
};

}  // namespace vex
