// The end panel of the table controller: reveal, penalty points, ranking, league and rating.
#include <algorithm>

#include "cards/GameplayManager.h"
#include "frontend/DatabaseCountry.h"
#include "keys/StoredKeys.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Gradient.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Text.h"
#include "platform/Tween.h"

namespace vex {

namespace {

// Follows child indices downwards from g and gives null as soon as a level is missing or has too
// few children, so callers can probe a panel layout without checking each step. An empty path
// returns g itself. Indices must not be negative, as only the upper bound is tested.
GameObject* ChildPath(GameObject* g, std::initializer_list<int> path) {
    for (int i : path) {
        if (!g || i >= g->childCount()) return nullptr;
        g = g->GetChild(i);
    }
    return g;
}

template <class T>
T* ComponentAt(GameObject* g, std::initializer_list<int> path) {
    GameObject* o = ChildPath(g, path);
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace

// Any seat outside 0..3 gets an empty name, so the result can go straight into a std::string.
const char* GameplayManager::SeatName(int seat) {
    static const char* kNames[4] = {"DRAGON", "MONKEY", "TIGER", "HORSE"};
    return seat >= 0 && seat < 4 ? kNames[seat] : "";
}

void GameplayManager::ShowEndGame() { StartRoutine(HandleShowEndGameUI()); }

// The order of steps matters: hands are revealed, then scored, then ranked, and the rows, league
// state and rating all build on that ranking. Each run adds the hand's points to the stored scores
// again, so it must run once per finished game.
Routine GameplayManager::HandleShowEndGameUI() {
    // Reveal every hand.
    for (int seat = 0; seat < 4; ++seat) {
        // Card i of a seat takes its face from entry i of the id list. Cards that already have a
        // type are not flipped again, and cards beyond the end of the id list stay as they are.
        auto& list = CardListOf(seat);
        auto& ids = IdListOf(seat);
        for (size_t i = 0; i < list.size(); ++i)
            if (Card* c = list[i].get(); c && c->typeCard == Card::TypeCard::None && i < ids.size())
                c->FlipCard(ids[i], seat, false);
    }
    co_await WaitSeconds(1.0f);

    for (int seat = 0; seat < 4; ++seat) {
        // faces_ is a member reused for each seat; without the clear, a seat would also be charged
        // for the cards of the seats before it.
        faces_.clear();
        for (auto& c : CardListOf(seat))
            if (c) faces_.push_back({c->id1, c->id2});
        ScoreOf(seat) += TableRules::PointsOf(faces_);
    }

    GameObject* panel = endGameUI.get();
    GameObject* ranking = ChildPath(panel, {2});
    if (ranking) {
        for (int row = 0; row < ranking->childCount() && row < 4; ++row)
            if (GameObject* r = ranking->GetChild(row)) r->SetActive(row < maxPlayer);
    }

    int seats = std::min(maxPlayer, 4);
    std::vector<int> points;
    // With isTestWin set, seat 0 is ranked with -1 points, while its stored score stays untouched.
    for (int s = 0; s < seats; ++s) points.push_back((s == 0 && isTestWin) ? -1 : ScoreOf(s));
    // Indexed by seat, not by rank; -1 means no country and makes a league row show myLogo.
    std::vector<int> country(seats, -1);

    const int type = Preferences::GetInt(StoredKeys::TypeGame);
    const bool league = type == StoredKeys::League;
    DatabaseCountry* store = DatabaseCountry::Instance.get();
    int r = 0;
    if (league) {
        if (!store) {
            LogError("GameplayManager: no league store; the league round is not recorded");
        } else {
            r = store->GetCurRoundLeague();
            // Seat 0 keeps -1, and the round's countries fill the seats from 1 upwards, skipping
            // the player's own position. With four seats, positions {7, -1, 3, 9} become {-1, 7,
            // 3, 9}.
            int k = 1;
            for (int p = 0; p < seats; ++p) {
                int c = store->GetCountryInRound(r, p);
                if (c != -1 && k < seats) country[k++] = c;
            }
        }
    }

    std::vector<TableRules::Ranked> ranked = TableRules::Rank(points);
    // A player who left the match ranks after every player who stayed, and is named so.
    auto left = [&](int seat) { return std::find(seatsLeft.begin(), seatsLeft.end(), seat) != seatsLeft.end(); };
    // The partition is stable, so the order from Rank survives within both groups: seats 2, 0, 3,
    // 1 with seat 0 gone become 2, 3, 1, 0.
    std::stable_partition(ranked.begin(), ranked.end(), [&](const TableRules::Ranked& r) { return !left(r.seat); });
    std::vector<InformationPlayer> records;
    for (const TableRules::Ranked& r : ranked)
        records.emplace_back(r.seat, std::string(SeatName(r.seat)) + (left(r.seat) ? " (LEFT)" : ""), country[r.seat],
                             -1, r.points);

    // Taken after the reordering, so players who left count as behind those who stayed. The league
    // result, the win message and the rating change all use this place.
    const int place = TableRules::PlaceOf(ranked, idMainPlayer);
    for (int i = 0; i < seats; ++i) {
        const InformationPlayer& rec = records[i];
        GameObject* row = ranking ? ranking->GetChild(i) : nullptr;
        if (Text* name = ComponentAt<Text>(row, {1, 0, 0})) name->text = rec.name();
        Image* icon = ComponentAt<Image>(row, {1, 0, 1});
        if (icon && rec.idPlayer() < static_cast<int>(listIconPlayerBasic.size()))
            icon->sprite = listIconPlayerBasic[rec.idPlayer()];
        if (Text* points = ComponentAt<Text>(row, {2, 0, 0})) points->text = std::to_string(rec.score());
        // In a league the country flag replaces the basic seat icon set above. An index outside
        // the store's list leaves that icon in place.
        if (league && icon) {
            if (rec.idCountry() == -1)
                icon->sprite = myLogo;
            else if (store && rec.idCountry() >= 0 && rec.idCountry() < store->CountryCount())
                icon->sprite = store->listIconCountry[rec.idCountry()];
        }
        // The local seat shows the emblem it has on the table.
        if (icon && rec.idPlayer() == idMainPlayer && !myLogo.empty()) icon->sprite = myLogo;
        Gradient* plate = ComponentAt<Gradient>(row, {1, 1});
        const GradientStyle& style = rec.idPlayer() == idMainPlayer ? highlightGradient : normalGradient;
        if (plate) {
            plate->colorTop = style.colorTop;
            plate->colorBottom = style.colorBottom;
            plate->horizontal = style.horizontal;
        }
    }

    if (league && store) {
        store->SetIsCompleteRound(r, std::string(StoredKeys::kOK));
        // Only rounds 0 to 4 have a win entry. A smaller place is better, so a qualifying place of
        // 2 lets places 1 and 2 pass.
        if (r >= 0 && r <= 4)
            store->SetIsWinRound(r, place <= TableRules::QualifyingPlace(r) ? std::string(StoredKeys::kOK) : "");
    }

    // Whether the player won, in plain words; a round of the league is won by qualifying.
    const bool won = !isNetworkError && TableRules::IsWin(place, league && store ? r : -1);
    if (Text* message = ComponentAt<Text>(panel, {1})) message->text = won ? "YOU WIN!" : "YOU LOSE";
    if (endConfetti) endConfetti->SetActive(won);

    if (IsOnline()) {
        Text* message = ComponentAt<Text>(panel, {1});
        GameObject* ratingObj = ChildPath(panel, {3});
        if (ratingObj) ratingObj->SetActive(true);
        int change = 0;
        // Only random online games move the rating. Private games and network errors keep change
        // at 0, yet the rating line is still shown.
        if (type == StoredKeys::OnlineRandom || type == StoredKeys::OnlinePrivate) {
            if (isNetworkError) {
                if (message) message->text = "Network error!";
            } else if (isEndGameFullPlayer) {
                if (type == StoredKeys::OnlineRandom) change = TableRules::EloChange(place);
            } else {
                if (type == StoredKeys::OnlineRandom) change = TableRules::EloChange(place);
                if (message) {
                    // Replaces the win or lose text written earlier, though the rating change
                    // still follows the place reached.
                    message->text = "There is a player disconnected!";
                    message->fontSize = 47;
                }
            }
        }
        int elo = Preferences::GetInt(StoredKeys::Elo) + change;
        Preferences::SetInt(StoredKeys::Elo, elo);
        // A negative number brings its own minus sign, so only the other case adds a plus: 1000
        // with a change of -10 reads "ELO: 990 (-10)", and no change reads "(+0)".
        if (Text* rating = ratingObj ? ratingObj->GetComponent<Text>() : nullptr)
            rating->text = "ELO: " + std::to_string(elo) + (change < 0 ? " (" : " (+") + std::to_string(change) + ")";
    }

    // Scores, league results and rating are already set by now, so the fade affects only what is
    // seen.
    if (panel) {
        panel->SetActive(true);
        Ref<CanvasGroup> group = panel->GetComponent<CanvasGroup>();
        if (!group) group = panel->AddComponent<CanvasGroup>();
        // Set before the routine next waits, so the panel starts its fade from invisible.
        group->alpha = 0;
        co_await Tween::Alpha(group, 1.0f, 2.0f, 0.01f);
    }
    co_await NextFrame();
}

}  // namespace vex
