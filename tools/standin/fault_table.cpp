/*
 * Turns form-encoded switch texts into faults kept per endpoint and hands them out to matching
 * requests. Apply first gathers the fields into a map, then either clears faults or builds one
 * complete entry and stores it; Take looks up the request's endpoint and counts down a limited
 * fault. Both pass endpoint names through EndpointKey, so spellings that differ in case or leading
 * slashes meet at one entry, and both hold the mutex while they use the table.
 */
#include "fault_table.h"

#include <cctype>
#include <vector>

#include "text_util.h"

namespace {

bool ParseFlag(const std::string& v) { return v == "1" || EqualsNoCase(v, "true") || EqualsNoCase(v, "yes"); }

bool ParseNumber(const std::string& name, const std::string& v, long long low, long long high, long long* out,
                 std::string* error) {
  if (!ParseInt(v, out) || *out < low || *out > high) {
    *error = name + " needs a number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  return true;
}

// Normalises line ends and drops empty lines: "a\n\nb" becomes "a\r\nb\r\n".
std::string Lines(const std::string& text) {
  std::string out;
  for (const std::string& raw : Split(text, '\n')) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    out += line + "\r\n";
  }
  return out;
}

}  // namespace

std::string FaultTable::EndpointKey(const std::string& endpoint) {
  std::string e = endpoint;
  // "/services/swi/a.php" ends up as "SWI/A.PHP", and "*" passes through unchanged.
  if (StartsWith(e, "/services/")) e = e.substr(10);
  while (!e.empty() && e[0] == '/') e = e.substr(1);
  if (EqualsNoCase(e, "UPD-C-REQFILE")) e = "file";
  for (char& c : e) c = char(toupper(static_cast<unsigned char>(c)));
  return e;
}

bool FaultTable::Apply(const std::string& form, std::string* error) {
  std::map<std::string, std::string> fields;
  for (const std::string& pair : Split(form, '&')) {
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string name = PercentDecode(pair.substr(0, eq), true);
    std::string value = eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1), true);
    // A name given twice keeps its last value.
    fields[name] = value;
  }
  std::string endpoint = fields.count("endpoint") ? EndpointKey(fields["endpoint"]) : "";
  bool clear = fields.count("clear") && ParseFlag(fields["clear"]);
  std::lock_guard<std::mutex> lock(mutex_);
  if (clear) {
    // With an endpoint only that entry goes, and "*" removes just the wildcard entry. Clearing an
    // endpoint that has no fault also succeeds.
    if (endpoint.empty())
      faults_.clear();
    else
      faults_.erase(endpoint);
    return true;
  }
  if (endpoint.empty()) {
    *error = "endpoint is missing";
    return false;
  }
  // The entry starts from defaults and replaces the old one whole: "status=500" followed by
  // "slow_ms=10" for the same endpoint leaves only the slow body. An error return happens before
  // the store, so the earlier fault stays in force.
  Fault f;
  long long n = 0;
  for (const auto& [name, value] : fields) {
    if (name == "endpoint") continue;
    if (name == "status") {
      if (!ParseNumber(name, value, 100, 999, &n, error)) return false;
      f.status = int(n);
    } else if (name == "no_ok") {
      f.noOk = ParseFlag(value);
    } else if (name == "wrong_digest") {
      f.wrongDigest = ParseFlag(value);
    } else if (name == "early_close") {
      if (!ParseNumber(name, value, 0, 1LL << 62, &n, error)) return false;
      f.earlyClose = n;
    } else if (name == "slow_ms") {
      if (!ParseNumber(name, value, 0, 600000, &n, error)) return false;
      f.slowMs = int(n);
    } else if (name == "block") {
      if (!ParseNumber(name, value, 1, 1 << 20, &n, error)) return false;
      f.blockBytes = size_t(n);
    } else if (name == "delay_ms") {
      if (!ParseNumber(name, value, 0, 600000, &n, error)) return false;
      f.delayMs = int(n);
    } else if (name == "times") {
      if (!ParseNumber(name, value, 0, 1000000, &n, error)) return false;
      f.times = int(n);
    } else if (name == "body") {
      f.replaceBody = true;
      f.body = value;
    } else if (name == "extra") {
      f.extra = Lines(value);
    } else {
      *error = "unknown fault switch " + name;
      return false;
    }
  }
  faults_[endpoint] = f;
  return true;
}

bool FaultTable::Take(const std::string& endpoint, Fault* fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(EndpointKey(endpoint));
  // The wildcard applies only when the endpoint has no entry of its own; the two are never merged.
  if (it == faults_.end()) it = faults_.find("*");
  if (it == faults_.end()) return false;
  *fault = it->second;
  // The caller's copy is made first because erase destroys the entry. With times=2 the first
  // request leaves 1 and the second reaches 0 and removes it; an entry stored with 0 skips the
  // countdown and stays.
  if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
  return true;
}
