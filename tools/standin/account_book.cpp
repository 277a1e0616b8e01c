#include "account_book.h"

#include <cctype>
#include <fstream>

#include "text_util.h"

namespace {

constexpr char kDefaultShopName[] = "Trevan";

bool IsMd5Text(const std::string& t) {
  if (t.size() != 32) return false;
  for (char c : t)
    if (!isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Lower(std::string t) {
  for (char& c : t) c = char(tolower(static_cast<unsigned char>(c)));
  return t;
}

}  // namespace

AccountBook AccountBook::Demo() {
  AccountBook book;
  StandinAccount a;
  a.login = "demo@trevan.example";
  a.clearPassword = "Trevan2026!";
  a.passwordForm = Md5HexOf(a.clearPassword);
  a.shopId = 2;
  a.userId = 4242;
  a.shopName = kDefaultShopName;
  a.handover.push_back({7, "Librairie Trevan", "lecteur@trevan.example", "0123456789abcdef0123456789abcdef"});
  book.accounts_.push_back(a);
  return book;
}

// Expects a freshly made account: an md5: line leaves clearPassword as it was, and handover
// entries are appended.
bool AccountBook::ParseLine(const std::string& line, StandinAccount* a, std::string* why) const {
  std::vector<std::string> f = Split(line, ';');
  if (f.size() < 4 || f.size() > 6) {
    *why = "expected login;password;shopId;userId[;handover[;shopName]]";
    return false;
  }
  a->login = Trim(f[0]);
  if (a->login.empty()) {
    *why = "empty login";
    return false;
  }
  // The password field is not trimmed, so spaces around it count, and it cannot contain ";", which
  // separates the fields.
  if (StartsWith(f[1], "md5:")) {
    if (!IsMd5Text(f[1].substr(4))) {
      *why = "md5: needs 32 hexadecimal digits";
      return false;
    }
    // Only the digest is known here. With clearPassword empty, this account cannot match a
    // credential of the XelLogin form.
    a->passwordForm = Lower(f[1].substr(4));
  } else {
    a->clearPassword = f[1];
    a->passwordForm = Md5HexOf(f[1]);
  }
  if (!ParseInt(Trim(f[2]), &a->shopId) || !ParseInt(Trim(f[3]), &a->userId)) {
    *why = "shopId and userId must be decimal numbers";
    return false;
  }
  // An empty handover field is allowed, so a shop name can follow without one, as in
  // "login;password;2;42;;Shop".
  if (f.size() >= 5 && !Trim(f[4]).empty()) {
    for (const std::string& entry : Split(f[4], '|')) {
      std::vector<std::string> h = Split(entry, ',');
      HandoverAccount ho;
      if (h.size() != 4 || !ParseInt(Trim(h[0]), &ho.shopId)) {
        *why = "a handover entry is shopId,shopName,login,passwordForm";
        return false;
      }
      ho.shopName = h[1];
      ho.login = h[2];
      ho.passwordForm = h[3];
      a->handover.push_back(ho);
    }
  }
  a->shopName = f.size() >= 6 && !Trim(f[5]).empty() ? Trim(f[5]) : kDefaultShopName;
  return true;
}

bool AccountBook::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the account file " + path;
    return false;
  }
  // Lines are gathered apart and replace accounts_ only once the whole file has parsed, so a bad
  // line leaves the earlier accounts in force.
  std::vector<StandinAccount> loaded;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    StandinAccount a;
    std::string why;
    if (!ParseLine(line, &a, &why)) {
      *error = path + " line " + std::to_string(number) + ": " + why;
      return false;
    }
    loaded.push_back(a);
  }
  accounts_ = loaded;
  return true;
}

// The first match in file order wins. Accounts may share a login if their shops differ, but a
// credential that names no shop gets the first of them. The pointer refers into accounts_ and ends
// with the next successful Load.
const StandinAccount* AccountBook::Find(const CredentialText& c) const {
  for (const StandinAccount& a : accounts_) {
    if (!EqualsNoCase(a.login, c.login)) continue;
    if (c.form == CredentialText::Form::ShopId && c.shopId != a.shopId) continue;
    if (c.form == CredentialText::Form::ShopName && !EqualsNoCase(c.shopName, a.shopName)) continue;
    return &a;
  }
  return nullptr;
}

// XelLogin compares clear text exactly, letter case included; the other forms compare with
// passwordForm, where case is ignored because hexadecimal digits may come in either.
bool AccountBook::PasswordMatches(const StandinAccount& a, const CredentialText& c) {
  if (!c.hasPassword) return false;
  if (c.form == CredentialText::Form::XelLogin)
    return !a.clearPassword.empty() && c.password == a.clearPassword;
  return EqualsNoCase(c.password, a.passwordForm);
}
