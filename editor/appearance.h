// How the window looks beyond its layout: the font, the slimmer list buttons and the program's
// icon. Each is made once per process; the start-up benchmark's floor window uses the same font
// choice.
#pragma once

#include <QFont>
#include <QIcon>

namespace editor {

// Tahoma where installed; else a font of the same widths (Liberation Sans), so every list entry
// fits its list as laid out; else the system's sans-serif. Always 8 points. Looks the families
// up on every call.
QFont ChooseWindowFont();
// ChooseWindowFont's choice, made once: looking families up costs more than building a field.
const QFont& WindowFont();

// Makes the application's style a proxy of itself with slimmer drop-down buttons on lists (as
// on the desktop the layout was drawn for), so that the longest entries fit the narrow lists.
// Once per process; later calls do nothing.
void UseCompactListStyle();

// The program's icon from the editor's resources, at 64 and 256 pixels; each size is decoded
// only when the window system first asks for it.
QIcon ProgramIcon();

}  // namespace editor
