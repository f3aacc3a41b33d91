#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cards/Card.h"
#include "rules/TableEvent.h"
#include "rules/TableMove.h"
#include "rules/TableRules.h"
#include "rules/TableState.h"
#include "platform/CanvasGroup.h"
#include "platform/Color.h"
#include "platform/ComponentOf.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/EngineRef.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Text.h"
#include "platform/Vector3.h"

namespace vex {

class RotateObject;
class TableNetwork;

// The table controller of a match scene: the deck, the hands, the draw pile, the discard list, the
// turn counter, the direction of play and every timed step of a match (deal, turn change, plays,
// draws, the computer players, the action cards, the colour choice and the end panel).
class GameplayManager : public ComponentOf<GameplayManager> {
public:
    enum class Turn { Player1 = 0, Player2 = 1, Player3 = 2, Player4 = 3 };

    // The result record of one seat at the end of a match.
    class InformationPlayer {
    public:
        InformationPlayer() = default;
        InformationPlayer(int idPlayer, std::string name, int idCountry, int pos, int score)
            : idPlayer_(idPlayer), name_(std::move(name)), idCountry_(idCountry), pos_(pos), score_(score) {}
        int idPlayer() const { return idPlayer_; }
        void SetIdPlayer(int v) { idPlayer_ = v; }
        const std::string& name() const { return name_; }
        void SetName(std::string v) { name_ = std::move(v); }
        int idCountry() const { return idCountry_; }
        void SetIdCountry(int v) { idCountry_ = v; }
        int pos() const { return pos_; }
        void SetPos(int v) { pos_ = v; }
        int score() const { return score_; }
        void SetScore(int v) { score_ = v; }

    private:
        int idPlayer_ = 0;
        std::string name_;
        int idCountry_ = -1;
        int pos_ = -1;
        int score_ = 0;
    };

    // Colours of a name-plate gradient on the end panel.
    struct GradientStyle {
        vex::Color colorTop = vex::Color::white();
        vex::Color colorBottom = vex::Color::white();
        bool horizontal = false;
    };

    static inline EngineRef<GameplayManager> Instance;

    // ---- scene content and state, in declaration order ----
    Ref<GameObject> canvas;
    std::vector<Ref<GameObject>> listNumberCard, listBlockCard, listSwapCard, listPlus2Card;
    Ref<GameObject> plus4Card, fourColorCard, backCard;
    std::vector<Ref<GameObject>> listPosCardPlayer;
    Ref<GameObject> posWithdrawalCard;
    int idPosUsedCard = 3;
    std::vector<Ref<GameObject>> listPosUsedCard;
    int maxPlayer = 4;
    Ref<GameObject> name34PlayerUI, name2PlayerUI;
    Ref<GameObject> listNamePlayerOnline4PlayersUI, listNamePlayerOnline3PlayersUI, listNamePlayerOnline2PlayersUI;
    bool isBot = false;
    Ref<RotateObject> effectRotate;
    int numberOfCardStartGame = 7;
    bool isStartGame = false;
    Ref<GameObject> endGameUI;
    std::string myLogo;
    std::vector<std::string> listIconPlayerBasic;
    GradientStyle highlightGradient, normalGradient;
    Turn turn = Turn::Player1;
    int idTurnPlayer = 0;
    int idMainPlayer = 0;
    int directionTurn = 1;
    Ref<GameObject> table;
    Ref<GameObject> effectCardUI, directionDrawUI, listBlockUI;
    std::vector<vex::Color> listColorEffectCard;
    Ref<GameObject> chooseColorUI;
    int idColorChoose = 0;
    bool isWaitingChoose = false;
    Ref<GameObject> keepOrPlayUI;
    Ref<Image> highlightDrawCard;
    bool onceTimeDrawCard = false;
    bool isReadyClickCard = false;
    bool isPlayerBeBlocked = false;
    std::vector<std::string> listIdAllCard;
    std::vector<std::string> listIdWattingCard;
    std::vector<std::string> listIdUsedCard;
    Ref<Card> curCard;
    int scorePlayer1 = 0;
    std::vector<std::string> listIdCardPlayer1;
    std::vector<Ref<Card>> listCardPlayer1;
    int idPosCardPlayer1 = 0;
    int idTurnPlayerCheck1 = 0;
    int scorePlayer2 = 0;
    std::vector<std::string> listIdCardPlayer2;
    std::vector<Ref<Card>> listCardPlayer2;
    int idPosCardPlayer2 = 1;
    int idTurnPlayerCheck2 = 0;
    int scorePlayer3 = 0;
    std::vector<std::string> listIdCardPlayer3;
    std::vector<Ref<Card>> listCardPlayer3;
    int idPosCardPlayer3 = 2;
    int idTurnPlayerCheck3 = 0;
    int scorePlayer4 = 0;
    std::vector<std::string> listIdCardPlayer4;
    std::vector<Ref<Card>> listCardPlayer4;
    int idPosCardPlayer4 = 3;
    int idTurnPlayerCheck4 = 0;
    float originDistance = 0;
    float timeCheck = 0;
    int countErrorNetwork = 0;
    bool isNetworkError = false;
    bool isEndGameFullPlayer = false;
    // Online: the seats whose players left the match under way; the end panel ranks them last.
    std::vector<int> seatsLeft;
    bool isTestWin = false;
    RoutineHandle cDealAllCards;
    std::vector<std::string> listHandle;
    std::vector<std::string> listIdWattingCardInput, listIdCardPlayer1Input, listIdCardPlayer2Input,
        listIdCardPlayer3Input, listIdCardPlayer4Input;
    RoutineHandle cHandleDealAllCards1, cHandleDealAllCards2, cHandleDealAllCards3, cHandleDealAllCards4;
    RoutineHandle cHandleChooseFirstPlayer, cFlipCardForMainPlayer, cHighlightDrawCard, cFlipCardForDraw;
    Ref<GameObject> card;
    int idPos = 0;
    std::vector<RoutineHandle> listCDealCards;
    RoutineHandle cNull;
    RoutineHandle cNextTurn, cNextTurn_RPC;
    std::vector<Card*> cards;
    std::vector<Card*> listCardCanPlay;
    Card* cardTemp = nullptr;
    RoutineHandle cHandleAnimationTableNextTurn;
    bool isStartAnimationTableNextTurn = false;
    RoutineHandle cHandleDrawCardWhenNoCardToPlay, cExecuteDrawCard, cHandleShowKeepOrPlay;
    bool onceTimeButtonKeepOrPlay = false;
    RoutineHandle cHandleExecuteAI;
    RoutineHandle cExecuteBlockCard, cExecuteSwapCard;
    Ref<GameObject> handle;
    RoutineHandle cExecutePlus2Card, cExecuteColorCard, cExecutePlus4Card;
    Ref<GameObject> cardHanlde;
    bool onceTimeButtonChooseColor = false;
    RoutineHandle cChooseColor;
    std::vector<int> listIDColor;
    Card* cardHandle = nullptr;
    Ref<GameObject> transformHandle;
    Vector3 target;

    // Online only: installed by the online scenes; not owned.
    TableNetwork* network = nullptr;
    // The match-flow controller above the table listens here and hands its network flag down, so
    // that the table never reaches up to it.
    Event<> onMatchEnd;

    // The table's state as the rules hold it. The table changes it only by taking moves (Take): each
    // decision and each step of the routines (a play, a draw, a colour, an effect, a turn change) is a
    // move of src/rules, and the routines animate what it did. A move the rules refuse changes
    // nothing and is logged as an error, as is a turn that begins on a table other than the state.
    rules::TableState rulesState;
    // Applies the move to rulesState and shows its events in the table's own fields (ShowEvents):
    // false, with the reason logged, when the rules refuse it. `events` receives what it did.
    bool Take(const rules::TableMove& move, std::vector<rules::TableEvent>* events = nullptr);
    // The one writer of the table's own fields (hands, piles, counter, direction, colour) once a deal
    // is followed: the ids a move moved, the counter, direction and colour it set. A played card's
    // id leaves its hand list only with its object's flight (ShowCardLeftHand).
    void ShowEvents(const std::vector<rules::TableEvent>& events, std::size_t first = 0);
    // Seat s's played card at hand index i leaves its hand list with its object.
    void ShowCardLeftHand(int seat, int index);
    // Takes a deal on a new table: the state and the table's lists become the deal's; false (the
    // reason logged and in `refusal`) and nothing changed when the rules refuse it.
    bool TakeDeal(const rules::DealMove& deal, std::string* refusal = nullptr);
    // A turn change by n seats: the step the rules owe, or the master's after a keep.
    void TakeTurnChange(int numberOfTurn);
    // Why the rules would refuse this move now (empty: they take it, or no deal is followed yet).
    std::string RulesRefuse(const rules::TableMove& move) const;
    // The hands, piles, counter, direction and colour of the table as the rules' text.
    std::string TableText() const;
    // The table shows what the rules' text of rulesState shows (TableText would equal it), found
    // without making either text: a turn change checks it on every turn of every match.
    bool TableMatchesRules() const;
    bool isOnlineMatch = false;
    // Scene setting for reproducible tables (tests, demonstrations): when not empty, the offline
    // start step deals from this draw pile instead of a shuffled deck.
    std::vector<std::string> presetDrawPile;

    // ---- cues for the local player ----
    // A tap on a raised card before the hand takes taps; played the moment it does, forgotten
    // when the turn ends.
    Ref<Card> keptTap;
    // The banner of the local turn (no raycast: it never stands in the way of a tap), the title
    // of the colour panel, and the confetti of the end panel (shown for a win only).
    Ref<GameObject> yourTurnUI;
    Ref<Text> chooseColorTitle;
    Ref<GameObject> endConfetti;
    RoutineHandle cYourTurn;
    static constexpr float kYourTurnSeconds = 1.5f;
    static constexpr float kYourTurnFadeIn = 0.2f;
    static constexpr float kYourTurnFadeOut = 0.3f;
    static constexpr float kPlatePulse = 0.15f;  // growth of the local seat marker at a beat
    static constexpr float kPlateBeat = 0.5f;    // two beats, then the marker is still

    // ---- timings (game seconds) ----
    static constexpr float kDealWave = 0.125f;
    static constexpr float kDealStep = 0.165f;
    static constexpr float kSpinDelay = 1.45f;
    static constexpr float kSpinStep = 0.65f;
    static constexpr float kFirstBotDelay = 1.5f;
    static constexpr float kFlipDelay = 0.38f;
    static constexpr float kFlipStep = 0.11f;
    static constexpr float kTableTurnSeconds = 1.5f;
    static constexpr float kEndTestWait = 0.1f;
    static constexpr float kHandReadyWait = 0.25f;
    static constexpr float kOnlineWait = 0.3f;
    static constexpr float kOnlineDrawWait = 0.75f;
    static constexpr float kNoPlayWait = 1.5f;
    static constexpr float kDrawnFlipDelay = 0.5f;
    static constexpr float kPanelShowDelay = 0.9f;
    static constexpr float kBotThinkSeconds = 0.5f;
    static constexpr float kOnlineEffectWait = 1.1f;
    static constexpr float kBotColorDelay = 0.25f;

    // ---- engine callbacks ----
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    bool IsOnline() const;
    // The seat to play: |idTurnPlayer rem maxPlayer|.
    int SeatToPlay() const { return TableRules::SeatOfCounter(idTurnPlayer, maxPlayer); }
    // Base spacing of a hand row for a screen of h x w pixels.
    static float OriginDistanceFor(float height, float width);

    // Per-seat field groups.
    std::vector<std::string>& IdListOf(int seat);
    std::vector<Ref<Card>>& CardListOf(int seat);
    int& PosOf(int seat);
    int& ScoreOf(int seat);
    GameObject* HandAreaOf(int seat);

    // ---- deck (cards) ----
    void BuildDeck();
    // The deck in a new random order.
    std::vector<std::string> ShuffledDeck() const;
    GameObject* ReturnCard(const std::string& idCard, int idPlayer);
    // Splits "v_c"; false (and a log line) for any text that is not two decimal integers.
    static bool ReadCardId(std::string_view idCard, int& value, int& colour);
    static std::string MakeCardId(int value, int colour) { return TableRules::MakeCardId(value, colour); }

    // ---- the card objects on the table (creation order) ----
    // A copy of a card template under canvas, handed to this table; null (and a log line) when
    // the template has no card component.
    Card* MakeCard(GameObject* templ);
    // Live cards of active objects, as "all card objects of the scene"; skipUsed leaves out the
    // cards on the discard pile.
    void CollectCards(std::vector<Card*>& out, bool skipUsed);

    // ---- deal and first player ----
    void DealAllCards();
    Routine HandleDealAllCards();
    Routine HandleDealAllCards(int idPlayer);
    void DealCards(Ref<GameObject> cardGO, int idPlayer, std::string idCard);
    Routine HandleDealCards(int slot, Ref<GameObject> cardGO, int idPlayer, std::string idCard);
    Routine HandleChooseFirstPlayer();
    void FlipCardForMainPlayer(int idPlayer, bool isBlock);
    Routine HandleFlipCardForMainPlayer(int idPlayer, bool isBlock);
    void HighlightDrawCard(float target);
    Routine HandleHighlightDrawCard(float target);
    // The eased turn of the table by angle degrees in the current direction.
    Routine TurnTable(float angle, float duration);

    // ---- turn cycle ----
    void NextTurn(int numberOfTurn);
    Routine HandleNextTurn(int numberOfTurn);
    void AnimationTableNextTurn(int idPlayer, int numberOfTurn);
    Routine HandleAnimationTableNextTurn(int idPlayer, int numberOfTurn);
    // Angle of one step of the table turn to the new seat.
    float AnglePerStep(int newSeat, int numberOfTurn) const;

    // ---- playing (remote receiver) ----
    void PlayACard(int idPlayer, int idIndex);
    // The face of the card on top of the discard pile, or null before the first card lands.
    const TableRules::Face* TopFace();

    // ---- drawing and keep-or-play ----
    void DrawCard();
    void ExecuteDrawCard();
    Routine HandleDrawCard();
    void DrawCardWhenNoCardToPlay(int idPlayer);
    Routine HandleDrawCardWhenNoCardToPlay(int idPlayer);
    void FlipCardForDraw(int idPlayer, bool isBlock);
    Routine HandleFlipCardForDraw(int idPlayer, bool isBlock);
    void ShowKeepOrPlay(float target);
    Routine HandleShowKeepOrPlay(float target);
    // The local seat's newest card is still face down with its turn-over pending or under way.
    bool DrawnCardTurning();
    void ButtonKeep();
    void ButtonPlay();
    void PlayCardFromDrawing();
    // Takes a draw of one card by seat s (a chosen or a forced draw) and deals the drawn card's object
    // (an empty pile takes back the discard list first); false when no card was taken.
    bool TakeDraw(const rules::TableMove& move, int seat);

    // ---- computer player ----
    Routine HandleExecuteAI();
    void StartExecuteAI();

    // ---- action cards (effects) ----
    int TargetSeat() const;
    void ExecuteBlockCard();
    Routine HandleAnimationForBlockCard();
    void ExecuteSwapCard(int idColor);
    Routine HandleAnimationForSwapCard(int idColor);
    void ExecutePlus2Card();
    Routine HandleAnimationForPlus2Card();
    void ExecutePlus4Card();
    Routine HandleAnimationForPlus4Card();
    // Takes the penalty draw of n cards by seat and deals their objects one by one (what there is,
    // when the pile runs short after taking back the discard list).
    Routine PenaltyDraw(int seat, int n);

    // ---- colour choice ----
    void ExecuteColorCard();
    Routine HandleAnimationForColorCard();
    Routine ColorChoicePhase();
    void ButtonChooseColor(int idColor);
    void ChooseColor(int idColor);
    void ChooseColor_RPC(int idColor);
    Routine HandleButtonChooseColor(int idColor);
    void ButtonChooseColorForBot(int idPlayer);
    // The button of colour c: child k (2, 0, 1, 3 for c = 0..3) of the panel's child 1.
    GameObject* ColorButton(int idColor) const;

    // ---- cues ----
    // The local hand takes taps now: the local turn is cued once per turn (when `cue`), and a
    // kept tap is played, or refused when its card has stopped being playable meanwhile.
    void HandReady(bool cue);
    void ShowYourTurn();
    Routine HandleYourTurn();
    void HideYourTurn();
    // The marker of a seat on the table (icon and name), or null; the name it shows.
    GameObject* SeatMarker(int seat) const;
    std::string NameOfSeat(int seat) const;
    // The title of the colour panel while seat chooses.
    std::string ChooseColorTitleFor(int seat) const;

    // ---- match results ----
    void ShowEndGame();
    Routine HandleShowEndGameUI();
    static const char* SeatName(int seat);

    // ---- online seating and deal ----
    // The hand areas of the seats and the table's turn for local seat localSeat; false (and a log
    // line) for a seat the table does not have.
    bool ApplySeatLayout(int localSeat);
    // The receiver of the deal: takes it as the rules' deal move (TakeDeal), on the master client as on
    // every other, so that the table's lists, turn counter and seat to play become the deal's. A deal
    // that the rules refuse is refused as a whole with a log line, and the table keeps what it had.
    // isMasterClient: the deal is this client's own (kept for the callers; it changes nothing).
    bool SyncDataBeforePlayGameForMasterClient(int idTurnPlayerValue, std::vector<std::string> listIdWattingCardInput,
                                               std::vector<std::string> listIdCardPlayer1Input,
                                               std::vector<std::string> listIdCardPlayer2Input,
                                               std::vector<std::string> listIdCardPlayer3Input,
                                               std::vector<std::string> listIdCardPlayer4Input, bool isMasterClient);

    // Effect display helpers: show child `index` of the effect display only, at scale 0.01.
    void ShowEffectSymbol(int index);
    // Shows mark p of `group` alone, at scale 0.01.
    static GameObject* ShowMarkAlone(GameObject* group, int p);

private:
    // The opening of Block, Plus2 and Plus4: effect symbol `symbol`, then the block mark over the
    // seat the effect hits alone; seat and pos receive that seat and its screen position.
    GameObject* ShowBlockOnTarget(int symbol, int& seat, int& pos);
    // The routine behind Plus2 (count 2) and Plus4 (count 4, with the colour choice).
    Routine HandleAnimationForPlusCard(int count);
    // After a draw of one card by seat: listCardCanPlay receives the drawn card when it can be
    // played; the other playable cards of the seat go back to their places. clearOtherSeats also
    // clears the playable flag of the other seats' cards.
    void CheckDrawnCardCanPlay(int seat, bool took, bool clearOtherSeats);
    // The scan of a turn and of a computer move: cards = the cards not on the discard pile,
    // listCardCanPlay = those of seat that are playable (flags set earlier count too).
    void FindPlayableCards(int seat);
    // The faces of the cards of seat among cards, in that order (seatCards_ receives the cards).
    const std::vector<TableRules::Face>& FacesOfSeat(int seat);

    std::vector<Ref<Card>> allCards_;
    std::vector<Card*> seatCards_;
    std::vector<TableRules::Face> faces_;
    TableRules::Face top_;
    size_t deadCards_ = 0;
    bool yourTurnCued_ = false;
    Ref<GameObject> pulsing_;
};

}  // namespace vex
