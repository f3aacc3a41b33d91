// Animation states, audio sources, input fields and the scripted ads SDK.
#include <gtest/gtest.h>

#include "hosts/headless/HeadlessHost.h"
#include "platform/Platform.h"

using namespace vex;

TEST(Widgets, FadeStatesRunInGameTimeAndCanHideThePanel) {
    HeadlessHost host;
    GameObject* panel = host.engine().CreateObject("PanelSetting");
    auto* anim = panel->AddComponent<Animator>();
    anim->AddState(AnimationState::Fade("Fade-in", 0, 1, 0.5f));
    // The last argument makes the panel inactive once the fade is over, as the activeSelf check
    // below shows.
    anim->AddState(AnimationState::Fade("Fade-out", 1, 0, 0.5f, true));
    anim->Play("Fade-in");
    // The test adds no CanvasGroup itself; one must be there once the fade state plays. Its alpha
    // is already at the start value of 0 before a frame has run.
    auto* group = panel->GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->alpha, 0.0f);
    host.RunGameSeconds(0.25);
    EXPECT_NEAR(group->alpha, 0.5f, 0.02f);
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_EQ(anim->currentState(), "Fade-in");
    // Brings the total to 0.55 s, past the fade's 0.5 s, so alpha must stand at exactly 1 and not
    // beyond it.
    host.RunGameSeconds(0.3);
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_FALSE(anim->IsPlaying());
    anim->Play("Fade-out");
    host.RunGameSeconds(0.6);
    EXPECT_FALSE(panel->activeSelf());
    // An unknown state name is logged and the call returns normally.
    anim->Play("Spin");
    EXPECT_TRUE(host.LogContains("no state named \"Spin\""));
}

TEST(Widgets, AudioSourcesReportPlaysWithTheirMuteStateAndTime) {
    HeadlessHost host;
    GameObject* g = host.engine().CreateObject("SoundFlipCard");
    auto* src = g->AddComponent<AudioSource>();
    src->clip = "flip";
    host.RunGameSeconds(0.5);
    // Muting does not hold a play back: the source counts as playing, and the host's record
    // carries the mute flag as it was at that moment.
    src->SetMute(true);
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    host.audio().SetClipLength("click", 0.2f);
    src->PlayOneShot("click", 0.5f);
    auto flips = host.audio().Played("flip");
    ASSERT_EQ(flips.size(), 1u);
    EXPECT_TRUE(flips[0].muted);
    EXPECT_NEAR(flips[0].time, 0.5, 1e-6);
    EXPECT_EQ(host.audio().CountPlayed("click"), 1);
    host.RunSeconds(1.1);  // default clip length is 1 s
    EXPECT_FALSE(src->isPlaying());
    // A template's source that plays on creation plays when copied, not as a template.
    GameObject* templ = host.engine().CreateTemplate("SoundWhoosh");
    auto* t = templ->AddComponent<AudioSource>();
    t->clip = "whoosh";
    t->playOnAwake = true;
    EXPECT_EQ(host.audio().CountPlayed("whoosh"), 0);
    host.engine().Instantiate(templ);
    EXPECT_EQ(host.audio().CountPlayed("whoosh"), 1);
    host.engine().SetMasterVolume(0.3f);
    EXPECT_FLOAT_EQ(host.audio().masterVolume(), 0.3f);
}

TEST(Widgets, InputFieldLimitsAndEndsEditThroughTheHost) {
    HeadlessHost host;
    GameObject* g = host.engine().CreateObject("InputName");
    // The field needs an area for the tap to hit; ScreenPointOf then gives the point to use.
    g->transform().sizeDelta = {400, 80};
    GameObject* label = host.engine().CreateObject("Text", g);
    auto* text = label->AddComponent<Text>();
    auto* field = g->AddComponent<InputField>();
    // The limit counts characters, not bytes: "Zoë Q" is five characters but six bytes in UTF-8,
    // and it comes through whole below.
    field->characterLimit = 5;
    std::string ended;
    field->onEndEdit.AddListener([&ended](const std::string& s) { ended = s; });
    Vector2 p = host.ScreenPointOf(g);
    host.Tap(p.x, p.y);
    // The tap is handled in this frame, so the field has no focus to check before it.
    host.RunFrame();
    ASSERT_EQ(host.engine().focusedInputField(), field);
    host.engine().SubmitText("Zoë Quinn");
    EXPECT_EQ(ended, "");  // typed text waits for the next frame, like a tap
    host.RunFrame();
    EXPECT_EQ(ended, "Zoë Q");
    EXPECT_EQ(text->text, "Zoë Q");
    EXPECT_EQ(host.engine().focusedInputField(), nullptr);
}

// The phone's text entry: the page taps the field, then hands the typed text to that field.
struct TypedField {
    // A host with one field inside a panel, recording each change and each end of edit. The
    // listeners keep a pointer to this object, so it must not be copied or moved once built.
    HeadlessHost host;
    GameObject* g = nullptr;
    InputField* field = nullptr;
    Text* label = nullptr;
    std::vector<std::string> changes, ends;
    TypedField() {
        g = host.engine().CreateObject("Panel");
        // Here g goes from the panel to the field's object, so g->parent() is the panel, which a
        // later test hides.
        g = host.engine().CreateObject("InputName", g);
        g->transform().sizeDelta = {600, 120};
        label = host.engine().CreateObject("Text", g)->AddComponent<Text>();
        field = g->AddComponent<InputField>();
        field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
    }
};

TEST(Widgets, TypedTextReachesItsFieldAtTheStartOfTheNextFrame) {
    TypedField t;
    // With false as the last argument the edit stays open: the text arrives, but the field keeps
    // its focus.
    ASSERT_TRUE(t.host.Type("Panel/InputName", "Zo", false));
    EXPECT_TRUE(t.changes.empty());
    t.host.RunFrame();
    EXPECT_EQ(t.changes, std::vector<std::string>{"Zo"});
    EXPECT_EQ(t.label->text, "Zo");
    EXPECT_EQ(t.host.engine().focusedInputField(), t.field);
    // Pasted text and the enter key: one change, one end of edit, focus gone.
    t.host.engine().QueueText(t.g->instanceId(), "Zoë 🙂 Quinn", true);
    t.host.RunFrame();
    EXPECT_EQ(t.ends, std::vector<std::string>{"Zoë 🙂 Quinn"});
    EXPECT_EQ(t.field->text(), "Zoë 🙂 Quinn");
    EXPECT_EQ(t.host.engine().focusedInputField(), nullptr);
}

TEST(Widgets, TextTypedBeforeATapOnConfirmIsInPlaceWhenTheConfirmRuns) {
    TypedField t;
    GameObject* ok = t.host.engine().CreateObject("Ok");
    // Moved 400 units away on the y axis, more than the 120 units of either height, so that the
    // press meets the button and not the field.
    ok->transform().localPosition = {0, -400, 0};
    ok->transform().sizeDelta = {300, 120};
    ok->AddComponent<Image>()->raycastTarget = true;
    std::string seen = "(not pressed)";
    ok->AddComponent<Button>()->onClick.AddListener([&] { seen = t.field->text(); });
    // Types nothing and leaves the edit open, which simply gives the field the focus.
    ASSERT_TRUE(t.host.Type("Panel/InputName", "", false));
    t.host.RunFrame();
    // The page commits the text when the finger comes down on the canvas, before the press.
    t.host.engine().QueueText(t.g->instanceId(), "Marta", true);
    // Queued after the text and handled in the same frame. The click must find "Marta" already in
    // the field; the other order would show it the old text.
    EXPECT_TRUE(t.host.Press("Ok"));
    t.host.RunFrame();
    EXPECT_EQ(seen, "Marta");
}

TEST(Widgets, TypedTextForAFieldThatCannotTakeItIsDroppedAndLogged) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*spoil)(TypedField&);
    };
    const Case cases[] = {
        {"hidden", [](TypedField& t) { t.g->parent()->SetActive(false); }},
        {"not interactable", [](TypedField& t) { t.field->interactable = false; }},
        {"destroyed", [](TypedField& t) { t.host.engine().Destroy(t.g); }},
    };
    for (const Case& c : cases) {
        TypedField t;
        // Taken before the spoiling step, since one case destroys the object and g must not be
        // used after that.
        uint32_t id = t.g->instanceId();
        c.spoil(t);
        t.host.engine().QueueText(id, "Lost", true);
        t.host.RunFrame();
        // The text "Lost" is four bytes long, which the log reports without repeating what was
        // typed.
        EXPECT_TRUE(t.ends.empty()) << c.what;
        EXPECT_TRUE(t.host.LogContains("Typed text (4 bytes) was dropped")) << c.what;
    }
    TypedField covered;
    covered.field->interactable = false;
    // Type itself reports failure, both for a field that is not interactable and for a path that
    // leads to no object.
    EXPECT_FALSE(covered.host.Type("Panel/InputName", "x"));
    EXPECT_FALSE(covered.host.Type("Panel/Nothing", "x"));
}

TEST(Widgets, AdsCallbacksArriveBetweenFrames) {
    HeadlessHost host;
    AdsSdk& ads = host.engine().ads();
    AdsSdk::AdId loaded = 0;
    std::vector<std::string> seen;
    // Loading only makes a request: loaded is still 0 after the call and gets its id during the
    // next frame. The callback writes to a local by reference, so that local has to outlive the
    // frame.
    ads.LoadRewarded("unit", [&](AdsSdk::AdId ad, const std::string&) { loaded = ad; });
    EXPECT_EQ(loaded, 0u);
    host.RunFrame();
    ASSERT_NE(loaded, 0u);
    EXPECT_TRUE(ads.CanShow(loaded));
    AdsSdk::Events ev;
    ev.onFullScreenOpened = [&] { seen.push_back("opened"); };
    ev.onFullScreenClosed = [&] { seen.push_back("closed"); };
    ads.SetEvents(loaded, ev);
    ads.Show(loaded, [&](const std::string&, double) { seen.push_back("reward"); });
    // Show uses the ad up at once, before any of its callbacks has arrived.
    EXPECT_FALSE(ads.CanShow(loaded));
    EXPECT_TRUE(seen.empty());
    host.RunFrame();
    // The whole sequence comes in one frame, with the reward between opening and closing.
    EXPECT_EQ(seen, (std::vector<std::string>{"opened", "reward", "closed"}));
    // With no ad to give, the callback still comes, now with an id of 0 and a reason in its second
    // argument.
    host.ads().fill = false;
    std::string error;
    ads.LoadRewarded("unit", [&](AdsSdk::AdId ad, const std::string& e) { error = ad ? "" : e; });
    host.RunFrame();
    EXPECT_EQ(error, "No fill");
}
