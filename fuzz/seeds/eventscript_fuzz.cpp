// Seeds for eventscript_fuzz: a script using every event, and a few lines it refuses.
#include <string>

#include "fuzz/seeds/seedwriter.h"

// Writes four event scripts as plain text with no selector byte in front: one long script that
// runs through the events, and three one-line scripts that each hold a single refused line.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    seedwriter::Write(dir, "every-event",
                      "# every event\njoysticks 2\nkey-down A\nkey-up 0x41\nkey 7\ntext 山田 太郎\nmove 10 20\n"
                      "button-down left 1 2\nbutton-up right 3 4\nclick middle 5 6\nwheel -240\nclose\nactivate\n"
                      "deactivate\nminimise\nrestore\ncomposition やま\ncomposition\nmenu 40105\n"
                      "joystick 1 x=0 y=65535 z=1 rz=2 buttons=0,31\nwait\n\r\n");
    seedwriter::Write(dir, "bad-key", "key-down\n");
    // One past 65535, the y value the full script uses.
    seedwriter::Write(dir, "bad-axis", "joystick 0 x=65536\n");
    // Has an empty item between the commas as well as button 32.
    seedwriter::Write(dir, "bad-button", "joystick 0 buttons=1,,32\n");
    return 0;
}
