/*
 * Keeps the registered decoders in a static list and answers two questions from it: which decoder
 * suits a path, and which extensions are covered. The current decoder and the DSP toolkit sit in
 * statics of their own, apart from the list.
 */
#include "playback/own_player/mod_velmora_stream.h"

namespace modVelmoraStream {

QList<std::shared_ptr<IDecoderStream>> &RegisteredStreams()
{
    static QList<std::shared_ptr<IDecoderStream>> streams;
    return streams;
}

int RegisteredStreamCount()
{
    return int(RegisteredStreams().size());
}

std::shared_ptr<IDecoderStream> &CurrentStream()
{
    static std::shared_ptr<IDecoderStream> current;
    return current;
}

std::shared_ptr<IDspToolkit> &Dsp()
{
    static std::shared_ptr<IDspToolkit> dsp;
    return dsp;
}

void RegisterStream(std::shared_ptr<IDecoderStream> stream)
{
    RegisteredStreams().append(std::move(stream));
}

void ClearStreams()
{
    // Drops only the list's references; a decoder that CurrentStream also holds lives on.
    RegisteredStreams().clear();
}

std::shared_ptr<IDecoderStream> FindStreamForFile(const QString &path)
{
    // The last three characters, not the text after the dot: "flac" is found by "lac".
    const QString tail = path.right(3);
    for (const std::shared_ptr<IDecoderStream> &stream : RegisteredStreams()) {
        // Null entries are passed over, and registration order decides between decoders that both
        // match.
        if (stream && stream->Extensions().join(QLatin1Char(';')).contains(tail, Qt::CaseInsensitive))
            return stream;
    }
    return nullptr;
}

QStringList GetSupportedExtensions()
{
    QString all;
    for (const std::shared_ptr<IDecoderStream> &stream : RegisteredStreams()) {
        if (!stream)
            continue;
        for (const QString &ext : stream->Extensions())
            if (!all.contains(ext, Qt::CaseSensitive))
                all += ext + QLatin1Char(';');
    }
    if (all.endsWith(QLatin1Char(';')))
        all.chop(1);
    // Splitting an empty string would give a list with one empty entry, hence the separate case.
    return all.isEmpty() ? QStringList() : all.split(QLatin1Char(';'));
}

} // namespace modVelmoraStream
