#pragma once

// Form_Flash: the Flash player window. The first touch of its control loads it (Form_Flash::load);
// it shows itself, plays the movie once its header is read (ready state 4), reports play state
// and frame progress every 500 ms, and unloads itself at the movie's last frame, when the movie
// stops by itself, or when the movie cannot be played.
//
//   Form_Flash *w = Form_Flash::load();
//   w->ShockwaveFlash1.setMovie(key);
//   w->ShockwaveFlash1.Play();

#include "platform/media/flash/shockwave_flash.h"

#include <QTimer>
#include <QWidget>

class Form_Flash : public QWidget {
    Q_OBJECT
public:
    static Form_Flash *load();

    ShockwaveFlash ShockwaveFlash1;
    QTimer Timer1; // 500 ms: state, progress and end of movie

    void Form_Load();
    Q_INVOKABLE void Form_Unload();
    void ShockwaveFlash1_OnReadyStateChange(int newState);
    void Timer1_Timer();
    // Whether the movie has come to its end (or cannot play): the tick's end test.
    bool movieEnded() const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    explicit Form_Flash(QWidget *parent = nullptr);
    bool m_unloaded = false;
    bool m_startedByHand = true;
};
