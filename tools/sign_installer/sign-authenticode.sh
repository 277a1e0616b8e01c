#!/usr/bin/env bash
# Signs a Windows program with Authenticode through osslsigncode (tests and demo only):
#   sign-authenticode.sh --cert CERT.pem --key KEY.pem [--chain CA.pem] [--digest sha256]
#                        [--nest] IN OUT
# The signature goes into the PE's certificate table: a PKCS #7 SignedData over the image's
# digest, the signer certificate embedded and the --chain certificates added. --nest adds
# the signature beside IN's own (dual signing) instead of replacing it. No timestamp: the
# tests never leave the machine.
set -euo pipefail
cert="" key="" chain="" digest=sha256 nest=()
while [ $# -gt 2 ]; do
  case $1 in
    --cert) cert=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --chain) chain=$2; shift 2 ;;
    --digest) digest=$2; shift 2 ;;
    --nest) nest=(-nest); shift ;;
    *) echo "sign-authenticode: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ $# -ne 2 ] || [ -z "$cert" ] || [ -z "$key" ]; then
  echo "usage: $0 --cert CERT.pem --key KEY.pem [--chain CA.pem] [--digest sha256] [--nest] IN OUT" >&2
  exit 2
fi
in=$1 out=$2
tmp=$(mktemp "$out.XXXXXX")
trap 'rm -f "$tmp"' EXIT
rm -f "$tmp"
osslsigncode sign -certs "$cert" -key "$key" ${chain:+-ac "$chain"} -h "$digest" "${nest[@]}" \
  -in "$in" -out "$tmp" >/dev/null
chmod --reference="$in" "$tmp"
mv "$tmp" "$out"
