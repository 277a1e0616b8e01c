// The stand-in's HTTP server on 127.0.0.1: the service scripts under /services/, the
// update area's file requests under /UPD-C-REQFILE/, and the /_control/ endpoints that
// tests use to read the request log and switch faults.
#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account_book.h"
#include "fault_table.h"
#include "file_store.h"
#include "login_cipher.h"
#include "reply_sender.h"
#include "request_log.h"
#include "service_key.h"
#include "service_replies.h"
#include "stop_signal.h"

class StandinService {
 public:
  // With a certificate and its key (PEM files) it serves HTTPS, else plain HTTP.
  StandinService(const ServiceKey& key, const AccountBook& accounts, const LoginCipher& cipher,
                 FileStore& files, FaultTable& faults, const std::string& tlsCert = "",
                 const std::string& tlsKey = "");

  // Binds 127.0.0.1:port (0: a free port). False also when the certificate did not load.
  bool Bind(int port, std::string* error);
  int Port() const { return port_; }
  // Serves until Stop().
  bool Run();
  void Stop();
  // GET /proxy.pac answers a proxy auto-config file sending the service's requests (its
  // scripts and files) through this proxy ("host:port"), everything else directly.
  void SetPacProxy(const std::string& proxy) { pacProxy_ = proxy; }

 private:
  std::string pacProxy_;
  struct Query {
    std::string path;
    std::vector<std::pair<std::string, std::string>> pairs;  // raw, undecoded
  };
  static Query SplitTarget(const std::string& target);
  static std::string LoggedTarget(const Query& q);

  void HandleService(const httplib::Request& req, httplib::Response& res);
  void HandleFile(const httplib::Request& req, httplib::Response& res);
  void HandleControl(const httplib::Request& req, httplib::Response& res);
  bool UnsealAccessForm(const std::string& body, std::map<std::string, std::string>* fields,
                        std::string* logged, std::string* missing) const;
  void Reply(httplib::Response& res, const std::string& endpoint, const ServiceReply& reply);

  const ServiceKey& key_;
  const AccountBook& accounts_;
  const LoginCipher& cipher_;
  FileStore& files_;
  FaultTable& faults_;
  RequestLog log_;
  StopSignal stop_;
  ReplySender sender_;
  std::unique_ptr<ServiceReplies> replies_;
  std::unique_ptr<httplib::Server> server_;  // an httplib::SSLServer when serving HTTPS
  int port_ = 0;
};
