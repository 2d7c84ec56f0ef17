// The roster's Qt calls on Linux.
#include "qtplatform.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

namespace roster {

QObject* NotifyWhenReady(std::intptr_t waitable, QObject* parent, std::function<void()> ready) {
    auto* notifier =
        new QSocketNotifier(static_cast<qintptr>(waitable), QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, std::move(ready));
    return notifier;
}

QString StateFolder() {
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    // A relative path is to be ignored, as the base directory rules say.
    if (!state.isEmpty() && QDir::isAbsolutePath(QFile::decodeName(state))) {
        return QFile::decodeName(state);
    }
    return QDir::homePath() + QStringLiteral("/.local/state");
}

}  // namespace roster
