/*
 * Checks how a skin's colours follow from a header picture: skinColorsFromHeader derives the top
 * colour and the button text from the middle one and passes the bottom through, while
 * loadSkinColors reads a PNG header and stores the colours in the running app's settings, which
 * needs an installed start first.
 */
#include "app/skin_colors.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include "tests/core/app_start_fixture.h"

namespace {

TEST(SkinColorsTest, HeaderPixelGivesTheColours) {
  struct Case {
    uint32_t middle;
    uint32_t top;
    uint32_t buttonText;
  };
  // Each top channel is 192 plus a quarter of the middle's, so 0x204080 gives 0xC8D0E0; a middle
  // is light, with kLightHeaderButtonText, only when two or more channels lie above 128.
  const Case cases[] = {
      {0x000000, 0xC0C0C0, 0xFFFFFF},
      {0xFFFFFF, 0xFFFFFF, kLightHeaderButtonText},
      {0x204080, 0xC8D0E0, 0xFFFFFF},           // one light channel: dark header
      {0x2090A0, 0xC8E4E8, kLightHeaderButtonText},  // two light channels
      {0x808080, 0xE0E0E0, 0xFFFFFF},           // 128 is not above 128
  };
  for (const Case& c : cases) {
    const SkinColors colors = skinColorsFromHeader(c.middle, 0x123456);
    EXPECT_EQ(colors.top, c.top) << std::hex << c.middle;
    EXPECT_EQ(colors.middle, c.middle);
    EXPECT_EQ(colors.bottom, 0x123456u);
    EXPECT_EQ(colors.buttonText, c.buttonText) << std::hex << c.middle;
  }
}

class LoadSkinColorsTest : public AppStart {
 protected:
  // A header of 40 x 20 pixels: `middle` at (2, 2), blue at (38, 18).
  std::string writeHeader(unsigned char gray) {
    wxImage image(40, 20);
    // Filling the whole picture with one dark gray leaves only the two set pixels standing out.
    image.SetRGB(wxRect(0, 0, 40, 20), 9, 9, 9);
    image.SetRGB(2, 2, gray, gray, gray);
    image.SetRGB(38, 18, 0, 0, 255);
    // The PNG handler is added only when missing, so repeated headers register it once.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const std::string path = dir_ + "/header.png";
    EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
    return path;
  }
};

TEST_F(LoadSkinColorsTest, BlackAndWhiteHeadersAreStored) {
  ASSERT_TRUE(startInstalled());
  ASSERT_TRUE(loadSkinColors(writeHeader(0)));
  EXPECT_EQ(theApp.settings.getTopBgColor(), 0xC0C0C0);
  EXPECT_EQ(theApp.settings.getMidBgColor(), 0);
  // The blue pixel written at (38, 18) comes back as 0xFF0000 in the bottom setting.
  EXPECT_EQ(theApp.settings.getBotBgColor(), 0xFF0000);

  const std::optional<SkinColors> white = loadSkinColors(writeHeader(255));
  ASSERT_TRUE(white);
  EXPECT_EQ(white->buttonText, kLightHeaderButtonText);
  EXPECT_EQ(theApp.settings.getTopBgColor(), 0xFFFFFF);
  EXPECT_EQ(theApp.settings.getMidBgColor(), 0xFFFFFF);
}

TEST_F(LoadSkinColorsTest, NoHeaderChangesNoSetting) {
  ASSERT_TRUE(startInstalled());
  const int32_t top = theApp.settings.getTopBgColor();
  const int32_t middle = theApp.settings.getMidBgColor();
  // A missing file and one that is no picture both give no colours.
  EXPECT_FALSE(loadSkinColors(dir_ + "/missing.png"));
  std::ofstream(dir_ + "/broken.png") << "not a picture";
  EXPECT_FALSE(loadSkinColors(dir_ + "/broken.png"));
  EXPECT_EQ(theApp.settings.getTopBgColor(), top);
  EXPECT_EQ(theApp.settings.getMidBgColor(), middle);
}

}  // namespace
