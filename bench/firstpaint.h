// Ends the event loop once a window has painted its first frame: the first paint event of the
// watched widget queues the end of the loop, which therefore comes only after that whole repaint
// (the window and every child in it, and the flush to the screen) is done. A window that never
// paints ends the program after a while with an error.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdio>

namespace bench {

class QuitAtFirstPaint : public QObject {
  public:
    explicit QuitAtFirstPaint(QObject* watched) : QObject(watched) {
        watched->installEventFilter(this);
        QTimer::singleShot(kGiveUpMs, this, [] {
            std::fputs("no paint within the time allowed\n", stderr);
            QCoreApplication::exit(2);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    static constexpr int kGiveUpMs = 20000;
    bool painted_ = false;
};

}  // namespace bench
