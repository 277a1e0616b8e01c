// Request flags: which credential pieces a service request carries. A 32-bit word; only
// these bits are used.
#pragma once

enum : int {
  REQ_SHOP_LOGIN = 0x0001,  // the credential text carries the shop login (auth mode "pln")
  REQ_PASSWORD = 0x0002,    // with REQ_SHOP_LOGIN, the password follows the login
  REQ_DEVICE = 0x0004,      // the device identifier and its version "1.0" are appended
  REQ_BLVL = 0x0400,        // file requests: "/BLVL:%d" with the client's beta level
  REQ_AUTO = 0x0800,        // "AUTO:%d" with the client's auto value is appended
  REQ_BSHOPID = 0x1000,     // in auth mode "pln", the credential text is the shop-id form
  REQ_ENCODE = 0x8000,      // credentials start with "u/", login and password percent-encoded
};
