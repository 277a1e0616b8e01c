#!/usr/bin/env bash
# Makes, natively, the signed and damaged files the Windows signature table checks:
#   make-signed-files.sh OUT_DIR SOURCE_DIR HOST_BUILD
# OUT_DIR/signed/cases.txt gets one "file expected-status" line per case; the trust anchor
# is OUT_DIR/signed/ca.pem. A throw-away PKI made here each run: no key is kept.
set -euo pipefail
out=$1/signed source=$2 host=$3
sign=$host/tools/sign_installer/pellanor-sign
rm -rf "$out"
mkdir -p "$out"
bash "$source/tools/sign_installer/make-test-pki.sh" "$out/pki" >/dev/null 2>&1
pki=$out/pki
cp "$pki/ca.pem" "$out/ca.pem"
head -c 70000 /dev/urandom >"$out/content.bin"
cases=$out/cases.txt
: >"$cases"

signed_by() {  # NAME SIGNER [CHAIN]
  "$sign" --cert "$pki/$2.pem" --key "$pki/$2.key" ${3:+--chain "$pki/$3.pem"} "${content:-$out/content.bin}" \
    "$out/$1" >/dev/null
}
# A trailer around a DER signature file: the layout the verifier reads.
with_trailer() {  # OUT CONTENT DER
  local length
  length=$(stat -c %s "$3")
  {
    cat "$2" "$3"
    printf '\0\0\2\0\0\0\0\0'
    printf "\\x$(printf %02x $((length >> 24 & 255)))\\x$(printf %02x $((length >> 16 & 255)))"
    printf "\\x$(printf %02x $((length >> 8 & 255)))\\x$(printf %02x $((length & 255)))"
    printf '~Module signature appended~\n'
  } >"$1"
}
flip_byte() {  # FILE OFFSET
  local byte
  byte=$(dd if="$1" bs=1 skip="$2" count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
  printf "\\x$(printf %02x $((byte ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
add() { echo "$1 $2" >>"$cases"; }

signed_by valid publisher; add valid Ok
signed_by chained chained intermediate; add chained Ok
signed_by chain-missing chained; add chain-missing UnknownCA
cp "$out/content.bin" "$out/unsigned"; add unsigned NoTrailer
: >"$out/empty"; add empty NoTrailer
printf '~Module signature appended~\n' >"$out/marker-alone"; add marker-alone Truncated
cp "$out/valid" "$out/flipped-content"; flip_byte "$out/flipped-content" 10; add flipped-content BadSignature
cp "$out/valid" "$out/flipped-signature"; flip_byte "$out/flipped-signature" $(( $(stat -c %s "$out/valid") - 41 ))
add flipped-signature BadSignature
signed_by wrong-name wrong-name; add wrong-name WrongPublisher
signed_by two-names two-names; add two-names WrongPublisher
signed_by self-signed self-signed; add self-signed UnknownCA
signed_by foreign foreign; add foreign UnknownCA
signed_by no-codesign no-codesign; add no-codesign WrongKeyUsage
signed_by no-digsig no-digsig; add no-digsig WrongKeyUsage
signed_by no-eku no-eku; add no-eku WrongKeyUsage
signed_by no-keyusage no-keyusage; add no-keyusage WrongKeyUsage
signed_by expired expired; add expired Expired
head -c $(( $(stat -c %s "$out/valid") - 10 )) "$out/valid" >"$out/cut-in-marker"; add cut-in-marker NoTrailer
# An installer of several hundred kilobytes: more than one read block of the content, and
# damaged far beyond the first.
head -c 700000 /dev/urandom >"$out/large-content.bin"
content=$out/large-content.bin signed_by large publisher; add large Ok
cp "$out/large" "$out/large-flipped"; flip_byte "$out/large-flipped" 650000; add large-flipped BadSignature

cms() {  # OUT DER-ARGS...
  local der=$out/$1.der name=$1
  shift
  openssl cms -sign -binary -noattr -outform DER -in "$out/content.bin" -out "$der" "$@" 2>/dev/null
  with_trailer "$out/$name" "$out/content.bin" "$der"
}
cms two-signers -md sha256 -signer "$pki/publisher.pem" -inkey "$pki/publisher.key" \
  -signer "$pki/wrong-name.pem" -inkey "$pki/wrong-name.key"; add two-signers BadSignature
cms attached -nodetach -md sha256 -signer "$pki/publisher.pem" -inkey "$pki/publisher.key"; add attached BadSignature
cms digest-sha1 -md sha1 -signer "$pki/publisher.pem" -inkey "$pki/publisher.key"; add digest-sha1 WeakSignature
cms digest-sha384 -md sha384 -signer "$pki/publisher.pem" -inkey "$pki/publisher.key"; add digest-sha384 Ok
# A signer key below the floor and a signer certificate signed with SHA-1, both by the CA.
issue() {  # NAME KEYSPEC CERTDIGEST
  openssl genpkey -algorithm RSA -pkeyopt "rsa_keygen_bits:$2" -out "$pki/$1.key" 2>/dev/null
  openssl req -new -key "$pki/$1.key" -subj "/CN=Pellanor Installer" -out "$pki/$1.csr" 2>/dev/null
  printf 'keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$pki/$1.ext"
  openssl x509 -req -in "$pki/$1.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial -days 30 \
    "-$3" -extfile "$pki/$1.ext" -out "$pki/$1.pem" 2>/dev/null
}
issue rsa1024 1024 sha256; signed_by rsa1024 rsa1024; add rsa1024 WeakSignature
issue certsha1 2048 sha1; signed_by certsha1 certsha1; add certsha1 WeakSignature
issue strong 2048 sha256; signed_by strong strong; add strong Ok

# For the settings check's list of anchors: a PEM of two certificates, one with a subject
# of many parts, and the subject lines OpenSSL writes for them (what the Linux list shows).
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/second-ca.key" -days 30 -out "$pki/second-ca.pem" \
  -subj "/C=DE/ST=Bavaria/L=Munich/O=Pellanor Trevan/OU=Release/CN=Pellanor Second CA/emailAddress=ca@pellanor.example" \
  2>/dev/null
{ echo "A comment before the first certificate"; cat "$pki/ca.pem" "$pki/second-ca.pem"; } >"$out/two-anchors.pem"
for cert in ca second-ca; do
  openssl x509 -in "$pki/$cert.pem" -noout -subject -nameopt oneline | sed 's/^subject=//'
done >"$out/two-anchors.txt"
