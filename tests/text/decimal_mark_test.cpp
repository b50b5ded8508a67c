// ReadDecimalMark under real locales. The locales come from the comma_locale fixture
// (LOCPATH points at them); the environment is switched here between reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "decimal_mark.hpp"
#include "number_text.hpp"

// glibc's newlocale keeps the list it builds from LOCPATH (about 50 bytes a call); that is
// the C library's, not ours, and only happens with LOCPATH set as here.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace gon {
namespace {

class DecimalMarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) unsetenv(name);
  }
  void TearDown() override {
    SetUp();
    SetDecimalMark('.');
  }
  static char ReadUnder(const char* variable, const char* locale) {
    setenv(variable, locale, 1);
    SetDecimalMark('?');
    ReadDecimalMark();
    return DecimalMark();
  }
};

TEST_F(DecimalMarkTest, CommaFromAGermanLocale) {
  ASSERT_NE(std::getenv("LOCPATH"), nullptr) << "run through ctest (comma_locale fixture)";
  EXPECT_EQ(ReadUnder("LC_ALL", "de_DE.UTF-8"), ',');
  EXPECT_EQ(FormatValue(Extended::FromBits(0xC000, 0xA000000000000000u)), "-2,5");
}

TEST_F(DecimalMarkTest, EachVariableIsConsulted) {
  EXPECT_EQ(ReadUnder("LANG", "de_DE.UTF-8"), ',');
  EXPECT_EQ(ReadUnder("LC_NUMERIC", "C"), '.');  // LC_NUMERIC overrides LANG
  EXPECT_EQ(ReadUnder("LC_ALL", "de_DE.UTF-8"), ',');  // LC_ALL overrides both
}

TEST_F(DecimalMarkTest, PointFromTheCLocale) { EXPECT_EQ(ReadUnder("LC_ALL", "C"), '.'); }

TEST_F(DecimalMarkTest, PointWhenTheLocaleCannotBeLoaded) {
  EXPECT_EQ(ReadUnder("LC_ALL", "de_DE.UTF-8"), ',');
  EXPECT_EQ(ReadUnder("LC_ALL", "xx_NOWHERE.bogus"), '.');
}

TEST_F(DecimalMarkTest, PointWhenTheLocalesMarkIsLongerThanOneByte) {
  EXPECT_EQ(ReadUnder("LC_ALL", "xx_MULTI.UTF-8"), '.');
}

TEST_F(DecimalMarkTest, TheProcessLocaleIsLeftAlone) {
  ReadUnder("LC_ALL", "de_DE.UTF-8");
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 2.5);
  EXPECT_STREQ(text, "2.5");
}

}  // namespace
}  // namespace gon
