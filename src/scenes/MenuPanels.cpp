/*
 * Builds the panels that open over the main menu and hands them to MainMenu, which shows them.
 * Most share a frame from Panel: a dimmed full-stage root with a fade in, a fade out and a UIPanel
 * that closes it, over which each builder puts its own content and popup component. Build runs the
 * builders in drawing order, later panels lying over earlier ones. Two members carry state between
 * steps: skins_, which SkinArea reads, and customButton_, which Skins makes and Build wires once
 * the custom panel exists.
 */
#include "scenes/MenuPanels.h"

#include "frontend/ChooseSkinPopup.h"
#include "frontend/CreatorPlayername.h"
#include "frontend/CustomPopup.h"
#include "frontend/LeaguePopup.h"
#include "frontend/MainMenu.h"
#include "frontend/UIPanel.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Text.h"
#include "scenes/RewardedAdControls.h"
#include "scenes/SceneBuilder.h"
#include "scenes/SettingPanelLayout.h"
#include "scenes/StorePanels.h"

namespace vex {

namespace {

// Just the fade in is set here. The fade out takes UIPanel's own closing time, so the two cannot
// drift apart.
constexpr float kFadeInSeconds = 0.3f;
constexpr float kSmallText = SceneBuilder::kLeastText;

template <class F>
void OnClick(Button* b, F f) {
    b->onClick.AddListener(std::move(f));
}

Text* Bold(Text* t) {
    t->bold = true;
    return t;
}

}  // namespace

// Makes the shared frame and returns it hidden. The content a caller adds afterwards lies over the
// window, because children are drawn in the order they are made.
GameObject* MenuPanels::Panel(const std::string& name, Vector2 windowSize, const std::string& title) {
    GameObject* panel = make_.Rect(name, canvas_, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    auto* dim = panel->AddComponent<Image>();
    dim->color = Color{0.02f, 0.03f, 0.08f, 0.72f};
    panel->AddComponent<CanvasGroup>();
    auto* anim = panel->AddComponent<Animator>();
    // Skins adds the same two states under the same names for its own root; a change to the fades
    // belongs in both places.
    anim->AddState(AnimationState::Fade("Fade-in", 0, 1, kFadeInSeconds));
    anim->AddState(AnimationState::Fade("Fade-out", 1, 0, UIPanel::kCloseSeconds));
    panel->AddComponent<UIPanel>();
    make_.ImageRect("Window", panel, {0, 0}, windowSize, "panel-window", true);
    // An empty title makes no Title object at all. The text's width leaves 160 units free on each
    // side, the right one for the corner's close control: a window 1060 wide gives a title box of
    // 740.
    if (!title.empty())
        Bold(make_.Label("Title", panel, {0, windowSize.y / 2 - 110}, {windowSize.x - 320, 110}, title, 64));
    panel->SetActive(false);
    return panel;
}

// Needs a panel that already has its UIPanel, as those from Panel do. The button's centre sits 90
// units in from the top right corner: (440, 770) for a window of 1060 by 1720.
void MenuPanels::CloseButton(GameObject* panel, Vector2 windowSize) {
    Ref<UIPanel> closer = panel->GetComponent<UIPanel>();
    Button* close = make_.ImageButton("ButtonClose", panel, {windowSize.x / 2 - 90, windowSize.y / 2 - 90},
                                      {kMinTap, kMinTap}, "button-close");
    OnClick(close, [closer] {
        if (closer) closer->ClosePanel();
    });
}

// Draws one row per round with four seats each. Only the container of the rows is handed to
// LeaguePopup, so the names and the order of the children below it are what the popup has to find
// its way by; keep them when changing the looks.
GameObject* MenuPanels::League() {
    const Vector2 window{1060, 1720};
    GameObject* panel = Panel("PanelLeague", window, "LEAGUE");
    CloseButton(panel, window);
    auto* league = panel->AddComponent<LeaguePopup>();
    league->myLogo = "icon-my-logo";
    make_.Label("Rule", panel, {0, 620}, {1000, 60}, "REACH THE PLACE SHOWN TO GO ON", kSmallText)->color =
        Color{0.8f, 0.85f, 1, 1};
    GameObject* rows = make_.Rect("ListRound", panel, {0, -20}, {1000, 1150});
    // The step from row to row; a row is 212 high, so 16 units stay between two. Rows 0 to 4 sit
    // at 460, 232, 4, -224 and -452, which fills the 1150 high area. A sixth at -680 would fall
    // out of it.
    constexpr float kRowHeight = 228;
    for (int r = 0; r < league->maxRound; ++r) {
        GameObject* row = make_.Rect("Round" + std::to_string(r), rows, {0, 460 - kRowHeight * r}, {1000, 212});
        for (int p = 0; p < 4; ++p) {
            // The last column's names end clear of the current round's frame and of the panel's edge.
            GameObject* slot =
                make_.ImageRect("Slot" + std::to_string(p), row, {-292.0f + 228.0f * p, 26}, {124, 124}, "league-seat");
            // A quarter of the row holds three capitals at the least size, not a whole country's name.
            Bold(make_.Label("Name", slot, {0, -100}, {228, 54}, "", kSmallText));
            // Hidden like the frame and the pointer below, for the popup to show where the
            // league's progress calls for it.
            make_.ImageRect("Mark", slot, {44, 44}, {60, 60}, "league-check")->SetActive(false);
        }
        GameObject* marker = make_.ImageRect("Marker", row, {-443, 0}, {126, 196}, "league-marker");
        // Rounds count from 0 in the code and from 1 on the screen; PlaceNeeded below takes the
        // number from 0.
        Bold(make_.Label("Number", marker, {0, 24}, {126, 100}, std::to_string(r + 1), 64))->color =
            Color{0.08f, 0.09f, 0.2f, 1};
        // The place this round needs, under its number: the current round's too, whose seat says YOU.
        Bold(make_.Label("Place", marker, {0, -58}, {126, 56}, LeaguePopup::PlaceNeeded(r), kSmallText))->color =
            Color{0.08f, 0.09f, 0.2f, 1};
        // Made after the seats and the marker, so the frame is drawn over them.
        make_.ImageRect("Current", row, {74, 0}, {892, 212}, "league-current")->SetActive(false);
        // Centred on the left edge of the 1060 wide window, so that it points in from outside the
        // rows.
        make_.ImageRect("Pointer", row, {-530, 0}, {36, 72}, "league-pointer")->SetActive(false);
    }
    league->listRound = rows;
    // Copied to a local so that the listener holds the Ref itself. Using menu_ inside the lambda
    // would capture this, and the MenuPanels object is gone once the scene is built.
    Ref<MainMenu> menu = menu_;
    Button* start = make_.ImageButton("ButtonStart", panel, {0, -730}, {640, 180}, "button-play", "START ROUND", 64);
    Bold(start->gameObject()->GetComponentInChildren<Text>(true));
    OnClick(start, [menu] {
        if (menu) menu->ButtonEnterToGameplay();
    });
    return panel;
}

// Has no corner close button: the player leaves through SKIP or OK, and both go to
// CreatorPlayername.
GameObject* MenuPanels::NamePlayer() {
    const Vector2 window{940, 860};
    GameObject* panel = Panel("PanelNamePlayer", window, "YOUR NAME");
    auto* creator = panel->AddComponent<CreatorPlayername>();
    make_.Label("Hint", panel, {0, 190}, {880, 60}, "OTHER PLAYERS SEE IT ONLINE", kSmallText)->color =
        Color{0.8f, 0.85f, 1, 1};
    GameObject* box = make_.ImageRect("InputField", panel, {0, 40}, {780, 170}, "input-field", true);
    // A hint in the empty field shows where to type; it goes once the field holds text.
    Text* placeholder = make_.Label("Placeholder", box, {0, 0}, {740, 150}, "TAP TO TYPE", 48);
    // The hint and the typed text lie at the same place in the box, so the listener below must
    // hide one when the other appears.
    placeholder->color = Color{0.45f, 0.48f, 0.6f, 1};
    Text* typed = make_.Label("Text", box, {0, 0}, {740, 150}, "", 64);
    typed->bold = true;
    typed->color = Color{0.1f, 0.12f, 0.2f, 1};
    auto* field = box->AddComponent<InputField>();
    field->textComponent = typed;
    field->characterLimit = 24;  // room to see a too-long name refused; the rule is checked on OK
    creator->inputField = field;
    Ref<GameObject> hint = placeholder->gameObject();
    // Runs on each change, so the hint also comes back when the text is deleted again. At the
    // start both the field is empty and the hint is shown, so no first call is needed.
    field->onValueChanged.AddListener([hint](const std::string& text) {
        if (hint) hint->SetActive(text.empty());
    });
    // The creator gets this label along with the field. The limits in the text are written out by
    // hand and have to follow the rule that is checked on OK.
    creator->ruleText = make_.Label("Rule", panel, {0, -90}, {820, 60}, "3 TO 12 CHARACTERS", kSmallText);
    creator->ruleText->color = Color{1, 0.85f, 0.45f, 1};
    Ref<CreatorPlayername> c = creator;
    Button* skip = make_.ImageButton("ButtonCancel", panel, {-215, -270}, {380, 160}, "button-keep", "SKIP", 56);
    OnClick(skip, [c] {
        if (c) c->OnCancel();
    });
    Button* ok = make_.ImageButton("ButtonSubmit", panel, {215, -270}, {380, 160}, "button-play", "OK", 64);
    OnClick(ok, [c] {
        if (c) c->OnSubmit();
    });
    return panel;
}

// Builds one half of the chooser, for the crane or for the box. It reads skins_ and the popup on
// it, so Skins must have set both before the call. The popup finds the parts by child index, which
// makes the order of creation here part of its contract.
void MenuPanels::SkinArea(GameObject* content, const std::string& name, float y, const std::string& heading,
                          bool crane) {
    auto* popup = skins_->GetComponent<ChooseSkinPopup>();
    GameObject* area = make_.Rect(name, content, {0, y}, {900, 500});
    // child 0 / 0 / 0: the skin image
    GameObject* frame = make_.ImageRect("Frame", area, {0, 20}, {360, 360}, "skin-frame");
    GameObject* holder = make_.Rect("Holder", frame, {0, 0}, {300, 300});
    make_.ImageRect("Skin", holder, {0, 0}, {300, 300}, "");
    // child 1: the controls; its child 4 / 1 is the caption
    GameObject* controls = make_.Rect("Controls", area, {0, 0}, {900, 500});
    Ref<ChooseSkinPopup> p = popup;
    Button* prev =
        make_.ImageButton("ButtonPrevious", controls, {-340, 20}, {kMinTap + 10, kMinTap + 10}, "button-arrow-left");
    Button* next =
        make_.ImageButton("ButtonNext", controls, {340, 20}, {kMinTap + 10, kMinTap + 10}, "button-arrow-right");
    // The choice is made once, while building: each arrow gets a listener for its own half, and
    // nothing has to tell the halves apart at a press.
    if (crane) {
        OnClick(prev, [p] {
            if (p) p->ButtonPreviousCrane();
        });
        OnClick(next, [p] {
            if (p) p->ButtonNextCrane();
        });
    } else {
        OnClick(prev, [p] {
            if (p) p->ButtonPreviousBox();
        });
        OnClick(next, [p] {
            if (p) p->ButtonNextBox();
        });
    }
    Bold(make_.Label("Heading", controls, {0, 225}, {500, 60}, heading, kSmallText))->color = Color{0.8f, 0.85f, 1, 1};
    // An empty object that holds child index 3. The controls count previous 0, next 1, heading 2,
    // spacer 3, caption 4; without it the caption would move to 3 and the popup's path would miss
    // it.
    make_.Rect("Spacer", controls, {0, 0}, {0, 0});
    GameObject* caption = make_.Rect("Caption", controls, {0, -205}, {420, 70});
    // The plate is made before the text for two reasons: it lies behind it, and it leaves the text
    // at index 1 of the caption.
    make_.ImageRect("Plate", caption, {0, 0}, {420, 70}, "menu-chip");
    Bold(make_.Label("Text", caption, {0, 0}, {400, 70}, "", kSmallText));
}

// Builds its root by hand instead of calling Panel and CloseButton. The title and the close button
// go under the content, so the window and the content stay the root's two children.
GameObject* MenuPanels::Skins() {
    const Vector2 window{1040, 1500};
    // The chooser's fixed layout: child 0 the dim's window, child 1 the content.
    GameObject* panel = make_.Rect("PanelSkins", canvas_, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    auto* dim = panel->AddComponent<Image>();
    dim->color = Color{0.02f, 0.03f, 0.08f, 0.72f};
    panel->AddComponent<CanvasGroup>();
    auto* anim = panel->AddComponent<Animator>();
    anim->AddState(AnimationState::Fade("Fade-in", 0, 1, kFadeInSeconds));
    anim->AddState(AnimationState::Fade("Fade-out", 1, 0, UIPanel::kCloseSeconds));
    Ref<UIPanel> closer = panel->AddComponent<UIPanel>();
    make_.ImageRect("Window", panel, {0, 0}, window, "panel-window", true);
    GameObject* content = make_.Rect("Content", panel, {0, 0}, window);
    // Has to be set before the SkinArea calls below, which look up the popup through it.
    skins_ = panel;
    auto* popup = panel->AddComponent<ChooseSkinPopup>();
    // The place in the list is also the number in the sprite's name, from skin/crane/0 up to one
    // less than kCraneSkins. A higher count needs the matching art.
    for (int i = 0; i < ChooseSkinPopup::kCraneSkins; ++i)
        popup->listCraneSprite.push_back("skin/crane/" + std::to_string(i));
    for (int i = 0; i < ChooseSkinPopup::kBoxSkins; ++i)
        popup->listBoxSprite.push_back("skin/box/" + std::to_string(i));
    Bold(make_.Label("Title", content, {0, 640}, {700, 110}, "SKINS", 64));
    Button* close = make_.ImageButton("ButtonClose", content, {window.x / 2 - 90, window.y / 2 - 90},
                                      {kMinTap, kMinTap}, "button-close");
    OnClick(close, [closer] {
        if (closer) closer->ClosePanel();
    });
    // Opens the custom panel, which Build makes after this one so that it lies on top.
    customButton_ = make_.ImageButton("ButtonCustom", content, {0, -590}, {420, kMinTap}, "button", "CUSTOM", 48);
    // The halves are 500 high and 520 apart: the crane's reaches from 570 down to 70 and the box's
    // from 50 to -450, between the title and the custom button.
    SkinArea(content, "Crane", 320, "CRANE", true);
    SkinArea(content, "Box", -200, "BOX", false);
    panel->SetActive(false);
    return panel;
}

// A number with an arrow on each side. The arrows call CustomPopup, which holds the value's label
// as targetText.
GameObject* MenuPanels::Custom() {
    const Vector2 window{900, 720};
    GameObject* panel = Panel("PanelCustom", window, "CUSTOM");
    CloseButton(panel, window);
    auto* popup = panel->AddComponent<CustomPopup>();
    GameObject* plate = make_.ImageRect("Value", panel, {0, 0}, {340, 170}, "menu-chip");
    Text* value = Bold(make_.Label("Text", plate, {0, 0}, {320, 160}, "0", 80));
    popup->targetText = value;
    Ref<CustomPopup> p = popup;
    Button* prev =
        make_.ImageButton("ButtonPrevious", panel, {-290, 0}, {kMinTap + 10, kMinTap + 10}, "button-arrow-left");
    OnClick(prev, [p] {
        if (p) p->ButtonPrevious();
    });
    Button* next = make_.ImageButton("ButtonNext", panel, {290, 0}, {kMinTap + 10, kMinTap + 10}, "button-arrow-right");
    OnClick(next, [p] {
        if (p) p->ButtonNext();
    });
    // Fixed text: it does not follow the step or the lower limit that CustomPopup applies, so they
    // must be changed together.
    make_.Label("Step", panel, {0, -170}, {800, 60}, "STEPS OF 5, NO LESS THAN 5", kSmallText)->color =
        Color{0.8f, 0.85f, 1, 1};
    return panel;
}

GameObject* MenuPanels::Energy() {
    const Vector2 window{940, 980};
    GameObject* panel = Panel("PanelEnergy", window, "ENERGY");
    CloseButton(panel, window);
    make_.ImageRect("Icon", panel, {0, 170}, {200, 200}, "icon-energy");
    // The cost and the reward are written out here, and the reward once more on the button below;
    // neither is taken from the code that books the energy.
    make_.Label("Body", panel, {0, -50}, {880, 150}, "EVERY MATCH COSTS 1 ENERGY.\nWATCH A VIDEO FOR 3 MORE.",
                kSmallText);
    Ref<MainMenu> menu = menu_;
    Button* watch = make_.ImageButton("ButtonWatchAd", panel, {0, -300}, {600, 170}, "button-ad", "WATCH VIDEO +3", 48);
    Bold(watch->gameObject()->GetComponentInChildren<Text>(true));
    OnClick(watch, [menu] {
        if (menu) menu->WatchAdToGetEnergy();
    });
    // The button gets the rewarded-advertisement handling on top of its click listener, as the end
    // panel's continue button does in a match.
    RewardedAdControls::Attach(make_, watch);
    return panel;
}

// A notice with an icon, a short text and one button that closes it, used for both league results.
// The button takes the place of the corner control; line breaks in the body come from the caller.
GameObject* MenuPanels::Message(const std::string& name, const std::string& title, const std::string& body,
                                const std::string& icon, const std::string& button) {
    const Vector2 window{940, 900};
    GameObject* panel = Panel(name, window, title);
    make_.ImageRect("Icon", panel, {0, 140}, {240, 240}, icon);
    make_.Label("Body", panel, {0, -100}, {840, 200}, body, kSmallText);
    Ref<UIPanel> closer = panel->GetComponent<UIPanel>();
    Button* ok = make_.ImageButton("ButtonClose", panel, {0, -300}, {480, 160}, "button-play", button, 60);
    OnClick(ok, [closer] {
        if (closer) closer->ClosePanel();
    });
    return panel;
}

// Needs a live menu, since the pointer is used without a check. The order of the calls is the
// order of drawing, so moving one changes which panel covers which.
void MenuPanels::Build() {
    MainMenu* menu = menu_.get();
    // The same panel as in a match, stored the same way; the menu's cog opens it.
    const SettingPanelLayout::Objects settings = SettingPanelLayout::Build(engine_, canvas_, "CLOSE");
    // Alone at the bottom: the menu has no exit beside it.
    Transform& close = settings.close->gameObject()->transform();
    // Changes x alone and keeps the height the layout chose. In a match the button shares its row
    // with MAIN MENU, which is why it does not start out centred.
    close.SetAnchoredPosition({0, close.anchoredPosition().y});
    menu->panelSetting_Android = settings.panel;
    menu->panelLeague = League();
    menu->panelEnergy = Energy();
    // The result is not needed here: the panel is kept in skins_, and the scene fetches it from
    // there for its SKINS button.
    Skins();
    Ref<GameObject> custom = Custom();
    Ref<MainMenu> m = menu_;
    // Wired here because the button is made with the skins panel, before the panel it opens. The
    // chooser is not closed by this; the custom panel is shown over it.
    OnClick(customButton_, [m, custom] {
        if (m && custom) m->ShowPanel(custom.get());
    });
    menu->panelVictory = Message("PanelVictory", "LEAGUE WON!", "FIVE ROUNDS PASSED.\nONE MORE TROPHY IS YOURS.",
                                 "icon-trophy", "GREAT");
    menu->panelStopTheGame =
        Message("PanelStopTheGame", "LEAGUE OVER", "YOU MISSED THE PLACE\nTHAT ROUND NEEDED.\nA NEW LEAGUE IS DRAWN.",
                "icon-league-lost", "OK");
    const StorePanels::Built store = StorePanels::Build(engine_, canvas_);
    menu->panelRateGame = store.panelRateGame;
    menu->panelMoreGame = store.panelMoreGame;
    menu->popupAds = store.popupAds;
    // Drawn above the other panels: a new player meets it first. It is made shown; it decides
    // itself whether it stays.
    menu->panelNamePlayer = NamePlayer();
    // Panel returned it hidden like the others, so it has to be switched on here.
    menu->panelNamePlayer->SetActive(true);
}

}  // namespace vex
