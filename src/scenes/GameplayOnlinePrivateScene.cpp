#include "scenes/GameplayOnlinePrivateScene.h"

#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "online/ConnectAndJoinPrivateRoom.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Preferences.h"
#include "platform/Text.h"
#include "scenes/GameplayOnlineScene.h"
#include "scenes/SceneBuilder.h"

namespace vex {

namespace {

// A hidden full-stage panel that dims the table, with a window in the middle.
GameObject* Popup(const SceneBuilder& make, GameObject* parent, const char* name, Vector2 windowSize, float windowY) {
    GameObject* panel = make.Rect(name, parent, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    panel->AddComponent<Image>()->color = Color{0, 0, 0, 0.6f};
    make.ImageRect("Window", panel, {0, windowY}, windowSize, "panel-window", true);
    panel->AddComponent<Animator>()->AddState(AnimationState::Fade("Fade-in", 0, 1, 0.3f));
    panel->SetActive(false);
    return panel;
}

}  // namespace

void GameplayOnlinePrivateScene::Build(Engine& e) {
    Ref<GameManager> gm = GameplayOnlineScene::BuildOnline(e, true);
    GameObject* room = e.Find("RoomNetworkManager");
    Ref<ConnectAndJoinPrivateRoom> controller = room->AddComponent<ConnectAndJoinPrivateRoom>();
    gm->onPasswordForPrivateRoom = [controller](const std::string& code) {
        if (controller) controller->passwordRoom = code;
    };

    const SceneBuilder make(e);
    GameObject* ui = e.Find("GameUI");
    const int seats = Preferences::GetInt(StoredKeys::MaxPlayer);
    // With no count stored the table plays four seats: the window says what the room will be.
    const std::string seatsText = std::to_string(seats >= 2 && seats <= 4 ? seats : 4) + " seats";

    // Create or join: the first choice, shown a moment after the scene fades in.
    GameObject* choose = Popup(make, ui, "CreateOrJoinRoom", {860, 760}, 40);
    make.Label("Title", choose, {0, 300}, {780, 100}, "PRIVATE ROOM", 64)->bold = true;
    make.Label("Seats", choose, {0, 195}, {800, 130}, "Your friends choose\nthe same: " + seatsText,
               SceneBuilder::kLeastText);
    Button* create = make.ImageButton("ButtonCreate", choose, {0, 40}, {600, 150}, "button-play", "CREATE ROOM", 52);
    create->onClick.AddListener([gm, controller] {
        if (!gm || !controller) return;
        gm->ShowStatusNetworkUIForPrivateRoom();
        controller->ConnectToMasterClientToCreateRoom();
    });
    Button* join = make.ImageButton("ButtonJoin", choose, {0, -160}, {600, 150}, "button-keep", "JOIN ROOM", 52);
    Ref<GameObject> chooseRef = choose;
    join->onClick.AddListener([gm, chooseRef] {
        if (!gm) return;
        gm->ShowPopupJoinRoom();
        // The form takes the choice's place; BACK brings the choice back.
        if (chooseRef) chooseRef->SetActive(false);
    });
    gm->createOrJoinRoomUI = choose;

    // The join form: a large code field (on a phone it opens the keyboard and takes a paste).
    // High on the screen: the phone's keyboard covers the lower half.
    GameObject* form = Popup(make, ui, "JoinRoom", {860, 760}, 180);
    make.Label("Title", form, {0, 450}, {780, 100}, "PASSWORD: ", 64)->bold = true;
    make.Label("Hint", form, {0, 370}, {800, 70}, "Type your friend's code", SceneBuilder::kLeastText);
    GameObject* fieldObject = make.ImageRect("InputCode", form, {0, 240}, {700, 160}, "button", true);
    Text* fieldText = make.Label("Text", fieldObject, {0, 0}, {660, 140}, "", 80);
    fieldText->color = Color::black();
    fieldText->bold = true;
    auto* field = fieldObject->AddComponent<InputField>();
    field->textComponent = fieldText;
    // Longer than a code, so that a stray space stays visible instead of being cut off.
    field->characterLimit = 12;
    gm->passwordInputField = field;
    Ref<GameObject> formRef = form;
    Button* connect = make.ImageButton("ButtonConnect", form, {150, 40}, {360, 150}, "button-play", "JOIN", 52);
    connect->onClick.AddListener([gm, controller, formRef] {
        if (!gm || !controller) return;
        gm->SetPasswordForPrivateRoom();
        if (formRef) formRef->SetActive(false);
        gm->ShowStatusNetworkUIForPrivateRoom();
        controller->ConnectToMasterClientToJoinRoom();
    });
    // The seat count the join asks for, which the friend can change here: the room is found only
    // with the creator's.
    Text* seatsLabel =
        make.Label("Seats", form, {-240, -95}, {300, 80},
                   "SEATS: " + std::to_string(seats >= 2 && seats <= 4 ? seats : 2), SceneBuilder::kLeastText);
    for (int n = 2; n <= 4; ++n) {
        Button* pick = make.ImageButton("ButtonSeats" + std::to_string(n), form, {-40.0f + 150.0f * (n - 2), -95},
                                        {130, 90}, "button", std::to_string(n), SceneBuilder::kLeastText);
        Ref<Text> labelRef = seatsLabel;
        pick->onClick.AddListener([controller, labelRef, n] {
            if (!controller || !controller->SetSeats(n)) return;
            if (labelRef) labelRef->text = "SEATS: " + std::to_string(n);
        });
    }
    Button* back = make.ImageButton("ButtonBack", form, {-230, 40}, {300, 150}, "button", "BACK", 48);
    back->onClick.AddListener([formRef, chooseRef] {
        if (formRef) formRef->SetActive(false);
        if (chooseRef) chooseRef->SetActive(true);
    });
    gm->joinRoomPanel = form;

    // The code panel: large, for the creator to read out while the friends join.
    GameObject* code = make.ImageRect("PasswordUI", ui, {0, -545}, {920, 480}, "panel-window", false);
    make.Label("Hint", code, {0, 165}, {860, 70}, "Tell your friends this code", SceneBuilder::kLeastText);
    // Sized for the widest code ("PASSWORD: WWWWWW"): the code's letters are random.
    Text* password = make.Label("Password", code, {0, 70}, {860, 120}, "", 58);
    password->bold = true;
    // The page's clipboard; where it may not be written, the page shows the code selected.
    Button* copy =
        make.ImageButton("ButtonCopy", code, {0, -70}, {320, 110}, "button", "COPY", SceneBuilder::kLeastText);
    Ref<Button> copyRef = copy;
    copy->onClick.AddListener([controller, copyRef] {
        if (!controller || controller->passwordRoom.empty()) return;
        controller->engine().clipboard().Copy(controller->passwordRoom);
        GameObject* label = copyRef ? copyRef->gameObject()->FindChild("Text") : nullptr;
        if (Text* text = label ? label->GetComponent<Text>() : nullptr) text->text = "COPIED";
    });
    Text* server = make.Label("Server", code, {0, -165}, {860, 70}, "", SceneBuilder::kLeastText);
    code->SetActive(false);
    gm->passwordUI = code;
    gm->passwordText = password;
    gm->serverText = server;

    // A join that found no room.
    // As large as the choice it lies over, which it hides.
    GameObject* error = Popup(make, ui, "ErrorPanel", {860, 760}, 40);
    make.Label("Title", error, {0, 300}, {780, 100}, "NO ROOM FOUND", 64)->bold = true;
    controller->errorReasonText =
        make.Label("Text", error, {0, 180}, {800, 130}, "Check the code:\ncapitals count.", SceneBuilder::kLeastText);
    controller->errorHintText = make.Label("Seats", error, {0, 60}, {800, 70}, "Did you both pick " + seatsText + "?",
                                           SceneBuilder::kLeastText);
    Ref<GameObject> errorRef = error;
    Button* ok = make.ImageButton("ButtonOk", error, {0, -100}, {360, 140}, "button-play", "OK", 52);
    ok->onClick.AddListener([errorRef] {
        if (errorRef) errorRef->SetActive(false);
    });
    gm->errorPanel = error;

    // Over the table, under the exit and settings buttons (leaving stays possible) and the fade.
    for (GameObject* panel : {error, code, form, choose}) panel->SetSiblingIndex(0);
}

}  // namespace vex
