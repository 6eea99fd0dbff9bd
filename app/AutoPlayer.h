#pragma once

#include "app/UiDriver.h"

#include <string>

namespace vx::app {

// A fixed player that acts only through the UI and on what a player sees: the price labels
// (text and colour), the bees' speech bubbles and the result panels. It buys what unblocks the
// hive (bees asking for flowers → a flower, for holes → a hole, otherwise a bee) whenever that
// price shows white, taps the playfield now and then to speed the bees up, and presses "next"
// after a win.
class AutoPlayer {
public:
    AutoPlayer(Engine& engine, UiDriver& driver) : engine_(engine), driver_(driver) {}
    // Called once per frame while the finger is free.
    void act();

private:
    enum class Want { Bee, Flower, Hole };
    Want wanted() const;
    // The price label of a shop button: its text and whether it shows red.
    bool affordable(const char* button, std::string* text = nullptr) const;
    // Hive holes the player can see (open ones).
    int visibleHoles() const;

    Engine& engine_;
    UiDriver& driver_;
    double nextAction_ = 0;
    double nextTap_ = 4;
    std::string lastBought_;
    std::string lastPrice_;
    int refusals_ = 0;
    // A hole bought without a new one showing means the hive is full.
    int holesBeforeBuy_ = -1;
    bool hiveFull_ = false;
};

} // namespace vx::app
