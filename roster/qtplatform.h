// The roster's Qt calls that differ between the systems, one file for each
// (qtplatform_posix.cpp, qtplatform_win32.cpp), chosen by the build: the system calls themselves
// are the army library's platform layer's.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace roster {

// Calls `ready` on the event loop whenever the platform layer's waitable (a folder watch's) is
// ready: through a socket notifier on its descriptor on Linux, through an event notifier on its
// event on Windows. The notifier returned is a child of `parent`; deleting it stops the calls.
QObject* NotifyWhenReady(std::intptr_t waitable, QObject* parent, std::function<void()> ready);

// The folder for what the roster keeps of its own between runs that is no setting (the recovery
// files): $XDG_STATE_HOME, else ~/.local/state, on Linux; the user's local application data
// (%LOCALAPPDATA%) on Windows.
QString StateFolder();

}  // namespace roster
