// The child probe held as the launcher holds a verified installer: copied into a sealed
// program image (named name when given), ready to start.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <string>

#include "platform/sealed_program.h"

inline SealedProgram HeldProbe(const std::string& name = std::string()) {
  SealedProgram program;
  if (!name.empty()) program.SetFileName(name);
  int fd = _open(CHILD_PROBE, _O_RDONLY | _O_BINARY);
  EXPECT_GE(fd, 0) << CHILD_PROBE;
  std::string error;
  EXPECT_TRUE(program.CopyFrom(fd, 64u << 20, &error)) << error;
  _close(fd);
  EXPECT_TRUE(program.Seal(&error)) << error;
  return program;
}
