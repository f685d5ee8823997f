// The pages' markup is read alike whatever the locale the program runs
// under: the window's toolkit sets the character type from the
// environment, and in a Turkish one the letter I lowers to a dotless i.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "harvest/hidden_fields.h"
#include "harvest/page_recognition.h"
#include "harvest_fakes.h"

namespace orvane {
namespace {

class TurkishLocale : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = (sandbox_.Dir() / "locales").string();
    std::filesystem::create_directories(folder);
    const std::string make =
        "localedef -i tr_TR -f ISO-8859-9 '" + folder + "/tr_TR.ISO-8859-9' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no localedef or no Turkish locale data";
    ::setenv("LOCPATH", folder.c_str(), 1);
    if (std::setlocale(LC_CTYPE, "tr_TR.ISO-8859-9") == nullptr) GTEST_SKIP() << "locale not set";
  }
  void TearDown() override {
    std::setlocale(LC_CTYPE, "C");
    ::unsetenv("LOCPATH");
  }
  test::Sandbox sandbox_;
};

TEST_F(TurkishLocale, MarkupInCapitalsIsReadAsInAnyOtherLocale) {
  const PageLines form = {"<FORM NAME=\"ksGaiyoModel\">",
                          "<INPUT TYPE=\"HIDDEN\" NAME=\"sv_licenseNo\" VALUE=\"13000001\">",
                          "</FORM>", "</HTML>"};
  const auto fields = ScanHiddenFields(form);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].name, "sv_licenseNo");
  EXPECT_EQ(fields[0].value, "13000001");
  // A page that ends with </HTML> arrived whole; a human check is told.
  EXPECT_EQ(RecognisePage({"<TITLE>LET'S CONFIRM YOU ARE HUMAN</TITLE>"}, PageKind::Company),
            PageKind::HumanCheck);
}

}  // namespace
}  // namespace orvane
