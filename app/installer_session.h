// The installer this wizard starts and follows: its process (started from the verified,
// sealed image), the watch that notices its end from the event loop's own wait, whether
// it reported how it ended, the documents it announced and what its messages reported so
// far. What its named messages show is the dialog's (InstallerMessages); which messages
// are its own is said here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/install_progress.h"
#include "platform/child_process.h"
#include "platform/child_watch.h"

class SealedProgram;

// Sent by the dialog to the Reader when End is pressed; one of the names it registers.
inline constexpr const char* kReaderQuit = "PellanorReaderQuit";

class InstallerSession {
 public:
  InstallerSession() = default;
  InstallerSession(const InstallerSession&) = delete;
  InstallerSession& operator=(const InstallerSession&) = delete;

  // Starts the installer in folder; onEnded runs from the event loop once it has ended and
  // been reaped. False with *error when it could not start.
  bool Start(const SealedProgram& program, const std::vector<std::string>& argv, const std::string& folder,
             std::function<void()> onEnded, std::string* error);
  // Its end is no news any more; a running installer is ended with it unless left to the
  // session (which ends it itself, and not half-way through).
  void Stop(bool leaveRunning);

  // The installer this wizard started runs, or its end has not been handled yet.
  bool Followed() const { return followed_; }
  // Its end is being handled.
  void EndFollowing() { followed_ = false; }
  // The installer reported how it ended: finished, no documents, or gave up.
  bool Reported() const { return reported_; }
  void SetReported(bool reported) { reported_ = reported; }

  // A message of an installer (dim-) that is not this wizard's running one: dropped, so
  // another wizard's installer, or any other sender, never moves this one's pages.
  bool IsForeign(const char* name) const;
  // Registers every name the dialog answers (kRaiseWizardMessage included).
  static void RegisterMessageNames();

  // The documents the installer announced, and the one it is receiving (from 1).
  int DocCount() const { return docCount_; }
  int DocIndex() const { return docIndex_; }
  void SetDocCount(int count) { docCount_ = count; }
  void NextDocument() { docIndex_ += 1; }

  // What its messages have reported so far.
  InstallProgress& Progress() { return progress_; }
  const InstallProgress& Progress() const { return progress_; }

  ChildProcess& Process() { return process_; }
  const ChildProcess& Process() const { return process_; }

 private:
  ChildProcess process_;
  ChildExitWatch watch_;
  bool followed_ = false;
  bool reported_ = false;
  int docCount_ = 0;
  int docIndex_ = 1;
  InstallProgress progress_;
};
