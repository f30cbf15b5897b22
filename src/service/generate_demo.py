#!/usr/bin/env python3
"""Writes the demo catalogue into a data folder for ondolin-catalogue.

    generate_demo.py OUT_DIR [--stream-base URL] [--no-audio]

The catalogue comes from a fixed seed, so every run writes the same documents.
Keywords worth trying: 星空カフェ and "Lab$" match exactly one series, ジャズ and
ニュース match many, 存在しない番組 matches none.
"""
import argparse
import datetime
import json
import pathlib
import random
import shutil
import subprocess

SEED = 20261215
STREAM_COUNT = 4

PREFIXES = ["朝の", "夜の", "週末の", "真夜中の", "日曜の", "午後の", "みんなの", "ふるさとの", "街角の", "海辺の"]
GENRES = ["クラシック", "ジャズ", "ニュース", "落語", "民謡", "ラジオ文芸", "英語講座", "歴史講座",
          "科学の時間", "音楽散歩", "童話", "ドラマ", "俳句", "天気と暮らし", "健康相談"]
SUFFIXES = ["アワー", "セレクション", "ラジオ", "タイム", "倶楽部", "ガイド", "特集", "便り"]
LATIN = ["Morning Jazz Session", "World News Digest", "Classic Hour", "Jazz Night Radio",
         "Language Corner: English", "Science Now", "Weekend Drama Theater", "Tokyo Music Lab"]
UNIQUE = ["星空カフェ"]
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


def episodes_for(rng, title, site_id, stream_base):
    count = rng.randint(3, 30)
    first = datetime.datetime(2025, 5, 1, rng.choice([5, 9, 13, 19, 22]), rng.choice([0, 30]),
                              tzinfo=datetime.timezone(datetime.timedelta(hours=9)))
    minutes = rng.choice([15, 25, 30, 50, 55, 90, 110])
    episodes = []
    for number in range(1, count + 1):
        start = first + datetime.timedelta(days=7 * (number - 1))
        end = start + datetime.timedelta(minutes=minutes)
        episodes.append({
            "program_title": f"{title} 第{number}回",
            "onair_date": air_date_text(start),
            "stream_url": f"{stream_base}/s{rng.randrange(STREAM_COUNT)}/index.m3u8",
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


def write_streams(out):
    tones = ["sine=frequency=440", "sine=frequency=523", "sine=frequency=659",
             "anoisesrc=color=pink:amplitude=0.2"]
    for index, source in enumerate(tones[:STREAM_COUNT]):
        folder = out / "streams" / f"s{index}"
        if (folder / "index.m3u8").exists():
            continue
        folder.mkdir(parents=True, exist_ok=True)
        subprocess.run(
            ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi",
             "-i", f"{source}:duration=30:sample_rate=48000", "-c:a", "aac", "-b:a", "96k",
             "-f", "hls", "-hls_time", "6", "-hls_playlist_type", "vod",
             "-hls_segment_filename", str(folder / "seg%03d.ts"), str(folder / "index.m3u8")],
            check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--stream-base", default="http://127.0.0.1:8480/streams")
    parser.add_argument("--no-audio", action="store_true")
    args = parser.parse_args()
    if (args.out / "series").exists():
        shutil.rmtree(args.out / "series")
    write_documents(args.out, args.stream_base)
    if not args.no_audio:
        write_streams(args.out)


if __name__ == "__main__":
    main()
