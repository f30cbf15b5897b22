// The rules for a stream the recorder fetches segment by segment: what each part
// is called and must begin with, when a playlist is whole for its broadcast, and
// the local playlist that hands the parts to ffmpeg. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/media_playlist.h"

namespace record {

// "00042.ts": the segment's number in the playlist and the media ending of its URI's
// path (ts, aac, ac3, ec3, mp3), or "ts" for any other; ffmpeg refuses a segment
// file whose ending is no media one.
std::string PartName(size_t index, std::string_view uri);
// "key3.key"
std::string KeyFileName(size_t index);

// Why a part whose first bytes are these is not the segment its name promises (an
// MPEG-TS packet's sync byte, an ID3 header or an ADTS frame for AAC), or none.
// Encrypted parts are not looked at.
std::optional<std::string> PartStartProblem(std::string_view name, std::string_view firstBytes,
                                            bool encrypted);

// How far a playlist's total may lie from the broadcast's length, and the kept
// audio from the playlist's total: half a target duration, at least a second. A
// segment (a few seconds) missing at either end shows, a rounding does not.
double AllowedStreamDifference(const documents::MediaPlaylist& playlist);

// Why the playlist is not a whole recording of a broadcast of broadcastSeconds: a
// segment listed twice (the same URI and byte range), or a total too far from the
// broadcast's length. None when whole.
std::optional<std::string> PlaylistProblem(const documents::MediaPlaylist& playlist,
                                           int32_t broadcastSeconds);

// What tells whether parts fetched earlier belong to this playlist: each segment's
// sequence number, duration, byte range and URI path (without its query, which may
// carry a token that expires), and the keys' paths, a line each.
std::string PartsSignature(const documents::MediaPlaylist& playlist);

// The playlist over the parts, as ffmpeg reads it from the parts folder: the same
// durations, media sequence (which an AES-128 key without IV counts from),
// discontinuities and keys, each segment its PartName and each key its KeyFileName.
std::string LocalPlaylist(const documents::MediaPlaylist& playlist);

}  // namespace record
