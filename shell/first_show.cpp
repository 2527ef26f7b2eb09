#include "shell/first_show.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace FirstShow {

namespace {

struct State {
    bool deferring = false;
    int waiting = 0; // deferred works not yet run
    std::vector<std::function<void()>> then;
};

State &state()
{
    static State s;
    return s;
}

void finish()
{
    State &s = state();
    if (--s.waiting > 0)
        return;
    // A callback may queue another; each runs once.
    while (!s.then.empty()) {
        auto next = std::move(s.then.front());
        s.then.erase(s.then.begin());
        next();
    }
}

// Watches for the widget's first paint, then runs the work on the next turn of the event
// loop, so the painted frame reaches the screen before the work blocks.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget *widget, std::function<void()> work) : QObject(widget), m_work(std::move(work))
    {
        widget->installEventFilter(this);
        // A window that starts hidden or minimised never paints.
        QTimer::singleShot(kFallbackMs, this, [this] { fire(); });
    }

    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { fire(); });
        return false;
    }

private:
    static constexpr int kFallbackMs = 1000;

    void fire()
    {
        if (m_fired)
            return;
        m_fired = true;
        m_work();
        finish();
        deleteLater();
    }

    std::function<void()> m_work;
    bool m_fired = false;
};

} // namespace

void setDeferring(bool deferring)
{
    state().deferring = deferring;
}

bool deferring()
{
    return state().deferring;
}

void afterFirstPaint(QWidget *widget, std::function<void()> work)
{
    if (!state().deferring || !widget) {
        work();
        return;
    }
    ++state().waiting;
    new PaintWatch(widget, std::move(work));
}

void whenDone(std::function<void()> then)
{
    if (state().waiting > 0)
        state().then.push_back(std::move(then));
    else
        then();
}

} // namespace FirstShow
