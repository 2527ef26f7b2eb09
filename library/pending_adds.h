#pragma once

// Adds that come while the background check of music.dat has not answered yet: nothing may
// reach the file before its answer, and the window must go on answering meanwhile (a file
// manager starts the player with a file, and the first add comes at once). They wait here, in
// the order they came, and run once the check has answered and the album in the list is
// loaded whole; status panel 2 says what waits.
//
//   if (form.library().pendingAdds.queueIfWaiting(form, path, [&form, path] { ...add... }))
//       return;                             // runs later, from the event loop
//   ...
//   pendingAdds.checkAnswered(form);        // the check's answer: the queue runs next
//   pendingAdds.runAll();                     // now, waiting for the check (the exit; an add
//                                           // that cannot wait must not overtake them)
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class MainForm;

class PendingAdds : public QObject {
public:
    using Add = std::function<void()>;

    // Queues add when the check of the current file still runs or adds wait already (their
    // order is kept); false: nothing waits, the caller adds now.
    bool queueIfWaiting(MainForm &form, const QString &what, Add add);
    void checkAnswered(MainForm &form);
    void runAll();
    // The end of the session: no time to wait and no box; what waited is named on stderr.
    void dropAll();
    int count() const { return int(m_items.size()); }
    bool isRunning() const { return m_running; }

private:
    struct Item {
        QString what;
        Add add;
    };
    void schedule(MainForm &form, int delayMs);
    void runWhenReady(MainForm &form);
    void showWaiting(MainForm &form) const;

    QList<Item> m_items;
    bool m_running = false;
    bool m_scheduled = false;
};
