/*
 * Turns each group of four symbols into three bytes, fewer where "=" closes the text. Empty text
 * decodes to no bytes; bytes written before a bad symbol stay in the output, so callers must check
 * the result.
 */
#include "seal_alphabet.h"

namespace {

int SymbolValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '@') return 62;
  if (c == '$') return 63;
  return -1;
}

}  // namespace

bool DecodeSealAlphabet(const std::string& text, std::string* bytes) {
  bytes->clear();
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int fill = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=') {
        // Fill may only close the last quantum, and only in its last one or two places.
        if (i + 4 != text.size() || k < 2) return false;
        v[k] = 0;
        ++fill;
      } else {
        if (fill) return false;
        v[k] = SymbolValue(c);
        if (v[k] < 0) return false;
      }
    }
    // Four 6-bit values make 24 bits: "QUI=" gives 16, 20, 8, 0, so n is 0x414200 and, with one
    // fill, the bytes are 0x41 0x42.
    unsigned n = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
    bytes->push_back(char((n >> 16) & 0xFF));
    if (fill < 2) bytes->push_back(char((n >> 8) & 0xFF));
    if (fill < 1) bytes->push_back(char(n & 0xFF));
  }
  return true;
}
