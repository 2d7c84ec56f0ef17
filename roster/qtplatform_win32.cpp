// The roster's Qt calls on Windows.
#include "qtplatform.h"

#include <QStandardPaths>
#include <QWinEventNotifier>

namespace roster {

QObject* NotifyWhenReady(std::intptr_t waitable, QObject* parent, std::function<void()> ready) {
    auto* notifier = new QWinEventNotifier(reinterpret_cast<Qt::HANDLE>(waitable), parent);
    QObject::connect(notifier, &QWinEventNotifier::activated, parent, std::move(ready));
    return notifier;
}

// The local application data of every program, not the roster's own folder in it (which would
// be named after the application and its organisation): the roster names its folder itself, as
// on Linux.
QString StateFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

}  // namespace roster
