#!/bin/bash
# Makes throw-away TLS certificates for serving the stand-in over HTTPS in tests:
#   make-tls-pki.sh OUTDIR
# OUTDIR receives NAME.pem (certificate) and NAME.key (private key, mode 0600) for:
#   ca          the CA a test trusts
#   server      issued by ca for DNS:localhost and IP:127.0.0.1: the good server
#   wrong-name  issued by ca for DNS:elsewhere.example only
#   foreign     issued by other-ca (a CA nobody trusts) for DNS:localhost and IP:127.0.0.1
# Keys are fresh every run and never leave OUTDIR; nothing here is meant to be kept.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
mkdir -p "$out"
umask 077

ca() {  # ca NAME
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 -days 2 \
    -subj "/CN=Pellanor test $1" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$out/$1.key" -out "$out/$1.pem" 2>/dev/null
}

server() {  # server NAME ISSUER SUBJECTALTNAMES
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
    -subj "/CN=$1" -keyout "$out/$1.key" -out "$out/$1.csr" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
    "$3" > "$out/$1.ext"
  openssl x509 -req -in "$out/$1.csr" -CA "$out/$2.pem" -CAkey "$out/$2.key" -CAcreateserial \
    -sha256 -days 2 -extfile "$out/$1.ext" -out "$out/$1.pem" 2>/dev/null
  rm -f "$out/$1.csr" "$out/$1.ext"
}

ca ca
ca other-ca
server server ca "DNS:localhost,IP:127.0.0.1"
server wrong-name ca "DNS:elsewhere.example"
server foreign other-ca "DNS:localhost,IP:127.0.0.1"
rm -f "$out"/*.srl
