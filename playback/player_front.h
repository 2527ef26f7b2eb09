#pragma once

// Where a player window comes up when the program opens it by itself (the next entry, a
// hand-over) while the user is busy elsewhere in the program:
//   - a name typed into a list keeps the keyboard: the window comes to the front without
//     taking the focus;
//   - a box waiting for an answer stays on top: the window waits under it and comes to the
//     front once the last box is gone, with the focus unless a name is being typed.
// The main window owns one; it looks at every window that shows.
//
//   new PlayerFront(mainForm);

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

class PlayerFront : public QObject {
public:
    explicit PlayerFront(QObject *parent = nullptr);

    // The main window's focus is in a list's name editor (also while a box has the keyboard).
    static bool nameBeingTyped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showing(QWidget *window);
    bool isWaiting(const QWindow *window) const;
    void waitForBox(QWidget *box);
    void boxGone();

    QList<QPointer<QWidget>> m_waiting; // shown under a box, in the order they showed
    QPointer<QWidget> m_box;
};
