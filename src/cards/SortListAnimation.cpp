#include "cards/SortListAnimation.h"

#include "cards/GameplayManager.h"
#include "platform/Engine.h"
#include "platform/Mathf.h"

namespace vex {

float SortListAnimation::SpacingFor(int n, float o) {
    float f = Mathf::Clamp01((static_cast<float>(n) - 6.0f) / 10.0f);
    return o + (o / 1.85f - o) * f;
}

void SortListAnimation::Execute() {
    GameObject* area = gameObject();
    if (!area) return;
    // Children whose destruction is due are on their way out this frame: leave them out.
    list.clear();
    for (GameObject* child : area->children())
        if (!child->destroyRequested()) list.emplace_back(child);
    float o = GameplayManager::Instance ? GameplayManager::Instance->originDistance : distance;
    distance = SpacingFor(static_cast<int>(list.size()), o);
    StopExecute();
    if (isActiveAndEnabled()) c1 = StartRoutine(HandleExecute());
}

void SortListAnimation::StopExecute() { StopRoutine(&c1); }

Routine SortListAnimation::HandleExecute() {
    startPos = Vector2{0, 0};
    size_t n = list.size();
    listTargetPos.assign(n, Vector2{});
    if (n == 0) co_return;
    for (size_t i = 0; i < n; ++i)
        listTargetPos[i] = Vector2{startPos.x + distance * static_cast<float>(i), startPos.y};
    float shift = -listTargetPos[n - 1].x / 2.0f;
    for (auto& p : listTargetPos) p.x += shift;

    GameObject* area = gameObject();
    float t = 0;
    while (t <= kSeconds) {
        float fPos = Mathf::Clamp01(t / kSeconds);
        float fRot = Mathf::Clamp01(t / (kSeconds / kRotationShare));
        for (size_t i = 0; i < n; ++i) {
            GameObject* g = list[i].get();
            // A card that has left the row (played, replaced) is no longer this row's to move.
            if (!g || g->parent() != area) continue;
            Transform& tr = g->transform();
            Vector2 cur = tr.anchoredPosition();
            tr.SetAnchoredPosition(cur + (listTargetPos[i] - cur) * fPos);
            // A card with no rotation left stays as it is; this skips the angle conversions.
            const Quaternion& q = tr.localRotation;
            if (q.x != 0 || q.y != 0 || q.z != 0) {
                Vector3 e = tr.localEulerAngles();
                tr.SetLocalEulerAngles(e + (Vector3{0, 0, 0} - e) * fRot);
            }
        }
        t += engine().clock().fixedDeltaTime();
        co_await NextFixedStep();
    }
}

}  // namespace vex
