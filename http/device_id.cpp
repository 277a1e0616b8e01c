/*
 * Derives a stable device identifier by hashing a fixed label, the form's name and the computer's
 * machine id, so the two forms differ on the same computer.
 */
#include "http/device_id.h"

#include <fstream>

#include "platform/crypto.h"

namespace {

const char* const kMachineIdFiles[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
// Without any machine id every such computer shares one identifier; it stays stable.
const char* const kUnknownMachine = "unknown-machine";

std::string ReadMachineId() {
  for (const char* path : kMachineIdFiles) {
    std::ifstream in(path);
    std::string id;
    // A missing, unreadable or blank first line moves on to the next file.
    if (in && std::getline(in, id)) {
      while (!id.empty() && (id.back() == '\r' || id.back() == ' ')) id.pop_back();
      if (!id.empty()) return id;
    }
  }
  return kUnknownMachine;
}

const char* FormLabel(DeviceIdForm form) { return form == DeviceIdForm::Directory ? "directory" : "client"; }

}  // namespace

std::string DeviceIdentifierFrom(const std::string& machineId, DeviceIdForm form) {
  std::string text = std::string("pellanor-device/") + FormLabel(form) + "/" + machineId;
  return Sha256Hex(text.data(), text.size());
}

std::string DeviceIdentifier(DeviceIdForm form) {
  // Read on the first call and kept for the life of the process, the fallback name included; a
  // machine id file that changes later has no effect until a restart.
  static const std::string machineId = ReadMachineId();
  return DeviceIdentifierFrom(machineId, form);
}
