#include "platform/HitTester.h"

#include <cmath>

#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Slider.h"
#include "platform/Text.h"

namespace vex {

namespace {
bool IsControl(Component* p) {
    return dynamic_cast<Button*>(p) || dynamic_cast<Slider*>(p) || dynamic_cast<InputField*>(p);
}
}  // namespace

void HitTester::Collect(GameObject* g, const Matrix4x4& parentWorld, bool interactable) {
    if (!g->activeInHierarchy_) return;
    Matrix4x4 world = parentWorld * g->transform_.localMatrix();
    if (CanvasGroup* cg = g->group_; cg && cg->enabled()) {
        if (!cg->blocksRaycasts) return;
        interactable = interactable && cg->interactable;
    }
    bool target = (g->image_ && g->image_->enabled() && g->image_->raycastTarget) ||
                  (g->text_ && g->text_->enabled() && g->text_->raycastTarget);
    if (!target && g->pointerTarget_)
        for (auto& c : g->components_)
            if (c->enabled() && !c->destroyRequested() && IsControl(c.get())) target = true;
    if (target) candidates_.push_back({g, world, interactable});
    for (GameObject* c : g->children_) Collect(c, world, interactable);
}

HitTester::Hit HitTester::At(const std::vector<GameObject*>& roots, Vector2 world) {
    ++count_;
    candidates_.clear();
    for (GameObject* r : roots) Collect(r, Matrix4x4::identity(), true);
    Hit hit;
    for (auto it = candidates_.rbegin(); it != candidates_.rend(); ++it) {
        Vector3 local = it->world.inverse().MultiplyPoint({world.x, world.y, 0});
        Vector2 size = it->object->transform_.sizeDelta;
        if (std::fabs(local.x) > size.x / 2 || std::fabs(local.y) > size.y / 2) continue;
        // The topmost hit takes the press; it goes to the control it belongs to, if any.
        for (GameObject* g = it->object; g; g = g->parent_) {
            for (auto& c : g->components_) {
                if (!c->isActiveAndEnabled()) continue;
                Component* p = c.get();
                bool ok = it->interactable;
                if (auto* b = dynamic_cast<Button*>(p))
                    ok = ok && b->interactable;
                else if (auto* s = dynamic_cast<Slider*>(p))
                    ok = ok && s->interactable;
                else if (auto* f = dynamic_cast<InputField*>(p))
                    ok = ok && f->interactable;
                else
                    continue;
                if (ok) {
                    hit.control = p;
                    hit.local = g->transform_.worldToLocalMatrix().MultiplyPoint({world.x, world.y, 0}).xy();
                }
                candidates_.clear();
                return hit;
            }
        }
        break;
    }
    candidates_.clear();
    return hit;
}

}  // namespace vex
