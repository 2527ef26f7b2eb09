#pragma once

// Whether the layers that stand in for the outside players can work on this machine, and
// what to install when not. The instructions window shows one line per component.
//
//   const ComponentCheck::Machine m = ComponentCheck::probe();   // opens libmpv, SDL, ALSA
//   for (const auto &c : ComponentCheck::components(m))
//       box->setSelText(ComponentCheck::line(c) + "\r\n");
//   box->setSelText(ComponentCheck::audioOutputLine(m) + "\r\n");
//   box->setSelText(ComponentCheck::mixerLine(m) + "\r\n");
//
// The probe reads libmpv's demuxer, decoder and protocol lists, looks for Ruffle, opens the
// default audio output once (without playing) and attaches the ALSA mixer once.

#include <QList>
#include <QString>
#include <QStringList>

namespace ComponentCheck {

// What the probe found.
struct Machine {
    bool mpv = false;               // libmpv could be opened and started
    QStringList demuxers, decoders, protocols;
    QString ruffle;                 // the folder holding ruffle.js, or ""
    bool webEngine = false;         // the browser library the Flash window needs
    bool audioOutput = false;       // the own audio player's device opens
    bool mixer = false;
};

// One thing a component needs; package is the Debian package to install ("" when it is a
// device rather than software).
struct Piece {
    QString name;
    QString package;
    bool present = false;
};

struct Component {
    QString name;          // "QuickTime", ...
    QString foundLine;     // the line when every piece is there
    QList<Piece> pieces;
    bool installed() const;
    QStringList missing() const;
};

Machine probe();
QList<Component> components(const Machine &machine);
// The found line, or "<name> 没有安装（缺少：a、b），请安装：pkg1 pkg2".
QString line(const Component &component);
// The line after the six: whether the own audio player has a device to play on.
QString audioOutputLine(const Machine &machine);
// The last line: whether the volume sliders have a mixer to move.
QString mixerLine(const Machine &machine);

// Where Ruffle is, as the Flash window finds it; "" when absent.
QString rufflePath();

// Versions for the system-information dialog; "" when the library cannot be opened.
QString mpvVersion();
QString ffmpegVersion();
// The audio driver and device SDL would use, or "" when none opens.
QString audioDevice();

} // namespace ComponentCheck
