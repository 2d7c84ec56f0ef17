// The roster's Qt calls on Windows.
#include "qtplatform.h"

#include <QWinEventNotifier>

namespace roster {

QObject* NotifyWhenReady(std::intptr_t waitable, QObject* parent, std::function<void()> ready) {
    auto* notifier = new QWinEventNotifier(reinterpret_cast<Qt::HANDLE>(waitable), parent);
    QObject::connect(notifier, &QWinEventNotifier::activated, parent, std::move(ready));
    return notifier;
}

}  // namespace roster
