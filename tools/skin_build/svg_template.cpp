/*
 * Expands "{...}" placeholders in SVG text in a single pass. FillSvgTemplate copies the text
 * between placeholders unchanged and hands each placeholder's inside to Resolve, which finds the
 * value, swaps an IDS_ key for its table text and does the optional arithmetic. The first
 * placeholder that cannot be resolved ends the work, leaving out partly filled.
 */
#include "tools/skin_build/svg_template.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/text_codec.h"

namespace {

constexpr size_t kMaxPlaceholder = 64;

// Looks at each input byte once, so the "&" of an entity it has just written is not escaped again.
std::string EscapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Numbers are written the way SVG reads them: no exponent, no trailing zeros.
std::string FormatNumber(double value) {
  char text[32];
  snprintf(text, sizeof text, "%.4f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // 21 is printed as "21.0000", loses its zeros to become "21." and here ends as "21"; 7.5 stays
  // "7.5".
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -0.00001 rounds to "-0.0000", which the trimming turns into "-0".
  return s == "-0" ? "0" : s;
}

bool ParseNumber(const std::string& text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

bool Resolve(const std::string& placeholder, const std::vector<std::pair<std::string, std::string>>& values,
             const std::vector<LocalisedText>& table, std::string* out, std::string* error) {
  // The first operator ends the name, so names in the list cannot contain "+", "-" or "/":
  // "{font-size}" looks up "font".
  size_t op = placeholder.find_first_of("+-/");
  const std::string name = placeholder.substr(0, op);
  const std::string* value = nullptr;
  // The search runs on to the end, so the last duplicate wins. As main puts width and height in
  // front, a list line can override them with its own values.
  for (const auto& [n, v] : values)
    if (n == name) value = &v;
  if (!value) {
    *error = "no value for {" + placeholder + "}";
    return false;
  }
  std::string text = *value;
  if (strncasecmp(text.c_str(), "IDS_", 4) == 0) {
    const LocalisedText* row = nullptr;
    for (const LocalisedText& r : table)
      if (strcasecmp(r.key.c_str(), text.c_str()) == 0) {
        row = &r;
        break;
      }
    if (!row) {
      *error = "the localisation table has no text " + text + " in this column, for {" + placeholder + "}";
      return false;
    }
    // Only table texts are escaped; values from the list go in as written and may carry markup.
    text = EscapeXml(Cp1252ToUtf8(row->text));
  }
  if (op == std::string::npos) {
    *out = text;
    return true;
  }
  double left = 0, right = 0;
  if (!ParseNumber(text, &left) || !ParseNumber(placeholder.substr(op + 1), &right) ||
      (placeholder[op] == '/' && right == 0)) {
    *error = "{" + placeholder + "} needs a number on both sides";
    return false;
  }
  // With width 683, "{width/2}" gives 341.5.
  double result = placeholder[op] == '+' ? left + right : placeholder[op] == '-' ? left - right : left / right;
  *out = FormatNumber(result);
  return true;
}

bool IsPlaceholderByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '+' || c == '-' || c == '/' || c == '.';
}

}  // namespace

bool FillSvgTemplate(const std::string& svg, const std::vector<std::pair<std::string, std::string>>& values,
                     const std::vector<LocalisedText>& table, std::string* out, std::string* error) {
  out->clear();
  size_t at = 0;
  while (at < svg.size()) {
    size_t open = svg.find('{', at);
    if (open == std::string::npos) break;
    size_t close = open + 1;
    while (close < svg.size() && close - open <= kMaxPlaceholder && IsPlaceholderByte(svg[close])) ++close;
    // Only "{word}" is a placeholder; other braces (CSS in a style sheet) stay as they are.
    if (close >= svg.size() || svg[close] != '}' || close == open + 1 ||
        !std::isalpha(static_cast<unsigned char>(svg[open + 1]))) {
      // Copies up to and including this brace and resumes just after it, so in "a{fill:{colour}}"
      // the inner placeholder is still found.
      out->append(svg, at, open + 1 - at);
      at = open + 1;
      continue;
    }
    std::string text;
    if (!Resolve(svg.substr(open + 1, close - open - 1), values, table, &text, error)) return false;
    out->append(svg, at, open - at);
    *out += text;
    // Continues behind the placeholder in the source, so braces inside an inserted value are not
    // expanded.
    at = close + 1;
  }
  out->append(svg, at, std::string::npos);
  return true;
}
