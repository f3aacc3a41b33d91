#include "scenes/TableLayout.h"

#include <string>

#include "cards/Card.h"
#include "cards/GameplayManager.h"
#include "cards/SortListAnimation.h"
#include "effects/RotateObject.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Gradient.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "rules/CardKinds.h"
#include "scenes/HandCount.h"
#include "scenes/HandFit.h"
#include "scenes/SceneBuilder.h"

namespace vex {

namespace {

using rules::CardKind;
using rules::CardKinds;

// The kind the table's objects know by this name ("BlockCard", ...); its first row for the numbers.
const CardKind& KindNamed(std::string_view type) {
    for (const CardKind& k : CardKinds::All())
        if (k.type == type) return k;
    LogError("TableLayout: the card kinds have no kind named \"" + std::string(type) +
             "\"; its faces show a number card's");
    return CardKinds::All().front();
}

// The kind's name on the objects the table makes for it ("Block" for "BlockCard").
std::string ObjectName(const CardKind& kind) {
    std::string_view name = kind.type;
    if (name.size() > 4 && name.substr(name.size() - 4) == "Card") name.remove_suffix(4);
    return std::string(name);
}

// A face template of a kind in a colour (a wild kind's one face: colour -1): the card image, its
// playable marker "Sign", and for a kind without a symbol, which shows its value, the three value
// labels at children 2, 3 and child 0 of child 4. Names and sprites come from the kind table.
GameObject* FaceTemplate(const SceneBuilder& make, GameObject* templates, const CardKind& kind, int colour) {
    std::string name = ObjectName(kind);
    std::string sprite = "card-" + std::string(kind.sprite);
    if (colour >= 0) {
        const std::string colourName(CardKinds::ColourName(colour));
        name += "-" + colourName;
        sprite += "-" + colourName;
    }
    const bool numberLabels = kind.symbol.empty();
    const Vector2 size{TableLayout::kCardWidth, TableLayout::kCardHeight};
    GameObject* g = make.ImageButton(name, templates, {0, 0}, size, sprite)->gameObject();
    g->AddComponent<Card>();
    GameObject* sign = make.ImageRect("Sign", g, {0, size.y / 2 + 22}, {36, 36}, "card-sign");
    sign->transform().localScale = Vector3{0.01f, -0.01f, 0.01f};
    sign->SetActive(false);
    if (numberLabels) {
        make.Rect("Frame", g, {0, 0}, size);
        make.Label("ValueTop", g, {-size.x / 2 + 19, size.y / 2 - 22}, {34, 40}, "", 30)->bold = true;
        Text* bottom = make.Label("ValueBottom", g, {size.x / 2 - 19, -size.y / 2 + 22}, {34, 40}, "", 30);
        bottom->bold = true;
        bottom->gameObject()->transform().SetLocalEulerAngles(Vector3{0, 0, 180});
        GameObject* centre = make.ImageRect("Centre", g, {0, 0}, {77, 112}, "card-number-centre");
        Text* big = make.Label("Value", centre, {0, 0}, {77, 96}, "", 68);
        big->bold = true;
    }
    return g;
}

}  // namespace

Vector2 TableLayout::HandPosition(int screenPosition) {
    switch (screenPosition) {
        case 1: return {-430, 40};
        case 2: return {0, 700};
        case 3: return {430, 40};
        default: return {0, -700};  // the dealt hand's bottom edge a little above the screen's
    }
}

TableLayout::Objects TableLayout::Build(Engine& e, const Options& options) {
    Objects out;
    const SceneBuilder make(e);
    const float kStageW = Engine::kStageWidth, kStageH = Engine::kStageHeight;

    GameObject* canvas = make.Rect("Canvas", nullptr, {0, 0}, {kStageW, kStageH});
    make.ImageRect("Background", canvas, {0, 0}, {kStageW, kStageH}, "table-background");
    out.canvas = canvas;

    GameObject* managerObj = e.CreateObject("GameplayManager");
    GameplayManager* gm = managerObj->AddComponent<GameplayManager>();
    out.manager = gm;
    Ref<GameplayManager> gmRef = gm;
    gm->canvas = canvas;
    gm->isBot = options.isBot;
    gm->isTestWin = options.isTestWin;

    // ---- the table: its holder keeps the table (child 0), the four direction pieces (1 to 4)
    // and the spinning ring.
    GameObject* tableArea = make.Rect("TableArea", canvas, {0, 40}, {640, 640});
    gm->table = make.ImageRect("Table", tableArea, {0, 0}, {600, 600}, "table");
    const Vector2 piecePos[4] = {{0, -250}, {-250, 0}, {0, 250}, {250, 0}};
    for (int k = 0; k < 4; ++k) {
        GameObject* piece =
            make.ImageRect("Direction" + std::to_string(k), tableArea, piecePos[k], {90, 90}, "direction-arrow");
        piece->transform().SetLocalEulerAngles(Vector3{0, 0, -90.0f * static_cast<float>(k)});
    }
    GameObject* ring = make.ImageRect("Ring", tableArea, {0, 0}, {460, 460}, "table-ring");
    RotateObject* spin = ring->AddComponent<RotateObject>();
    spin->axis = RotateObject::Axis::z;
    spin->speed = 20;
    gm->effectRotate = spin;

    // ---- piles: the draw pile with its button and glow; the discard pile (entry 0 holds the
    // cards, entry idPosUsedCard is where a played card flies).
    Button* drawButton = make.ImageButton("DrawPile", canvas, {-110, 40}, {kCardWidth, kCardHeight}, "draw-pile");
    drawButton->onClick.AddListener([gmRef] {
        if (gmRef) gmRef->DrawCard();
    });
    GameObject* drawPile = drawButton->gameObject();
    gm->posWithdrawalCard = drawPile;
    GameObject* glow =
        make.ImageRect("Highlight", drawPile, {0, 0}, {kCardWidth + 40, kCardHeight + 40}, "draw-pile-highlight");
    gm->highlightDrawCard = glow->GetComponent<Image>();
    gm->highlightDrawCard->color.a = 0;
    GameObject* used = make.Rect("UsedCards", canvas, {110, 40}, {kCardWidth, kCardHeight});
    gm->listPosUsedCard.emplace_back(used);
    const float aimTurn[3] = {-8, 6, 12};
    for (int k = 0; k < 3; ++k) {
        GameObject* aim = make.Rect("UsedAim" + std::to_string(k + 1), canvas, {110, 40}, {kCardWidth, kCardHeight});
        aim->transform().SetLocalEulerAngles(Vector3{0, 0, aimTurn[k]});
        gm->listPosUsedCard.emplace_back(aim);
    }

    // ---- hand areas by screen position, rows facing the table.
    for (int p = 0; p < 4; ++p) {
        GameObject* area = make.Rect("HandPos" + std::to_string(p), canvas, HandPosition(p), {700, kCardHeight});
        area->transform().SetLocalEulerAngles(Vector3{0, 0, -90.0f * static_cast<float>(p)});
        area->AddComponent<SortListAnimation>();
        gm->listPosCardPlayer.emplace_back(area);
        if (p == 0) {
            // The local hand is what the player taps: its row spans most of the stage.
            HandFit* fit = area->AddComponent<HandFit>();
            fit->canvas = canvas;
            fit->pile = used;
        }
    }

    // ---- card counts over the opponents' hands.
    for (int p = 1; p < 4; ++p) {
        GameObject* holder = make.Rect("HandCount" + std::to_string(p), canvas, HandPosition(p), {84, 60});
        GameObject* badge = make.ImageRect("Badge", holder, {0, 0}, {84, 60}, "points-box");
        Text* count = make.Label("Count", badge, {0, 0}, {84, 60}, "", SceneBuilder::kLeastText);
        count->bold = true;
        badge->SetActive(false);
        HandCount* hc = holder->AddComponent<HandCount>();
        hc->screenPosition = p;
        hc->badge = badge;
        hc->label = count;
    }

    // ---- seat markers (offline): one child per seat, each with an icon (child 0) and a name.
    gm->listIconPlayerBasic = {"icon-seat-0", "icon-seat-1", "icon-seat-2", "icon-seat-3"};
    gm->myLogo = "icon-my-logo";
    // A seat's name at the least size of a label beside its icon.
    constexpr float kSeatW = 330, kIconX = -115, kNameX = 45, kNameW = 250, kNameSize = SceneBuilder::kLeastText;
    // Clear of the local hand and its raised cards, of the colour panel and of the start banner.
    const Vector2 markerPos[4] = {{-370, -258}, {-370, 380}, {370, 560}, {370, -258}};
    GameObject* name2 = make.Rect("Name2Player", canvas, {0, 0}, {kStageW, kStageH});
    for (int s = 0; s < 2; ++s) {
        GameObject* seat = make.Rect("Seat" + std::to_string(s), name2, markerPos[s == 0 ? 0 : 2], {kSeatW, 90});
        make.ImageRect("Icon", seat, {kIconX, 0}, {80, 80}, s == 0 ? gm->myLogo : gm->listIconPlayerBasic[s]);
        make.Label("Name", seat, {kNameX, 0}, {kNameW, 60}, GameplayManager::SeatName(s), kNameSize);
    }
    GameObject* name34 = make.Rect("Name34Player", canvas, {0, 0}, {kStageW, kStageH});
    for (int s = 0; s < 4; ++s) {
        GameObject* seat = make.Rect("Seat" + std::to_string(s), name34, markerPos[s], {kSeatW, 90});
        make.ImageRect("Icon", seat, {kIconX, 0}, {80, 80}, s == 0 ? gm->myLogo : gm->listIconPlayerBasic[s]);
        make.Label("Name", seat, {kNameX, 0}, {kNameW, 60}, GameplayManager::SeatName(s), kNameSize);
    }
    name2->SetActive(false);
    name34->SetActive(false);
    gm->name2PlayerUI = name2;
    gm->name34PlayerUI = name34;
    // Online seat markers: one child per seat, shown by the room controller.
    const int onlineSeats[3] = {4, 3, 2};
    constexpr float kOnlineNameW = 420;
    GameObject* onlineGroups[3];
    for (int gi = 0; gi < 3; ++gi) {
        int n = onlineSeats[gi];
        GameObject* group = make.Rect("OnlineNames" + std::to_string(n), canvas, {0, 0}, {kStageW, kStageH});
        for (int s = 0; s < n; ++s) {
            // Names of up to 12 letters: from the icon on, as wide as the table's side allows.
            Vector2 at = markerPos[n == 2 && s == 1 ? 2 : s];
            if (at.x > 0) at.x = kStageW / 2 - 5 - (kOnlineNameW - 80);
            if (at.y < 0) at.y += 14;  // a long name reaches the middle: clear of the local seat's marks
            GameObject* seat = make.Rect("Seat" + std::to_string(s), group, at, {kSeatW, 90});
            make.ImageRect("Icon", seat, {kIconX, 0}, {80, 80}, gm->listIconPlayerBasic[s]);
            Text* name = make.Label("Name", seat, {-80 + kOnlineNameW / 2, 0}, {kOnlineNameW, 60}, "", kNameSize);
            name->alignment = TextAlignment::MiddleLeft;
            seat->SetActive(false);
        }
        onlineGroups[gi] = group;
    }
    gm->listNamePlayerOnline4PlayersUI = onlineGroups[0];
    gm->listNamePlayerOnline3PlayersUI = onlineGroups[1];
    gm->listNamePlayerOnline2PlayersUI = onlineGroups[2];

    // ---- blocked marks and draw marks, one per screen position.
    // (the top seat's over its hand, clear of the colour panel's title)
    const Vector2 blockPos[4] = {{0, -330}, {-300, 40}, {0, 610}, {300, 40}};
    const Vector2 drawPos[4] = {{150, -330}, {-300, 190}, {-150, 610}, {300, -110}};
    GameObject* blocks = make.Rect("BlockMarks", canvas, {0, 0}, {kStageW, kStageH});
    GameObject* draws = make.Rect("DrawMarks", canvas, {0, 0}, {kStageW, kStageH});
    for (int p = 0; p < 4; ++p) {
        make.ImageRect("Mark" + std::to_string(p), blocks, blockPos[p], {120, 120}, "mark-blocked")->SetActive(false);
        make.ImageRect("Mark" + std::to_string(p), draws, drawPos[p], {120, 120}, "mark-draw")->SetActive(false);
    }
    gm->listBlockUI = blocks;
    gm->directionDrawUI = draws;

    // ---- effect display: one symbol per action kind, in the order the effects show them by.
    GameObject* effect = make.Rect("EffectCard", canvas, {0, 40}, {320, 320});
    auto symbol = [&](const char* type) {
        const CardKind& kind = KindNamed(type);
        return make.ImageRect(ObjectName(kind), effect, {0, 0}, {300, 300}, "symbol-" + std::string(kind.symbol));
    };
    symbol("BlockCard");
    GameObject* swap = symbol("SwapCard");
    // the Swap's arrows again, tinted with the colour played
    make.ImageRect("Tint", swap, {0, 0}, {300, 300}, "symbol-" + std::string(KindNamed("SwapCard").symbol) + "-tint");
    symbol("Plus2Card");
    symbol("FourColorCard");
    symbol("Plus4Card");
    effect->transform().localScale = Vector3::one() * 0.01f;
    effect->SetActive(false);
    gm->effectCardUI = effect;
    gm->listColorEffectCard = {Color::FromBytes(41, 112, 230), Color::FromBytes(52, 178, 82),
                               Color::FromBytes(226, 58, 52), Color::FromBytes(246, 204, 44)};

    // ---- keep-or-play panel above the local hand.
    // Between the table's piles and the playable markers of the raised cards.
    GameObject* keepOrPlay = make.Rect("KeepOrPlay", canvas, {0, -250}, {560, 130});
    keepOrPlay->AddComponent<CanvasGroup>();
    Button* keep = make.ImageButton("Keep", keepOrPlay, {-115, 0}, {220, 110}, "button-keep");
    keep->onClick.AddListener([gmRef] {
        if (gmRef) gmRef->ButtonKeep();
    });
    make.Label("Label", keep->gameObject(), {0, 0}, {220, 110}, "KEEP", 48)->bold = true;
    Button* play = make.ImageButton("Play", keepOrPlay, {115, 0}, {220, 110}, "button-play");
    play->onClick.AddListener([gmRef] {
        if (gmRef) gmRef->ButtonPlay();
    });
    make.Label("Label", play->gameObject(), {0, 0}, {220, 110}, "PLAY", 48)->bold = true;
    keepOrPlay->SetActive(false);
    gm->keepOrPlayUI = keepOrPlay;

    // ---- colour panel: child 1 holds the buttons Green, Red, Blue, Yellow.
    GameObject* choose = make.Rect("ChooseColor", canvas, {0, 0}, {kStageW, kStageH});
    choose->AddComponent<CanvasGroup>()->alpha = 0;
    make.ImageRect("Background", choose, {0, 40}, {560, 560}, "panel-colour", true);
    GameObject* buttons = make.Rect("Buttons", choose, {0, 40}, {560, 560});
    const int colourOfChild[4] = {1, 2, 0, 3};
    const Vector2 quarter[4] = {{-122, 122}, {122, 122}, {-122, -122}, {122, -122}};
    for (int k = 0; k < 4; ++k) {
        int c = colourOfChild[k];
        const std::string colour(CardKinds::ColourName(c));
        std::string name = colour;
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        make.ImageButton(name, buttons, quarter[k], {228, 228}, "button-colour-" + colour)
            ->onClick.AddListener([gmRef, c] {
                if (gmRef) gmRef->ButtonChooseColor(c);
            });
    }
    // On a line of its own between the seat names above the table.
    Text* chooseTitle = make.Label("Title", choose, {0, 470}, {900, 70}, "CHOOSE A COLOUR", SceneBuilder::kLeastText);
    chooseTitle->bold = true;
    gm->chooseColorTitle = chooseTitle;
    choose->SetActive(false);
    gm->chooseColorUI = choose;

    // ---- the cue of the local turn, between the table and the keep-or-play panel; it takes no
    // press, so a tap goes through it to the card or the pile beneath.
    // Under the piles, above the keep-or-play panel.
    GameObject* yourTurn = make.ImageRect("YourTurn", canvas, {0, -112}, {560, 96}, "panel-status");
    yourTurn->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Text* yourTurnText = make.Label("Text", yourTurn, {0, 0}, {560, 96}, "YOUR TURN", 56);
    yourTurnText->bold = true;
    yourTurnText->color = Color::FromBytes(255, 214, 90);
    yourTurn->SetActive(false);
    gm->yourTurnUI = yourTurn;

    // ---- end panel: 1 message, 2 ranking table (rows by place), 3 rating label.
    GameObject* end = make.Rect("EndGame", canvas, {0, 0}, {kStageW, kStageH});
    end->AddComponent<CanvasGroup>();
    GameObject* endBack = make.ImageRect("Background", end, {0, 0}, {kStageW, kStageH}, "panel-end", true);
    // Confetti along the top, shown for a win only (a child of the background keeps the
    // panel's children where they are).
    gm->endConfetti = make.ImageRect("Confetti", endBack, {0, kStageH / 2 - 211}, {kStageW, 422}, "end-confetti");
    make.Label("Message", end, {0, 560}, {900, 120}, "MATCH OVER", 64)->bold = true;
    GameObject* ranking = make.Rect("Ranking", end, {0, 80}, {860, 720});
    for (int i = 0; i < 4; ++i) {
        GameObject* row = make.Rect("Row" + std::to_string(i), ranking, {0, 270.0f - 180.0f * i}, {860, 160});
        make.Label("Place", row, {-370, 0}, {90, 90}, std::to_string(i + 1), 56)->bold = true;
        GameObject* seat = make.Rect("Seat", row, {-40, 0}, {520, 150});
        GameObject* who = make.Rect("Who", seat, {0, 10}, {520, 120});
        make.Label("Name", who, {60, 0}, {360, 80}, "", SceneBuilder::kLeastText);
        make.ImageRect("Icon", who, {-190, 0}, {110, 110}, "icon-seat-" + std::to_string(i));
        GameObject* plate = make.ImageRect("Plate", seat, {0, -62}, {520, 20}, "name-plate");
        plate->AddComponent<Gradient>()->horizontal = true;
        GameObject* points = make.Rect("Points", row, {330, 0}, {180, 150});
        GameObject* box = make.ImageRect("Box", points, {0, 0}, {170, 110}, "points-box");
        make.Label("Value", box, {0, 0}, {170, 110}, "0", 48)->bold = true;
    }
    GameObject* rating = make.Rect("Rating", end, {0, -360}, {800, 90});
    rating->AddComponent<Text>()->fontSize = 44;
    rating->SetActive(false);
    end->SetActive(false);
    gm->endGameUI = end;
    out.endGameUI = end;
    gm->normalGradient = {Color::FromBytes(120, 130, 150), Color::FromBytes(70, 78, 96), true};
    gm->highlightGradient = {Color::FromBytes(255, 214, 90), Color::FromBytes(236, 140, 30), true};

    // ---- card templates.
    GameObject* templates = e.CreateTemplate("CardTemplates");
    out.templates = templates;
    for (int c = 0; c < CardKinds::kColours; ++c) {
        gm->listNumberCard.emplace_back(FaceTemplate(make, templates, KindNamed("NumberCard"), c));
        gm->listBlockCard.emplace_back(FaceTemplate(make, templates, KindNamed("BlockCard"), c));
        gm->listSwapCard.emplace_back(FaceTemplate(make, templates, KindNamed("SwapCard"), c));
        gm->listPlus2Card.emplace_back(FaceTemplate(make, templates, KindNamed("Plus2Card"), c));
    }
    gm->fourColorCard = FaceTemplate(make, templates, KindNamed("FourColorCard"), -1);
    gm->plus4Card = FaceTemplate(make, templates, KindNamed("Plus4Card"), -1);
    // Face-down cards carry no button: only face-up cards of the local hand take taps.
    GameObject* back = make.ImageRect("Back", templates, {0, 0}, {kCardWidth, kCardHeight}, "card-back");
    back->AddComponent<Card>();
    gm->backCard = back;
    return out;
}

}  // namespace vex
