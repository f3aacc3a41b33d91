/*
 * Runs one match at the card table: it fixes the seat count, deals, spins the table to pick the
 * opening seat, and then passes the turn, handles draws and lets the computer seats play. The
 * rules take a move first (TakeDeal, TakeDraw, TakeTurnChange) and SeatToPlay is read after that;
 * the card objects and animations follow. Timed work runs in routines whose handles are members,
 * and a new run stops the one before it. Hand order is shared state: entry i of a seat's id list
 * and of its card list are the same card, and the newest card is last. Local input is gated by
 * isReadyClickCard, onceTimeDrawCard and onceTimeButtonKeepOrPlay, which turn changes, draws and
 * the keep-or-play offer open and close.
 */
#include "cards/GameplayManager.h"

#include <algorithm>
#include <utility>

#include "audio/SoundManager.h"
#include "cards/SortListAnimation.h"
#include "cards/TableNetwork.h"
#include "frontend/DatabaseCountry.h"
#include "keys/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Mathf.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "rules/CardKinds.h"

namespace vex {

namespace {

// May be null, as in a scene without sound, so callers test it before playing anything.
SoundManager* Sound() { return SoundManager::Instance.get(); }

// One run of the eased table turn: ease toward the angle, ending exactly on it.
struct TableTurn {
    // Without a table running() is false from the start, so the loops around it end at once
    // without waiting.
    Transform* table;
    // Degrees to cover and seconds to take. The angle carries no sense of rotation; that comes
    // from direction.
    float angle, duration;
    // A positive value lowers the z angle, a negative one raises it.
    int direction;
    // z0 is the angle at construction. Each step writes an absolute angle from it, so rounding
    // does not build up from step to step. ease is the share of the way covered, from 0 to 1, and
    // done is the same in degrees.
    float z0, elapsed = 0, ease = 0, done = 0;

    TableTurn(Transform* t, float a, float d, int dir)
        : table(t), angle(a), duration(d), direction(dir), z0(t ? t->localEulerAngles().z : 0) {}
    // The bound is inclusive so that the step with elapsed equal to duration still runs; that is
    // the one that brings ease to exactly 1.
    bool running() const { return table && elapsed <= duration; }
    void Step(float fixedStep) {
        // Within 0.1 degree of the goal the clock jumps to its end, so this step takes the whole
        // remaining gap. For a turn of 90 that happens once 89.9 is reached. An angle of 0
        // finishes in a single step the same way.
        if (done >= angle - 0.1f) elapsed = duration;
        // Closes a growing share of what is left rather than following time directly. With a step
        // of 0.02 and a duration of 1, ease goes 0, then 0.02, then 0.02 + 0.98 * 0.04 = 0.0592.
        ease = ease + (1 - ease) * Mathf::Clamp01(elapsed / duration);
        done = angle * Mathf::Clamp01(ease);
        table->SetLocalEulerAngles(Vector3{0, 0, z0 - done * static_cast<float>(direction)});
        // Added last, so the first step runs at time 0 and the final step pushes elapsed past
        // duration, which makes running() false.
        elapsed += fixedStep;
    }
};

}  // namespace

// ---------------------------------------------------------------- lifecycle

void GameplayManager::Awake() {
    // Published before the rest of the set-up, for code that reaches the table through Instance.
    Instance = this;
    // Start shuffles a copy of this list for the offline deal, so it has to be filled by then.
    BuildDeck();
    // Seat count of the match about to be played.
    int type = Preferences::GetInt(StoredKeys::TypeGame);
    // These two kinds of match have four seats whatever count is stored. For a kind named in
    // neither branch, maxPlayer keeps the value it already had.
    if (type == StoredKeys::League || type == StoredKeys::OnlineRandom) {
        maxPlayer = 4;
        Preferences::SetInt(StoredKeys::SizeRoom, 4);
    } else if (type == StoredKeys::QuickMatch || type == StoredKeys::OnlinePrivate) {
        int stored = Preferences::GetInt(StoredKeys::MaxPlayer);
        if (stored < 2 || stored > 4) {
            // Every rule divides by the seat count and the table has four seats at most.
            LogError("GameplayManager: stored seat count " + std::to_string(stored) +
                     " is not 2, 3 or 4; playing with 4 seats");
            stored = 4;
        }
        maxPlayer = stored;
        // Stores the corrected count: a stored 7 has become 4 by now, so a reader of SizeRoom sees
        // the number of seats really in play.
        Preferences::SetInt(StoredKeys::SizeRoom, maxPlayer);
    }
}

void GameplayManager::OnDestroy() {
    // Another manager may have taken Instance over by the time this one goes; its entry must stay.
    if (Instance.get() == this) Instance = nullptr;
}

bool GameplayManager::IsOnline() const { return isOnlineMatch; }

float GameplayManager::OriginDistanceFor(float height, float width) {
    // A width of 0 would divide by zero below; the widest spacing stands in.
    if (width <= 0) return 52;
    float x = (height / width - 1.3339f) / 0.83081007f;
    return x < 0 ? 52.0f : 52.0f - 12.0f * Mathf::Min(x, 1.0f);
}

// Seats count from 0 while the lists are named from 1, so seat 2 has listIdCardPlayer3. A number
// outside 0 to 3 falls to seat 0, so a caller with an unchecked seat must test its range first, as
// PlayACard does.
std::vector<std::string>& GameplayManager::IdListOf(int seat) {
    switch (seat) {
        case 1: return listIdCardPlayer2;
        case 2: return listIdCardPlayer3;
        case 3: return listIdCardPlayer4;
        default: return listIdCardPlayer1;
    }
}

// The card objects of a seat, in the same order as IdListOf; the flips read entry i of both as one
// card. An entry can be empty when its object is gone, so test it before use.
std::vector<Ref<Card>>& GameplayManager::CardListOf(int seat) {
    switch (seat) {
        case 1: return listCardPlayer2;
        case 2: return listCardPlayer3;
        case 3: return listCardPlayer4;
        default: return listCardPlayer1;
    }
}

// The seat's index into listPosCardPlayer, set by Start and again by ApplySeatLayout once the
// local seat is known.
int& GameplayManager::PosOf(int seat) {
    switch (seat) {
        case 1: return idPosCardPlayer2;
        case 2: return idPosCardPlayer3;
        case 3: return idPosCardPlayer4;
        default: return idPosCardPlayer1;
    }
}

// Follows the same seat numbering and the same fallback to seat 0 as the lists above.
int& GameplayManager::ScoreOf(int seat) {
    switch (seat) {
        case 1: return scorePlayer2;
        case 2: return scorePlayer3;
        case 3: return scorePlayer4;
        default: return scorePlayer1;
    }
}

// Null when the position lies outside the list or the area itself is missing; callers skip the row
// layout then.
GameObject* GameplayManager::HandAreaOf(int seat) {
    int p = PosOf(seat);
    if (p < 0 || p >= static_cast<int>(listPosCardPlayer.size())) return nullptr;
    return listPosCardPlayer[p].get();
}

void GameplayManager::Start() {
    // Hand spacing from the screen's shape.
    originDistance = OriginDistanceFor(static_cast<float>(Screen::height()), static_cast<float>(Screen::width()));
    // Each row gets the base spacing; dealing later tightens it by the number of cards in the row.
    for (auto& area : listPosCardPlayer)
        if (area)
            if (auto* row = area->GetComponent<SortListAnimation>()) row->distance = originDistance;
    // The local seat at the bottom (online the room seats the players again later).
    const TableRules::SeatLayout layout = TableRules::LayoutFor(maxPlayer, idMainPlayer);
    // A negative position marks a seat that this table size does not use, and its stored place is
    // left alone.
    for (int seat = 0; seat < TableRules::kMaxSeats; ++seat)
        if (layout.position[seat] >= 0) PosOf(seat) = layout.position[seat];
    // Online the deal comes through SyncDataBeforePlayGameForMasterClient, so everything below is
    // for the offline table.
    if (IsOnline()) return;

    // Seat markers and the turn counter.
    idTurnPlayer = TableRules::FirstCounter(maxPlayer, 0);
    if (maxPlayer == 2) {
        if (name2PlayerUI) name2PlayerUI->SetActive(true);
        if (name34PlayerUI) name34PlayerUI->SetActive(false);
    } else if (maxPlayer == 3 || maxPlayer == 4) {
        if (name2PlayerUI) name2PlayerUI->SetActive(false);
        if (name34PlayerUI) {
            name34PlayerUI->SetActive(true);
            // Tables of three and four share this panel. The marker at index 3 belongs to the
            // fourth seat and is hidden with three.
            if (GameObject* fourth = name34PlayerUI->GetChild(3)) fourth->SetActive(maxPlayer == 4);
        }
        if (maxPlayer == 4 && Preferences::GetInt(StoredKeys::TypeGame) == StoredKeys::League && name34PlayerUI) {
            DatabaseCountry* league = DatabaseCountry::Instance.get();
            if (!league) {
                LogError("GameplayManager: no league store in the scene; the seat icons keep their defaults");
            } else {
                int r = league->GetCurRoundLeague();
                // Marker 0 is reserved for the entry -1, which gets myLogo, and the countries fill
                // markers 1, 2 and 3 in order. Entries 5, -1, 2, 8 put 5 on marker 1, the logo on
                // marker 0, 2 on marker 2 and 8 on marker 3.
                int k = 1;
                for (int pos = 0; pos < maxPlayer; ++pos) {
                    int c = league->GetCountryInRound(r, pos);
                    if (c == -1) {
                        GameObject* marker = name34PlayerUI->GetChild(0);
                        GameObject* icon = marker ? marker->GetChild(0) : nullptr;
                        if (Image* img = icon ? icon->GetComponent<Image>() : nullptr) img->sprite = myLogo;
                    } else {
                        GameObject* marker = name34PlayerUI->GetChild(k);
                        GameObject* icon = marker ? marker->GetChild(0) : nullptr;
                        Image* img = icon ? icon->GetComponent<Image>() : nullptr;
                        // The index is tested before the icon list is read. The error is logged
                        // for a missing image as well as for a country out of range.
                        if (img && c >= 0 && c < league->CountryCount())
                            img->sprite = league->listIconCountry[c];
                        else
                            LogError("GameplayManager: league country " + std::to_string(c) + " has no icon");
                        // Moves on even when no icon could be set, so the countries after it keep
                        // their own markers.
                        ++k;
                    }
                }
            }
        }
    }

    // The table points at the seat to play.
    int s = SeatToPlay();
    // The enumerators are used as seat numbers, so their values must stay in seat order from 0.
    turn = static_cast<Turn>(s);
    // A quarter turn for each seat: seat 2 stands at -180 degrees.
    if (table) table->transform().SetLocalEulerAngles(Vector3{0, 0, -90.0f * static_cast<float>(s)});

    // The offline deal: the shuffled deck (or the scene's preset pile) dealt from its top, and the
    // first seat drawn; the table takes it as the rules' deal move.
    std::vector<std::string> pile = ShuffledDeck();
    // A preset pile replaces the shuffled one completely, and its order is the order of the deal.
    if (!presetDrawPile.empty()) pile = presetDrawPile;
    // Hands are cut off the pile one after the other, not card by card: with 7 cards a hand, seat
    // 0 gets the first seven and seat 1 the next seven. All four are filled whatever the seat
    // count. A short preset pile leaves the later hands short or empty.
    std::array<std::vector<std::string>, 4> hands;
    for (auto& ids : hands)
        for (int i = 0; i < numberOfCardStartGame && !pile.empty(); ++i) {
            // The front entry is the top of the pile. What remains after the hands becomes the
            // draw pile of the deal.
            ids.push_back(pile.front());
            pile.erase(pile.begin());
        }
    const int counter = TableRules::FirstCounter(maxPlayer, Random::Range(0, maxPlayer));
    rules::DealMove deal;
    deal.counter = counter;
    deal.preset = !presetDrawPile.empty();
    bool cards = true;
    // Turns id texts into cards of the rules. One unreadable text clears the shared flag, and the
    // deal is then not handed over at all, since a part of it would leave the hands and the pile
    // out of step.
    auto take = [&cards](const std::vector<std::string>& ids, std::vector<rules::Card>& out) {
        for (const std::string& id : ids) {
            rules::Card c;
            if (rules::Card::Parse(id, c))
                out.push_back(c);
            else
                cards = false;
        }
    };
    take(pile, deal.pile);
    for (int seat = 0; seat < 4; ++seat) take(hands[seat], deal.hands[static_cast<size_t>(seat)]);
    if (!cards) LogError("GameplayManager: the preset draw pile holds a text that is no card; the table is not dealt");
    if (cards) TakeDeal(deal);
    // Comes after TakeDeal because the dealing routine reads the id lists that the deal fills.
    DealAllCards();
}

// ---------------------------------------------------------------- deck

bool GameplayManager::ReadCardId(std::string_view idCard, int& value, int& colour) {
    // An id is value and colour joined by an underscore: "7_2" gives value 7 and colour 2. The two
    // results are meant for use when this returns true.
    bool ok = TableRules::ParseCardId(idCard, value, colour);
    if (!ok) LogError("GameplayManager: \"" + std::string(idCard) + "\" is not a card id");
    return ok;
}

// Keeps the deck in its fixed order; ShuffledDeck copies out of it and leaves it unchanged.
void GameplayManager::BuildDeck() { listIdAllCard = TableRules::Deck(); }

// Gives every deck index a random key and sorts by key. As indices are what gets moved, no card
// can be lost or doubled. Keys 9, 2, 5 for cards A, B, C give the pile B, C, A.
std::vector<std::string> GameplayManager::ShuffledDeck() const {
    std::vector<std::pair<Key128, size_t>> keyed;
    keyed.reserve(listIdAllCard.size());
    for (size_t i = 0; i < listIdAllCard.size(); ++i) keyed.emplace_back(Random::NewKey(), i);
    // Compares the keys alone; should two be equal, the stable sort leaves those cards in deck
    // order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> pile;
    pile.reserve(keyed.size());
    for (auto& k : keyed) pile.push_back(listIdAllCard[k.second]);
    return pile;
}

// Makes the face-up object for an id, under the canvas and registered like any other card. It is
// not yet in a hand list or placed; that is left to the caller. Returns null for an unreadable id,
// a card without a template or a template that is no card, so test the result.
GameObject* GameplayManager::ReturnCard(const std::string& idCard, int idPlayerArg) {
    int v = 0, c = 0;
    if (!ReadCardId(idCard, v, c)) return nullptr;
    GameObject* templ = nullptr;
    Card::TypeCard kind = Card::TypeCard::None;
    // Yields null for a colour the list does not reach and for an empty slot; both end in the
    // error below.
    auto pick = [&](const std::vector<Ref<GameObject>>& list) -> GameObject* {
        return c >= 0 && c < static_cast<int>(list.size()) ? list[c].get() : nullptr;
    };
    // The kind table says which kind a value is and which colours it comes in; the template is the
    // face of its landing.
    const rules::CardKind* k = rules::CardKinds::Of(v);
    // A wild value goes with the wild colour alone, and the others with 0 to kColours - 1. A
    // mismatched pair leaves the template empty instead of showing a card the deck does not have.
    const bool colourOfKind =
        k && (k->wild ? c == rules::CardKinds::kWildColour : c >= 0 && c < rules::CardKinds::kColours);
    if (colourOfKind) switch (k->landing) {
            // A card whose landing does no more than pass the turn on is a number card.
            case rules::Landing::PassTurn:
                templ = pick(listNumberCard);
                kind = Card::TypeCard::NumberCard;
                break;
            case rules::Landing::Block:
                templ = pick(listBlockCard);
                kind = Card::TypeCard::BlockCard;
                break;
            case rules::Landing::Swap:
                templ = pick(listSwapCard);
                kind = Card::TypeCard::SwapCard;
                break;
            case rules::Landing::Plus2:
                templ = pick(listPlus2Card);
                kind = Card::TypeCard::Plus2Card;
                break;
            case rules::Landing::FourColor:
                templ = fourColorCard.get();
                kind = Card::TypeCard::FourColorCard;
                break;
            case rules::Landing::Plus4:
                templ = plus4Card.get();
                kind = Card::TypeCard::Plus4Card;
                break;
        }
    // Reached by an unknown value, a colour that does not fit it, or a template slot left empty in
    // the scene.
    if (!templ) {
        LogError("GameplayManager: no card template for \"" + idCard + "\"");
        return nullptr;
    }
    Card* cd = MakeCard(templ);
    if (!cd) return nullptr;
    GameObject* obj = cd->gameObject();
    // Number templates differ by colour only, so the value is written on here. The labels are
    // found by position, children 2 and 3 and the first child of child 4, so reordering the
    // template's children breaks this.
    if (kind == Card::TypeCard::NumberCard) {
        std::string label = std::to_string(v);
        GameObject* labels[3] = {obj->GetChild(2), obj->GetChild(3), nullptr};
        if (GameObject* four = obj->GetChild(4)) labels[2] = four->GetChild(0);
        for (GameObject* l : labels)
            if (Text* t = l ? l->GetComponent<Text>() : nullptr) t->text = label;
    }
    cd->id1 = v;
    cd->id2 = c;
    cd->typeCard = kind;
    // Shifted by one because Color starts with None at 0: colour 2 becomes Red, which is 3. A
    // colour above 3 counts as All.
    cd->color = c <= 3 ? static_cast<Card::Color>(c + 1) : Card::Color::All;
    cd->idPlayer = idPlayerArg;
    return obj;
}

// ---------------------------------------------------------------- the cards on the table

Card* GameplayManager::MakeCard(GameObject* templ) {
    // Every card made here hangs under the canvas first; dealing moves it to a hand area
    // afterwards.
    GameObject* obj = templ ? Instantiate(templ, canvas.get()) : nullptr;
    if (!obj) return nullptr;
    Card* cd = obj->GetComponent<Card>();
    if (!cd) {
        LogError("GameplayManager: the card template \"" + templ->name() + "\" has no card component");
        // Takes the fresh instance away again, so that no object stays on the canvas that the
        // table does not know.
        Destroy(obj);
        return nullptr;
    }
    // The card reaches its table through this link, so it is set before the card is handed to
    // anyone.
    cd->AttachTo(*this);
    // CollectCards looks nowhere else, so a card made without MakeCard would be missed by the
    // search for playable cards.
    allCards_.emplace_back(cd);
    return cd;
}

// Lists the live, active cards of all seats in the order they were made. The pointers are plain
// ones that do not keep a card alive, so collect again after a wait instead of holding on to the
// list.
void GameplayManager::CollectCards(std::vector<Card*>& out, bool skipUsed) {
    out.clear();
    // Counts the entries to purge below: with 40 dead, a list of 70 is cleaned (80 > 70) and one
    // of 100 is left for later.
    size_t dead = 0;
    for (auto& ref : allCards_) {
        Card* c = ref.get();
        // A card asked to be destroyed may still exist for a moment; it must not be offered or
        // counted any more.
        if (!c || c->destroyRequested()) {
            ++dead;
            continue;
        }
        // An inactive card is passed over but not counted as dead, so it turns up again once it is
        // active.
        if (!c->gameObject() || !c->gameObject()->activeInHierarchy()) continue;
        if (skipUsed && c->isUsed) continue;
        out.push_back(c);
    }
    // Drop the references of destroyed cards once they make up a good part of the list.
    if (dead > 32 && dead * 2 > allCards_.size())
        allCards_.erase(std::remove_if(allCards_.begin(), allCards_.end(),
                                       [](const Ref<Card>& r) { return !r || r->destroyRequested(); }),
                        allCards_.end());
}

// ---------------------------------------------------------------- deal and first player

void GameplayManager::DealAllCards() {
    // Stopping the earlier run first keeps a second deal from running beside it. The other
    // starters here follow the same pattern.
    StopRoutine(&cDealAllCards);
    cDealAllCards = StartRoutine(HandleDealAllCards());
}

// Starts the seats one after the other, kDealWave apart, without waiting for a hand to be
// complete, so the hands fill overlapping. The spin for the first player follows from here.
Routine GameplayManager::HandleDealAllCards() {
    RoutineHandle* seatDeals[4] = {&cHandleDealAllCards1, &cHandleDealAllCards2, &cHandleDealAllCards3,
                                   &cHandleDealAllCards4};
    StopRoutine(seatDeals[0]);
    *seatDeals[0] = StartRoutine(HandleDealAllCards(0));
    for (int s = 1; s < maxPlayer && s < 4; ++s) {
        co_await WaitSeconds(kDealWave);
        StopRoutine(seatDeals[s]);
        *seatDeals[s] = StartRoutine(HandleDealAllCards(s));
    }
    // Offline, a match whose opening flip has set isStartGame already has its first player, so a
    // later deal must not spin again.
    if (!IsOnline() && isStartGame) co_return;
    co_await WaitSeconds(kSpinDelay);
    StopRoutine(&cHandleChooseFirstPlayer);
    cHandleChooseFirstPlayer = StartRoutine(HandleChooseFirstPlayer());
}

Routine GameplayManager::HandleDealAllCards(int idPlayer) {
    for (int i = 0; i < numberOfCardStartGame; ++i) {
        // Fetched again on each pass, because the lists can change during the wait between two
        // cards.
        auto& ids = IdListOf(idPlayer);
        if (i >= static_cast<int>(ids.size())) break;  // an online deal that has not arrived
        // What is dealt is the back of a card; the id travels along so that the object knows its
        // value and can be turned over later.
        DealCards(backCard, idPlayer, ids[i]);
        co_await WaitSeconds(kDealStep);
    }
    co_await NextFrame();
}

// Several cards may be in motion at once, so each running deal keeps its handle in a slot of
// listCDealCards. An empty slot is used again, and the list grows only when all are taken.
void GameplayManager::DealCards(Ref<GameObject> cardGO, int idPlayer, std::string idCard) {
    int slot = -1;
    for (size_t i = 0; i < listCDealCards.size(); ++i)
        if (!listCDealCards[i]) {
            slot = static_cast<int>(i);
            break;
        }
    if (slot < 0) {
        listCDealCards.push_back(cNull);
        slot = static_cast<int>(listCDealCards.size()) - 1;
    }
    // The routine is given the slot's index, not a reference to it: the list may grow while it
    // runs, and that moves its entries.
    RoutineHandle h = StartRoutine(HandleDealCards(slot, std::move(cardGO), idPlayer, std::move(idCard)));
    listCDealCards[slot] = h;
}

Routine GameplayManager::HandleDealCards(int slot, Ref<GameObject> cardGO, int idPlayer, std::string idCard) {
    int v = 0, c = 0;
    GameObject* area = HandAreaOf(idPlayer);
    // A bad id, a missing template or a seat out of range makes no card, but the routine goes on
    // to free its slot. The seat test matters because CardListOf would put the card into seat 0's
    // hand.
    if (ReadCardId(idCard, v, c) && cardGO && idPlayer >= 0 && idPlayer <= 3) {
        Card* cd = MakeCard(cardGO.get());
        card = cd ? cd->gameObject() : nullptr;
        if (cd) {
            GameObject* obj = cd->gameObject();
            cd->id1 = v;
            cd->id2 = c;
            cd->idPlayer = idPlayer;
            // Appending keeps the hand in step with the id list and makes a drawn card the last
            // entry, which is how the draw checks and the keep and play buttons find it.
            CardListOf(idPlayer).push_back(cd);
            // Placed on the draw pile before it joins the hand area. The new parent keeps the
            // world position, so the row layout moves the card from the pile to its place.
            if (posWithdrawalCard) obj->transform().SetPosition(posWithdrawalCard->transform().position());
            idPos = PosOf(idPlayer);
            if (area) {
                obj->SetParent(area, true);
                if (auto* row = area->GetComponent<SortListAnimation>()) {
                    // Worked out after the card has its new parent, so the child count already
                    // includes it.
                    row->distance = SortListAnimation::SpacingFor(area->childCount(), originDistance);
                    row->Execute();
                }
            }
            if (Sound()) Sound()->PlaySoundWhoosh();
        }
    }
    // This wait puts the clearing of the slot after DealCards has stored the handle there. In the
    // other order a finished deal could leave its slot marked as taken.
    co_await NextFrame();
    if (slot >= 0 && slot < static_cast<int>(listCDealCards.size())) listCDealCards[slot] = cNull;
}

// Turns the table phase by phase until TableRules lets it stop for the seat that is to open. The
// seat is already settled by the deal; the spin just shows it. Then the local hand is turned over,
// and a bot that opens is set going.
Routine GameplayManager::HandleChooseFirstPlayer() {
    int p = TableRules::SpinStartPhase(maxPlayer, idMainPlayer);
    int k = 0;
    while (true) {
        // Built anew for every phase, so each one starts from the angle the last one ended on.
        TableTurn turnTable(table ? &table->transform() : nullptr, TableRules::SpinAngle(maxPlayer, p), kSpinStep,
                            directionTurn);
        while (turnTable.running()) {
            turnTable.Step(engine().clock().fixedDeltaTime());
            co_await NextFixedStep();
        }
        p = TableRules::NextSpinPhase(maxPlayer, p);
        ++k;
        // Tested after the turn, so the table makes at least one.
        if (TableRules::SpinEnds(k, maxPlayer, SeatToPlay())) break;
    }
    int s = SeatToPlay();
    // With another seat to open, the hand still turns face up but is blocked, so it is not yet
    // offered for play.
    FlipCardForMainPlayer(idMainPlayer, s != idMainPlayer);
    if (!IsOnline() && isBot && s != idMainPlayer) {
        co_await WaitSeconds(kFirstBotDelay);
        StartExecuteAI();
    }
    StopRoutine(&cHandleDealAllCards1);
    StopRoutine(&cHandleDealAllCards2);
    StopRoutine(&cHandleDealAllCards3);
    StopRoutine(&cHandleDealAllCards4);
    StopRoutine(&cDealAllCards);
    // Its own handle goes last: once this routine has stopped itself, no other stop may depend on
    // it.
    StopRoutine(&cHandleChooseFirstPlayer);
}

void GameplayManager::FlipCardForMainPlayer(int idPlayer, bool isBlock) {
    StopRoutine(&cFlipCardForMainPlayer);
    cFlipCardForMainPlayer = StartRoutine(HandleFlipCardForMainPlayer(idPlayer, isBlock));
}

// Turns the local hand over card by card. For another seat it does nothing, and that hand stays
// face down.
Routine GameplayManager::HandleFlipCardForMainPlayer(int idPlayer, bool isBlock) {
    if (idPlayer != idMainPlayer) {
        co_await NextFrame();
        co_return;
    }
    co_await WaitSeconds(kFlipDelay);
    // Size and entries are read again on each pass, since a flip replaces card objects in the hand
    // while this routine waits.
    for (size_t i = 0; i < CardListOf(idPlayer).size(); ++i) {
        Card* c = CardListOf(idPlayer)[i].get();
        auto& ids = IdListOf(idPlayer);
        // Kind None means still face down, so a card that has already been turned is not flipped
        // twice.
        if (c && c->typeCard == Card::TypeCard::None && i < ids.size()) {
            c->FlipCard(ids[i], idPlayer, isBlock);
            co_await WaitSeconds(kFlipStep);
        }
    }
    if (!isBlock) HighlightDrawCard(1);
    co_await WaitSeconds(kFlipStep);
    // From here on an offline deal no longer leads to a spin (see HandleDealAllCards).
    isStartGame = true;
    // Only a flip that opens the local player's own move makes the hand ready; after the flip
    // of a penalty draw, or when another seat moves first, the turn change does that.
    if (!isBlock) {
        onceTimeDrawCard = true;
        isReadyClickCard = true;
        HandReady(true);
    }
    co_await NextFrame();
}

void GameplayManager::HighlightDrawCard(float targetAlpha) {
    StopRoutine(&cHighlightDrawCard);
    cHighlightDrawCard = StartRoutine(HandleHighlightDrawCard(targetAlpha));
}

Routine GameplayManager::HandleHighlightDrawCard(float targetAlpha) {
    // Held as a reference that becomes empty with its object, so the loop ends if the image goes
    // away in mid-fade.
    Ref<Image> glow = highlightDrawCard;
    float elapsed = 0;
    while (elapsed <= 1.0f && glow) {
        // Starts from the alpha on screen, so a fade that replaces a stopped one goes on without a
        // jump.
        float a = glow->color.a;
        elapsed = Tween::Step(a, targetAlpha, elapsed, 1.0f, 0.01f, engine().clock().fixedDeltaTime());
        glow->color.a = a;
        co_await NextFixedStep();
    }
}

Routine GameplayManager::TurnTable(float angle, float duration) {
    TableTurn t(table ? &table->transform() : nullptr, angle, duration, directionTurn);
    while (t.running()) {
        t.Step(engine().clock().fixedDeltaTime());
        co_await NextFixedStep();
    }
}

// ---------------------------------------------------------------- turn cycle

void GameplayManager::NextTurn(int numberOfTurn) {
    StopRoutine(&cNextTurn);
    cNextTurn = StartRoutine(HandleNextTurn(numberOfTurn));
}

// One turn change, in fixed order: the rules move on, the local input is shut, the end of the
// match is tested, the table turns, and the new seat either has a playable card or is made to
// draw. Shutting the input before the first wait keeps a tap from counting for the wrong turn.
Routine GameplayManager::HandleNextTurn(int numberOfTurn) {
    TakeTurnChange(numberOfTurn);
    int s = SeatToPlay();
    turn = static_cast<Turn>(s);
    // Whatever the hand was offered before belongs to the turn that ends here: the local hand
    // becomes clickable again only once this turn change has made it ready (below).
    isReadyClickCard = false;
    onceTimeDrawCard = false;
    keptTap = nullptr;
    yourTurnCued_ = false;
    HideYourTurn();
    if (s != idMainPlayer) {
        // The glow on the draw pile is for the local player's own turn. The blocked mark likewise
        // lasts until the turn reaches another seat.
        HighlightDrawCard(0);
        isPlayerBeBlocked = false;
    }
    // Decided from the hand sizes before the wait, so that a hand changing meanwhile does not
    // alter the answer.
    const bool over = TableRules::IsMatchOver(
        {listCardPlayer1.size(), listCardPlayer2.size(), listCardPlayer3.size(), listCardPlayer4.size()}, maxPlayer);
    // Raised before the animation is started and lowered at its end; the loop further down waits
    // for that.
    isStartAnimationTableNextTurn = true;
    co_await WaitSeconds(kEndTestWait);
    if (over) {
        isEndGameFullPlayer = true;
        onMatchEnd.Invoke();
        if (Sound()) Sound()->PlaySoundWin();
        co_await NextFrame();
        co_return;
    }
    AnimationTableNextTurn(s, numberOfTurn);
    while (isStartAnimationTableNextTurn) co_await NextFrame();

    // Also refills cards, which the loop over the local hand below goes through.
    FindPlayableCards(s);
    if (listCardCanPlay.empty()) {
        if (IsOnline()) co_await WaitSeconds(kOnlineWait);
        // The turn does not stay with a seat that cannot play: the forced draw takes over and
        // passes it on if the new card does not fit either.
        DrawCardWhenNoCardToPlay(s);
        co_return;
    }
    // Another seat moves by itself: a bot through the routine started at the end of the table
    // turn, an online player through the network.
    if (s != idMainPlayer) co_return;
    // FindPlayableCards has just set the flags; this second pass asks for the playable cards to be
    // shown as well.
    for (Card* c : cards)
        if (c->idPlayer == s) c->CheckCardIsCanPlay(true);
    co_await WaitSeconds(kHandReadyWait);
    // Opened after the wait, when the cards have had time to rise, so taps and draws start
    // together.
    onceTimeDrawCard = true;
    isReadyClickCard = true;
    // For a blocked player the pile stays dark, although the flag for drawing is set.
    if (!isPlayerBeBlocked) HighlightDrawCard(1);
    HandReady(true);
    co_await NextFrame();
}

void GameplayManager::AnimationTableNextTurn(int idPlayer, int numberOfTurn) {
    StopRoutine(&cHandleAnimationTableNextTurn);
    cHandleAnimationTableNextTurn = StartRoutine(HandleAnimationTableNextTurn(idPlayer, numberOfTurn));
}

float GameplayManager::AnglePerStep(int newSeat, int numberOfTurn) const {
    return TableRules::TableAnglePerStep(maxPlayer, idMainPlayer, directionTurn, newSeat, numberOfTurn);
}

// Fills two lists side by side: face i belongs to card seatCards_[i], which turns the indices of
// the rules back into cards. It reads cards, so CollectCards has to run first, and the next call
// overwrites the result.
const std::vector<TableRules::Face>& GameplayManager::FacesOfSeat(int seat) {
    seatCards_.clear();
    faces_.clear();
    for (Card* c : cards)
        if (c->idPlayer == seat) {
            seatCards_.push_back(c);
            faces_.push_back({c->id1, c->id2});
        }
    return faces_;
}

// Leaves in listCardCanPlay the cards the seat may lay on the current one. Used cards are left out
// at collection, since they may still exist while they fly to the pile.
void GameplayManager::FindPlayableCards(int seat) {
    CollectCards(cards, true);
    listCardCanPlay.clear();
    // Online every client must find the same cards: a flag left over from this client's own
    // taps (its raised cards) would count here and not on the others.
    if (IsOnline())
        for (Card* c : cards)
            if (c->idPlayer == seat) c->isCanPlay = false;
    // FacesOfSeat runs before the first pass, so seatCards_ already matches the indices: a result
    // of 0 and 3 marks the first and fourth cards of the seat.
    for (int i : TableRules::PlayableCards(FacesOfSeat(seat), TopFace(), idColorChoose))
        seatCards_[i]->isCanPlay = true;
    // A flag set earlier counts as well: the rule only ever sets it.
    for (Card* c : seatCards_) {
        cardTemp = c;
        if (c->isCanPlay) listCardCanPlay.push_back(c);
    }
    cardTemp = nullptr;
}

// Null when there is no current card. The result points at a member that the next call overwrites,
// so it is for immediate use.
const TableRules::Face* GameplayManager::TopFace() {
    Card* top = curCard.get();
    if (!top) return nullptr;
    top_ = {top->id1, top->id2};
    return &top_;
}

Routine GameplayManager::HandleAnimationTableNextTurn(int idPlayer, int numberOfTurn) {
    isStartAnimationTableNextTurn = true;
    float a = AnglePerStep(idPlayer, numberOfTurn);
    // The angle is for one step, so passing over a seat turns further: 90 a step with numberOfTurn
    // 2 gives 180 in the same time.
    TableTurn t(table ? &table->transform() : nullptr, a * static_cast<float>(numberOfTurn), kTableTurnSeconds,
                directionTurn);
    while (t.running()) {
        t.Step(engine().clock().fixedDeltaTime());
        co_await NextFixedStep();
    }
    // The bot starts with a wait of its own, so it can be set going before the flag below lets
    // HandleNextTurn continue.
    if (!IsOnline() && isBot && idPlayer != idMainPlayer) StartExecuteAI();
    isStartAnimationTableNextTurn = false;
}

// ---------------------------------------------------------------- playing

void GameplayManager::PlayACard(int idPlayer, int idIndex) {
    // CardListOf would take a seat out of range for seat 0, and the move would hit the wrong hand.
    if (idPlayer < 0 || idPlayer > 3) return;
    auto& list = CardListOf(idPlayer);
    // The index comes from another client, whose hand may differ from this one for a moment; an
    // entry that is not there is reported and skipped.
    if (idIndex < 0 || idIndex >= static_cast<int>(list.size()) || !list[idIndex]) {
        LogWarning("GameplayManager: a remote play names hand index " + std::to_string(idIndex) + " of seat " +
                   std::to_string(idPlayer) + ", which holds " + std::to_string(list.size()) + " cards; ignored");
        return;
    }
    list[idIndex]->PlayACardOnline(idIndex);
}

// ---------------------------------------------------------------- drawing and keep-or-play

bool GameplayManager::TakeDraw(const rules::TableMove& move, int seat) {
    // Lets the rules make the draw and then deals the card they report, to the seat they name.
    // Returns true only when a card is on its way, so false covers both a refused move and a draw
    // with nothing left to take.
    std::vector<rules::TableEvent> events;
    if (!Take(move, &events)) return false;
    for (const rules::TableEvent& e : events)
        if (e.kind == rules::TableEvent::Kind::CardDrawn) {
            DealCards(backCard, e.seat, e.card.Text());
            return true;
        }
    Log("GameplayManager: the draw pile and the discard list are empty; seat " + std::to_string(seat) +
        " takes no card");
    return false;
}

// Narrows the choice after a draw to the new card: older cards that would fit are lowered and not
// offered. It takes the last hand entry as the drawn one, so the dealing routine must have added
// it before this runs.
void GameplayManager::CheckDrawnCardCanPlay(int seat, bool took, bool clearOtherSeats) {
    listCardCanPlay.clear();
    CollectCards(cards, true);
    auto& own = CardListOf(seat);
    // Without a card taken, the last entry is an old one and must not be offered as new.
    Card* drawn = took && !own.empty() ? own.back().get() : nullptr;
    for (Card* c : cards) {
        cardTemp = c;
        if (c->idPlayer != seat) {
            if (clearOtherSeats) c->isCanPlay = false;
            continue;
        }
        // Cleared first because the check can only set the flag; a leftover one would pass for a
        // fit.
        c->isCanPlay = false;
        c->CheckCardIsCanPlay(false);
        if (!c->isCanPlay) continue;
        if (c == drawn) listCardCanPlay.push_back(c);
        // The drawn card loses its flag too and is remembered in listCardCanPlay alone;
        // PlayCardFromDrawing sets it again.
        c->isCanPlay = false;
        // A card still face down has not been raised, so it has nothing to return from.
        if (c->typeCard != Card::TypeCard::None) c->AnimationReturnStartPos();
    }
    cardTemp = nullptr;
}

void GameplayManager::DrawCard() {
    // Accepts one draw for each time the pile is opened, and only in the local player's turn.
    if (SeatToPlay() != idMainPlayer || !onceTimeDrawCard) return;
    // The offer of an earlier drawn card ends with this draw: only the new card may be played.
    onceTimeButtonKeepOrPlay = false;
    isReadyClickCard = false;
    // Also an offer that is still on its way: it would come up later with dead buttons.
    if (cHandleShowKeepOrPlay || (keepOrPlayUI && keepOrPlayUI->activeSelf())) ShowKeepOrPlay(0);
    if (IsOnline()) {
        // Online the draw is requested through the network instead of being made here directly.
        if (network) network->ExecuteDrawCard_RPC();
    } else {
        ExecuteDrawCard();
    }
    HighlightDrawCard(0);
    if (Sound()) Sound()->PlayClickRight();
    // Shut until a turn change or a forced draw opens the pile again, so a second tap takes no
    // second card.
    onceTimeDrawCard = false;
}

void GameplayManager::ExecuteDrawCard() {
    StopRoutine(&cExecuteDrawCard);
    cExecuteDrawCard = StartRoutine(HandleDrawCard());
}

Routine GameplayManager::HandleDrawCard() {
    if (IsOnline()) co_await WaitSeconds(kOnlineDrawWait);
    // Read after the online wait, so that the draw goes to the seat whose turn it is by then.
    int s = SeatToPlay();
    bool took = TakeDraw(rules::DrawMove{s}, s);
    // Gives DealCards time to add the card to the hand; the flip and the check below both look for
    // it there.
    co_await WaitSeconds(kDealStep);
    if (took) FlipCardForDraw(s, false);
    CheckDrawnCardCanPlay(s, took, true);
    // Neither the new card nor an empty pile gives the seat a move, so the turn passes by itself.
    if (listCardCanPlay.empty()) {
        co_await WaitSeconds(kNoPlayWait);
        NextTurn(1);
        co_return;
    }
    if (s == idMainPlayer) {
        ShowKeepOrPlay(1);
        onceTimeButtonKeepOrPlay = true;
        isReadyClickCard = true;
        HandReady(false);
    }
}

void GameplayManager::DrawCardWhenNoCardToPlay(int idPlayer) {
    StopRoutine(&cHandleDrawCardWhenNoCardToPlay);
    cHandleDrawCardWhenNoCardToPlay = StartRoutine(HandleDrawCardWhenNoCardToPlay(idPlayer));
}

// Draws for a seat without a playable card. Unlike after a draw by choice, the pile is opened
// again if the new card fits, so the local player can play it, keep it or draw once more.
Routine GameplayManager::HandleDrawCardWhenNoCardToPlay(int idPlayer) {
    HighlightDrawCard(0);
    bool took = TakeDraw(rules::ForcedDrawMove{idPlayer}, idPlayer);
    co_await WaitSeconds(kDealStep);
    if (took) FlipCardForDraw(idPlayer, false);
    CheckDrawnCardCanPlay(idPlayer, took, false);
    if (listCardCanPlay.empty()) {
        co_await WaitSeconds(kNoPlayWait);
        NextTurn(1);
        co_return;
    }
    // A bot needs no panel: its own routine searches the hand again after its thinking time and
    // finds the new card.
    if (idPlayer != idMainPlayer) co_return;
    ShowKeepOrPlay(1);
    co_await WaitSeconds(kHandReadyWait);
    onceTimeDrawCard = true;
    isReadyClickCard = true;
    onceTimeButtonKeepOrPlay = true;
    HandReady(true);
}

void GameplayManager::FlipCardForDraw(int idPlayer, bool isBlock) {
    StopRoutine(&cFlipCardForDraw);
    cFlipCardForDraw = StartRoutine(HandleFlipCardForDraw(idPlayer, isBlock));
}

// Turns over what is still face down in the local hand after a draw; the hands of other seats stay
// face down.
Routine GameplayManager::HandleFlipCardForDraw(int idPlayer, bool isBlock) {
    if (idPlayer != idMainPlayer) {
        co_await NextFrame();
        co_return;
    }
    co_await WaitSeconds(kDrawnFlipDelay);
    auto& list = CardListOf(idPlayer);
    auto& ids = IdListOf(idPlayer);
    // The last card is the one just drawn. A draw in quick succession stopped the flip of the card
    // before it while it waited: that card turns now too, without being offered, since only the
    // newest draw is.
    for (size_t i = 0; i < list.size() && i < ids.size(); ++i) {
        Card* c = list[i].get();
        if (c && c->typeCard == Card::TypeCard::None)
            c->FlipCard(ids[i], idPlayer, i + 1 == list.size() ? isBlock : true);
    }
}

// Tells whether the newest card of the local hand is still on its way to being face up.
// HandleShowKeepOrPlay holds the offer back for that long.
bool GameplayManager::DrawnCardTurning() {
    if (idMainPlayer < 0 || idMainPlayer > 3) return false;
    const auto& list = CardListOf(idMainPlayer);
    if (list.empty() || !list.back()) return false;
    const Card* drawn = list.back().get();
    if (drawn->typeCard != Card::TypeCard::None) return false;
    // Asks for a flip that is running or about to start. A face-down card with neither counts as
    // not turning, or the wait for it would never end.
    return static_cast<bool>(drawn->cFlipCard) || static_cast<bool>(cFlipCardForDraw);
}

void GameplayManager::ShowKeepOrPlay(float targetAlpha) {
    StopRoutine(&cHandleShowKeepOrPlay);
    cHandleShowKeepOrPlay = StartRoutine(HandleShowKeepOrPlay(targetAlpha));
}

// Shows the panel for a target of 1 and fades it out for 0. It works on its own references and
// tests them again after each wait, because the panel can disappear in between.
Routine GameplayManager::HandleShowKeepOrPlay(float targetAlpha) {
    Ref<GameObject> panel = keepOrPlayUI;
    if (!panel) co_return;
    Ref<CanvasGroup> group = panel->GetComponent<CanvasGroup>();
    // The fade needs a group to carry the alpha, so a panel without one gets it on first use.
    if (!group) group = panel->AddComponent<CanvasGroup>();
    if (targetAlpha == 1) {
        // A new offer while the last one fades out: it is away until the new one shows.
        if (panel->activeSelf()) {
            panel->SetActive(false);
            group->alpha = 1;
        }
        co_await WaitSeconds(kPanelShowDelay);
        if (IsOnline()) co_await WaitSeconds(kOnlineWait);
        // After a long frame the drawn card may still be turning over: a Play now would send the
        // face-down object, which the end of the turn-over destroys in flight. Offer it face up.
        while (DrawnCardTurning()) co_await NextFrame();
        if (!panel || !group) co_return;
        panel->SetActive(true);
        // Set to nothing in the same frame the panel becomes active, so it fades in from
        // invisible.
        group->alpha = 0;
    }
    // The fade runs in this routine itself, so that the next offer or hiding stops it where it
    // stands instead of fading against it.
    float elapsed = 0;
    while (elapsed <= 1.0f && group) {
        float a = group->alpha;
        elapsed = Tween::Step(a, targetAlpha, elapsed, 1.0f, 0.01f, engine().clock().fixedDeltaTime());
        group->alpha = a;
        co_await NextFixedStep();
    }
    // Switched off only after the fade. The alpha goes back to 1 so that the panel is not left
    // invisible for whoever activates it next.
    if (targetAlpha == 0 && panel && group) {
        panel->SetActive(false);
        group->alpha = 1;
    }
    co_await NextFrame();
}

void GameplayManager::ButtonKeep() {
    // Keep and play share this flag, so an offer takes one answer and a second tap on either
    // button does nothing.
    if (!onceTimeButtonKeepOrPlay) return;
    int s = SeatToPlay();
    auto& list = CardListOf(s);
    if (!list.empty() && list.back()) {
        // The card stays in the hand as an ordinary one: no longer playable this turn, and lowered
        // to its place in the row.
        list.back()->isCanPlay = false;
        list.back()->AnimationReturnStartPos();
    }
    if (GameObject* area = HandAreaOf(s))
        if (auto* row = area->GetComponent<SortListAnimation>()) row->Execute();
    if (IsOnline()) {
        // The turn passes when the master's "NextTurn" arrives: until then the pile and the hand
        // are shut, or a tap would send a move for whichever seat holds the turn by then.
        onceTimeDrawCard = false;
        isReadyClickCard = false;
        HighlightDrawCard(0);
        if (network) network->CallMasterClient_NextTurn_RPC(1);
    } else {
        NextTurn(1);
    }
    ShowKeepOrPlay(0);
    if (Sound()) Sound()->PlayClickRight();
    onceTimeButtonKeepOrPlay = false;
}

void GameplayManager::ButtonPlay() {
    if (!onceTimeButtonKeepOrPlay) return;
    PlayCardFromDrawing();
    onceTimeButtonKeepOrPlay = false;
}

void GameplayManager::PlayCardFromDrawing() {
    int s = SeatToPlay();
    // The turn may have moved on since the offer was made; the tap then gets its sound but plays
    // nothing.
    if (s != idMainPlayer) {
        if (Sound()) Sound()->PlayClickRight();
        return;
    }
    auto& list = CardListOf(s);
    if (!list.empty() && list.back()) {
        // The check after the draw took this flag away, so it is set again just before the click
        // that plays the card.
        list.back()->isCanPlay = true;
        list.back()->Click();
    }
    HighlightDrawCard(0);
    ShowKeepOrPlay(0);
    if (Sound()) Sound()->PlayClickRight();
}

// ---------------------------------------------------------------- computer player

void GameplayManager::StartExecuteAI() {
    StopRoutine(&cHandleExecuteAI);
    cHandleExecuteAI = StartRoutine(HandleExecuteAI());
}

// Plays a random fitting card for the seat to move. It searches after the wait, so a card drawn
// meanwhile is found too. With no fit it does nothing, since the forced draw in HandleNextTurn
// deals with that case.
Routine GameplayManager::HandleExecuteAI() {
    co_await WaitSeconds(kBotThinkSeconds);
    FindPlayableCards(SeatToPlay());
    int k = static_cast<int>(listCardCanPlay.size());
    // The upper bound must be exclusive for this index: three cards allow 0, 1 and 2.
    if (k >= 1) listCardCanPlay[Random::Range(0, k)]->Click();
    co_await NextFrame();
}

// ---------------------------------------------------------------- online seating and deal

bool GameplayManager::ApplySeatLayout(int localSeat) {
    const TableRules::SeatLayout layout = TableRules::LayoutFor(maxPlayer, localSeat);
    // Tested before anything is written, so a refused seat number leaves positions and table angle
    // as they were.
    if (!layout.valid) {
        LogError("GameplayManager: seat " + std::to_string(localSeat) + " is not a seat of a table of " +
                 std::to_string(maxPlayer) + "; the seats keep their places");
        return false;
    }
    for (int seat = 0; seat < TableRules::kMaxSeats; ++seat)
        if (layout.position[seat] >= 0) PosOf(seat) = layout.position[seat];
    // Turns the table to match the new seating, seen from the local seat.
    if (table) table->transform().SetLocalEulerAngles(Vector3{0, 0, layout.tableZ});
    return true;
}

// Takes over the deal that the network delivers. All texts are parsed into a deal of its own
// first, so an unreadable id returns false before anything on the table has changed.
bool GameplayManager::SyncDataBeforePlayGameForMasterClient(int idTurnPlayerValue,
                                                            std::vector<std::string> listIdWattingCardInputArg,
                                                            std::vector<std::string> listIdCardPlayer1InputArg,
                                                            std::vector<std::string> listIdCardPlayer2InputArg,
                                                            std::vector<std::string> listIdCardPlayer3InputArg,
                                                            std::vector<std::string> listIdCardPlayer4InputArg,
                                                            bool isMasterClient) {
    rules::DealMove deal;
    deal.counter = idTurnPlayerValue;
    // Both arrays run in the same order, the pile first and then seats 0 to 3, so index k pairs
    // each list of texts with its target; seat 1 is at index 2.
    const std::vector<std::string>* lists[5] = {&listIdWattingCardInputArg, &listIdCardPlayer1InputArg,
                                                &listIdCardPlayer2InputArg, &listIdCardPlayer3InputArg,
                                                &listIdCardPlayer4InputArg};
    std::vector<rules::Card>* cards[5] = {&deal.pile, &deal.hands[0], &deal.hands[1], &deal.hands[2], &deal.hands[3]};
    for (int k = 0; k < 5; ++k)
        for (const std::string& id : *lists[k]) {
            rules::Card c;
            if (!rules::Card::Parse(id, c)) {
                LogError("GameplayManager: the deal is refused: \"" + id + "\" is no card of the deck");
                return false;
            }
            cards[k]->push_back(c);
        }
    // A deal from the network is taken whole or not at all: a broken one would let ids appear
    // twice or the counter run off, and the watchdog ends a match whose tables disagree. On every
    // client (the master too) the table's lists become the deal as the rules took it.
    if (!TakeDeal(deal)) return false;
    // Read after the deal is accepted, because the seat to play follows from the counter it
    // brought.
    turn = static_cast<Turn>(SeatToPlay());
    return true;
}

}  // namespace vex
