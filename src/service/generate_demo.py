#!/usr/bin/env python3
"""Writes the demo catalogue into a data folder for ondolin-catalogue.

    generate_demo.py OUT_DIR [--stream-base URL] [--no-audio]

The catalogue comes from a fixed seed, so every run writes the same documents.
Keywords worth trying: 星空カフェ and "Lab$" match exactly one series, ジャズ and
ニュース match many, 存在しない番組 matches none. "Short Test Clips" is a series
whose broadcasts last 20 to 40 seconds, for quick recording tests.

Stream addresses are written relative to the service ("/streams/..."), which
serves them whole, on the port it serves the streams on; --stream-base gives
whole addresses instead.

Every episode's stream lasts as long as its broadcast. A few tones are encoded
once, as one long HLS stream each at a low bit rate, and each length an episode
needs is a playlist over the first segments of one of them.
"""
import argparse
import datetime
import json
import pathlib
import random
import shutil
import subprocess

SEED = 20261215
TONES = ["sine=frequency=440", "sine=frequency=523", "sine=frequency=659"]
SEGMENT_SECONDS = 10
SERIES_MINUTES = [15, 25, 30, 50, 55, 90, 110]
SHORT_SERIES = "Short Test Clips"
SHORT_SECONDS = [20, 30, 40]

PREFIXES = ["朝の", "夜の", "週末の", "真夜中の", "日曜の", "午後の", "みんなの", "ふるさとの", "街角の", "海辺の"]
GENRES = ["クラシック", "ジャズ", "ニュース", "落語", "民謡", "ラジオ文芸", "英語講座", "歴史講座",
          "科学の時間", "音楽散歩", "童話", "ドラマ", "俳句", "天気と暮らし", "健康相談"]
SUFFIXES = ["アワー", "セレクション", "ラジオ", "タイム", "倶楽部", "ガイド", "特集", "便り"]
LATIN = ["Morning Jazz Session", "World News Digest", "Classic Hour", "Jazz Night Radio",
         "Language Corner: English", "Science Now", "Weekend Drama Theater", "Tokyo Music Lab"]
UNIQUE = ["星空カフェ", SHORT_SERIES]
CHANNELS = ["R1", "R2", "FM"]
WEEKDAYS = "月火水木金土日"


def corner_titles(rng):
    titles = set(UNIQUE + LATIN)
    while len(titles) < 160:
        titles.add(rng.choice(PREFIXES) + rng.choice(GENRES) + rng.choice(SUFFIXES))
    ordered = sorted(titles)
    rng.shuffle(ordered)
    return ordered


def air_date_text(start):
    hour = start.hour
    half = "午前" if hour < 12 else "午後"
    return (f"{start.year}年{start.month}月{start.day}日({WEEKDAYS[start.weekday()]})"
            f"{half}{hour % 12}:{start.minute:02d}放送")


def stream_name(tone, seconds):
    return f"s{tone}/{seconds}s.m3u8"


def episodes_for(rng, title, site_id, stream_base):
    count = rng.randint(3, 30)
    first = datetime.datetime(2025, 5, 1, rng.choice([5, 9, 13, 19, 22]), rng.choice([0, 30]),
                              tzinfo=datetime.timezone(datetime.timedelta(hours=9)))
    lengths = [60 * rng.choice(SERIES_MINUTES)] * count
    if title == SHORT_SERIES:
        lengths = SHORT_SECONDS
    episodes = []
    for number, seconds in enumerate(lengths, start=1):
        start = first + datetime.timedelta(days=7 * (number - 1))
        end = start + datetime.timedelta(seconds=seconds)
        episodes.append({
            "program_title": f"{title} 第{number}回",
            "onair_date": air_date_text(start),
            "stream_url": f"{stream_base}/{stream_name(rng.randrange(len(TONES)), seconds)}",
            "aa_contents_id": f"[radio]vod;{title};{site_id}-{number:02d};"
                              f"{start.isoformat()}_{end.isoformat()}",
        })
    return episodes


def write_documents(out, stream_base):
    rng = random.Random(SEED)
    (out / "series").mkdir(parents=True, exist_ok=True)
    corners = []
    for number, title in enumerate(corner_titles(rng), start=1):
        site_id = f"{rng.randrange(36 ** 4):04X}"[:4] + f"{number:03d}"
        corner_site_id = f"{number:02d}"
        # Members are read by position: 1 a number, 2 the title, 7 and 8 the ids.
        corners.append({
            "id": number,
            "title": title,
            "radio_broadcast": rng.choice(CHANNELS),
            "corner_name": "",
            "onair_date": "毎週" + rng.choice(WEEKDAYS) + "曜",
            "started_at": "2025-04-01",
            "series_site_id": site_id,
            "corner_site_id": corner_site_id,
        })
        series = {"id": number, "title": title, "series_site_id": site_id,
                  "episodes": episodes_for(rng, title, site_id, stream_base)}
        (out / "series" / f"{site_id}_{corner_site_id}.json").write_text(
            json.dumps(series, ensure_ascii=False, indent=1), encoding="utf-8")
    (out / "new_arrivals.json").write_text(
        json.dumps({"corners": corners}, ensure_ascii=False, indent=1), encoding="utf-8")


def encode_tone(source, folder):
    """One long stream, index.m3u8: ten minutes of the tone encoded once (8 kHz mono AAC
    at 8 kbit/s), then copied end to end, with running timestamps, into segments. Each
    copy brings its encoder's priming frames, about a tenth of a second more audio than
    its timestamps count: ten-minute pieces keep that within a second an hour."""
    whole = folder / "index.m3u8"
    if whole.exists() and sum(d for d, _ in segments_of(whole)) >= 60 * max(SERIES_MINUTES) - 1:
        return
    folder.mkdir(parents=True, exist_ok=True)
    piece = folder / "piece.aac"
    quiet = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y"]
    subprocess.run(quiet + ["-f", "lavfi", "-i", f"{source}:duration=600:sample_rate=8000",
                            "-ac", "1", "-c:a", "aac", "-b:a", "8k", str(piece)], check=True)
    pieces = -(-max(SERIES_MINUTES) // 10)
    subprocess.run(quiet + ["-stream_loop", str(pieces - 1), "-i", str(piece),
                            "-c", "copy", "-f", "hls", "-hls_time", str(SEGMENT_SECONDS),
                            "-hls_playlist_type", "vod",
                            "-hls_segment_filename", str(folder / "seg%04d.ts"), str(whole)],
                   check=True)
    piece.unlink()


def segments_of(whole):
    """(duration, file) of each segment of a playlist, in order."""
    lines = whole.read_text().splitlines()
    return [(float(line[len("#EXTINF:"):].rstrip(",")), lines[i + 1])
            for i, line in enumerate(lines) if line.startswith("#EXTINF:")]


def write_playlist(folder, segments, seconds):
    """A playlist over the first segments whose total comes nearest to seconds."""
    totals = [sum(d for d, _ in segments[:n]) for n in range(1, len(segments) + 1)]
    count = min(range(len(totals)), key=lambda n: abs(totals[n] - seconds)) + 1
    lines = ["#EXTM3U", "#EXT-X-VERSION:3", f"#EXT-X-TARGETDURATION:{SEGMENT_SECONDS + 1}",
             "#EXT-X-MEDIA-SEQUENCE:0", "#EXT-X-PLAYLIST-TYPE:VOD"]
    for duration, name in segments[:count]:
        lines += [f"#EXTINF:{duration:.6f},", name]
    lines.append("#EXT-X-ENDLIST")
    (folder / f"{seconds}s.m3u8").write_text("\n".join(lines) + "\n")


def write_streams(out):
    lengths = sorted({60 * minutes for minutes in SERIES_MINUTES} | set(SHORT_SECONDS))
    for tone, source in enumerate(TONES):
        folder = (out / "streams" / stream_name(tone, 0)).parent
        encode_tone(source, folder)
        segments = segments_of(folder / "index.m3u8")
        for seconds in lengths:
            write_playlist(folder, segments, seconds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--stream-base", default="/streams")
    parser.add_argument("--no-audio", action="store_true")
    args = parser.parse_args()
    if (args.out / "series").exists():
        shutil.rmtree(args.out / "series")
    write_documents(args.out, args.stream_base)
    if not args.no_audio:
        write_streams(args.out)


if __name__ == "__main__":
    main()
