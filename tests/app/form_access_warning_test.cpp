// The form page's failure (the access request gets no answer: it goes to the switch host on
// the HTTP port, where no test server listens) leaves one warning with its cause in the
// system log, as the login and installer failures do.
#include <cstdlib>
#include <memory>
#include <string>

#include "testkit/dialog_harness.h"
#include "testkit/standin_process.h"

namespace {

class FormAccessWarningTest : public DialogTest {
 protected:
  void TearDown() override {
    unsetenv("PELLANOR_DEBUG_OUTPUT");
    DialogTest::TearDown();
  }
};

TEST_F(FormAccessWarningTest, ARefusedAccessRequestLeavesOneWarning) {
  // The stand-in's settings name 127.0.0.1 as every host.
  StandinProcess standin({"--write-settings", env->world.ProgramDir()});
  ASSERT_TRUE(standin.Ready()) << standin.Error();
  const std::string copy = env->world.Root() + "/system-log.txt";
  setenv("PELLANOR_DEBUG_OUTPUT", copy.c_str(), 1);

  CLauncher2Dlg d(WizardFlow{true, false});  // Home, form, code, install
  ASSERT_TRUE(d.Create());
  d.OnOK();  // Home -> form page
  d.CheckItem(IDC_RADIO_IDENT, true);
  d.OnRadioIdent();
  d.SetItemText(IDC_EDIT_LASTNAME, "Martin");
  d.SetItemText(IDC_EDIT_FIRSTNAME, "Anne");
  d.SetItemText(IDC_EDIT_MAIL, "anne@trevan.example");
  d.OnOK();
  EXPECT_TRUE(d.FieldError());

  const std::string logged = TempWorld::ReadFile(copy);
  size_t first = logged.find("warning: ");
  ASSERT_NE(first, std::string::npos) << logged;
  EXPECT_EQ(logged.find("warning: ", first + 1), std::string::npos) << logged;
  const std::string line = logged.substr(first, logged.find('\n', first) - first);
  EXPECT_EQ(line.rfind("warning: Access request refused: RequestAccess, server 127.0.0.1:80, status ", 0), 0u)
      << line;
  // What the form carried stays out of it.
  for (const char* field : {"Martin", "Anne", "anne@trevan.example"}) EXPECT_EQ(line.find(field), std::string::npos);
}

}  // namespace
