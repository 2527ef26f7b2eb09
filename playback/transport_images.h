#pragma once

// The pictures of the transport buttons, drawn here once per face, state and size (UI thread).
//   QPixmap p = TransportImages::draw(TransportImages::Face::Play, TransportImages::State::Over, 36);

#include <QPixmap>

namespace TransportImages {

enum class Face { Play, Pause, Stop, Next, Prev, Mute, NonMute, Add };
enum class State { Normal, Over, Press };

QPixmap draw(Face face, State state, int size);

} // namespace TransportImages
