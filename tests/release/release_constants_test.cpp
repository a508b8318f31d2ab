// The committed release file gives the constants the intro was built with before it had one,
// byte for byte: the window title, the six pages, the scroll message, the music and the logo.
#include <gtest/gtest.h>

#include <string>

#include "assets/assets.h"
#include "assets/release.h"

namespace {

// The expected texts are written out here by hand instead of being read from the release file, so
// a change to the committed release fails these tests until the copies follow. Leading spaces are
// part of the text: a page is centred as one block on its widest line, and the spaces place the
// shorter lines within it.
const char TODAYS_WELCOME[] = "   Guess who's back?\n"
                              "     It's Calvorna!\n"
                              "With another OS release!";

const char TODAYS_PRESENTS[] = "Calvorna is proud to present\n"
                               "   Orbalith Factory Image\n"
                               "\n"
                               "   Released on 2026/06/25";

// The dots fill each line to the 23 characters of the heading: "OS" is 2, then 5 dots, then the 16
// of "Tessaline OS 4.2".
const char TODAYS_RELEASE_INFO[] = "- RELEASE INFORMATION -\n"
                                   "OS.....Tessaline OS 4.2\n"
                                   "UI.....Quillfern UI 2.4\n"
                                   "Kernel.....Mirrow 5.9.3";

// The same 23-character table: "Font" and "Vub" leave room for 16 dots.
const char TODAYS_CREDITS[] = "-    INTRO CREDITS    -\n"
                              "Code............Kelvane\n"
                              "Logo.....Umbral Pinwork\n"
                              "Font................Vub\n"
                              "Music..........Tamblorn";

// Eleven lines, counting the two empty ones, where the band between logo and scroller holds
// twelve.
const char TODAYS_GREETINGS[] = "        STARSHININGS TO\n"
                                " Fernhollow, Quartzmoor, Ulvo,\n"
                                "   Dorvenkit, yurvo.invalid\n"
                                "\n"
                                "Snorkhavn, Pilkettle, Wrenmoth,\n"
                                " Taskel, Brumo, Fenwix, Zaltre,\n"
                                "Crannogue, Velmistra, Dabbleron,\n"
                                " Quorrel, Haspenwyn, Mirthlock,\n"
                                "\n"
                                "Glimmerdyne, Obsidrift, Puxel,\n"
                                "   Tessellords, Brackenfall";

const char TODAYS_CLOSING[] = " I hope you like this little\n"
                              "  intro and the new release\n"
                              "\n"
                              "Stay tuned for the next image\n"
                              "    in a couple months :)";

// The pieces join into one line without a newline, so each piece but the last has to end in its
// own space.
const char TODAYS_SCROLL_MESSAGE[] =
    "Calvorna brings you a brand new image for the Orbalith, built from scratch without any help "
    "from Ferrowind, complete with an accelerometer fix and many UX fixes * Big thanks to Jarnwick "
    "for help with the Tonlo API * That is all for now. Signing off - Calvorna.";

} // namespace

TEST(CommittedRelease, GivesTodaysTextsAndTitle)
{
    struct Case {
        const char* name;
        const char* built;
        const char* today;
    };
    // The names only label a failure, so that a wrong text can be told from the others.
    const Case cases[] = {
        {"welcome", PAGE_WELCOME, TODAYS_WELCOME},
        {"presents", PAGE_PRESENTS, TODAYS_PRESENTS},
        {"release information", PAGE_RELEASE_INFO, TODAYS_RELEASE_INFO},
        {"credits", PAGE_CREDITS, TODAYS_CREDITS},
        {"greetings", PAGE_GREETINGS, TODAYS_GREETINGS},
        {"closing", PAGE_CLOSING, TODAYS_CLOSING},
        {"scroll message", SCROLL_MESSAGE, TODAYS_SCROLL_MESSAGE},
        {"window title", WINDOW_TITLE, "Calvorna - Orbalith Factory Image #2"},
    };
    // Wrapping both sides in std::string compares the characters; two bare pointers would compare
    // addresses. EXPECT_EQ lets the loop go on, so one run shows every text that differs.
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.built), std::string(c.today)) << c.name;
}

TEST(CommittedRelease, BuildsInTheCommittedModuleAndLogo)
{
    // The sizes are passed explicitly because binary data may hold zero bytes, which would end a
    // plain C string early. A difference in length fails as well as a difference in content.
    EXPECT_EQ(std::basic_string<uint8_t>(RELEASE_MODULE, RELEASE_MODULE_SIZE),
              std::basic_string<uint8_t>(MODULE_XM, MODULE_XM_SIZE));
    EXPECT_EQ(std::basic_string<uint8_t>(RELEASE_LOGO, RELEASE_LOGO_SIZE),
              std::basic_string<uint8_t>(LOGO_BMP, LOGO_BMP_SIZE));
}
