// Seeds for exstate_fuzz: state images naming the files the target's game folder holds (front
// files by their full path, as the target finds them).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "fuzz/seeds/seedwriter.h"

namespace {

// Describes a state image as two lists of file names and a list of handle and name pairs, which
// Bytes serialises and main writes out as numbered seeds. The cases run from an empty image
// through ordinary ones to missing files, repeated names and unusual handles.
struct SImage {
    std::vector<std::string> binary, text;
    std::vector<std::pair<int32_t, std::string>> files;
};

// Each list is preceded by its int32 count, and in the last one the handle comes before its name.
// Reordering the writes would change the layout of every seed.
std::vector<uint8_t> Bytes(const SImage& image) {
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(static_cast<int32_t>(image.binary.size()));
    for (const std::string& name : image.binary) maker.WriteString(name);
    maker.WriteInt32(static_cast<int32_t>(image.text.size()));
    for (const std::string& name : image.text) maker.WriteString(name);
    maker.WriteInt32(static_cast<int32_t>(image.files.size()));
    for (const auto& [handle, file] : image.files) {
        maker.WriteInt32(handle);
        maker.WriteString(file);
    }
    return maker.TakeData();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    // The names are appended directly, so the trailing slash is needed. The folder name has to
    // match the one the target uses, or the front paths lead nowhere.
    const std::string folder = (std::filesystem::temp_directory_path() / "tamsel_exstate_fuzz").string() + "/";
    const std::string front = folder + "front.txt", two = folder + "two.txt";
    // Members are in the order binary, text, files. The third image repeats both the front path
    // and handle 5; later ones try handles 0, 1, -1 and the largest int32.
    const std::vector<SImage> images = {
        {{}, {}, {}},
        {{front}, {two}, {{2, "one.ex"}, {3, "two.txt"}}},
        {{front, folder + "missing.txt", front}, {}, {{5, "one.ex"}, {5, "two.txt"}, {9, "one.ex"}}},
        {{front}, {two}, {{2, "one.ex"}, {0, "one.ex"}}},
        {{}, {}, {{0, "one.ex"}}},
        {{}, {}, {{1, "two.txt"}}},
        {{}, {}, {{2, "one.ex"}, {-1, "one.ex"}}},
        {{}, {}, {{2, "bad.ex"}}},
        {{}, {}, {{2147483647, "missing.ex"}}},
    };
    int n = 0;
    for (const SImage& image : images) {
        const std::vector<uint8_t> bytes = Bytes(image);
        seedwriter::Write(dir, "seed" + std::to_string(n++), bytes);
    }
    return 0;
}
