#!/usr/bin/env bash
# Makes, natively, the signed and damaged Windows programs the Windows signature table checks:
#   make-signed-files.sh BUILD_DIR SOURCE_DIR HOST_BUILD
# BUILD_DIR/signed/cases.txt gets one "file expected-status" line per case; the trust anchor
# is BUILD_DIR/signed/ca.pem. The programs are the build's child probe with a payload
# appended (an installer's overlay), signed with Authenticode through osslsigncode under a
# throw-away PKI made here each run: no key is kept. BUILD_DIR/signed/large.exe is a signed
# program of 256 MiB.
set -euo pipefail
build=$1 source=$2 host=$3
out=$build/signed
sign=$source/tools/sign_installer/sign-authenticode.sh
append_trailer=$host/tools/sign_installer/pellanor-sign
pe() { python3 "$source/tests/win32/pe-edit.py" "$@"; }
rm -rf "$out"
mkdir -p "$out"
bash "$source/tools/sign_installer/make-test-pki.sh" "$out/pki" >/dev/null 2>&1
pki=$out/pki
cp "$pki/ca.pem" "$out/ca.pem"
base=$out/base.exe
cp "$build/win32_child_probe.exe" "$base"
head -c 70000 /dev/urandom >>"$base"
cases=$out/cases.txt
: >"$cases"

signed_by() {  # NAME SIGNER [sign-authenticode options...]
  local name=$1 signer=$2
  shift 2
  "$sign" --cert "$pki/$signer.pem" --key "$pki/$signer.key" "$@" "${input:-$base}" "$out/$name"
}
flip_byte() {  # FILE OFFSET
  local byte
  byte=$(dd if="$1" bs=1 skip="$2" count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
  printf "\\x$(printf %02x $((byte ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
flipped() {  # NAME OFFSET: a copy of valid with one byte changed
  cp "$out/valid" "$out/$1"
  flip_byte "$out/$1" "$2"
}
add() { echo "$1 $2" >>"$cases"; }

signed_by valid publisher; add valid Ok
signed_by digest-sha384 publisher --digest sha384; add digest-sha384 Ok
signed_by digest-sha512 publisher --digest sha512; add digest-sha512 Ok
signed_by chained chained --chain "$pki/intermediate.pem"; add chained Ok
signed_by chain-missing chained; add chain-missing UnknownCA
cp "$base" "$out/unsigned"; add unsigned NoTrailer
head -c 70000 /dev/urandom >"$out/not-a-program"; add not-a-program BadSignature
: >"$out/empty"; add empty BadSignature
# The Linux form (a CMS trailer appended) says nothing to a Windows check.
"$append_trailer" --cert "$pki/publisher.pem" --key "$pki/publisher.key" "$base" "$out/appended-cms" >/dev/null
add appended-cms NoTrailer

# One byte changed: in the DOS stub, in the first section, in the overlay, in the signature.
# The checksum is outside the digest: changing it changes nothing.
read -r table_offset table_size < <(pe table "$out/valid")
flipped changed-header 80; add changed-header BadSignature
flipped changed-section $(( $(pe section "$out/valid") + 100 )); add changed-section BadSignature
flipped changed-overlay $(( table_offset - 1000 )); add changed-overlay BadSignature
flipped changed-table $(( table_offset + table_size - 40 )); add changed-table BadSignature
flipped changed-signed-digest $(( $(pe signed-digest "$out/valid") + 5 )); add changed-signed-digest BadSignature
pe forge "$out/valid" "$out/forged-digest" $(( table_offset - 1000 )); add forged-digest BadSignature
flipped changed-table-header $(( table_offset + 6 )); add changed-table-header BadSignature
flipped changed-checksum "$(pe checksum "$out/valid")"; add changed-checksum Ok
head -c $(( $(stat -c %s "$out/valid") - 10 )) "$out/valid" >"$out/cut-short"; add cut-short BadSignature
# A second signature after the first: appended past the table, or as a second table entry.
"$append_trailer" --cert "$pki/publisher.pem" --key "$pki/publisher.key" "$out/valid" "$out/second-appended" >/dev/null
add second-appended BadSignature
pe two-entries "$out/valid" "$out/second-entry"; add second-entry BadSignature

signed_by wrong-name wrong-name; add wrong-name WrongPublisher
signed_by two-names two-names; add two-names WrongPublisher
signed_by self-signed self-signed; add self-signed UnknownCA
signed_by foreign foreign; add foreign UnknownCA
signed_by no-codesign no-codesign; add no-codesign WrongKeyUsage
signed_by no-digsig no-digsig; add no-digsig WrongKeyUsage
signed_by no-eku no-eku; add no-eku WrongKeyUsage
signed_by no-keyusage no-keyusage; add no-keyusage WrongKeyUsage
signed_by expired expired; add expired Expired
signed_by digest-sha1 publisher --digest sha1; add digest-sha1 WeakSignature

# A signer key below the floor and a signer certificate signed with SHA-1, both by the CA.
issue() {  # NAME KEYBITS CERTDIGEST
  openssl genpkey -algorithm RSA -pkeyopt "rsa_keygen_bits:$2" -out "$pki/$1.key" 2>/dev/null
  openssl req -new -key "$pki/$1.key" -subj "/CN=Pellanor Installer" -out "$pki/$1.csr" 2>/dev/null
  printf 'keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$pki/$1.ext"
  openssl x509 -req -in "$pki/$1.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial -days 30 \
    "-$3" -extfile "$pki/$1.ext" -out "$pki/$1.pem" 2>/dev/null
}
issue rsa1024 1024 sha256; signed_by rsa1024 rsa1024; add rsa1024 WeakSignature
issue certsha1 2048 sha1; signed_by certsha1 certsha1; add certsha1 WeakSignature

# Dual signing: a SHA-1 signature carrying a nested SHA-256 one. The strong one counts, and
# it must pass every rule itself.
signed_by dual-sha1 publisher --digest sha1
input=$out/dual-sha1 signed_by dual-signed publisher --nest; add dual-signed Ok
input=$out/dual-sha1 signed_by dual-weak-only publisher --digest sha1 --nest; add dual-weak-only WeakSignature
input=$out/dual-sha1 signed_by dual-wrong-name wrong-name --nest; add dual-wrong-name WrongPublisher
rm -f "$out/dual-sha1"

# 256 MiB: the payload of a large installer (the memory test's file).
cp "$base" "$out/large-base.exe"
head -c $(( 256 * 1024 * 1024 - $(stat -c %s "$base") )) /dev/zero >>"$out/large-base.exe"
input=$out/large-base.exe signed_by large.exe publisher
rm -f "$out/large-base.exe"

# For the settings check's list of anchors: a PEM of two certificates, one with a subject
# of many parts, and the subject lines OpenSSL writes for them (what the Linux list shows).
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/second-ca.key" -days 30 -out "$pki/second-ca.pem" \
  -subj "/C=DE/ST=Bavaria/L=Munich/O=Pellanor Trevan/OU=Release/CN=Pellanor Second CA/emailAddress=ca@pellanor.example" \
  2>/dev/null
{ echo "A comment before the first certificate"; cat "$pki/ca.pem" "$pki/second-ca.pem"; } >"$out/two-anchors.pem"
for cert in ca second-ca; do
  openssl x509 -in "$pki/$cert.pem" -noout -subject -nameopt oneline | sed 's/^subject=//'
done >"$out/two-anchors.txt"
