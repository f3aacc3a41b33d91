/*
 * Walks the object tree depth first and flattens it into draw items in stage coordinates plus one
 * shared string table. Build empties both buffers and starts Collect at each root with an identity
 * matrix and full opacity. Collect multiplies its parent's matrix and opacity by the object's own,
 * emits the object's items and passes the results down to the children. List order is paint order,
 * so children land over their parent and later siblings over earlier ones. An inactive or fully
 * transparent object ends the walk for its whole subtree.
 */
#include "platform/DrawListBuilder.h"

#include <cmath>

#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Gradient.h"
#include "platform/Image.h"
#include "platform/Mathf.h"
#include "platform/Text.h"

namespace vex {

void DrawListBuilder::Build(const std::vector<GameObject*>& roots) {
    items_.clear();
    strings_.clear();
    for (GameObject* r : roots) Collect(r, Matrix4x4::identity(), 1.0f, 0);
}

void DrawListBuilder::AddString(const std::string& s, uint32_t& offset, uint32_t& length) {
    // Items keep offsets, not pointers, because the table may move in memory as it grows. Adding
    // "card" and then "Play" to an empty table gives the ranges 0, 4 and 4, 4.
    offset = static_cast<uint32_t>(strings_.size());
    length = static_cast<uint32_t>(s.size());
    strings_ += s;
}

void DrawListBuilder::Collect(GameObject* g, const Matrix4x4& parentWorld, float parentAlpha, uint32_t depth) {
    if (!g->activeInHierarchy_) return;
    Matrix4x4 world = parentWorld * g->transform_.localMatrix();
    float alpha = parentAlpha;
    // Opacity multiplies down the tree: a group at 0.5 inside another at 0.5 draws its content at
    // 0.25. A disabled group counts as 1.
    if (g->group_ && g->group_->enabled()) alpha *= g->group_->alpha;
    if (alpha <= 0) return;
    Image* image = g->image_ && g->image_->enabled() ? g->image_ : nullptr;
    Text* text = g->text_ && g->text_->enabled() ? g->text_ : nullptr;
    Gradient* gradient = g->gradient_ && g->gradient_->enabled() ? g->gradient_ : nullptr;
    if (image || text) {
        Vector2 size = g->transform_.sizeDelta;
        Vector2 centre = Engine::WorldToStage(world.translation());
        Vector3 axisU = world.MultiplyVector({size.x, 0, 0});
        Vector3 axisV = world.MultiplyVector({0, size.y, 0});
        // Value initialization zeroes the flags, gradients and string ranges that one of the two
        // kinds leaves unset.
        DrawItem base{};
        base.objectId = g->instanceId();
        base.x = centre.x;
        base.y = centre.y;
        base.a = axisU.x;
        // World y points up and stage y down, hence the sign. An unturned, unscaled 200 x 100
        // object at the world origin gets a = 200, d = 100, e = 540, f = 960, so its top-left
        // corner (u = v = -0.5) lies at (440, 910).
        base.b = -axisU.y;
        base.c = -axisV.x;  // v runs down the screen: the negative of local up
        base.d = axisV.y;
        base.e = centre.x;
        base.f = centre.y;
        base.width = std::sqrt(base.a * base.a + base.b * base.b);
        // Divided by sizeDelta.y, this gives the vertical scale for labels: a height of 150 from a
        // size of 100 turns font size 40 into 60.
        base.height = std::sqrt(base.c * base.c + base.d * base.d);
        base.rotation = std::atan2(base.b, base.a) * Mathf::Rad2Deg;
        base.fillAmount = 1;
        base.depth = depth;
        if (image) {
            DrawItem it = base;
            it.kind = DrawItem::kImage;
            Color col = image->color;
            it.color[0] = col.r;
            it.color[1] = col.g;
            it.color[2] = col.b;
            it.color[3] = col.a * alpha;
            it.fillAmount = Mathf::Clamp01(image->fillAmount);
            if (gradient) {
                it.flags |= DrawItem::kHasGradient;
                if (gradient->horizontal) it.flags |= DrawItem::kGradientHorizontal;
                const Color& t = gradient->colorTop;
                const Color& b = gradient->colorBottom;
                it.gradientTop[0] = t.r;
                it.gradientTop[1] = t.g;
                it.gradientTop[2] = t.b;
                it.gradientTop[3] = t.a;
                it.gradientBottom[0] = b.r;
                it.gradientBottom[1] = b.g;
                it.gradientBottom[2] = b.b;
                it.gradientBottom[3] = b.a;
            }
            AddString(image->sprite, it.spriteOffset, it.spriteLength);
            if (it.color[3] > 0) items_.push_back(it);
        }
        // Comes after the image so that a label on the same object is painted over it.
        if (text && !text->text.empty()) {
            DrawItem it = base;
            it.kind = DrawItem::kText;
            Color col = text->color;
            it.color[0] = col.r;
            it.color[1] = col.g;
            it.color[2] = col.b;
            it.color[3] = col.a * alpha;
            // A label grows and shrinks with its object, as its rectangle does.
            it.fontSize = size.y > 0 ? text->fontSize * base.height / size.y : text->fontSize;
            it.alignment = static_cast<uint32_t>(text->alignment);
            if (text->bold) it.flags |= DrawItem::kBold;
            AddString(text->text, it.textOffset, it.textLength);
            if (it.color[3] > 0) items_.push_back(it);
        }
    }
    for (GameObject* c : g->children_) Collect(c, world, alpha, depth + 1);
}

}  // namespace vex
