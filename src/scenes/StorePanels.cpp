/*
 * Builds three hidden store panels on the canvas: a paged list of other games, a pop-up for one
 * game and a rating prompt. The list and the prompt share a helper that adds the dim, the fades
 * and the closing component, while the pop-up has none of the fades and is simply switched off.
 * Games are known by number throughout, and the same number selects the cover sprite and the store
 * link. Listeners hold Refs to the panel or its components and test them before use; none of them
 * holds the builder, which ends with the build call.
 */
#include "scenes/StorePanels.h"

#include <string>

#include "frontend/MoreGamesPager.h"
#include "frontend/PopupAds.h"
#include "frontend/RateGamePrompt.h"
#include "frontend/SortPopupMoreGame.h"
#include "frontend/StoreLinks.h"
#include "frontend/StoreSettings.h"
#include "frontend/UIPanel.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "scenes/SceneBuilder.h"

namespace vex {

namespace {

// A full-stage panel over a dim that takes every press, with the fades every menu panel has.
GameObject* Panel(const SceneBuilder& make, GameObject* canvas, const char* name) {
    // The dim is an Image on the panel object itself, so the CanvasGroup and the fades act on the
    // dim and the contents together.
    GameObject* panel = make.Rect(name, canvas, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    auto* dim = panel->AddComponent<Image>();
    dim->color = Color{0, 0, 0, 0.6f};
    dim->raycastTarget = true;
    panel->AddComponent<CanvasGroup>();
    auto* anim = panel->AddComponent<Animator>();
    anim->AddState(AnimationState::Fade("Fade-in", 0, 1, 0.3f));
    anim->AddState(AnimationState::Fade("Fade-out", 1, 0, UIPanel::kCloseSeconds));
    panel->AddComponent<UIPanel>();
    return panel;
}

// Needs a panel made by the helper above, because the listener closes it through the UIPanel found
// there. With no UIPanel the button would do nothing.
Button* CloseButton(const SceneBuilder& make, GameObject* panel, Vector2 pos) {
    Button* close = make.ImageButton("ButtonClose", panel, pos, {140, 140}, "button-round", "X", 60);
    Ref<UIPanel> closer = panel->GetComponent<UIPanel>();
    close->onClick.AddListener([closer] {
        if (closer) closer->ClosePanel();
    });
    return close;
}

// Game numbers start at 0, so the first cover is cover/0.
std::string Cover(int game) { return "cover/" + std::to_string(game); }

// There is no round close button here; the player answers with one of three controls, and each
// passes the panel to its RateGamePrompt function.
GameObject* BuildRatePrompt(const SceneBuilder& make, GameObject* canvas) {
    GameObject* panel = Panel(make, canvas, "PanelRateGame");
    make.ImageRect("Window", panel, {0, 0}, {880, 900}, "panel-window", true);
    make.Label("Title", panel, {0, 320}, {800, 90}, "ENJOYING VEXOLUNE?", 58)->bold = true;
    make.Label("Text", panel, {0, 190}, {760, 140}, "Rate it in the store:\nit helps us a lot.",
               SceneBuilder::kLeastText);
    Ref<GameObject> self = panel;
    struct Control {
        const char* name;
        const char* label;
        const char* sprite;
        float y;
        void (*op)(GameObject*);
    };
    // One row for each button, with the function it calls. All three share a signature that takes
    // the panel, which lets a single loop wire them.
    const Control controls[] = {
        {"ButtonRate", "RATE", "button-play", 10, RateGamePrompt::RateGame},
        {"ButtonLater", "LATER", "button", -160, RateGamePrompt::LaterRateGame},
        {"ButtonNever", "NEVER", "button", -320, RateGamePrompt::NeverRateGame},
    };
    for (const Control& c : controls) {
        Button* b = make.ImageButton(c.name, panel, {0, c.y}, {560, 140}, c.sprite, c.label, 54);
        // Copied out of the table because the table is local to this function: a listener that
        // kept a reference to c would read dead memory when pressed.
        auto op = c.op;
        b->onClick.AddListener([self, op] {
            if (self) op(self.get());
        });
    }
    panel->SetActive(false);
    return panel;
}

GameObject* BuildMoreGames(const SceneBuilder& make, GameObject* canvas) {
    GameObject* panel = Panel(make, canvas, "PanelMoreGame");
    make.ImageRect("Window", panel, {0, 0}, {960, 1640}, "panel-window", true);
    make.Label("Title", panel, {0, 715}, {700, 100}, "MORE GAMES", 64)->bold = true;
    CloseButton(make, panel, {400, 735});
    // The entries are made in the first row, in game order; SortPopupMoreGame hands them out
    // two to a row.
    const int rows = (StorePanels::kMoreGamesShown + 1) / 2;
    GameObject* list = make.Rect("List", panel, {0, 10}, {900, 1200});
    // Rows are 280 high and 300 apart, starting at 450, 150, -150 and -450, so four of them fit
    // the list's height of 1200. A fifth would fall outside. An odd number of games still gets a
    // row for the last one, as the count is rounded up.
    for (int r = 0; r < rows; ++r) make.Rect("Row" + std::to_string(r), list, {0, 450.0f - 300.0f * r}, {900, 280});
    auto* pager = panel->AddComponent<MoreGamesPager>();
    pager->gameCount = StoreSettings::kMoreGamesCount;
    Ref<MoreGamesPager> pagerRef = pager;
    for (int i = 0; i < StorePanels::kMoreGamesShown; ++i) {
        // Needs Row0 to exist, so the rows are made before this loop. The cover set here is that
        // of the first page, where slot and game number agree.
        Button* entry = make.ImageButton("Game" + std::to_string(i), list->GetChild(0), {0, 0}, {400, 270}, Cover(i));
        // The slot number is fixed but the game is not: the pager is asked at the moment of the
        // press, so the link follows the page then showing.
        entry->onClick.AddListener([pagerRef, i] {
            if (pagerRef) StoreLinks::LinkToGooglePlay(pagerRef->GameAt(i));
        });
        // Added in slot order, so entry i in this list is the button whose listener asks for slot
        // i.
        pager->entries.push_back(entry->gameObject());
    }
    // The pages of the table: arrows either side of "1 / 9".
    pager->pageText = make.Label("Page", panel, {0, -705}, {300, 90}, "", 52);
    Button* previous = make.ImageButton("ButtonPreviousPage", panel, {-250, -705}, {140, 140}, "button-round", "<", 64);
    previous->onClick.AddListener([pagerRef] {
        if (pagerRef) pagerRef->ButtonPreviousPage();
    });
    Button* next = make.ImageButton("ButtonNextPage", panel, {250, -705}, {140, 140}, "button-round", ">", 64);
    next->onClick.AddListener([pagerRef] {
        if (pagerRef) pagerRef->ButtonNextPage();
    });
    // Added after the rows and entries, so they are already under the list when the component
    // arrives. The spacing of 430 is 30 more than an entry's width.
    auto* sort = list->AddComponent<SortPopupMoreGame>();
    sort->entrySpacing = 430;
    panel->SetActive(false);
    return panel;
}

// Repeats the dim but adds no CanvasGroup, Animator or UIPanel, so this pop-up cannot be closed
// through ClosePanel and its close button deactivates it at once.
GameObject* BuildPopupAds(const SceneBuilder& make, GameObject* canvas) {
    GameObject* popup = make.Rect("PopupAds", canvas, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    auto* dim = popup->AddComponent<Image>();
    dim->color = Color{0, 0, 0, 0.6f};
    dim->raycastTarget = true;
    make.ImageRect("Window", popup, {0, 55}, {820, 900}, "panel-window", true);
    make.Label("Title", popup, {0, 390}, {700, 90}, "TRY THIS GAME", 56)->bold = true;
    Image* cover = make.ImageRect("Cover", popup, {0, 60}, {600, 405}, Cover(0))->GetComponent<Image>();
    Button* get = make.ImageButton("ButtonLinkToGooglePlay", popup, {0, -260}, {520, 140}, "button-play", "GET IT", 56);
    Ref<GameObject> self = popup;
    Button* close = make.ImageButton("ButtonClose", popup, {350, 430}, {140, 140}, "button-round", "X", 60);
    close->onClick.AddListener([self] {
        if (self) self->SetActive(false);
    });
    auto* ads = popup->AddComponent<PopupAds>();
    // Lists a cover for every game in number order, so an index into listCover is also the game
    // number. The image made above starts with cover 0.
    for (int game = 0; game < StoreSettings::kMoreGamesCount; ++game) ads->listCover.push_back(Cover(game));
    ads->coverImage = cover;
    // No listener is added to this button here; the component receives the button itself.
    ads->buttonLinkToGooglePlay = get;
    // Shown where the menu shows it; it picks its game the first time it is shown in a visit.
    popup->SetActive(false);
    return popup;
}

}  // namespace

// Returns all three inactive, so the caller has to keep the pointers and show each panel when it
// is wanted.
StorePanels::Built StorePanels::Build(Engine& engine, GameObject* canvas) {
    const SceneBuilder make(engine);
    Built out;
    out.panelMoreGame = BuildMoreGames(make, canvas);
    out.popupAds = BuildPopupAds(make, canvas);
    out.panelRateGame = BuildRatePrompt(make, canvas);
    return out;
}

}  // namespace vex
