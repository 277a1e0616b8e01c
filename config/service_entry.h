// One server entry of the service: where it is, how it is named in services.ini and
// shown to the customer, the cookie the service names for it, and the number of stored
// accounts counted while the accounts are saved.
#pragma once

#include <string>

struct ServiceEntry {
  int port = 0;
  std::string host;
  std::string sectionName;    // services.ini section, e.g. "ZRN1"; accounts are "<section>.<k>"
  std::string description;    // display name (the section's "Name" key)
  std::string cookieDomains;
  std::string cookie;         // cookie name
  std::string lastCookie;     // remembered value of that cookie
  int accountCounter = 0;     // "Accounts" of the section, counted on by every save
  int accountsRead = 0;       // "Accounts" the last load read: never counted away
};
