#pragma once
// modVelmoraStream: the registry of decoders the own audio player picks from, in registration
// order, and the decoder chosen by the last open.
//
//   modVelmoraStream::RegisterStream(std::make_shared<DecoderStream1>());
//   auto s = modVelmoraStream::FindStreamForFile("/m/a.ape");   // by the path's last 3 letters
//   QStringList exts = modVelmoraStream::GetSupportedExtensions(); // "ape", "apl", ...
//
// UI thread only.

#include "platform/sound/sound_interfaces.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace modVelmoraStream {

QList<std::shared_ptr<IDecoderStream>> &RegisteredStreams();
int RegisteredStreamCount();
// The decoder of the last open; kept when the registry is emptied.
std::shared_ptr<IDecoderStream> &CurrentStream();

// The DSP toolkit made at the window's load; kept after the unload.
std::shared_ptr<IDspToolkit> &Dsp();

void RegisterStream(std::shared_ptr<IDecoderStream> stream);
// Releases every registered decoder.
void ClearStreams();
// The first decoder whose extensions, joined by ";", hold the path's last three characters
// (any letter case); nullptr when none does.
std::shared_ptr<IDecoderStream> FindStreamForFile(const QString &path);
QStringList GetSupportedExtensions();

} // namespace modVelmoraStream
