#pragma once

#include <string>

#include "platform/Vector2.h"

namespace vex {

class Button;
class Engine;
class GameObject;
class Image;
class Text;

// Makes the plain pieces the scene builders lay out on the 1080 x 1920 reference stage:
// rectangles, pictures, labels, buttons and the scene fade. Positions are anchored positions
// in the parent.
class SceneBuilder {
public:
    // The least font size of a label on the stage: 11 CSS pixels in capitals on a phone 360
    // CSS pixels wide, where the stage is drawn at a third of its size.
    static constexpr float kLeastText = 46.5f;

    explicit SceneBuilder(Engine& engine) : engine_(engine) {}

    // An empty rectangle.
    GameObject* Rect(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size) const;
    // A rectangle with an image of `sprite`; it catches presses only when `raycast` is set.
    GameObject* ImageRect(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size,
                          const std::string& sprite, bool raycast = false) const;
    // A rectangle with a label.
    Text* Label(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size, std::string text,
                float fontSize) const;
    // A rectangle with an image of `sprite` and a button.
    Button* ImageButton(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size,
                        const std::string& sprite) const;
    // The same with a label child "Text" over the whole button.
    Button* ImageButton(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size,
                        const std::string& sprite, std::string text, float fontSize) const;
    // The scene fade "Transtation": black over the whole stage, letting presses through.
    Image* SceneFade(GameObject* parent) const;

private:
    Engine& engine_;
};

}  // namespace vex
