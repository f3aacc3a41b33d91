#include "hosts/web/WebTestScenes.h"

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Text.h"
#include "scenes/SceneBuilder.h"

namespace vex {

namespace {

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
    ok->onClick.AddListener([nameRef, resultRef] {
        if (nameRef && resultRef) resultRef->text = "[" + nameRef->text() + "]";
    });
}

}  // namespace

void WebTestScenes::Register(Engine& engine) { engine.RegisterScene(kTextEntry, BuildTextEntry); }

}  // namespace vex
