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
    if (CanvasGroup* cg = g->group_; cg && cg->enabled()) {
        if (!cg->blocksRaycasts) return;
        interactable = interactable && cg->interactable;
    }
    bool target = (g->image_ && g->image_->enabled() && g->image_->raycastTarget) ||
                  (g->text_ && g->text_->enabled() && g->text_->raycastTarget);
    if (!target && g->pointerTarget_)
        for (auto& c : g->components_)
            if (c->enabled() && !c->destroyRequested() && IsControl(c.get())) target = true;
    // Most leaves (labels, decorations) take no press: their matrix is not needed.
    if (!target && g->children_.empty()) return;
    const Matrix4x4 world = parentWorld * g->transform_.localMatrix();
    if (target) candidates_.push_back({g, world, interactable});
    for (GameObject* c : g->children_) Collect(c, world, interactable);
}

namespace {
// The area a rect of this size covers on the stage: the z of the normal its sides span.
float ProjectedArea(const Matrix4x4& world, Vector2 size) {
    const auto& m = world.m;
    return std::fabs((m[0][0] * m[1][1] - m[0][1] * m[1][0]) * size.x * size.y);
}
}  // namespace

bool HitTester::OntoPlane(const Matrix4x4& world, Vector2 point, Vector2& local) {
    const auto& m = world.m;
    // Solving the plane's stage x and y alone leaves out where along z the point lies on it.
    float det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    // det is the z of the plane's normal times the lengths of its axes: a turn of 90 degrees
    // leaves float rounding there, which must still count as edge-on.
    float axisX = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0] + m[2][0] * m[2][0]);
    float axisY = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1] + m[2][1] * m[2][1]);
    if (!(std::fabs(det) > 1e-6f * axisX * axisY)) return false;
    float dx = point.x - m[0][3], dy = point.y - m[1][3];
    local = {(m[1][1] * dx - m[0][1] * dy) / det, (m[0][0] * dy - m[1][0] * dx) / det};
    return true;
}

void HitTester::Gather(const std::vector<GameObject*>& roots) {
    candidates_.clear();
    for (GameObject* r : roots) Collect(r, Matrix4x4::identity(), true);
}

HitTester::Hit HitTester::At(const std::vector<GameObject*>& roots, Vector2 world) {
    ++count_;
    Gather(roots);
    Hit hit = Test(world);
    candidates_.clear();
    return hit;
}

HitTester::Hit HitTester::Test(Vector2 world) const {
    Hit hit;
    for (auto it = candidates_.rbegin(); it != candidates_.rend(); ++it) {
        Vector2 size = it->object->transform_.sizeDelta;
        // Below the painter's cut-off for edge-on items: not drawn, so not in the way either.
        if (ProjectedArea(it->world, size) < 1e-6f) continue;
        Vector2 local;
        if (!OntoPlane(it->world, world, local)) continue;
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
                    // A control edge-on under a child turned back keeps its centre.
                    OntoPlane(g->transform_.localToWorldMatrix(), world, hit.local);
                }
                return hit;
            }
        }
        break;
    }
    return hit;
}

}  // namespace vex
