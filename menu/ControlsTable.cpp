/*
 * Holds the controls as one constant array of rows and hands it out in two forms: a span for code
 * that lays the rows out itself, and a Markdown section built row by row. Both read the same
 * array, so a row added there shows up in both, in array order.
 */
#include "menu/ControlsTable.h"

namespace drivetown {

namespace {

// The driving keys are the vehicle settings' own (platform/vehicle/VehicleSettings.h)
// and the controller buttons those the car's input reads (VehiclePlayerInput);
// getting in and out, horn, siren, radio and pause are the city's keys (scenes/CityKeys.cpp).
constexpr ControlRow kRows[] = {
    {"menu_ctl_move", "Walk, steer", "W A S D or the arrow keys", "Left stick"},
    {"menu_ctl_gas_brake", "Gas, brake (reverse when stopped)", "W, S", "Right trigger, left trigger"},
    {"menu_ctl_handbrake", "Handbrake", "Space", "South button"},
    {"menu_ctl_look", "Look around", "Drag with the mouse", "Right stick"},
    {"menu_ctl_enter_exit", "Get in or out (opens the driver's door first)", "F", "West button"},
    {"menu_ctl_horn", "Horn (while held)", "H", "Left stick press"},
    {"menu_ctl_siren", "Siren (cars that have one)", "G", "Right stick press"},
    {"menu_ctl_radio", "Radio on or off", "R", "Back button"},
    {"menu_ctl_lights", "Headlights", "L", "D-pad up"},
    {"menu_ctl_high_beam", "High beam", "K", "North button"},
    {"menu_ctl_indicators", "Left, right indicator", "Q, E", "D-pad left, D-pad right"},
    {"menu_ctl_hazard", "Hazard lights", "Z", "D-pad down"},
    {"menu_ctl_engine", "Engine on or off", "I", "East button"},
    {"menu_ctl_gears", "Gear up, down (manual gearbox)", "Left Shift, Left Ctrl",
     "Right shoulder, left shoulder"},
    {"menu_ctl_camera", "Change camera", "C", "-"},
    {"menu_ctl_pause", "Pause, back (closes the top panel first)", "Escape", "Start button"},
};

}  // namespace

// The span refers to an array with static storage, so the rows and their strings stay valid for
// the whole run and need no copy.
std::span<const ControlRow> ControlsTable() {
    return kRows;
}

std::string ControlsMarkdown() {
    // The table head fixes three columns, so each row appended below has to supply exactly three
    // cells.
    std::string text =
        "## Controls\n\nOn a desktop the game plays with the keyboard and the mouse or a game controller; "
        "the settings' Controls page lists the same.\n\n| Action | Keys | Game controller |\n|---|---|---|\n";
    for (const ControlRow& row : kRows) {
        // Cells go in as they stand, without escaping, so a row's text must not hold a '|' of its
        // own. The horn row becomes "| Horn (while held) | H | Left stick press |".
        text += "| ";
        text += row.action;
        text += " | ";
        text += row.keys;
        text += " | ";
        text += row.controller;
        text += " |\n";
    }
    return text;
}

}  // namespace drivetown
