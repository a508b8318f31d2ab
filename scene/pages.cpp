// The texts of the pages and of the scroll message. Every line keeps the length its place on
// screen gives it; every name on them is our own invention.
#include "scene.h"

// Holds the texts that the page and scroller code walks byte by byte up to the terminating zero.
// Each line of a page starts at the page's one left origin, so a short line is centred only by the
// spaces written in front of it. Spaces and newlines draw nothing but still cost a typing step
// each, so extra padding also lengthens the typing.
const char PAGE_WELCOME[] = "   Guess who's back?\n"
                            "     It's Calvorna!\n"
                            "With another OS release!";

// The longest line has 28 characters and the two indented ones 22, so three leading spaces centre
// them: (28 - 22) / 2 = 3.
const char PAGE_PRESENTS[] = "Calvorna is proud to present\n"
                             "   Orbalith Factory Image\n"
                             "\n"
                             "   Released on 2026/06/25";

// The dots pad each row to the heading's 23 characters, so both edges line up; a longer value
// needs as many dots fewer.
const char PAGE_RELEASE_INFO[] = "- RELEASE INFORMATION -\n"
                                 "OS.....Tessaline OS 4.2\n"
                                 "UI.....Quillfern UI 2.4\n"
                                 "Kernel.....Mirrow 5.9.3";

const char PAGE_CREDITS[] = "-    INTRO CREDITS    -\n"
                            "Code............Kelvane\n"
                            "Logo.....Umbral Pinwork\n"
                            "Font................Vub\n"
                            "Music..........Tamblorn";

const char PAGE_GREETINGS[] = "        STARSHININGS TO\n"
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

const char PAGE_CLOSING[] = " I hope you like this little\n"
                            "  intro and the new release\n"
                            "\n"
                            "Stay tuned for the next image\n"
                            "    in a couple months :)";

// Kept free of newlines: the scroller restarts after the string's full length in cells, and a
// newline would start a second line below.
const char SCROLL_MESSAGE[] =
    "Calvorna brings you a brand new image for the Orbalith, built from scratch without any "
    "help from Ferrowind, complete with an accelerometer fix and many UX fixes"
    " * "
    "Big thanks to Jarnwick for help with the Tonlo API"
    " * "
    "That is all for now. Signing off - Calvorna.";
