#pragma once

// The Flash engine as the run-time loaded module "quorbel_flash" gives it: a browser page
// running Ruffle. The program reaches it only through this header, so QtWebEngine is mapped
// when the first Flash movie opens, never at start-up.
//
//   FlashEngine *e = create(parent, config);   // quorbel_create_flash_engine in the module
//   e->load(swfBytes);                         // the page gets bytes, never a path
//   e->state().metadata                        // true once the movie's header is read
//
// state() is refreshed from the page several times a second.

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

struct FlashEngineState {
    bool pageReady = false;
    bool metadata = false;   // the movie's header has been read
    int numFrames = 0;
    double frameRate = 0;
    bool playing = false;    // Ruffle's isPlaying
    double playedSeconds = 0; // time spent playing since the metadata came
    QString error;           // set when the page, Ruffle or the movie failed
};

class FlashEngine {
public:
    struct Config {
        QString ruffleDir; // the folder holding ruffle.js
    };
    virtual ~FlashEngine() = default;
    virtual QWidget *widget() = 0;
    virtual void load(const QByteArray &swf) = 0;
    virtual void resume() = 0;
    virtual void suspend() = 0;
    virtual const FlashEngineState &state() const = 0;
    // Called after each refresh of state().
    virtual void setStateListener(std::function<void()> listener) = 0;
};

#define QUORBEL_FLASH_ENGINE_ENTRY "quorbel_create_flash_engine"
extern "C" {
using QuorbelCreateFlashEngine = FlashEngine *(*)(QWidget *parent, const FlashEngine::Config *config);
}
