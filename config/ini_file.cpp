#include "config/ini_file.h"

#include <sys/stat.h>

#include <string>
#include <unordered_set>

#include "config/file_replace.h"
#include "config/ini_engine.h"
#include "config/settings_lock.h"
#include "config/text_case.h"
#include "platform/folder_path.h"
#include "platform/sys.h"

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
  // Noted before the loop, since afterwards "///" and "" look alike: the first becomes "/", the
  // second stays empty and means that no folder is set. "/opt/app//" becomes "/opt/app".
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

struct IniFile::Batch {
  explicit Batch(const std::string& lockPath) : lock(lockPath) {}
  SettingsLock lock;
  UniqueFd folder;  // a credentials file's checked user folder, held while the batch lives
  std::string path;       // the written copy, through that folder when it is held
  ini::Document written;  // the user copy (in single-file mode the only copy)
  ini::Document base;
  int depth = 1;
};

// Defined here because unique_ptr needs the complete Batch to destroy it. Destroying an object
// with an open batch drops its changes unsaved and releases the lock.
IniFile::IniFile() = default;
IniFile::~IniFile() = default;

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
    if (!noCreate && !IsFolder(userFolder)) sys::Mkdir(userFolder.c_str(), 0700);
    if (userPath.empty()) userPath = JoinPath(userFolder, fileName);
  }
  if (!baseFolder.empty()) {
    if (!noCreate && !IsFolder(baseFolder)) sys::Mkdir(baseFolder.c_str(), 0755);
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

// Acquire refuses an empty path, so with two copies and no user folder BeginBatch fails and Write
// stores nothing. The folder "/data/cfg" gives "/data/cfg.lock".
std::string IniFile::WriterLockPath() const {
  return singleFile || userFolder.empty() ? std::string() : SettingsLock::PathFor(userFolder);
}

bool IniFile::BeginBatch() {
  if (batch_) {
    ++batch_->depth;
    return true;
  }
  PreparePaths();
  auto batch = std::make_unique<Batch>(WriterLockPath());
  // The shared copy is loaded under the lock, so no other writer's change can fall between
  // this load and the replace.
  if (!singleFile && !batch->lock.Acquire()) return false;
  batch->path = WrittenPath();
  // Credentials go only into a settings folder nobody else can redirect (a planted link, a
  // folder of another user): everything of the batch goes through the folder checked here.
  if (privateFile && !singleFile) {
    std::string why;
    if (!OpenUserFolder(false, &batch->folder, &why)) return false;
    batch->path = PathInOpenFolder(batch->folder.Get(), userFolder, fileName);
  }
  if (!singleFile) RemoveLeftoverTemporaries(batch->path);
  if (!batch->written.Load(batch->path)) return false;
  if (!singleFile) batch->base.Load(basePath);  // an unreadable base copy reads as absent
  batch_ = std::move(batch);
  return true;
}

bool IniFile::CommitBatch() {
  if (!batch_) return false;
  if (--batch_->depth > 0) return true;
  std::unique_ptr<Batch> batch = std::move(batch_);
  if (!batch->written.Changed()) return true;
  return ini::Save(batch->path, batch->written, privateFile);
}

std::string IniFile::ReadCopy(bool user, const char* section, const char* key, const std::string& marker) {
  const std::string& path = user ? userPath : basePath;
  if (!batch_) return ini::ReadString(path, section, key, marker, kMaxValue);
  // Single-file reads pass user as false, yet their only copy is in written. Reads inside a batch
  // see its own earlier writes.
  const ini::Document& doc = user || singleFile ? batch_->written : batch_->base;
  return ini::ReadString(doc, section, key, marker, kMaxValue);
}

int IniFile::ReadCopy(bool user, const char* section, const char* key, int marker) {
  const std::string& path = user ? userPath : basePath;
  if (!batch_) return ini::ReadInt(path, section, key, marker);
  const ini::Document& doc = user || singleFile ? batch_->written : batch_->base;
  return ini::ReadInt(doc, section, key, marker);
}

void IniFile::Write(const char* section, const char* key, const std::string& value) {
  if (batch_) {
    batch_->written.Set(section, key, value);
    return;
  }
  if (singleFile) {
    ini::WriteString(basePath, section, key, value, privateFile);
    return;
  }
  // A credentials file is written as a batch of one, through its checked folder.
  if (privateFile) {
    if (BeginBatch()) {
      batch_->written.Set(section, key, value);
      CommitBatch();
    }
    return;
  }
  // Another program may write the same file now: load and replace only under the lock.
  SettingsLock lock(WriterLockPath());
  if (!lock.Acquire()) return;
  RemoveLeftoverTemporaries(userPath);
  ini::WriteString(userPath, section, key, value, privateFile);
}

int IniFile::ReadInt(const char* section, const char* key, int defaultValue) {
  PreparePaths();
  if (singleFile) return ReadCopy(false, section, key, defaultValue);
  // With a default of -1 the marker is -2: a key absent from both copies reads as -2 twice, and
  // the caller gets -1.
  const int marker = defaultValue == kIntMarker ? kIntMarkerAlt : kIntMarker;
  int value = ReadCopy(true, section, key, marker);
  if (value != marker) return value;
  value = ReadCopy(false, section, key, marker);
  if (value != marker) return value;
  return defaultValue;
}

std::string IniFile::ReadString(const char* section, const char* key, const std::string& defaultValue) {
  PreparePaths();
  if (singleFile) return ReadCopy(false, section, key, defaultValue);
  const std::string marker = defaultValue == kStringMarker ? kStringMarkerAlt : kStringMarker;
  std::string value = ReadCopy(true, section, key, marker);
  if (value != marker) return value;
  value = ReadCopy(false, section, key, marker);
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
    Write(section, key, std::to_string(value));
    return;
  }
  // The default passed differs from value, so an absent key cannot pass for one already set:
  // writing -1 reads with -2, finds nothing and writes. A value that the base copy already
  // supplies is not repeated in the user copy.
  int current = ReadInt(section, key, value == kIntMarker ? kIntMarkerAlt : kIntMarker);
  if (current != value) Write(section, key, std::to_string(value));
}

void IniFile::WriteString(const char* section, const char* key, const std::string& value) {
  WriteIfChanged(section, key, value, value);
}

void IniFile::WriteExactString(const char* section, const char* key, const std::string& value) {
  WriteIfChanged(section, key, value, ini::ReadBackForm(value));
}

void IniFile::WriteIfChanged(const char* section, const char* key, const std::string& value,
                             const std::string& stored) {
  PreparePaths();
  if (singleFile) {
    Write(section, key, stored);
    return;
  }
  const char* marker = value == kStringMarker ? kStringMarkerAlt : kStringMarker;
  std::string current = ReadString(section, key, std::string(marker));
  if (!EqualsIgnoreCase(value, current)) Write(section, key, stored);
}

std::vector<std::string> IniFile::SectionNames() {
  PreparePaths();
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;  // folded names
  auto add = [&](const ini::Document& doc) {
    for (std::string& name : doc.SectionNames()) {
      std::string folded = name;
      for (char& c : folded) c = static_cast<char>(FoldCase1252(static_cast<unsigned char>(c)));
      // The folded name only decides on duplicates; the spelling met first is returned. User
      // section "Main" with base sections "MAIN" and "Extra" gives "Main", "Extra".
      if (seen.insert(std::move(folded)).second) names.push_back(std::move(name));
    }
  };
  ini::Document user, base;
  const ini::Document* copies[2] = {&user, &base};
  if (batch_) {
    copies[0] = &batch_->written;
    copies[1] = &batch_->base;
  } else {
    user.Load(WrittenPath());
    if (!singleFile) base.Load(basePath);
  }
  add(*copies[0]);
  if (!singleFile) add(*copies[1]);
  return names;
}

bool IniFile::OpenUserFolder(bool create, UniqueFd* folder, std::string* why) {
  folder->Reset();
  if (userFolder.empty() || userFolder == "/") {
    if (why) *why = "no user folder";
    return false;
  }
  const size_t last = userFolder.rfind('/');
  const std::string parent = last == std::string::npos ? "." : userFolder.substr(0, last);
  const size_t above = parent.rfind('/');
  if (last == std::string::npos || above == std::string::npos) {
    if (why) *why = userFolder + ": not below a data folder";
    return false;
  }
  const std::string base = above == 0 ? "/" : parent.substr(0, above);
  return OpenPrivateFolderChain(base, {parent.substr(above + 1), userFolder.substr(last + 1)}, create, folder, why) ==
         FolderCheck::Ok;
}

bool IniFile::HasSection(const std::string& section) {
  PreparePaths();
  if (batch_) return batch_->written.HasSection(section) || (!singleFile && batch_->base.HasSection(section));
  ini::Document doc;
  // The base copy is loaded only when the user copy cannot be loaded or lacks the section.
  if (doc.Load(WrittenPath()) && doc.HasSection(section)) return true;
  return !singleFile && doc.Load(basePath) && doc.HasSection(section);
}
