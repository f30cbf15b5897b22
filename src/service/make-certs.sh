#!/usr/bin/env bash
# Makes a local certificate authority and a server certificate for localhost,
# 127.0.0.1 and ::1 in the folder given (default: ./certs). Existing files are kept.
#   ca.pem  ca-key.pem  server.pem  server-key.pem
set -euo pipefail
dir=${1:-certs}
mkdir -p "$dir"
cd "$dir"
[ -s server.pem ] && [ -s server-key.pem ] && [ -s ca.pem ] && exit 0

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 825 \
  -subj "/CN=Ondolin local catalogue authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout ca-key.pem -out ca.pem 2>/dev/null
openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=localhost" \
  -keyout server-key.pem -out server.csr 2>/dev/null
cat > server.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 825 \
  -sha256 -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext ca.srl
