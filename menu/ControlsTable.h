#pragma once
// The game's controls in one table: for every action the keyboard keys and
// the game-controller buttons. The settings' Controls page and the README's
// "Controls" section are both made from it, so neither can drift from it.
#include <span>
#include <string>

namespace drivetown {

struct ControlRow {
    const char* textId;      // the action's localized name
    const char* action;      // the action in English, for the README
    const char* keys;        // keyboard and mouse (localized as textId + "_keys")
    const char* controller;  // game controller; "-" when it has none (textId + "_pad")
};

std::span<const ControlRow> ControlsTable();

// The README's "Controls" section: its heading, a line of text and the table
// in Markdown, one row per action.
std::string ControlsMarkdown();

}  // namespace drivetown
