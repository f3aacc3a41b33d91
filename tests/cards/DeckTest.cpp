/*
 * Pins down the "value_colour" ids that stand for cards, and the cards made from them. The tests
 * follow an id from the built deck through the shuffle and the deal to ReturnCard, which turns it
 * into an object with a kind, a colour, labels and a sprite. Building a Table is enough to have
 * the full deck in listIdAllCard, while the dealt lists need one frame for the start step, and the
 * cards shown in a hand need a longer run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "cards/TableFixture.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "rules/CardKinds.h"

namespace vex::test {
namespace {

// Tallies the ids, so two lists give equal maps exactly when they hold the same ids equally often,
// whatever their order.
std::map<std::string, int> Counts(const std::vector<std::string>& ids) {
    std::map<std::string, int> m;
    for (auto& id : ids) ++m[id];
    return m;
}

TEST(Deck, HoldsTheCardsOfEveryValueAndColour) {
    Table t;
    const auto& deck = t.gm().listIdAllCard;
    ASSERT_EQ(deck.size(), 108u);
    std::map<int, int> byValue, byColour;
    for (auto& id : deck) {
        int v = -1, c = -1;
        // Stops at the first unreadable id, as its v and c would otherwise be tallied under keys
        // that mean nothing.
        ASSERT_TRUE(GameplayManager::ReadCardId(id, v, c)) << id;
        ++byValue[v];
        ++byColour[c];
        EXPECT_TRUE((v <= 12 && c <= 3) || (v >= 13 && c == 4)) << id;
    }
    EXPECT_EQ(byValue[0], 4);
    for (int v = 1; v <= 12; ++v) EXPECT_EQ(byValue[v], 8) << v;
    EXPECT_EQ(byValue[13], 4);
    EXPECT_EQ(byValue[14], 4);
    // One 0 and two each of 1 to 12 make 1 + 24 = 25.
    for (int c = 0; c <= 3; ++c) EXPECT_EQ(byColour[c], 25) << c;
    EXPECT_EQ(byColour[4], 8);
    // Build order: colour 0 first, a FourColor after the first run of 13, a Plus4 after the second.
    EXPECT_EQ(deck[0], "0_0");
    // A colour takes 27 entries: 13 values, a wild, the 12 values without a second 0, and another
    // wild. The next colour therefore starts at index 27, and 4 x 27 gives the 108.
    EXPECT_EQ(deck[13], "13_4");
    EXPECT_EQ(deck[14], "1_0");
    EXPECT_EQ(deck[26], "14_4");
    EXPECT_EQ(deck[27], "0_1");
    EXPECT_EQ(deck.back(), "14_4");
}

TEST(Deck, ShuffleKeepsEveryIdAndChangesTheOrder) {
    Table t;
    t.host().RunFrame();
    auto& gm = t.gm();
    // After the start step the deck is spread over the draw pile and the four hands.
    std::vector<std::string> all = gm.listIdWattingCard;
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(gm.IdListOf(s).size(), 7u);
        all.insert(all.end(), gm.IdListOf(s).begin(), gm.IdListOf(s).end());
    }
    EXPECT_EQ(gm.listIdWattingCard.size(), 80u);
    // The sizes alone would still add up if one id were lost and another doubled; the tallies
    // would not.
    EXPECT_EQ(Counts(all), Counts(gm.listIdAllCard));

    // Taken as a copy, because a reference would follow a change that ShuffledDeck made to the
    // deck and the last check could not fail.
    const auto deckBefore = gm.listIdAllCard;
    auto first = gm.ShuffledDeck();
    EXPECT_NE(first, gm.ShuffledDeck());
    EXPECT_EQ(Counts(first), Counts(deckBefore));
    EXPECT_EQ(gm.listIdAllCard, deckBefore);
}

TEST(Deck, FactoryMakesTheFaceOfEachKind) {
    Table t;
    t.host().RunFrame();
    struct Case {
        const char* id;
        Card::TypeCard kind;
        Card::Color colour;
        int id2;
        const char* label;
    };
    // The first number picks the kind and the second, kept in id2, the colour: "7_2" is a red 7,
    // "10_1" a green block card. A null label skips the text checks below.
    const Case cases[] = {
        {"13_4", Card::TypeCard::FourColorCard, Card::Color::All, 4, nullptr},
        {"14_4", Card::TypeCard::Plus4Card, Card::Color::All, 4, nullptr},
        {"7_2", Card::TypeCard::NumberCard, Card::Color::Red, 2, "7"},
        {"0_0", Card::TypeCard::NumberCard, Card::Color::Blue, 0, "0"},
        {"10_1", Card::TypeCard::BlockCard, Card::Color::Green, 1, nullptr},
        {"11_3", Card::TypeCard::SwapCard, Card::Color::Yellow, 3, nullptr},
        {"12_0", Card::TypeCard::Plus2Card, Card::Color::Blue, 0, nullptr},
    };
    for (const Case& c : cases) {
        GameObject* obj = t.gm().ReturnCard(c.id, 2);
        ASSERT_NE(obj, nullptr) << c.id;
        Card* card = obj->GetComponent<Card>();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->typeCard, c.kind) << c.id;
        EXPECT_EQ(card->color, c.colour) << c.id;
        EXPECT_EQ(card->id2, c.id2) << c.id;
        EXPECT_EQ(card->idPlayer, 2);
        EXPECT_EQ(obj->parent(), t.gm().canvas.get());
        EXPECT_NE(obj->FindChild("Sign"), nullptr) << "every face has a playable marker";
        if (c.label) {
            // The number is read from three places found by child index, so reordering the
            // children of a number card's template breaks these lookups.
            EXPECT_EQ(obj->GetChild(2)->GetComponent<Text>()->text, c.label);
            EXPECT_EQ(obj->GetChild(3)->GetComponent<Text>()->text, c.label);
            EXPECT_EQ(obj->GetChild(4)->GetChild(0)->GetComponent<Text>()->text, c.label);
        }
    }
}

// The faces and the effect display wear the sprites the kind table names, the names the web
// page's card art is keyed by: a template slot filled from the wrong kind shows another card.
TEST(Deck, EveryCardAndEffectSymbolWearsTheSpriteItsKindNames) {
    Table t;
    t.host().RunFrame();
    // The set leaves one of each id, 13 values x 4 colours + 2 wilds = 54, so doubles are not
    // built again.
    std::set<std::string> ids(t.gm().listIdAllCard.begin(), t.gm().listIdAllCard.end());
    ASSERT_FALSE(ids.empty());
    for (const std::string& id : ids) {
        int v = 0, c = 0;
        ASSERT_TRUE(GameplayManager::ReadCardId(id, v, c)) << id;
        const rules::CardKind* kind = rules::CardKinds::Of(v);
        ASSERT_NE(kind, nullptr) << id;
        // A coloured card's sprite name ends in its colour name, while a wild's stops after the
        // kind.
        std::string want = "card-" + std::string(kind->sprite);
        if (!kind->wild) want += "-" + std::string(rules::CardKinds::ColourName(c));
        GameObject* obj = t.gm().ReturnCard(id, 0);
        ASSERT_NE(obj, nullptr) << id;
        Image* image = obj->GetComponent<Image>();
        ASSERT_NE(image, nullptr) << id;
        EXPECT_EQ(image->sprite, want) << id;
    }
    std::set<std::string> wantSymbols, symbols;
    for (const rules::CardKind& k : rules::CardKinds::All())
        if (!k.symbol.empty()) wantSymbols.insert("symbol-" + std::string(k.symbol));
    GameObject* effect = t.gm().effectCardUI.get();
    ASSERT_NE(effect, nullptr);
    for (int i = 0; i < effect->childCount(); ++i)
        if (Image* image = effect->GetChild(i)->GetComponent<Image>()) symbols.insert(image->sprite);
    EXPECT_EQ(symbols, wantSymbols);
    // Two children sharing a sprite, or one without an Image, would leave the set smaller than the
    // child count even where the names match.
    EXPECT_EQ(static_cast<int>(symbols.size()), effect->childCount()) << "one symbol of its own per action kind";
}

TEST(Deck, TextsThatAreNoCardIdAreRefused) {
    Table t;
    // Mixes malformed texts with number pairs the deck does not hold, such as "15_0" and "7_4". A
    // refusal may come from the reader or, for a text that parses, from ReturnCard giving null.
    for (const char* bad : {"", "7", "7_", "_2", "x_2", "7_2x", "7-2", "15_0", "13_0", "7_4", "-1_2"}) {
        int v = 0, c = 0;
        bool parsed = GameplayManager::ReadCardId(bad, v, c);
        if (parsed) {
            EXPECT_EQ(t.gm().ReturnCard(bad, 0), nullptr) << bad;
        }
    }
    EXPECT_TRUE(t.host().LogContains("no card template"));
    EXPECT_TRUE(t.host().LogContains("is not a card id"));
}

TEST(Deck, FaceDownCardsKeepNoKind) {
    Table t;
    t.Run(1.5);
    // Without this an empty hand would pass, since both loops below would have nothing to check.
    ASSERT_FALSE(t.gm().listCardPlayer2.empty());
    for (auto& c : t.gm().listCardPlayer2) {
        EXPECT_EQ(c->typeCard, Card::TypeCard::None);
        EXPECT_EQ(c->color, Card::Color::None);
    }
    // Their numbers are those of the ids.
    for (size_t i = 0; i < t.gm().listCardPlayer2.size(); ++i)
        EXPECT_EQ(t.gm().listCardPlayer2[i]->IdText(), t.gm().listIdCardPlayer2[i]);
}

}  // namespace
}  // namespace vex::test
