#include "app/installer_check.h"

#include "build_config.h"
#include "config/service_settings.h"
#include "platform/code_signature.h"
#include "platform/trust_anchor_list.h"

InstallerReport CheckInstallerFile(const std::string& path) {
  InstallerReport report;
  const ServiceSettings settings = LoadServiceSettings();
  // The same anchors the wizard gives the check before it starts an installer.
  TrustAnchors anchors;
  anchors.pemFile = settings.trustAnchors;
  if (anchors.pemFile.empty()) anchors.pemText = LAUNCHER_BUILTIN_TRUST_ANCHORS;
  const AnchorList list = ListTrustAnchors(anchors);
  SignatureCheck check = VerifyCodeSignature(path, settings.publisher, anchors);
  report.wouldRun = check.ok();
  report.text = "Installer: " + path + "\n";
  report.text += "Publisher: " + (settings.publisher.empty() ? std::string("(empty)") : settings.publisher) + "\n";
  report.text += "Trust anchors: " + list.source + (list.problem.empty() ? "" : " (" + list.problem + ")") + "\n";
  for (const std::string& subject : list.subjects) report.text += "  " + subject + "\n";
  report.text += "Verdict: " + check.detail + "\n";
  report.text += report.wouldRun ? "The launcher would run this installer.\n"
                                 : "The launcher would refuse this installer.\n";
  return report;
}
