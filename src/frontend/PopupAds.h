#pragma once

#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/ComponentOf.h"
#include "platform/Image.h"
#include "platform/Ref.h"

namespace vex {

// The cross-promotion popup: shows one game of the more-games table at a time, a different one on
// each scene load, in increasing game number (game 18 is never shown by the rotation), wrapping
// to 0 after the last cover. Its button opens the store page of the game shown.
class PopupAds : public ComponentOf<PopupAds> {
public:
    std::vector<std::string> listCover;  // cover sprite of each game, by game number
    Ref<Image> coverImage;
    Ref<Button> buttonLinkToGooglePlay;

    // The first game shown is the cover count minus this (42 with 72 covers).
    static constexpr int kFirstFromEnd = 30;
    static constexpr int kSkipped = 18;

    void Start() override;

    // The game this popup shows (-1 before it started).
    int shownGame() const { return shown_; }
    // Opens the store page of game idGame when it is 0 to 71; otherwise nothing. No sound.
    static void LinkToGooglePlay(int idGame);
    // The game the rotation shows after id, with this many covers.
    static int NextInRotation(int id, int coverCount);

private:
    int shown_ = -1;
};

}  // namespace vex
