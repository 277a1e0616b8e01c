// A throw-away world for one test: a temporary folder holding a home, a data folder and a
// program folder, with HOME and XDG_DATA_HOME pointed at it while the object lives.
#pragma once

#include <string>
#include <vector>

class TempWorld {
 public:
  TempWorld();
  ~TempWorld();
  TempWorld(const TempWorld&) = delete;
  TempWorld& operator=(const TempWorld&) = delete;

  const std::string& Root() const { return root_; }          // no trailing "/"
  const std::string& Home() const { return home_; }          // Root()/home
  const std::string& DataHome() const { return dataHome_; }  // Root()/home/.local/share
  const std::string& ProgramDir() const { return program_; } // Root()/program/ (ends with "/")

  // Writes a file (creating its folders); path relative to Root() unless absolute.
  void WriteFile(const std::string& path, const std::string& content) const;
  static std::string ReadFile(const std::string& path);
  static bool Exists(const std::string& path);
  // The names in folder that start with ".": what a failed replacement would leave behind.
  static std::vector<std::string> HiddenFiles(const std::string& folder);

 private:
  std::string root_, home_, dataHome_, program_;
  std::string oldHome_, oldData_;
  bool hadHome_ = false, hadData_ = false;
};
