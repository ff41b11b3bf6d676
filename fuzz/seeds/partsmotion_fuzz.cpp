// Seeds for partsmotion_fuzz: bodies of the motion tree with good motions, every column, a non-table
// entry, and the frame numbers that fail.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

// Writes motion tables as text seeds, from well-formed ones to tables with awkward frame numbers.
// Each string is a complete body with CRLF line ends and goes to disk unchanged, named by its
// position in the list.
int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // The second table has 26 columns, so each of its rows needs 26 values in header order; its
    // add colours of -5 and 300 lie outside a byte. Later tables skip from frame 0 to 2, use frame
    // -1, lack the Frame column, or hold both int32 limits.
    const std::vector<std::string> seeds = {
        "*\tfade (int Frame, float PosX, int Alpha)\r\n{\r\n\t0, 0.0, 255\r\n\t1, 1.0, 255\r\n\t2, 2.0, 0\r\n}\r\n",
        "*\tall (int Frame, float PosX, float PosY, float ScaleX, float ScaleY, float AngleX, float AngleY, "
        "float AngleZ, int AreaX, int AreaY, int AreaWidth, int AreaHeight, int OriginX, int OriginY, int "
        "OriginType, int ReverseTB, int ReverseLR, int MulColorR, int MulColorG, int MulColorB, int AddColorR, "
        "int AddColorG, int AddColorB, int DrawFilterType, int TextureFilterType, int Alpha)\r\n{\r\n"
        "\t5, 1, 2, 1, 1, 0, 0, 90, 0, 0, 10, 10, 1, 1, 5, 1, 0, 255, 0, 9, -5, 300, 0, 1, 0, 128\r\n"
        "\t6, 3, 4, 2, 2, 0, 0, 180, 1, 1, 20, 20, 2, 2, 7, 0, 1, 0, 255, 9, 5, 3, 0, 0, 1, 255\r\n}\r\n",
        "*\tempty = 3\r\n*\tnone (int Frame)\r\n{\r\n}\r\n",
        "*\tskip (int Frame)\r\n{\r\n\t0\r\n\t2\r\n}\r\n",
        "*\tneg (int Frame)\r\n{\r\n\t-1\r\n}\r\n",
        "*\tnoframe (int Alpha)\r\n{\r\n\t1\r\n}\r\n",
        "*\ttop (int Frame)\r\n{\r\n\t2147483647\r\n\t-2147483648\r\n}\r\n",
    };
    for (size_t i = 0; i < seeds.size(); ++i) seedwriter::Write(dir, "seed" + std::to_string(i), seeds[i]);
    return 0;
}
