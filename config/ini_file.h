// One settings file with a user copy (read first, the only one written) and a base copy
// (shipped defaults); reads fall back user -> base -> caller's default. In single-file mode
// only the base copy exists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/private_folder.h"

class IniFile {
 public:
  static constexpr size_t kMaxValue = 4095;  // reads use a 4096-byte buffer

  IniFile();
  IniFile(const char* baseFolder, const char* fileName, bool singleFile);
  virtual ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  void SetBaseFolder(const char* folder);
  void SetUserFolder(const char* folder);
  void SetFileName(const char* name);

  int ReadInt(const char* section, const char* key, int defaultValue);
  std::string ReadString(const char* section, const char* key, const std::string& defaultValue);
  // A null default returns the empty string without reading any file.
  std::string ReadString(const char* section, const char* key, const char* defaultValue);
  void WriteInt(const char* section, const char* key, int value);
  void WriteString(const char* section, const char* key, const std::string& value);
  // The same for a text that must read back exactly as it is (blanks at its ends, enclosing
  // quotes): stored in the form ini::ReadBackForm gives.
  void WriteExactString(const char* section, const char* key, const std::string& value);
  // The section names of the user copy, then those only the base copy has, in file order,
  // each name once (compared ignoring case).
  std::vector<std::string> SectionNames();
  // Whether either copy has the section.
  bool HasSection(const std::string& section);

  // Several writes with one replace: from BeginBatch to CommitBatch, reads and writes work
  // on the copies loaded once (the file's bytes end as those of the same writes made one at
  // a time). The shared writer lock is held meanwhile. BeginBatch is false when the written
  // copy cannot be read (or is too large) or the lock is not had; a batch begun inside an
  // open one joins it, and only the outermost CommitBatch writes. CommitBatch is false
  // when the replace failed (the old file then stays).
  bool BeginBatch();
  bool CommitBatch();
  bool InBatch() const { return batch_ != nullptr; }

  // A file that holds credentials (privateFile, two copies) is read and written only
  // through its user folder and that folder's parent, the launcher's own (Pellanor/settings
  // below the user's data folder), opened without following a link and checked: the user's,
  // and writable by nobody else. With create the missing ones are made (0700). Ok or the
  // reason, in *why, for the refusal.
  bool OpenUserFolder(bool create, UniqueFd* folder, std::string* why);

  // The writer lock of the shared (two-copy) files: beside the user folder.
  std::string WriterLockPath() const;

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
  struct Batch;
  void PreparePaths();
  // The path written and, in a batch, its document.
  const std::string& WrittenPath() const { return singleFile ? basePath : userPath; }
  std::string ReadCopy(bool user, const char* section, const char* key, const std::string& marker);
  int ReadCopy(bool user, const char* section, const char* key, int marker);
  void Write(const char* section, const char* key, const std::string& value);
  void WriteIfChanged(const char* section, const char* key, const std::string& value, const std::string& stored);

  std::unique_ptr<Batch> batch_;
};
