// pellanor-standin: stands in for the service's switch, DRM and update servers on
// 127.0.0.1 for tests and the demo. Prints "PORT <n>", "PUBKEY <hex>", "LOGINKEY <k>",
// "LOGINIV <v>" and "READY" on standard output, then serves until SIGTERM or SIGINT.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "account_book.h"
#include "fault_table.h"
#include "file_store.h"
#include "login_cipher.h"
#include "service_key.h"
#include "settings_writer.h"
#include "standin_options.h"
#include "standin_service.h"

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitStart = 2;

int Fail(int code, const std::string& message) {
  fprintf(stderr, "pellanor-standin: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Stop signals are taken by one waiting thread, never by a handler inside the server;
  // block them before any thread starts so every thread inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  StandinOptions o;
  std::string error;
  if (!ParseStandinOptions(argc, argv, &o, &error)) {
    fputs(StandinUsage(), stderr);
    return Fail(kExitUsage, error);
  }
  if (o.help) {
    fputs(StandinUsage(), stdout);
    return 0;
  }
  if (o.loginKey.empty() != o.loginIv.empty()) return Fail(kExitUsage, "--login-key and --login-iv go together");
  if (o.tlsCert.empty() != o.tlsKey.empty()) return Fail(kExitUsage, "--tls-cert and --tls-key go together");

  std::unique_ptr<ServiceKey> key =
      o.keyFile.empty() ? ServiceKey::Generate(&error) : ServiceKey::LoadPem(o.keyFile, &error);
  if (!key) return Fail(kExitStart, error);

  AccountBook accounts = AccountBook::Demo();
  if (!o.accountsFile.empty() && !accounts.Load(o.accountsFile, &error)) return Fail(kExitStart, error);

  LoginCipher cipher(o.loginKey.empty() ? LoginCipher::RandomText() : o.loginKey,
                     o.loginIv.empty() ? LoginCipher::RandomText() : o.loginIv);
  if (cipher.Key().size() != kLoginKeyChars || cipher.Iv().size() != kLoginKeyChars)
    return Fail(kExitStart, "no random login key");

  FaultTable faults;
  for (const std::string& f : o.faults)
    if (!faults.Apply(f, &error)) return Fail(kExitUsage, "--fault " + f + ": " + error);

  FileStore files(o.filesDir);
  StandinService service(*key, accounts, cipher, files, faults, o.tlsCert, o.tlsKey);
  service.SetPacProxy(o.pacProxy);
  if (!service.Bind(o.port, &error)) return Fail(kExitStart, error);

  if (!o.settingsDir.empty()) {
    StandinSettings s;
    s.port = service.Port();
    s.modulusHex = key->ModulusHex();
    s.loginKey = cipher.Key();
    s.loginIv = cipher.Iv();
    s.publisher = o.publisher;
    s.trustAnchors = o.trustAnchors;
    s.timeoutMs = o.timeoutMs;
    s.secure = !o.tlsCert.empty();
    if (!WriteStandinSettings(o.settingsDir, s, &error)) return Fail(kExitStart, error);
  }

  printf("PORT %d\nPUBKEY %s\nLOGINKEY %s\nLOGINIV %s\nREADY\n", service.Port(), key->ModulusHex().c_str(),
         cipher.Key().c_str(), cipher.Iv().c_str());
  fflush(stdout);

  std::thread stopper([&service, stopSignals] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    service.Stop();
  });
  bool served = service.Run();
  // Run also ends when listening fails; wake the waiting thread so it can be joined.
  service.Stop();
  kill(getpid(), SIGTERM);
  stopper.join();
  return served ? 0 : kExitStart;
}
