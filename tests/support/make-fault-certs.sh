#!/usr/bin/env bash
# Makes the bad certificates that fault_tls_server.py presents, in OUT_DIR:
#   make-fault-certs.sh CA_DIR OUT_DIR
# expired         by the authority of CA_DIR, for localhost, valid only in 2020
# wrong_host      by the authority of CA_DIR, for another host name
# not_for_servers by the authority of CA_DIR, for localhost, for client use only
# self_signed     for localhost, signed by its own key
# Each as NAME.pem with NAME-key.pem. Existing files are kept.
set -euo pipefail
ca=$(cd "$1" && pwd)
mkdir -p "$2"
cd "$2"
[ -s self_signed.pem ] && exit 0

new_request() {  # name subject
  openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=$2" -keyout "$1-key.pem" \
    -out "$1.csr" 2>/dev/null
}
extensions() {  # subjectAltName extendedKeyUsage
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n'
  printf 'extendedKeyUsage=%s\nsubjectAltName=%s\n' "$2" "$1"
}
sign() {  # name subjectAltName extendedKeyUsage
  extensions "$2" "$3" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$ca/ca.pem" -CAkey "$ca/ca-key.pem" -CAcreateserial \
    -CAserial ca.srl -days 30 -sha256 -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}

new_request wrong_host other.example
sign wrong_host DNS:other.example serverAuth
new_request not_for_servers localhost
sign not_for_servers DNS:localhost,IP:127.0.0.1 clientAuth

# openssl x509 cannot date a certificate in the past; openssl ca can.
new_request expired localhost
extensions DNS:localhost,IP:127.0.0.1 serverAuth >expired.ext
: >index.txt
cat >ca.cnf <<CNF
[ca]
default_ca = authority
[authority]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
[any]
commonName = supplied
CNF
echo 01 >serial
openssl ca -batch -config ca.cnf -cert "$ca/ca.pem" -keyfile "$ca/ca-key.pem" -in expired.csr \
  -startdate 20200101000000Z -enddate 20201231000000Z -extfile expired.ext -notext \
  -out expired.pem 2>/dev/null

extensions DNS:localhost,IP:127.0.0.1 serverAuth >self_signed.ext
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 30 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout self_signed-key.pem \
  -out self_signed.pem 2>/dev/null

rm -f ./*.csr ./*.ext ca.cnf ca.srl serial* index.txt* ./[0-9A-F][0-9A-F].pem
