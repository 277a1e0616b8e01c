// One settings file with a user copy (read first, the only one written) and a base copy
// (shipped defaults); reads fall back user -> base -> caller's default. In single-file mode
// only the base copy exists.
#pragma once

#include <string>

class IniFile {
 public:
  static constexpr size_t kMaxValue = 4095;  // reads use a 4096-byte buffer

  IniFile() = default;
  IniFile(const char* baseFolder, const char* fileName, bool singleFile);
  virtual ~IniFile() = default;

  void SetBaseFolder(const char* folder);
  void SetUserFolder(const char* folder);
  void SetFileName(const char* name);

  int ReadInt(const char* section, const char* key, int defaultValue);
  std::string ReadString(const char* section, const char* key, const std::string& defaultValue);
  // A null default returns the empty string without reading any file.
  std::string ReadString(const char* section, const char* key, const char* defaultValue);
  void WriteInt(const char* section, const char* key, int value);
  void WriteString(const char* section, const char* key, const std::string& value);

  const std::string& UserPath();  // builds the path on first use
  const std::string& BasePath();

  std::string baseFolder;
  std::string userFolder;
  std::string fileName;
  std::string userPath;
  std::string basePath;
  int singleFile = 0;
  int noCreate = 0;
  // Files that hold account credentials are created with mode 0600.
  bool privateFile = false;

 private:
  void PreparePaths();
};
