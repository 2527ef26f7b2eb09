#!/usr/bin/python3
"""Makes the MP3 and WMA files of the tag tests: audio from lame and ffmpeg, tags written by
mutagen. Writes manifest.json beside them with what mutagen itself reads back."""
import json
import math
import os
import struct
import subprocess
import sys
import wave

from mutagen.asf import ASF
from mutagen.id3 import ID3, TALB, TCOM, TEXT, TIT2, TPE1, TYER, TDRC, USLT
from mutagen.mp3 import MP3

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def tone(path, rate=44100, seconds=1.0, channels=2):
    frames = int(rate * seconds)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        data = bytearray()
        for i in range(frames):
            # A sweep keeps the VBR encoder changing its frame sizes.
            v = int(12000 * math.sin(2 * math.pi * (200 + 3000 * i / frames) * i / rate))
            data += struct.pack("<h", v) * channels
        w.writeframes(bytes(data))


def lame(name, *args):
    path = os.path.join(out, name)
    subprocess.run(["lame", "--quiet", *args, os.path.join(out, "tone.wav"), path], check=True)
    return path


tone(os.path.join(out, "tone.wav"))
manifest = {}


def record(path, **extra):
    info = MP3(path).info
    manifest[os.path.basename(path)] = dict(bitrate=info.bitrate // 1000, sample_rate=info.sample_rate, **extra)


record(lame("cbr128.mp3", "-b", "128"))
record(lame("vbr.mp3", "-V", "6"))
record(lame("mpeg2.mp3", "-b", "64", "--resample", "22.05"))
record(lame("mpeg25.mp3", "-b", "32", "--resample", "11.025"))
record(lame("crc.mp3", "-b", "128", "-p"))
record(lame("notag_frame.mp3", "-b", "160", "-t"))
lame("freeformat.mp3", "--freeformat", "-b", "400")
manifest["freeformat.mp3"] = dict(bitrate=0, sample_rate=44100)


def tagged(name, version, encoding, title, artist, album, composer, lyricist, year, lyrics, lang="chi", desc="desc"):
    src = os.path.join(out, "cbr128.mp3")
    path = os.path.join(out, name)
    with open(src, "rb") as f, open(path, "wb") as g:
        g.write(f.read())
    tags = ID3()
    tags.add(TIT2(encoding=encoding, text=title))
    tags.add(TPE1(encoding=encoding, text=artist))
    tags.add(TALB(encoding=encoding, text=album))
    tags.add(TCOM(encoding=encoding, text=composer))
    tags.add(TEXT(encoding=encoding, text=lyricist))
    tags.add((TYER if version == 3 else TDRC)(encoding=encoding, text=year))
    tags.add(USLT(encoding=encoding, lang=lang, desc=desc, text=lyrics))
    tags.save(path, v2_version=version, v1=0)
    info = MP3(path).info
    manifest[name] = dict(bitrate=info.bitrate // 1000, sample_rate=info.sample_rate)


zh = dict(title="月亮代表我的心", artist="邓丽君", album="岛国之情歌", composer="翁清溪", lyricist="孙仪",
          year="1977", lyrics="你问我爱你有多深")
ascii_ = dict(title="Moon", artist="Teresa", album="Songs", composer="Weng", lyricist="Sun", year="1977",
              lyrics="You  ask me")
tagged("v23_enc1.mp3", 3, 1, **zh)
tagged("v23_enc0.mp3", 3, 0, **ascii_)
tagged("v24_enc0.mp3", 4, 0, **ascii_)
tagged("v24_enc1.mp3", 4, 1, **zh)
tagged("v24_enc2.mp3", 4, 2, **zh)
tagged("v24_enc3.mp3", 4, 3, **zh)
tagged("v24_uslt_eng.mp3", 4, 3, **dict(zh, lyrics="eng lyrics kept"), lang="eng", desc="描述")

# WMA: ffmpeg encodes, mutagen writes the content description and extended descriptors.
wma = os.path.join(out, "tagged.wma")
subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", os.path.join(out, "tone.wav"), "-c:a", "wmav2", "-b:a", "64k",
                wma], check=True)
a = ASF(wma)
a["Title"] = "月亮代表我的心"
a["Author"] = "邓丽君"
a["Copyright"] = "(C) 2003 Label"
a["WM/AlbumTitle"] = "岛国之情歌"
a["WM/Composer"] = "翁清溪"
a["WM/Writer"] = "孙仪"
a["WM/Lyrics"] = "你问我  爱你有多深"
a.save()
manifest["tagged.wma"] = dict(bitrate=a.info.bitrate // 1000, sample_rate=a.info.sample_rate)

with open(os.path.join(out, "manifest.json"), "w") as f:
    json.dump(manifest, f, ensure_ascii=False, indent=1)
