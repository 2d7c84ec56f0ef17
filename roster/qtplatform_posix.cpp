// The roster's Qt calls on Linux.
#include "qtplatform.h"

#include <QSocketNotifier>

namespace roster {

QObject* NotifyWhenReady(std::intptr_t waitable, QObject* parent, std::function<void()> ready) {
    auto* notifier =
        new QSocketNotifier(static_cast<qintptr>(waitable), QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, std::move(ready));
    return notifier;
}

}  // namespace roster
