#!/bin/sh
# Writes a throw-away certificate authority and a server certificate signed by it into DIR, for
# tests that talk TLS to the fake device. The server certificate names the IP addresses given
# (default 127.0.0.1 and ::1) as subject alternative names, which is what a client checks for a
# URL with an IP host.
#   make_test_ca.sh DIR [IP ...]
# Files: DIR/ca.pem (point SSL_CERT_FILE at it), DIR/server.pem (certificate chain), DIR/server.key
set -eu
[ $# -ge 1 ] || { echo "usage: make_test_ca.sh DIR [IP ...]" >&2; exit 2; }
dir=$1
shift
[ $# -gt 0 ] || set -- 127.0.0.1 ::1
mkdir -p "$dir"
cd "$dir"

san=""
for ip in "$@"; do san="${san:+$san,}IP:$ip"; done

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
  -subj "/CN=getid test CA" -keyout ca.key -out ca.pem \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -subj "/CN=getid test device" -keyout server.key -out server.csr 2>/dev/null
printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
  "$san" > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
  -extfile server.ext -out server.crt 2>/dev/null
cat server.crt ca.pem > server.pem
rm -f server.csr server.ext ca.srl
