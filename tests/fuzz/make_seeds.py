#!/usr/bin/python3
"""Writes the seed corpus of the tag reader's fuzz target: small MP3 and ASF files that reach
every branch the readers have (ID3v2.2/2.3/2.4, unsynchronisation, extended headers, the four
text encodings, USLT, MPEG-1/2/2.5 frames with CRC and Xing, ID3v1, ASF objects)."""
import os
import struct
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def unsync(b):
    return b.replace(b"\xff", b"\xff\x00")


def text(enc, s):
    if enc == 0:
        return bytes([0]) + s.encode("gb18030")
    if enc == 1:
        return bytes([1]) + b"\xff\xfe" + s.encode("utf-16-le")
    if enc == 2:
        return bytes([2]) + s.encode("utf-16-be")
    return bytes([3]) + s.encode("utf-8")


def frame(major, fid, content, flags=0):
    size = syncsafe(len(content)) if major == 4 else struct.pack(">I", len(content))
    return fid + size + struct.pack(">H", flags) + content


def tag(major, frames, flags=0, ext=b""):
    body = ext + b"".join(frames)
    if flags & 0x80 and major < 4:
        body = unsync(body)
    return b"ID3" + bytes([major, 0, flags]) + syncsafe(len(body)) + body


def mpeg(version_bits=3, bitrate=9, rate=0, crc=False, count=2, length=417):
    head = bytes([0xFF, 0xE0 | (version_bits << 3) | 2 | (0 if crc else 1), (bitrate << 4) | (rate << 2), 0])
    return (head + bytes(length - 4)) * count


def v1(title=b"Song", artist=b"Singer", year=b"1999", genre=17):
    f = lambda b, n: b[:n].ljust(n, b"\x00")
    return b"TAG" + f(title, 30) + f(artist, 30) + f(b"", 30) + f(year, 4) + f(b"", 30) + bytes([genre])


zh = "月亮"
uslt = lambda enc: bytes([enc]) + b"chi" + text(enc, "d")[1:] + (b"\x00\x00" if enc in (1, 2) else b"\x00") + text(enc, "歌词")[1:]
seeds = {
    "v23_utf16.mp3": tag(3, [frame(3, b"TIT2", text(1, zh)), frame(3, b"USLT", uslt(1))]) + mpeg() + v1(),
    "v24_utf8.mp3": tag(4, [frame(4, b"TIT2", text(3, zh)), frame(4, b"TDRC", text(3, "2001"))]) + mpeg(),
    "v24_be.mp3": tag(4, [frame(4, b"TPE1", text(2, zh)), frame(4, b"TALB", text(0, zh), 0x0003) + b""]) + mpeg(),
    "v23_unsync.mp3": tag(3, [frame(3, b"TIT2", text(1, "ÿÿ"))], flags=0x80) + mpeg(),
    "v24_ext.mp3": tag(4, [frame(4, b"TCOM", text(0, zh))], flags=0x40, ext=syncsafe(6) + b"\x01\x00") + mpeg(),
    "v23_ext_crc.mp3": tag(3, [frame(3, b"TEXT", text(0, zh), 0x0020)], flags=0x40,
                           ext=struct.pack(">I", 10) + b"\x80\x00" + bytes(8)) + mpeg(),
    "v22.mp3": b"ID3\x02\x00\x00" + syncsafe(12) + b"TT2\x00\x00\x06" + text(0, "abcde") + mpeg(),
    "mpeg2_crc.mp3": mpeg(2, 8, 1, True, 2, 192),
    "mpeg25.mp3": mpeg(0, 4, 2, False, 2, 288),
    "xing.mp3": bytes([0xFF, 0xFB, 0x90, 0x00]) + bytes(32) + b"Xing" + struct.pack(">III", 3, 100, 62694) +
                bytes(417 - 52) + mpeg(),
    "free.mp3": mpeg(3, 0, 0, False, 3, 300),
    "v1_only.mp3": mpeg() + v1(title="歌名".encode("gb18030")),
}


def guid(s):
    b = bytes.fromhex(s.replace("-", ""))
    return b[3::-1] + b[5:3:-1] + b[7:5:-1] + b[8:]


def obj(g, body):
    return guid(g) + struct.pack("<Q", len(body) + 24) + body


def u16(s):
    return s.encode("utf-16-le") + b"\x00\x00"


content = [u16(zh), u16("作者"), u16("(C) 2003"), b"", b""]
cd = obj("75B22633-668E-11CF-A6D9-00AA0062CE6C", b"".join(struct.pack("<H", len(c)) for c in content) + b"".join(content))
desc = lambda name, t, v: struct.pack("<H", len(u16(name))) + u16(name) + struct.pack("<HH", t, len(v)) + v
ecd = obj("D2D0A440-E307-11D2-97F0-00A0C95EA850", struct.pack("<H", 4) + desc("WM/AlbumTitle", 0, u16("唱片")) +
          desc("WM/Year", 0, u16("2005")) + desc("IsVBR", 2, struct.pack("<I", 1)) + desc("WM/Track", 4, bytes(8)))
codec_desc = "64 kbps, 44 kHz, stereo".encode("utf-16-le")
codec = obj("86D15240-311D-11D0-A3A4-00A0C90348F6", bytes(16) + struct.pack("<IHH", 1, 2, 1) + "W".encode("utf-16-le") +
            struct.pack("<H", len(codec_desc) // 2) + codec_desc + struct.pack("<H", 0))
props = obj("8CABDCA1-A947-11CF-8EE4-00C00C205365", bytes(16 + 8 + 8 + 8) + struct.pack("<QQQIIII", 30000000, 0, 3000, 2, 0, 0, 64000))
objs = props + codec + cd + ecd
seeds["tagged.wma"] = guid("75B22630-668E-11CF-A6D9-00AA0062CE6C") + struct.pack("<QI", len(objs) + 30, 4) + b"\x01\x02" + objs + bytes(32)

for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
