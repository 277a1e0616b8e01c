/*
 * Turns the text of a script into blocks of steps and finds the block for a connection number.
 * Parse goes through the text line by line: a directive switches the block or adds a step, and any
 * other line is unescaped and added as bytes to send. A BlockBuilder collects the current block,
 * which is stored when the next "@connection" or the end of the text closes it. BlockFor then
 * looks up the number and falls back to the default block.
 */
#include "responder_script.h"

#include <cstdlib>

namespace {

// Gives -1 for anything but a hex digit, which Unescape uses to refuse a bad "\x".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A text line with its escapes resolved; "joined" tells that a final "\" asks for no line end.
bool Unescape(const std::string& line, std::string* out, bool* joined) {
  out->clear();
  *joined = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      out->push_back(line[i]);
      continue;
    }
    if (i + 1 == line.size()) {
      *joined = true;
      return true;
    }
    char e = line[++i];
    switch (e) {
      case 'r': out->push_back('\r'); break;
      case 'n': out->push_back('\n'); break;
      case 't': out->push_back('\t'); break;
      case '0': out->push_back('\0'); break;
      case '\\': out->push_back('\\'); break;
      case 'x':
        // Two digits must follow the x within the line: "\x41" gives 4 * 16 + 1 = 65, the byte
        // "A", while "\x4" at the end of a line is refused.
        if (i + 2 >= line.size() || HexValue(line[i + 1]) < 0 || HexValue(line[i + 2]) < 0) return false;
        out->push_back(char(HexValue(line[i + 1]) * 16 + HexValue(line[i + 2])));
        i += 2;
        break;
      default: return false;
    }
  }
  return true;
}

// Builds one block, filling in the Content-Length of each "@body" once its text is known.
class BlockBuilder {
 public:
  // Successive lines grow one Send step until a different kind of step comes between them. While a
  // body is open, their bytes are counted too.
  void Text(const std::string& bytes) {
    if (block_.empty() || block_.back().kind != ScriptStep::Kind::Send) block_.push_back({});
    block_.back().bytes += bytes;
    if (bodyStep_ >= 0) bodyBytes_ += bytes.size();
  }
  // Adds an empty step to be filled with the header later and remembers it by index, which stays
  // right while the block grows. Without the second step, Text would append the body to the
  // header's step and EndBody would overwrite it.
  void Body() {
    EndBody();
    block_.push_back({});
    bodyStep_ = long(block_.size()) - 1;
    bodyBytes_ = 0;
    block_.push_back({});  // the body text goes into its own step
  }
  // Ends an open body first, so text after this step no longer counts towards its length.
  void Step(ScriptStep::Kind kind) {
    EndBody();
    block_.push_back({kind, ""});
  }
  // A pause may fall inside a body: the text after it still counts towards its length.
  void Pause(int ms) { block_.push_back({ScriptStep::Kind::Pause, "", ms}); }
  ScriptBlock Finish() {
    EndBody();
    return block_;
  }

 private:
  void EndBody() {
    if (bodyStep_ < 0) return;
    // Also writes the blank line that ends the head, so the script goes straight from "@body" to
    // the body text. A body of the single line "hello" counts 5 + 2 = 7 bytes with its line end.
    block_[size_t(bodyStep_)].bytes = "Content-Length: " + std::to_string(bodyBytes_) + "\r\n\r\n";
    bodyStep_ = -1;
  }
  ScriptBlock block_;
  long bodyStep_ = -1;
  size_t bodyBytes_ = 0;
};

}  // namespace

bool ResponderScript::Parse(const std::string& text, std::string* error) {
  // A failed parse returns with the blocks closed so far still stored, so the result is only to be
  // used after true.
  blocks_.clear();
  default_.clear();
  hasDefault_ = false;
  BlockBuilder builder;
  long long current = -1;  // -1: the default block
  auto close = [&]() {
    ScriptBlock b = builder.Finish();
    if (current < 0) {
      // A script that opens with "@connection 0" closes an empty default block first; this test
      // keeps that from counting as a default.
      if (!b.empty() || hasDefault_) {
        default_ = b;
        hasDefault_ = true;
      }
    } else {
      // A number given twice keeps only its later block.
      blocks_[current] = b;
    }
    builder = BlockBuilder();
  };

  size_t start = 0;
  int number = 0;
  std::string joinedText;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? text.size() : nl + 1;
    ++number;
    // Scripts saved with CRLF line ends thus read the same as those with LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string where = "line " + std::to_string(number) + ": ";

    if (!line.empty() && line[0] == '@' && line.compare(0, 2, "@@") != 0) {
      if (line.compare(0, 2, "@#") == 0) continue;
      if (line.compare(0, 12, "@connection ") == 0) {
        std::string which = line.substr(12);
        close();
        if (which == "*") {
          current = -1;
          // Set at once, so that even an empty "@connection *" block counts as a default.
          hasDefault_ = true;
        } else {
          char* end = nullptr;
          long long n = strtoll(which.c_str(), &end, 10);
          if (which.empty() || *end != '\0' || n < 0) {
            *error = where + "@connection needs a number from 0 or \"*\"";
            return false;
          }
          current = n;
        }
      } else if (line == "@body") {
        builder.Body();
      } else if (line == "@stall") {
        builder.Step(ScriptStep::Kind::Stall);
      } else if (line == "@reset") {
        builder.Step(ScriptStep::Kind::Reset);
      } else if (line == "@close") {
        builder.Step(ScriptStep::Kind::Close);
      } else if (line.compare(0, 7, "@pause ") == 0) {
        char* end = nullptr;
        long ms = strtol(line.c_str() + 7, &end, 10);
        // The length test catches a missing number, which strtol would read as 0.
        if (line.size() == 7 || *end != '\0' || ms < 0 || ms > 600000) {
          *error = where + "@pause needs milliseconds from 0 to 600000";
          return false;
        }
        builder.Pause(int(ms));
      } else {
        *error = where + "unknown directive " + line;
        return false;
      }
      continue;
    }
    // "@@" at the start sends a line that begins with a single "@", such as "@home" for "@@home".
    if (line.compare(0, 2, "@@") == 0) line = line.substr(1);
    std::string bytes;
    bool joined = false;
    if (!Unescape(line, &bytes, &joined)) {
      *error = where + "bad escape (use \\r \\n \\t \\0 \\\\ \\xHH)";
      return false;
    }
    // An empty line therefore sends just "\r\n", which ends a head written by hand.
    builder.Text(joined ? bytes : bytes + "\r\n");
  }
  close();
  return true;
}

// Null when the number has no block and there is no default. The pointer leads into this object,
// so another Parse makes it invalid.
const ScriptBlock* ResponderScript::BlockFor(long long index) const {
  auto it = blocks_.find(index);
  if (it != blocks_.end()) return &it->second;
  return hasDefault_ ? &default_ : nullptr;
}
