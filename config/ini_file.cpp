#include "config/ini_file.h"

#include <sys/stat.h>

#include <string>

#include "config/ini_engine.h"
#include "config/text_case.h"

namespace {

// An absent value cannot be told from a stored marker; the marker changes when the caller's
// own default is the usual marker, so that default still comes back.
constexpr int kIntMarker = -1;
constexpr int kIntMarkerAlt = -2;
const char* const kStringMarker = "$$";
const char* const kStringMarkerAlt = "$$$$";

// Folders are kept without trailing separators; the root folder stays "/" so that paths
// under it can still be built.
std::string NormaliseFolder(const char* folder) {
  std::string s = folder ? folder : "";
  bool hadSeparator = !s.empty() && (s.back() == '/' || s.back() == '\\');
  while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  if (s.empty() && hadSeparator) s = "/";
  return s;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

IniFile::IniFile(const char* baseFolder, const char* fileName, bool singleFile) {
  SetBaseFolder(baseFolder);
  SetFileName(fileName);
  this->singleFile = singleFile ? 1 : 0;
}

void IniFile::SetBaseFolder(const char* folder) {
  baseFolder = NormaliseFolder(folder);
  basePath.clear();
}

void IniFile::SetUserFolder(const char* folder) {
  userFolder = NormaliseFolder(folder);
  userPath.clear();
}

void IniFile::SetFileName(const char* name) {
  fileName = name ? name : "";
  userPath.clear();
  basePath.clear();
}

void IniFile::PreparePaths() {
  if (!singleFile && !userFolder.empty()) {
    // One level only: the parent of a settings folder belongs to the installation.
    if (!noCreate && !IsFolder(userFolder)) mkdir(userFolder.c_str(), 0700);
    if (userPath.empty()) userPath = JoinPath(userFolder, fileName);
  }
  if (!baseFolder.empty()) {
    if (!noCreate && !IsFolder(baseFolder)) mkdir(baseFolder.c_str(), 0755);
    if (basePath.empty()) basePath = JoinPath(baseFolder, fileName);
  }
}

const std::string& IniFile::UserPath() {
  PreparePaths();
  return userPath;
}

const std::string& IniFile::BasePath() {
  PreparePaths();
  return basePath;
}

int IniFile::ReadInt(const char* section, const char* key, int defaultValue) {
  PreparePaths();
  if (singleFile) return ini::ReadInt(basePath, section, key, defaultValue);
  const int marker = defaultValue == kIntMarker ? kIntMarkerAlt : kIntMarker;
  int value = ini::ReadInt(userPath, section, key, marker);
  if (value != marker) return value;
  value = ini::ReadInt(basePath, section, key, marker);
  if (value != marker) return value;
  return defaultValue;
}

std::string IniFile::ReadString(const char* section, const char* key, const std::string& defaultValue) {
  PreparePaths();
  if (singleFile) return ini::ReadString(basePath, section, key, defaultValue, kMaxValue);
  const std::string marker = defaultValue == kStringMarker ? kStringMarkerAlt : kStringMarker;
  std::string value = ini::ReadString(userPath, section, key, marker, kMaxValue);
  if (value != marker) return value;
  value = ini::ReadString(basePath, section, key, marker, kMaxValue);
  if (value != marker) return value;
  return defaultValue.substr(0, kMaxValue);
}

std::string IniFile::ReadString(const char* section, const char* key, const char* defaultValue) {
  if (!defaultValue) return std::string();
  return ReadString(section, key, std::string(defaultValue));
}

void IniFile::WriteInt(const char* section, const char* key, int value) {
  PreparePaths();
  if (singleFile) {
    ini::WriteString(basePath, section, key, std::to_string(value), privateFile);
    return;
  }
  int current = ReadInt(section, key, value == kIntMarker ? kIntMarkerAlt : kIntMarker);
  if (current != value) ini::WriteString(userPath, section, key, std::to_string(value), privateFile);
}

void IniFile::WriteString(const char* section, const char* key, const std::string& value) {
  PreparePaths();
  if (singleFile) {
    ini::WriteString(basePath, section, key, value, privateFile);
    return;
  }
  const char* marker = value == kStringMarker ? kStringMarkerAlt : kStringMarker;
  std::string current = ReadString(section, key, std::string(marker));
  if (!EqualsIgnoreCase(value, current)) ini::WriteString(userPath, section, key, value, privateFile);
}
