#pragma once

// The header objects of an ASF file (WMA, WMV): the codec list, the content description and
// the extended content description.

#include <QStringList>

struct TagRecord;

namespace ModuleMusic {

class ByteSource;

namespace Asf {

// Walks the header objects into the record and, when attributes is given, lists the file's
// attributes as "name=value" pairs. False when the file does not open with an ASF header
// object or a header object is damaged (a size under 24, or one running past the header or
// the file).
bool readHeader(ByteSource &source, TagRecord &record, QStringList *attributes);

} // namespace Asf
} // namespace ModuleMusic
