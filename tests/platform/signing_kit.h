// A throw-away code-signing PKI for the tests of one test program, made on first use with
// the project's script in a temporary folder that is removed at exit, and signing with the
// project's signing tool. Certificate names are those the script documents ("publisher",
// "wrong-name", "self-signed", "expired", ...).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tool_runner.h"

class SigningKit {
 public:
  static constexpr const char* kPublisher = "Pellanor Installer";

  static const SigningKit& Get() {
    static SigningKit kit;
    return kit;
  }

  bool Ok() const { return ok_; }
  const std::string& Dir() const { return dir_; }
  std::string Cert(const std::string& name) const { return dir_ + "/" + name + ".pem"; }
  std::string Key(const std::string& name) const { return dir_ + "/" + name + ".key"; }
  std::string CaPem() const { return Cert("ca"); }

  // Signs in into out with the named certificate (and chain certificates from a PEM file).
  bool Sign(const std::string& in, const std::string& out, const std::string& signer = "publisher",
            const std::string& chain = "") const {
    std::vector<std::string> argv = {SIGN_TOOL, "--cert", Cert(signer), "--key", Key(signer)};
    if (!chain.empty()) argv.insert(argv.end(), {"--chain", Cert(chain)});
    argv.insert(argv.end(), {in, out});
    return RunTool(argv) == 0;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  SigningKit() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellanor-pki-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir_ = pattern;
    ok_ = RunTool({"/bin/bash", TEST_PKI_SCRIPT, dir_, kPublisher}) == 0;
  }
  ~SigningKit() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  std::string dir_;
  bool ok_ = false;
};
