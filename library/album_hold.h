#pragma once

// A command on the shown album acts on that album, all of it, even where it lets the window's
// events run (a box, a folder picker, a pass of DoEvents): a click on an album node that comes
// meanwhile waits for the command's end, and then loads as it would have.
//
//   AlbumHold hold(form);                        // at a command's start, before any events run
//   DoEvents();                                  // an album click is kept, the list stays
//   if (albumClickWaiting(form)) break;          // a long walk that only shows may stop early
//   // the last hold gone, the last album clicked is loaded from the event loop
//
// Holds nest; the album click handler asks holdAlbumClick first.
#include <QPointer>

class MainForm;
class Node;

class AlbumHold {
public:
    explicit AlbumHold(MainForm &form);
    ~AlbumHold();
    AlbumHold(const AlbumHold &) = delete;
    AlbumHold &operator=(const AlbumHold &) = delete;

private:
    QPointer<MainForm> m_form;
};

// True when a command holds the shown album: the click is kept for the end of the hold.
bool holdAlbumClick(MainForm &form, const Node &node);
// An album click waits for the commands that hold the album.
bool albumClickWaiting(MainForm &form);
