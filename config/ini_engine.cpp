#include "config/ini_engine.h"

#include "config/file_replace.h"

namespace ini {

std::string ReadString(const Document& doc, const char* section, const char* key, const std::string& defaultValue,
                       size_t maxLength) {
  std::string value;
  if (!doc.Lookup(section, key, &value)) value = defaultValue;
  if (value.size() > maxLength) value.resize(maxLength);
  return value;
}

int ReadInt(const Document& doc, const char* section, const char* key, int defaultValue) {
  std::string value;
  if (!doc.Lookup(section, key, &value) || value.empty()) return defaultValue;
  size_t i = 0;
  bool negative = false;
  if (value[0] == '-' || value[0] == '+') negative = value[i++] == '-';
  // Unsigned arithmetic wraps like the Windows reader instead of overflowing.
  unsigned result = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    result = result * 10u + static_cast<unsigned>(value[i] - '0');
  if (negative) result = 0u - result;
  return static_cast<int>(result);
}

std::string ReadString(const std::string& path, const char* section, const char* key,
                       const std::string& defaultValue, size_t maxLength) {
  Document doc;
  doc.Load(path);  // unreadable: empty, so the default comes back
  return ReadString(doc, section, key, defaultValue, maxLength);
}

int ReadInt(const std::string& path, const char* section, const char* key, int defaultValue) {
  Document doc;
  doc.Load(path);
  return ReadInt(doc, section, key, defaultValue);
}

bool Save(const std::string& path, const Document& doc, bool privateFile) {
  const std::string text = doc.Text();
  // A file no reader would read again is not written.
  if (text.size() > kMaxFileBytes) return false;
  unsigned mode = doc.Exists() ? doc.Mode() : DefaultNewFileMode();
  // Credentials are never left readable by others, whatever mode the file had.
  if (privateFile) mode = 0600;
  return ReplaceFileAtomically(path, text, mode);
}

bool WriteString(const std::string& path, const char* section, const char* key, const std::string& value,
                 bool privateFile) {
  Document doc;
  // A file that exists but cannot be read is never replaced: its content would be lost.
  if (!doc.Load(path)) return false;
  if (!doc.Set(section, key, value)) return false;
  return Save(path, doc, privateFile);
}

}  // namespace ini
