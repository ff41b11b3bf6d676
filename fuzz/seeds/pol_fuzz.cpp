// Seeds for pol_fuzz: polygon files of every version written by plovpack from descriptions, with
// colours, alphas, extra bytes, second and third UV sets, sub-materials, bones and weights, a
// legacy block, and double-sided, alpha and collision objects.
#include <string>

#include "fuzz/seeds/seedwriter.h"
#include "tools/plovpack/plovmodel.h"

namespace {

// Turns text descriptions into binary polygon files, one per format version from 0 to 5 plus one
// with no objects. Pol parses a description and builds the file, and stops through Fail with the
// parser's message if the text is rejected. main assembles each description from shared pieces: a
// version line, materials, object headers with a body, and bones.
std::vector<uint8_t> Pol(const std::string& text) {
    plovpack::SPolFile file;
    std::string error;
    if (!plovpack::ParsePolDescription(text, file, error)) seedwriter::Fail(error);
    return plovpack::BuildPol(file);
}

// The text follows an object header line and brings its own end. Its uv2 and uv3 indices count on
// from the three uv lines, hence 3 and 4. Bones 0 and 1 and sub-materials 0 and 1 must exist in
// the text around it.
const char* const kBody = R"(
  vertex 0 0 0 0 0.5 1 0.5
  vertex 10 0 0 0 1
  vertex 0 10 0 1 0.25 0 0.25 1 0.25 0 0.25 1 0.1
  vertex 10 10 0 1 1
  uv 0.25 -0.25
  uv 0.75 -0.25
  uv 0.25 -0.75
  uv2 0.1 -0.1
  uv3 0.2 -0.2
  colour 0xFF102030
  colour 0x80405060
  alpha 200
  extra 7
  face 0 1 2 uv 0 1 2 uv2 3 3 3 uv3 4 4 4 colour 0 1 0 alpha 0 0 0 extra 0 0 0 normal 0 0 1 sub 1
  face 1 3 2 uv 1 2 0 uv2 3 3 3 uv3 4 4 4 colour 1 1 1 alpha 0 0 0 extra 0 0 0 normal 0 0 -1 sub 0
end
)";

const char* const kOldBody = R"(
  vertex 0 0 0 0 1
  vertex 10 0 0 0 1
  vertex 0 10 0 1 1
  uv 0.25 -0.25
  colour 1 0.5 0
  face 0 1 2 normal 0 1 0
end
)";

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const std::string bones = "bone \"hip(Root)\" 0 -1 0 0 0\nbone \"leg\" 1 0 0 -10 0 0.7071068 0.7071068 0 0\n";
    const std::string materials = "material \"m\" flag 1\n  material \"s0\"\n  end\n  material \"s1\"\n  end\nend\n";
    for (int version = 2; version <= 5; ++version) {
        const std::string head = "pol " + std::to_string(version) + "\n" + materials;
        seedwriter::Write(dir, "v" + std::to_string(version),
                          Pol(head + "object \"body\" 0" + kBody + "empty\nobject \"cloth(both)(alpha)\" 0" + kBody +
                              "object \"collision\" 1" + kBody + bones));
    }
    // The legacy block needs its own end, since the one in the body closes only the object "drop".
    for (int version = 0; version <= 1; ++version)
        seedwriter::Write(dir, "v" + std::to_string(version),
                          Pol("pol " + std::to_string(version) + "\nobject \"old\" 0" + kOldBody +
                              "legacy\nobject \"drop\" 0" + kOldBody + "end\n" + bones));
    seedwriter::Write(dir, "empty", Pol("pol 4\n"));
    return 0;
}
