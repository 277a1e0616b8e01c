#include "standin_service.h"

#include "credential_text.h"
#include "text_util.h"

namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kServicesPrefix[] = "/services/";
constexpr char kFilePrefix[] = "/UPD-C-REQFILE/";
constexpr char kControlPrefix[] = "/_control/";
constexpr char kProtocolVersion[] = "3.2";
constexpr char kUnsealFailed[] = "!UNSEAL-FAILED";

// The fields an access form must carry; UnsealAccessForm reports absent ones in this order.
const char* const kAccessFields[] = {"mgr_shopid", "mgr_pid", "mgr_email", "mgr_lname", "mgr_fname", "mgr_log"};

bool IsPieceName(const std::string& name) { return name == "p1" || name == "p2" || name == "p3"; }

}  // namespace

StandinService::StandinService(const ServiceKey& key, const AccountBook& accounts, const LoginCipher& cipher,
                               FileStore& files, FaultTable& faults, const std::string& tlsCert,
                               const std::string& tlsKey)
    : key_(key), accounts_(accounts), cipher_(cipher), files_(files), faults_(faults), sender_(stop_) {
  if (tlsCert.empty())
    server_ = std::make_unique<httplib::Server>();
  else
    server_ = std::make_unique<httplib::SSLServer>(tlsCert.c_str(), tlsKey.c_str());
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    if (path == "/proxy.pac" && !pacProxy_.empty()) {
      res.set_content("function FindProxyForURL(url, host) {\n"
                      "  if (shExpMatch(url, \"*/services/*\") || shExpMatch(url, \"*/UPD-C-REQFILE/*\"))\n"
                      "    return \"PROXY " + pacProxy_ + "\";\n"
                      "  return \"DIRECT\";\n}\n",
                      "application/x-ns-proxy-autoconfig");
    } else if (StartsWith(path, kControlPrefix))
      HandleControl(req, res);
    else if (StartsWith(path, kFilePrefix))
      HandleFile(req, res);
    else
      HandleService(req, res);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  // As a web server in front of the service would (Apache's defaults): a kept-alive
  // connection serves up to 100 requests, not the library's 5.
  server_->set_keep_alive_max_count(100);
  // Its head and body go out in separate writes: without this, each reply on a kept-alive
  // connection would wait for the client's delayed acknowledgement (some 40 ms).
  server_->set_tcp_nodelay(true);
}

bool StandinService::Bind(int port, std::string* error) {
  if (!server_->is_valid()) {
    *error = "cannot load the TLS certificate or its key";
    return false;
  }
  if (port == 0) {
    // A free port is known only after binding. The negative failure result becomes 0, so the
    // single test below covers both ways of binding.
    port_ = server_->bind_to_any_port(kLoopback);
    if (port_ < 0) port_ = 0;
  } else if (server_->bind_to_port(kLoopback, port)) {
    port_ = port;
  }
  if (port_ <= 0) {
    *error = "cannot listen on 127.0.0.1:" + std::to_string(port);
    return false;
  }
  // Created only now because the replies quote the real port, which differs from the argument when
  // that is 0.
  replies_ = std::make_unique<ServiceReplies>(accounts_, cipher_, port_);
  return true;
}

bool StandinService::Run() { return server_->listen_after_bind(); }

void StandinService::Stop() {
  // Raised before the server stops, so that replies waiting on the signal do not hold up the
  // shutdown.
  stop_.Raise();
  server_->stop();
}

// Works on the raw target, decoding nothing. "/a?x=1&&y" gives path "/a" and the pairs ("x", "1")
// and ("y", ""); empty pairs are dropped.
StandinService::Query StandinService::SplitTarget(const std::string& target) {
  Query q;
  size_t mark = target.find('?');
  q.path = target.substr(0, mark);
  if (mark == std::string::npos) return q;
  for (const std::string& pair : Split(target.substr(mark + 1), '&')) {
    if (pair.empty()) continue;
    // Only the first "=" separates, so the "=" fill at the end of a sealed piece stays in the
    // value.
    size_t eq = pair.find('=');
    q.pairs.push_back({pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1)});
  }
  return q;
}

std::string StandinService::LoggedTarget(const Query& q) {
  std::string out = q.path;
  char sep = '?';
  for (const auto& [name, value] : q.pairs) {
    out.push_back(sep);
    sep = '&';
    out += IsPieceName(name) ? name : name + "=" + value;
  }
  return out;
}

// Takes at most one fault per reply. HandleService and HandleFile return straight after calling
// this, so one request cannot use up two.
void StandinService::Reply(httplib::Response& res, const std::string& endpoint, const ServiceReply& reply) {
  Fault fault;
  bool faulty = faults_.Take(endpoint, &fault);
  sender_.SendText(res, reply.status, reply.body, faulty ? &fault : nullptr);
}

void StandinService::HandleService(const httplib::Request& req, httplib::Response& res) {
  Query q = SplitTarget(req.target);
  // A path outside /services/ yields an empty script name, which matches no script below.
  std::string script = StartsWith(q.path, kServicesPrefix) ? PercentDecode(q.path.substr(10), false) : "";
  std::string userAgent = req.get_header_value("User-Agent");

  std::string version;
  bool hasVersion = false;
  std::vector<std::string> pieces;
  bool piecesInOrder = true;
  for (const auto& [name, value] : q.pairs) {
    if (name == "version") {
      hasVersion = true;
      version = PercentDecode(value, true);
    } else if (IsPieceName(name)) {
      // Each piece must carry the next number: p1, p2 passes, while p2 first or p1 twice fails. As
      // no name beyond p3 counts as a piece, a request holds at most three.
      piecesInOrder = piecesInOrder && name == "p" + std::to_string(pieces.size() + 1);
      pieces.push_back(value);
    }
  }

  std::string text;
  std::map<std::string, std::string> form;
  std::string missing;
  // Without pieces this is true with empty text, so a script that needs no credentials is not
  // refused for its seal.
  bool unsealed = piecesInOrder && key_.UnsealPieces(pieces, &text);
  bool isPost = req.method == "POST";
  // The readable form replaces the text from the query. A form value that fails to unseal does not
  // clear the unsealed flag; it ends up in missing and is answered by Access.
  if (isPost && EqualsNoCase(script, "swi/SWI-L-GETACCESS.PHP"))
    UnsealAccessForm(req.body, &form, &text, &missing);
  log_.Add(req.method, LoggedTarget(q), unsealed ? text : kUnsealFailed, userAgent);

  enum class Script { Unknown, CheckFlags, Identity, Login, Acknowledge, Access };
  Script kind = Script::Unknown;
  if (!isPost && EqualsNoCase(script, "swi/SWI-C-CHECKFLAGS.PHP")) kind = Script::CheckFlags;
  if (!isPost && (EqualsNoCase(script, "swi/SWI-C-REQIDENTITY.TXT") || EqualsNoCase(script, "swi/SWI-C-REQIDENTITY.PHP")))
    kind = Script::Identity;
  if (!isPost && EqualsNoCase(script, "drm/DRM-C-REQLOGIN.PHP")) kind = Script::Login;
  if (!isPost && EqualsNoCase(script, "drm/DRM-C-ACKACCOUNT.PHP")) kind = Script::Acknowledge;
  if (isPost && EqualsNoCase(script, "swi/SWI-L-GETACCESS.PHP")) kind = Script::Access;

  // The checks run from the general to the particular: script, version, seal. A request wrong in
  // several ways gets the first error, and the faults for its script apply to these refusals as
  // well.
  if (kind == Script::Unknown) return Reply(res, script, {404, "ERROR;unknown script\r\n"});
  if (!hasVersion || version != kProtocolVersion) return Reply(res, script, {400, "ERROR;version\r\n"});
  if (!unsealed) return Reply(res, script, {400, "ERROR;seal\r\n"});
  CredentialText c = ParseCredentialText(text);
  switch (kind) {
    case Script::CheckFlags: return Reply(res, script, replies_->CheckFlags(c));
    case Script::Identity: return Reply(res, script, replies_->Identity());
    case Script::Login: return Reply(res, script, replies_->Login(c));
    case Script::Acknowledge: return Reply(res, script, replies_->Acknowledge());
    case Script::Access: return Reply(res, script, replies_->Access(form, missing));
    case Script::Unknown: break;
  }
}

// Fills fields with the values that unseal, logged with the whole form in readable shape, and
// missing with a comma-separated list of required names. An absent field and one that failed to
// unseal are both missing; unknown names are kept and logged. False when anything is missing.
bool StandinService::UnsealAccessForm(const std::string& body, std::map<std::string, std::string>* fields,
                                      std::string* logged, std::string* missing) const {
  logged->clear();
  for (const std::string& pair : Split(body, '&')) {
    if (pair.empty()) continue;
    // Sealed values hold only letters, digits, "@", "$", "=" and CR LF: nothing to decode.
    size_t eq = pair.find('=');
    std::string name = pair.substr(0, eq);
    std::string sealed = eq == std::string::npos ? "" : pair.substr(eq + 1);
    std::string value;
    bool ok = key_.UnsealFormValue(sealed, &value);
    if (!logged->empty()) logged->push_back('&');
    *logged += name + "=" + (ok ? value : kUnsealFailed);
    if (ok) (*fields)[name] = value;
  }
  for (const char* name : kAccessFields) {
    if (fields->count(name)) continue;
    if (!missing->empty()) missing->push_back(',');
    *missing += name;
  }
  return missing->empty();
}

void StandinService::HandleFile(const httplib::Request& req, httplib::Response& res) {
  // "/UPD-C-REQFILE/3.2/<piece>[/<piece>[/<piece>]]"; a text that could not be sealed
  // arrives in clear and starts with the empty credential fields ("3.2////MD5:1/...").
  std::string rest = req.target.substr(sizeof kFilePrefix - 1);
  size_t slash = rest.find('/');
  std::string version = rest.substr(0, slash);
  std::string params = slash == std::string::npos ? "" : rest.substr(slash + 1);
  std::string text, logged = std::string(kFilePrefix) + version;
  bool unsealed;
  // An empty first segment marks the clear form: "3.2////MD5:1" leaves "///MD5:1" after the
  // version and its slash.
  if (StartsWith(params, "/")) {
    text = PercentDecode(params, false);
    logged += "/(clear)";
    unsealed = true;
  } else {
    // Split returns one empty part for empty text, so no parameters are turned into no pieces
    // explicitly.
    std::vector<std::string> pieces = params.empty() ? std::vector<std::string>{} : Split(params, '/');
    for (size_t i = 0; i < pieces.size(); ++i) logged += "/p" + std::to_string(i + 1);
    // An empty list is refused here, because UnsealPieces would accept it.
    unsealed = !pieces.empty() && pieces.size() <= 3 && key_.UnsealPieces(pieces, &text);
  }
  log_.Add(req.method, logged, unsealed ? text : kUnsealFailed, req.get_header_value("User-Agent"));

  if (version != kProtocolVersion) return Reply(res, "file", {400, "ERROR;version\r\n"});
  if (!unsealed) return Reply(res, "file", {400, "ERROR;seal\r\n"});
  std::string name;
  bool hasName = false;
  // The first field starting with "FILE:" wins, and its name goes to the file store unchanged.
  for (const std::string& field : Split(text, '/')) {
    if (StartsWith(field, "FILE:")) {
      name = field.substr(5);
      hasName = true;
      break;
    }
  }
  ServedFile file;
  std::string why;
  if (!hasName || !files_.Open(name, &file, &why)) return Reply(res, "file", {404, "ERROR;no file\r\n"});
  Fault fault;
  // The fault is taken only once the file is open; the error replies above take theirs inside
  // Reply.
  bool faulty = faults_.Take("file", &fault);
  sender_.SendFile(res, file, faulty ? &fault : nullptr);
}

void StandinService::HandleControl(const httplib::Request& req, httplib::Response& res) {
  const std::string what = req.path.substr(sizeof kControlPrefix - 1);
  if (req.method == "GET" && what == "requests") {
    res.set_content(log_.Text(), "text/plain");
  } else if (req.method == "POST" && what == "clear") {
    log_.Clear();
    res.set_content("OK\r\n", "text/plain");
  } else if (req.method == "POST" && what == "fault") {
    Query q = SplitTarget(req.target);
    std::string form = req.body;
    // Query parameters are appended undecoded to the body, so a fault can be given in either place
    // or split between them.
    for (const auto& [name, value] : q.pairs) form += "&" + name + "=" + value;
    std::string error;
    if (faults_.Apply(form, &error)) {
      res.set_content("OK\r\n", "text/plain");
    } else {
      res.status = 400;
      res.set_content("ERROR;" + error + "\r\n", "text/plain");
    }
  } else {
    res.status = 404;
    res.set_content("ERROR;unknown control\r\n", "text/plain");
  }
}
