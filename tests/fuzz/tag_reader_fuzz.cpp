// libFuzzer target: every reader of outside tag bytes runs over each input (the MP3 reader,
// the ASF header walk with its attribute list, the ID3v1 remarks).
#include "library/tags/byte_source.h"
#include "library/tags/module_music.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ModuleMusic::MemorySource source(data, size);
    TagRecord mp3;
    ModuleMusic::readMp3(source, mp3);
    TagRecord asf;
    ModuleMusic::readAsf(source, asf);
    QStringList pairs;
    ModuleMusic::asfAttributes(source, pairs);
    ModuleMusic::id3v1Remarks(source);
    return 0;
}
