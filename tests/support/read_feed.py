"""Reads a podcast feed as podcast apps do, with Debian's podcastparser (a podcast
client's own parser, strict XML) and feedparser, and prints what each read as one
JSON object in one shape: {"podcastparser": FEED, "feedparser": FEED}, where FEED
is {"error", "picture", "items": [{"guid", "guid_is_link", "title", "author",
"description", "published", "seconds", "enclosures": [{"url", "length", "type"}]}]}
("error" empty when the parser read well-formed XML; "published" in seconds since
1970).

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
        return {"error": str(error), "picture": None, "items": []}
    return {
        "error": "",
        "picture": feed.get("cover_url"),
        "items": [
            {
                "guid": episode.get("guid"),
                # A guid taken as a permalink becomes the episode's link.
                "guid_is_link": episode.get("link") == episode.get("guid"),
                "title": episode.get("title"),
                "author": episode.get("itunes_author"),
                "description": episode.get("description"),
                "published": episode.get("published"),
                "seconds": episode.get("total_time"),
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
        "error": "not well-formed: " + str(feed.get("bozo_exception")) if feed.bozo else "",
        "picture": feed.feed.get("image", {}).get("href"),
        "items": [
            {
                "guid": entry.get("id"),
                "guid_is_link": entry.get("guidislink"),
                "title": entry.get("title"),
                "author": entry.get("author"),
                "description": entry.get("summary"),
                "published": calendar.timegm(entry.published_parsed)
                if entry.get("published_parsed")
                else None,
                "seconds": seconds_of(entry.get("itunes_duration")),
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
