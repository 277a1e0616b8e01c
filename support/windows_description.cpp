// The readable name of a Windows edition, built from its version record.
#include <string>

#include "support/system_info.h"

namespace {

constexpr int kPlatformNt = 2;
constexpr int kWorkstation = 1;
constexpr int kArchX86 = 0;
constexpr int kArchItanium = 6;
constexpr int kArchX64 = 9;

// Suite values are single bits that can be combined in one mask, so most tests below use & and
// their order decides which name wins.
constexpr unsigned kSuiteEnterprise = 0x0002;
constexpr unsigned kSuiteDatacenter = 0x0080;
constexpr unsigned kSuitePersonal = 0x0200;
constexpr unsigned kSuiteBlade = 0x0400;
constexpr unsigned kSuiteStorageServer = 0x2000;
constexpr unsigned kSuiteComputeServer = 0x4000;
constexpr unsigned kSuiteHomeServer = 0x8000;

constexpr unsigned kUnlicensedProduct = 0xABCDABCD;

// Editions of version 6.0 by product type.
const char* const kEditionNames[] = {
    "An unknown product",
    "Ultimate Edition",
    "Home Basic Edition",
    "Home Premium Edition",
    "Enterprise Edition",
    "Home Basic Edition N",
    "Business Edition",
    "Standard Edition",
    "Datacenter Edition",
    "Small Business Server",
    "Enterprise Edition",
    "Starter Edition",
    "Datacenter Edition (core installation)",
    "Standard Edition (core installation)",
    "Enterprise Edition (core installation)",
    "Enterprise Edition for Itanium-based Systems",
    "Business Edition N",
    "Web Server Edition",
    "Cluster Server Edition",
    "Home Server Edition",
    "Storage Server Express Edition",
    "Storage Server Standard Edition",
    "Storage Server Workgroup Edition",
    "Storage Server Enterprise Edition",
    "Server for Small Business Edition",
    "Small Business Server Premium Edition",
    "Home Premium Edition N",
    "Enterprise Edition N",
    "Ultimate Edition N",
};

// The product number is the index into kEditionNames, so the order of the table must not change: 6
// gives "Business Edition". The unlicensed value lies far outside the table and is tested first.
// Numbers from 29 up give an empty text.
const char* EditionName(unsigned productInfo) {
  if (productInfo == kUnlicensedProduct) return "Unlicensed product";
  if (productInfo < sizeof kEditionNames / sizeof kEditionNames[0]) return kEditionNames[productInfo];
  return "";
}

// The higher edition is tested first: on x64 a mask of 0x0082 has both bits and gives "Datacenter
// x64 Edition". Itanium has no standard edition to fall back on, so with neither bit it gives an
// empty text.
std::string Server2003Edition(const WindowsVersionRecord& v) {
  const unsigned suite = v.suiteMask;
  if (v.architecture == kArchItanium) {
    if (suite & kSuiteDatacenter) return "Datacenter Edition for Itanium-based Systems";
    if (suite & kSuiteEnterprise) return "Enterprise Edition for Itanium-based Systems";
    return "";
  }
  if (v.architecture == kArchX64) {
    if (suite & kSuiteDatacenter) return "Datacenter x64 Edition";
    if (suite & kSuiteEnterprise) return "Enterprise x64 Edition";
    return "Standard x64 Edition";
  }
  // Reached for x86 and for any architecture value other than Itanium and x64. The compute bit
  // outranks the others: 0x4002 gives "Compute Cluster Edition", not "Enterprise Edition".
  if (suite & kSuiteComputeServer) return "Compute Cluster Edition";
  if (suite & kSuiteDatacenter) return "Datacenter Edition";
  if (suite & kSuiteEnterprise) return "Enterprise Edition";
  if (suite & kSuiteBlade) return "Web Edition";
  return "Standard Edition";
}

std::string Version5Name(const WindowsVersionRecord& v) {
  const bool workstation = v.productType == kWorkstation;
  std::string name;
  switch (v.minor) {
    // The R2 flag wins over the suite. Storage and home server are compared with the whole mask,
    // so 0x2002 does not count as a storage server and goes on to the later tests.
    case 2:
      if (v.serverR2) name = "Windows Server 2003 R2, ";
      else if (v.suiteMask == kSuiteStorageServer) name = "Windows Storage Server 2003";
      else if (v.suiteMask == kSuiteHomeServer) name = "Windows Home Server";
      else if (workstation && v.architecture == kArchX64) name = "Windows XP Professional x64 Edition";
      else name = "Windows Server 2003, ";
      // A server with x64, mask 0x0002 and no R2 flag becomes "Windows Server 2003, Enterprise x64
      // Edition".
      if (!workstation) name += Server2003Edition(v);
      break;
    case 1:
      name = "Windows XP ";
      name += (v.suiteMask & kSuitePersonal) ? "Home Edition" : "Professional";
      break;
    case 0:
      name = "Windows 2000 ";
      // The product type is tested before the suite, so a workstation is "Professional" whatever
      // bits its mask has.
      if (workstation) name += "Professional";
      else if (v.suiteMask & kSuiteDatacenter) name += "Datacenter Server";
      else if (v.suiteMask & kSuiteEnterprise) name += "Advanced Server";
      else name += "Server";
      break;
  }
  return name;
}

// Only minor 0 uses the product number and architecture: a workstation with product 1 on x64 gives
// "Windows Vista Ultimate Edition, 64-bit". Itanium gets no bit-width suffix, and a minor above 1
// gives an empty name.
std::string Version6Name(const WindowsVersionRecord& v) {
  const bool workstation = v.productType == kWorkstation;
  std::string name;
  if (v.minor == 1) {
    // The trailing blank stays: a service pack adds another one.
    name = workstation ? "Windows 7 " : "Windows Server 2008 R2 ";
  } else if (v.minor == 0) {
    name = workstation ? "Windows Vista " : "Windows Server 2008 ";
    name += EditionName(v.productInfo);
    if (v.architecture == kArchX64) name += ", 64-bit";
    else if (v.architecture == kArchX86) name += ", 32-bit";
  }
  return name;
}

}  // namespace

std::string WindowsDescription(const WindowsVersionRecord& v) {
  // Records outside the NT family, and versions up to 4, have no description at all; callers get
  // an empty text.
  if (v.platformId != kPlatformNt || v.major <= 4) return "";
  std::string text = "Microsoft ";
  // A major above 6 adds no name, so the text then holds just the first word, any service pack and
  // the build.
  if (v.major == 6) text += Version6Name(v);
  else if (v.major == 5) text += Version5Name(v);
  // Version 6.1 on a workstation with "Service Pack 1" and build 7601 gives "Microsoft Windows 7
  // Service Pack 1 (build 7601)", with two blanks after the 7.
  if (!v.servicePack.empty()) text += " " + v.servicePack;
  text += " (build " + std::to_string(v.build) + ")";
  return text;
}
