#!/bin/bash
# Makes a throw-away code-signing PKI for tests and the demo:
#   make-test-pki.sh OUTDIR [PUBLISHER]
# OUTDIR receives NAME.pem (certificate) and NAME.key (private key, mode 0600) for:
#   ca            the trust anchor
#   publisher     CN=PUBLISHER, issued by ca, code-signing usage: the valid signer
#   wrong-name    CN="Someone Else", otherwise like publisher
#   self-signed   CN=PUBLISHER, code-signing usage, issued by itself
#   foreign       CN=PUBLISHER, issued by other-ca (a CA nobody trusts)
#   no-codesign   CN=PUBLISHER, issued by ca, extended usage server/client auth only
#   no-digsig     CN=PUBLISHER, issued by ca, code-signing but key usage keyEncipherment only
#   no-eku        CN=PUBLISHER, issued by ca, digital-signature key usage, no extended key usage at all
#   no-keyusage   CN=PUBLISHER, issued by ca, code-signing extended usage, no key usage extension at all
#   expired       CN=PUBLISHER, issued by ca, valid 2020-01-01 to 2021-01-01 only
#   two-names     subject with CN=PUBLISHER twice, otherwise like publisher
#   intermediate  a CA issued by ca
#   chained       CN=PUBLISHER, issued by intermediate (sign with --chain intermediate.pem)
# The end-entity certificates share one key. Keys are fresh every run and never leave OUTDIR; nothing here is meant to be kept.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 OUTDIR [PUBLISHER]" >&2
  exit 2
fi
out=$1
publisher=${2:-Pellanor Installer}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$out/.ca
rm -rf "$work"
mkdir -p "$work/issued"
umask 077

cat > "$work/openssl.cnf" <<CNF
[ ca ]
default_ca = root

[ root ]
dir = $work
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir/issued
certificate = $out/ca.pem
private_key = $out/ca.key
default_md = sha256
default_days = 3650
policy = anything
unique_subject = no
copy_extensions = none

[ intermediate_ca ]
dir = $work
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir/issued
certificate = $out/intermediate.pem
private_key = $out/intermediate.key
default_md = sha256
default_days = 3650
policy = anything
unique_subject = no
copy_extensions = none

[ other_ca ]
dir = $work
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir/issued
certificate = $out/other-ca.pem
private_key = $out/other-ca.key
default_md = sha256
default_days = 3650
policy = anything
unique_subject = no
copy_extensions = none

[ anything ]
commonName = supplied
organizationName = optional

[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = unused

[ root_ext ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[ intermediate_ext ]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[ codesign_ext ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[ tls_ext ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth, clientAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[ no_digsig_ext ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, keyEncipherment
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[ no_eku_ext ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[ no_keyusage_ext ]
basicConstraints = critical, CA:FALSE
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[ self_ext ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
CNF
: > "$work/index.txt"
echo 1000 > "$work/serial"

cnf=$work/openssl.cnf

key() {
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$out/$1.key" 2>/dev/null
}

# The end-entity certificates share one key (key generation is the slow part); what the
# variants differ in is their certificates.
leaf_key() {
  [ -f "$work/leaf.key" ] || openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 \
    -out "$work/leaf.key" 2>/dev/null
  cp "$work/leaf.key" "$out/$1.key"
}

# self_signed NAME CN EXTENSIONS KEYKIND
self_signed() {
  "$4" "$1"
  openssl req -config "$cnf" -new -x509 -key "$out/$1.key" -subj "/CN=$2" -days 3650 \
    -sha256 -extensions "$3" -out "$out/$1.pem"
}

# issue NAME SUBJECT CA_SECTION EXTENSIONS [extra openssl ca options]
issue() {
  local name=$1 subject=$2 section=$3 ext=$4
  shift 4
  if [ "$ext" = intermediate_ext ]; then key "$name"; else leaf_key "$name"; fi
  openssl req -config "$cnf" -new -key "$out/$name.key" -subj "$subject" -out "$work/$name.csr"
  openssl ca -config "$cnf" -name "$section" -batch -notext -preserveDN -extensions "$ext" "$@" \
    -in "$work/$name.csr" -out "$out/$name.pem" 2>/dev/null
}

# A "/" in the publisher name would end the subject's field.
cn=${publisher//\//\\/}
self_signed ca "Pellanor Test CA" root_ext key
self_signed other-ca "Unrelated Test CA" root_ext key
self_signed self-signed "$cn" self_ext leaf_key
issue publisher "/CN=$cn" root codesign_ext
issue wrong-name "/CN=Someone Else" root codesign_ext
issue no-codesign "/CN=$cn" root tls_ext
issue no-digsig "/CN=$cn" root no_digsig_ext
issue no-eku "/CN=$cn" root no_eku_ext
issue no-keyusage "/CN=$cn" root no_keyusage_ext
issue expired "/CN=$cn" root codesign_ext -startdate 20200101000000Z -enddate 20210101000000Z
issue two-names "/CN=$cn/CN=$cn" root codesign_ext
issue intermediate "/CN=Pellanor Test Intermediate CA" root intermediate_ext
issue chained "/CN=$cn" intermediate_ca codesign_ext
issue foreign "/CN=$cn" other_ca codesign_ext

chmod 0644 "$out"/*.pem
rm -rf "$work"
