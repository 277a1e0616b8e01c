#include "standin_options.h"

#include "login_cipher.h"
#include "text_util.h"

const char* StandinUsage() {
  return "usage: pellanor-standin [--port N] [--key FILE.pem] [--accounts FILE] [--files DIR]\n"
         "         [--write-settings PROGRAMDIR [--publisher NAME] [--trust-anchors PATH] [--timeout-ms N]]\n"
         "         [--login-key KEY16 --login-iv IV16] [--fault FORM]...\n"
         "         [--tls-cert FILE.pem --tls-key FILE.pem] [--pac-proxy HOST:PORT]\n";
}

bool ParseStandinOptions(int argc, char** argv, StandinOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      o->help = true;
      continue;
    }
    if (i + 1 >= argc) {
      *error = opt + " needs a value";
      return false;
    }
    std::string value = argv[++i];
    long long n = 0;
    if (opt == "--port") {
      if (!ParseInt(value, &n) || n < 0 || n > 65535) {
        *error = "--port needs a number from 0 to 65535";
        return false;
      }
      o->port = int(n);
    } else if (opt == "--timeout-ms") {
      if (!ParseInt(value, &n) || n <= 0) {
        *error = "--timeout-ms needs a positive number";
        return false;
      }
      o->timeoutMs = n;
    } else if (opt == "--key") {
      o->keyFile = value;
    } else if (opt == "--accounts") {
      o->accountsFile = value;
    } else if (opt == "--files") {
      o->filesDir = value;
    } else if (opt == "--write-settings") {
      o->settingsDir = value;
    } else if (opt == "--publisher") {
      o->publisher = value;
    } else if (opt == "--trust-anchors") {
      o->trustAnchors = value;
    } else if (opt == "--login-key" || opt == "--login-iv") {
      if (value.size() != kLoginKeyChars) {
        *error = opt + " needs exactly 16 characters";
        return false;
      }
      (opt == "--login-key" ? o->loginKey : o->loginIv) = value;
    } else if (opt == "--fault") {
      o->faults.push_back(value);
    } else if (opt == "--tls-cert") {
      o->tlsCert = value;
    } else if (opt == "--tls-key") {
      o->tlsKey = value;
    } else if (opt == "--pac-proxy") {
      o->pacProxy = value;
    } else {
      *error = "unknown option " + opt;
      return false;
    }
  }
  return true;
}
