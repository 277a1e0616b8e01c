// The device identifier sent to the service: the same opaque text for every request from
// one computer, derived from the machine id so the raw id itself never leaves the machine.
#pragma once

#include <string>

enum class DeviceIdForm {
  Client,     // what every client carries from its construction
  Directory,  // the server directory's form, given to the default-service and update clients
};

// SHA-256 of a label, the form's name and the machine id, as 64 lower-case hexadecimal
// digits. The machine id is read from /etc/machine-id (or the D-Bus copy of it) once.
std::string DeviceIdentifier(DeviceIdForm form);
// The same from a given machine id, for tests.
std::string DeviceIdentifierFrom(const std::string& machineId, DeviceIdForm form);
