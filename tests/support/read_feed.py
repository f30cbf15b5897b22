"""Reads a podcast feed as podcast apps do, with Debian's podcastparser (a podcast
client's own parser, strict XML) and feedparser, and prints what each read as one
JSON object: {"podcastparser": ..., "feedparser": ...}.

usage: read_feed.py FEED_FILE FEED_URL
FEED_URL is the address the feed is taken to have been fetched from, against which
both resolve relative addresses, as they would after a download."""
import calendar
import json
import sys

import feedparser
import podcastparser


def podcastparser_view(path, url):
    try:
        with open(path, "rb") as stream:
            feed = podcastparser.parse(url, stream)
    except podcastparser.FeedParseError as error:
        return {"error": str(error)}
    return {
        "title": feed.get("title"),
        "cover_url": feed.get("cover_url"),
        "episodes": [
            {
                "title": episode.get("title"),
                "author": episode.get("itunes_author"),
                "description": episode.get("description"),
                "guid": episode.get("guid"),
                "published": episode.get("published"),
                "total_time": episode.get("total_time"),
                "enclosures": [
                    {"url": e["url"], "length": e["file_size"], "type": e["mime_type"]}
                    for e in episode.get("enclosures", [])
                ],
            }
            for episode in feed.get("episodes", [])
        ],
    }


def seconds_of(duration):
    """Seconds of an itunes:duration as written ("s", "m:ss" or "h:mm:ss"), else None."""
    seconds = 0
    for part in (duration or "").split(":"):
        if not part.isdigit():
            return None
        seconds = seconds * 60 + int(part)
    return seconds


def feedparser_view(path, url):
    with open(path, "rb") as stream:
        headers = {"content-location": url, "content-type": "application/rss+xml"}
        feed = feedparser.parse(stream.read(), response_headers=headers)
    return {
        # bozo: the feed is not well-formed XML, and was read by the loose parser.
        "bozo": bool(feed.bozo),
        "error": str(feed.get("bozo_exception", "")),
        "title": feed.feed.get("title"),
        "image": feed.feed.get("image", {}).get("href"),
        "entries": [
            {
                "title": entry.get("title"),
                "author": entry.get("author"),
                "description": entry.get("summary"),
                "guid": entry.get("id"),
                "guid_is_link": entry.get("guidislink"),
                "published": calendar.timegm(entry.published_parsed)
                if entry.get("published_parsed")
                else None,
                "total_time": seconds_of(entry.get("itunes_duration")),
                "enclosures": [
                    {"url": e.get("href"), "length": int(e.get("length", -1)), "type": e.get("type")}
                    for e in entry.get("enclosures", [])
                ],
            }
            for entry in feed.entries
        ],
    }


def main():
    path, url = sys.argv[1], sys.argv[2]
    json.dump(
        {"podcastparser": podcastparser_view(path, url), "feedparser": feedparser_view(path, url)},
        sys.stdout,
        ensure_ascii=False,
    )


main()
