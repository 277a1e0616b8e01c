// How one service request is made, by name rather than by position: which account fields
// go with it (request_flags.h), extra query text, whether ".PHP" is added to a script name
// without an extension, and whether the reply body is read.
#pragma once

struct RequestOptions {
  int flags = 0;
  const char* extraQuery = nullptr;
  bool addExtension = false;
  bool readBody = true;

  RequestOptions& Flags(int value) {
    flags = value;
    return *this;
  }
  RequestOptions& ExtraQuery(const char* text) {
    extraQuery = text;
    return *this;
  }
  RequestOptions& AddExtension(bool on = true) {
    addExtension = on;
    return *this;
  }
  RequestOptions& ReadBody(bool on) {
    readBody = on;
    return *this;
  }
};
