/*
 * Builds a small uncompressed SWF movie in memory: a square that moves from left to right, one
 * step per frame. Bits packs the format's bit fields, rect() and the shape and placement helpers
 * use it, and tag() wraps each result with its code and length. vectorMovie() joins the tags and
 * puts the file header in front last, since it holds the total length.
 */
#include "tests/support/swf_writer.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>

namespace {

// SWF's bit fields: most significant bit first, padded to a byte at align().
class Bits {
public:
    // Writes the low count bits of value, highest first; higher bits are dropped.
    void put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_current = uint8_t(m_current << 1 | ((value >> i) & 1u));
            if (++m_used == 8)
                flush();
        }
    }
    // Cuts the two's complement to count bits: -1 in 3 bits is 111. The case for 32 avoids a shift
    // by the full width, which is undefined.
    void putSigned(int32_t value, int count) { put(uint32_t(value) & ((count >= 32) ? 0xFFFFFFFFu : ((1u << count) - 1)), count); }
    void align()
    {
        if (m_used > 0) {
            // Pads with zeros at the low end: the bits 101 become 0xA0.
            m_current = uint8_t(m_current << (8 - m_used));
            flush();
        }
    }
    QByteArray bytes()
    {
        align();
        return m_bytes;
    }

private:
    void flush()
    {
        m_bytes.append(char(m_current));
        m_current = 0;
        m_used = 0;
    }
    QByteArray m_bytes;
    uint8_t m_current = 0;
    int m_used = 0;
};

// Bits a signed field needs to hold v.
int signedBits(int32_t v)
{
    // Inverting a negative value leaves the bits that differ from its sign; one more holds the
    // sign. So 5 needs 4 bits, -4 needs 3 and 0 needs 1.
    uint32_t magnitude = v < 0 ? uint32_t(~v) : uint32_t(v);
    int n = 1;
    while (magnitude) {
        ++n;
        magnitude >>= 1;
    }
    return n;
}

void u16(QByteArray &out, unsigned v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void u32(QByteArray &out, uint32_t v)
{
    u16(out, v & 0xFFFF);
    u16(out, v >> 16);
}

// The four values share one width, that of the widest, stored first in 5 bits. For 0, 2000, 0,
// 2000 it is 12, so 5 + 48 bits pad to 7 bytes.
QByteArray rect(int xMin, int xMax, int yMin, int yMax)
{
    int n = 1;
    for (int v : {xMin, xMax, yMin, yMax})
        n = std::max(n, signedBits(v));
    Bits b;
    b.put(uint32_t(n), 5);
    for (int v : {xMin, xMax, yMin, yMax})
        b.putSigned(v, n);
    return b.bytes();
}

QByteArray tag(int code, const QByteArray &body)
{
    QByteArray out;
    // The low six bits hold the length, and 63 there announces a 32-bit length after it. Code 9
    // with 3 bytes gives 0x0243, stored as 43 02.
    if (body.size() < 63) {
        u16(out, unsigned(code << 6 | body.size()));
    } else {
        u16(out, unsigned(code << 6 | 0x3F));
        u32(out, uint32_t(body.size()));
    }
    return out + body;
}

QByteArray square(int id, int side)
{
    QByteArray body;
    u16(body, unsigned(id));
    body += rect(0, side, 0, side);
    body.append(char(1));      // one fill style
    body.append(char(0x00));   // solid
    body.append(char(0xE0));
    body.append(char(0x20));
    body.append(char(0x20));
    body.append(char(0));      // no line styles
    Bits b;
    b.put(1, 4); // fill bits
    b.put(0, 4); // line bits
    // Style change: fill style 1, move to 0,0.
    b.put(0, 1);
    // These flags announce a move and a fill style. The fields must follow in that order: the
    // move's bit width, its two deltas, then the style index in the one fill bit declared above.
    b.put(0b00101, 5);
    b.put(1, 5);
    b.putSigned(0, 1);
    b.putSigned(0, 1);
    b.put(1, 1);
    // Four straight edges around the square.
    const int n = signedBits(side);
    // Right, down, left, up: the deltas add up to zero, so the outline closes where it began.
    const struct {
        bool vertical;
        int delta;
    } edges[] = {{false, side}, {true, side}, {false, -side}, {true, -side}};
    for (const auto &e : edges) {
        b.put(1, 1);                 // edge
        b.put(1, 1);                 // straight
        // The field stores the width less 2, so n must be 2 to 17, which a side of 1 to 65535
        // twips keeps.
        b.put(uint32_t(n - 2), 4);
        b.put(0, 1);                 // not a general line
        b.put(e.vertical ? 1 : 0, 1);
        b.putSigned(e.delta, n);
    }
    b.put(0, 6); // end of shape
    return tag(2, body + b.bytes());
}

QByteArray place(int id, int depth, bool move, int x, int y)
{
    QByteArray body;
    // The first placement names the shape; later ones only move what already stands at that depth,
    // so they carry no id.
    body.append(char(move ? 0x05 : 0x06));
    u16(body, unsigned(depth));
    if (!move)
        u16(body, unsigned(id));
    const int n = std::max(signedBits(x), signedBits(y));
    Bits b;
    b.put(0, 1); // no scale
    b.put(0, 1); // no rotation
    b.put(uint32_t(n), 5);
    b.putSigned(x, n);
    b.putSigned(y, n);
    return tag(26, body + b.bytes());
}

} // namespace

namespace SwfWriter {

QByteArray vectorMovie(int frames, double framesPerSecond, int width, int height,
                       const QList<QPair<QByteArray, QByteArray>> &urlsInFirstFrame)
{
    const int twips = 20;
    QByteArray body = rect(0, width * twips, 0, height * twips);
    // Frame rate in 8.8 fixed point, rounded: 12.5 becomes 3200.
    const unsigned rate = unsigned(framesPerSecond * 256.0 + 0.5);
    u16(body, rate);
    u16(body, unsigned(frames));
    body += tag(9, QByteArray("\x20\x40\xC0", 3)); // background
    const int side = height / 3 * twips;
    body += square(1, side);
    // Spreads the free width over the gaps between frames; a single frame has none, and the test
    // avoids dividing by zero. At 100 by 100 with 5 frames, side is 660 and step 335, so the last
    // square starts at 1340 and ends at the right edge, 2000.
    const int step = frames > 1 ? (width * twips - side) / (frames - 1) : 0;
    for (int f = 0; f < frames; ++f) {
        body += place(1, 1, f > 0, f * step, side);
        if (f == 0 && !urlsInFirstFrame.isEmpty()) {
            QByteArray actions;
            for (const auto &[url, target] : urlsInFirstFrame) {
                // Both strings need their terminating zero, and the length written before them
                // counts it.
                const QByteArray args = url + '\0' + target + '\0';
                actions.append(char(0x83)); // getURL
                u16(actions, unsigned(args.size()));
                actions += args;
            }
            actions.append(char(0)); // end of actions
            body += tag(12, actions); // DoAction
        }
        body += tag(1, {});
    }
    body += tag(0, {});
    QByteArray out("FWS");
    out.append(char(8));
    // The length covers the 8 header bytes as well as the body.
    u32(out, uint32_t(8 + body.size()));
    return out + body;
}

} // namespace SwfWriter
