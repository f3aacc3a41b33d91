/*
 * Builds three scenes in code for the browser tests and registers their builder functions with the
 * engine by name. Each builder lays out a full-stage canvas and hangs its pieces below it. Click
 * handlers outlive the builder that adds them, so they hold Ref handles by value and test them
 * before use.
 */
#include "hosts/web/WebTestScenes.h"

#include <string>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Text.h"
#include "scenes/SceneBuilder.h"
#include "scenes/SceneControllers.h"
#include "scenes/StorePanels.h"

namespace vex {

namespace {

// The label is a child of the field's image and becomes its textComponent, through which
// vex_input_field_info also works out the font size it reports to the page. The limit of 12
// characters is reported there too.
InputField* Field(const SceneBuilder& make, GameObject* parent, const char* name, Vector2 pos) {
    GameObject* g = make.ImageRect(name, parent, pos, {760, 130}, "button", true);
    Text* label = make.Label("Text", g, {0, 0}, {700, 110}, "", 56);
    label->color = Color::black();
    auto* field = g->AddComponent<InputField>();
    field->textComponent = label;
    field->characterLimit = 12;
    return field;
}

void BuildTextEntry(Engine& e) {
    const SceneBuilder make(e);
    GameObject* canvas =
        make.ImageRect("Canvas", nullptr, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight}, "menu-background");
    GameObject* panel = make.ImageRect("Panel", canvas, {0, 200}, {900, 900}, "panel-window");
    make.Label("Title", panel, {0, 330}, {800, 90}, "YOUR NAME", 64)->bold = true;
    InputField* name = Field(make, panel, "InputName", {0, 140});
    Field(make, panel, "InputCode", {0, -40});
    Text* result = make.Label("Result", panel, {0, -190}, {800, 80}, "", 50);
    Button* ok = make.ImageButton("Ok", panel, {0, -330}, {400, 140}, "button-play", "OK", 60);
    Ref<InputField> nameRef = name;
    Ref<Text> resultRef = result;
    // The brackets make the exact text visible, even when it is empty or has spaces at its ends:
    // "ANNA" gives "[ANNA]" and an empty field gives "[]".
    ok->onClick.AddListener([nameRef, resultRef] {
        if (nameRef && resultRef) resultRef->text = "[" + nameRef->text() + "]";
    });
}

void BuildArtSheet(Engine& e) {
    const SceneBuilder make(e);
    GameObject* canvas =
        make.ImageRect("Canvas", nullptr, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight}, "menu-background");
    const auto countries = SceneControllers::Countries();
    // Flags: six to a row, 120 units with the name under each.
    for (size_t i = 0; i < countries.size(); ++i) {
        // The column is the remainder and the row the whole quotient, divided as integers before
        // the cast. Flag 7 lands in column 1 of row 1, at x = -270, y = 670.
        float x = -450.0f + 180.0f * static_cast<float>(i % 6), y = 860.0f - 190.0f * static_cast<float>(i / 6);
        GameObject* flag = make.ImageRect("Flag" + std::to_string(i), canvas, {x, y}, {120, 120}, countries[i].second);
        make.Label("Name", flag, {0, -82}, {176, 40}, countries[i].first, 26);
    }
    // Skins: cranes in a row of nine (two rows), boxes in rows of six, with their numbers.
    auto skin = [&](const std::string& sprite, const std::string& caption, Vector2 pos, float size) {
        // The caption's centre sits 22 units below the image's lower edge, so a size of 170 puts
        // it at -107.
        GameObject* g = make.ImageRect(sprite, canvas, pos, {size, size}, sprite);
        make.Label("Caption", g, {0, -size / 2 - 22}, {size + 40, 36}, caption, 28);
    };
    // Five cranes fill the first row and four the second: index 5 starts the second at x = -440, y
    // = -190. Captions count from 1, sprite names from 0.
    for (int i = 0; i < 9; ++i)
        skin("skin/crane/" + std::to_string(i), "CRANE #" + std::to_string(i + 1),
             {-440.0f + 220.0f * static_cast<float>(i % 5), 40.0f - 230.0f * static_cast<float>(i / 5)}, 170);
    // Three rows of six; the last box, index 17, lies at x = 450, y = -820.
    for (int i = 0; i < 18; ++i)
        skin("skin/box/" + std::to_string(i), "BOX #" + std::to_string(i + 1),
             {-450.0f + 180.0f * static_cast<float>(i % 6), -440.0f - 190.0f * static_cast<float>(i / 6)}, 140);
}

void BuildStorePanels(Engine& e) {
    const SceneBuilder make(e);
    GameObject* canvas =
        make.ImageRect("Canvas", nullptr, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight}, "menu-background");
    Button* popup = make.ImageButton("ShowPopup", canvas, {-270, -860}, {480, 140}, "button", "POPUP", 48);
    Button* rate = make.ImageButton("ShowRate", canvas, {270, -860}, {480, 140}, "button", "RATE PROMPT", 48);
    StorePanels::Built built = StorePanels::Build(e, canvas);
    Ref<GameObject> popupRef = built.popupAds, rateRef = built.panelRateGame;
    popup->onClick.AddListener([popupRef] {
        if (popupRef) popupRef->SetActive(true);
    });
    rate->onClick.AddListener([rateRef] {
        if (rateRef) rateRef->SetActive(true);
    });
    // The more-games panel is activated at once, while the popup and the rating prompt wait for
    // their buttons.
    built.panelMoreGame->SetActive(true);
}

}  // namespace

// Called from vex_test_hooks_enable, which returns early once the hooks are on, so one host gets
// these scenes once.
void WebTestScenes::Register(Engine& engine) {
    engine.RegisterScene(kTextEntry, BuildTextEntry);
    engine.RegisterScene(kArtSheet, BuildArtSheet);
    engine.RegisterScene(kStorePanels, BuildStorePanels);
}

}  // namespace vex
