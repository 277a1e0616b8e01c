// A responder script: for each connection (by its 0-based index, or "*" for any other),
// the steps that answer it: bytes to send, and where to pause, stall, reset or close.
// The text format is described in tools/responder/README.md.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ScriptStep {
  enum class Kind { Send, Stall, Reset, Close, Pause };
  Kind kind = Kind::Send;
  std::string bytes;  // Send only
  int ms = 0;         // Pause only
};

using ScriptBlock = std::vector<ScriptStep>;

class ResponderScript {
 public:
  // False with a message naming the line on a malformed directive or escape.
  bool Parse(const std::string& text, std::string* error);
  // The block for the connection with this index; null when the script has none for it.
  const ScriptBlock* BlockFor(long long index) const;

 private:
  std::map<long long, ScriptBlock> blocks_;
  bool hasDefault_ = false;
  ScriptBlock default_;
};
