/*
 * Makes stage objects in layers: Rect creates and places the object, ImageRect and Label put a
 * picture or text on it, and ImageButton adds a Button to a picture. Since they build on each
 * other, a change to Rect reaches every piece made here.
 */
#include "scenes/SceneBuilder.h"

#include <utility>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"

namespace vex {

GameObject* SceneBuilder::Rect(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size) const {
    GameObject* g = engine_.CreateObject(name, parent);
    g->transform().SetAnchoredPosition(pos);
    g->transform().sizeDelta = size;
    return g;
}

GameObject* SceneBuilder::ImageRect(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size,
                                    const std::string& sprite, bool raycast) const {
    GameObject* g = Rect(name, parent, pos, size);
    Image* img = g->AddComponent<Image>();
    img->sprite = sprite;
    img->raycastTarget = raycast;
    return g;
}

Text* SceneBuilder::Label(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size, std::string text,
                          float fontSize) const {
    auto* t = Rect(name, parent, pos, size)->AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    return t;
}

Button* SceneBuilder::ImageButton(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size,
                                  const std::string& sprite) const {
    // A button's picture has to catch presses, so raycast is set here whatever ImageRect's default
    // is.
    return ImageRect(name, parent, pos, size, sprite, true)->AddComponent<Button>();
}

Button* SceneBuilder::ImageButton(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size,
                                  const std::string& sprite, std::string text, float fontSize) const {
    Button* b = ImageButton(name, parent, pos, size, sprite);
    // RewardedAdControls finds the label by the name "Text", so renaming it would leave the label
    // under the status light.
    Label("Text", b->gameObject(), {0, 0}, size, std::move(text), fontSize);
    return b;
}

Image* SceneBuilder::SceneFade(GameObject* parent) const {
    GameObject* fade = Rect("Transtation", parent, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    auto* black = fade->AddComponent<Image>();
    black->color = Color::black();
    // It spans the whole stage, so catching presses would block what lies beneath.
    black->raycastTarget = false;
    return black;
}

}  // namespace vex
