#!/bin/sh
# Writes the HLS streams of the recorder's stream tests into $1, each 40 seconds of
# a tone as 8 kHz AAC in segments of about 4 seconds, made by the build machine's
# ffmpeg so that the Windows tests get the same files:
#   clear/index.m3u8       MPEG-TS segments, relative URIs
#   clear/live.m3u8        the same without #EXT-X-ENDLIST: a live playlist
#   clear/short.m3u8       the last two segments left out: 4 seconds short
#   clear/twice.m3u8       one segment listed twice
#   aes/index.m3u8         the clear packets in AES-128 segments, the key beside them
#   single/index.m3u8      one file in byte ranges
#   fmp4/index.m3u8        fragmented MP4 segments (#EXT-X-MAP)
#   packed/index.m3u8      packed audio: ADTS segments (.aac) without a container
#   disc/index.m3u8        two 20-second tones joined by #EXT-X-DISCONTINUITY
#   master.m3u8            variants: video only, the clear stream, and a lower one
set -eu
out=$1
rm -rf "$out"
mkdir -p "$out/clear" "$out/aes" "$out/single" "$out/fmp4" "$out/packed" "$out/disc/a" \
  "$out/disc/b"
hls="-f hls -hls_time 4 -hls_list_size 0"
tone() { # seconds frequency playlist segments
  ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=$2:sample_rate=8000:duration=$1" \
    -c:a aac -b:a 8k $hls -hls_segment_filename "$4" "$3"
}
tone 40 440 "$out/clear/index.m3u8" "$out/clear/seg%02d.ts"
grep -v '^#EXT-X-ENDLIST' "$out/clear/index.m3u8" >"$out/clear/live.m3u8"
head -n -5 "$out/clear/index.m3u8" >"$out/clear/short.m3u8"
echo '#EXT-X-ENDLIST' >>"$out/clear/short.m3u8"
sed '/^seg04.ts$/{p;s/.*/#EXTINF:4.096000,\nseg04.ts/}' "$out/clear/index.m3u8" >"$out/clear/twice.m3u8"

copy="ffmpeg -nostdin -v error -i $out/clear/index.m3u8 -c copy"
printf '0123456789abcdef' >"$out/aes/tone.key"
printf 'tone.key\n%s\n' "$out/aes/tone.key" >"$out/aes.keyinfo"
$copy $hls -hls_key_info_file "$out/aes.keyinfo" -hls_segment_filename "$out/aes/seg%02d.ts" \
  "$out/aes/index.m3u8"
rm "$out/aes.keyinfo"
$copy $hls -hls_flags single_file -hls_segment_filename "$out/single/all.ts" \
  "$out/single/index.m3u8"
$copy -bsf:a aac_adtstoasc $hls -hls_segment_type fmp4 -hls_fmp4_init_filename init.mp4 \
  -hls_segment_filename "$out/fmp4/seg%02d.m4s" "$out/fmp4/index.m3u8"
$copy -f segment -segment_time 4 -segment_format adts -segment_list "$out/packed/index.m3u8" \
  -segment_list_type m3u8 "$out/packed/seg%02d.aac"

tone 20 440 "$out/disc/a/index.m3u8" "$out/disc/a/seg%02d.ts"
tone 20 660 "$out/disc/b/index.m3u8" "$out/disc/b/seg%02d.ts"
{
  echo '#EXTM3U'
  echo '#EXT-X-TARGETDURATION:4'
  grep -A1 '^#EXTINF' "$out/disc/a/index.m3u8" | grep -v '^--' | sed 's|^seg|a/seg|'
  echo '#EXT-X-DISCONTINUITY'
  grep -A1 '^#EXTINF' "$out/disc/b/index.m3u8" | grep -v '^--' | sed 's|^seg|b/seg|'
  echo '#EXT-X-ENDLIST'
} >"$out/disc/index.m3u8"

cat >"$out/master.m3u8" <<'MASTER'
#EXTM3U
#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS="avc1.4d401e"
video/index.m3u8
#EXT-X-STREAM-INF:BANDWIDTH=16000,CODECS="mp4a.40.2"
clear/index.m3u8
#EXT-X-STREAM-INF:BANDWIDTH=8000,CODECS="mp4a.40.2"
low/index.m3u8
MASTER
