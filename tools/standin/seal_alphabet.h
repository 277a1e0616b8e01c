// The base64 form of sealed blocks: RFC 4648 bit layout and "=" fill, but the last two
// symbols are "@" and "$" so a sealed piece can sit in a query or path without escaping.
#pragma once

#include <string>

constexpr size_t kSealedPieceChars = 172;  // one 128-byte RSA block
constexpr size_t kRsaBlockBytes = 128;

// Decodes text in the sealing alphabet; false on any symbol outside it or a bad fill.
bool DecodeSealAlphabet(const std::string& text, std::string* bytes);
