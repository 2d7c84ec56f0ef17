// The floor the editor's window is measured against: a plain QMainWindow holding the same 25
// fields (the name and the description, 13 numeric edits, 10 lists with the same entries), the
// same labels at the same places and a menu bar with the File menu's 6 items, but no logic at
// all: no font choice, no style, no validators, no connections, no event filter, no dialogs, no
// object names, no tab order.
#pragma once

#include <QMainWindow>

// Single features of the editor's window that can be added to the floor, to tell what each one
// costs. The floor itself has none of them.
struct FloorExtras {
    // Each list gets its own style object set, as the editor does for its slimmer list buttons.
    bool listStyle = false;
    // The window font is looked up by the editor's own choice (editor::ChooseWindowFont).
    bool fontLookup = false;
    // The window gets the editor's icon, read from the same two PNG files.
    bool windowIcon = false;
};

class FloorWindow : public QMainWindow {
  public:
    explicit FloorWindow(FloorExtras extras = {}, QWidget* parent = nullptr);
};
